#pragma once
// Owner of a hole copied from the source "Sources/HoleObject" into "Clones". The play cycle
// does not use it; a scene may, to show a hole of its own.
#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

class HoleAction;
class GameUI;

class HoleControl : public zl::Component {
  ZL_COMPONENT(HoleControl)
 public:
  using ViewCallback = std::function<zl::Object*(const std::string&)>;
  HoleAction* GetCloneHole() const { return clone_hole_.get(); }
  void SetViewCallback(ViewCallback func) { view_callback_ = std::move(func); }
  void Init();
  void ClearAll();
  void Create();
  void SelfUpdate();
  GameUI* game_ui() const { return game_ui_.get(); }

 private:
  zl::Ref<zl::Node> sources_;
  zl::Ref<zl::Node> clones_;
  zl::Ref<zl::Node> org_hole_;
  zl::Ref<HoleAction> clone_hole_;
  ViewCallback view_callback_;
  zl::Ref<GameUI> game_ui_;
  bool isinit_ = false;
};
