#pragma once
// The base of the game's screens: gathers, once, every button and every plain text label
// below the screen's node, then finds them by node name and binds click handlers by name.
// The scene's node names are the interface; screens keep no references of their own to
// their widgets. Rich-text labels are not gathered.
#include <string>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

class UIBase : public zl::Component {
  ZL_COMPONENT(UIBase)
 public:
  // Gathers the lists once; later calls do nothing.
  void SetupUI();
  // The gathering step below `t`: depth first, a node before its descendants.
  void _SetupUI(zl::Node* t);
  // The first gathered button or label whose node is named `_name` (exactly), or null.
  zl::Button* GetButton(const std::string& _name) const;
  zl::Text* GetText(const std::string& _name) const;
  // Makes the button named `_name` call `fnc` on click, replacing the handlers that code
  // added before (scene-bound ones stay). Nothing happens when there is no such button.
  void AddButtonCallback(const std::string& _name, zl::Callback<> fnc);
  bool IsSetuped() const { return b_ui_setuped; }
  // Returns the screen to how it was before a start; a screen that keeps nothing does nothing.
  virtual void ClearAll() {}

  const std::vector<zl::Ref<zl::Button>>& GatheredButtons() const { return uilist_button; }
  const std::vector<zl::Ref<zl::Text>>& GatheredTexts() const { return uilist_text; }

 private:
  bool b_ui_setuped = false;
  std::vector<zl::Ref<zl::Button>> uilist_button;
  std::vector<zl::Ref<zl::Text>> uilist_text;
};
