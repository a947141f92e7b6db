#pragma once
// A full-screen fade panel. When its node becomes active it tells the panel's animator which
// fade to play (integer parameter "anim_num"); the fade clip ends with an event calling
// EndAnim, which resets the animator, marks the fade as ended and hides the panel again.
// The first activation only finds the panel's parts and hides it.
#include <cstdint>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/enums.h"
#include "platform/ui/graphic.h"

class Fade : public zl::Component {
  ZL_COMPONENT(Fade)
 public:
  enum class FADE_TYPE : int32_t { NONE = 0, FADE_IN = 1, FADE_OUT = 2, FADE_OUTIN = 3 };

  FADE_TYPE mode_ = FADE_TYPE::NONE;  // the fade to play at the next activation
  bool is_debug_ = false;             // read by nothing

  void OnEnable() override;
  void EndAnim();
  void ChangeEnd(bool flg) { is_end_ = flg; }
  bool IsEnd() const { return is_end_; }

  zl::Image* GetFadeImage() const { return fade_.get(); }
  zl::Animator* GetAnimator() const { return animator_.get(); }

 private:
  bool is_end_ = false;
  zl::Ref<zl::Image> fade_;
  zl::Ref<zl::Animator> animator_;
};

template <>
struct zl::FieldCodec<Fade::FADE_TYPE> : zl::NamedEnumCodec<Fade::FADE_TYPE, zl::FieldCodec<Fade::FADE_TYPE>> {
  static constexpr zl::NamedEnumEntry<Fade::FADE_TYPE> names[] = {{"NONE", Fade::FADE_TYPE::NONE},
                                                                  {"FADE_IN", Fade::FADE_TYPE::FADE_IN},
                                                                  {"FADE_OUT", Fade::FADE_TYPE::FADE_OUT},
                                                                  {"FADE_OUTIN", Fade::FADE_TYPE::FADE_OUTIN}};
};
