#pragma once
// A HUD button that turns the music or the effects on and off; its button's onClick calls
// Toggle (scene-bound, so screens that rebind their buttons' listeners leave it alone). Its
// label (a Text below it) reads "BGM ON" / "BGM OFF" or "SE ON" / "SE OFF", and the button
// takes its off colour while it is off (both opaque, so the label reads over any stage). The template "SoundSwitches"
// holds both on a canvas of their own.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/enums.h"

class SoundSwitch : public zl::Component {
  ZL_COMPONENT(SoundSwitch)
 public:
  enum class Target : int32_t { Music = 0, Effects = 1 };
  Target target = Target::Music;
  zl::Color onColor{0.12f, 0.16f, 0.27f, 1};
  zl::Color offColor{0.54f, 0.18f, 0.18f, 1};

  // Turns its sound over and shows the new state.
  void Toggle();
  // The label text for the current state.
  std::string LabelText() const;
  void Refresh();

  void OnStart() override;
};

template <>
struct zl::FieldCodec<SoundSwitch::Target>
    : zl::NamedEnumCodec<SoundSwitch::Target, zl::FieldCodec<SoundSwitch::Target>> {
  static constexpr zl::NamedEnumEntry<SoundSwitch::Target> names[] = {{"Music", SoundSwitch::Target::Music},
                                                                      {"Effects", SoundSwitch::Target::Effects}};
};
