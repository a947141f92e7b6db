#pragma once
// Buttons and their click event.
//
// A click event holds two kinds of listeners, kept apart:
//   - scene-bound ones, from scene data: call a method by name on a component of a node,
//       "onClick": [{"target": "../../DebugUI", "component": "DebugUI", "method": "OnRestart"},
//                   {"target": ".", "component": "DevTop", "method": "OnChangeStageIndex", "int": 1}]
//     ("int", "float" or "string" gives the argument of a method that takes one);
//   - listeners added by code with AddListener; RemoveAllListeners removes only these.
// Invoke calls the scene-bound ones first, then the code ones, in the order they were added.
//
// A Button takes clicks through the pointer (EventSystem: press and release on the same
// button) while it is interactable; its target graphic is tinted by its state.
#include <string>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/scene/fields.h"

namespace zl {

class Graphic;

struct PersistentCall {
  Ref<Node> target;
  std::string component;  // registered type name
  std::string method;
  MethodArg arg;
};

class ClickEvent {
 public:
  void AddListener(Callback<> listener) { runtime_.push_back(std::move(listener)); }
  // Removes the listeners added by code; scene-bound ones stay.
  void RemoveAllListeners() { runtime_.clear(); }
  void Invoke() const;
  int GetPersistentEventCount() const { return static_cast<int>(persistent.size()); }
  int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.size()); }

  std::vector<PersistentCall> persistent;

 private:
  std::vector<Callback<>> runtime_;
};

template <>
struct FieldCodec<ClickEvent> {
  static void Read(const Json& j, ClickEvent& v, const LoadContext& ctx);
  // A copy keeps the scene-bound listeners (pointing into the copy where they pointed into
  // the original); listeners added by code belong to the original alone.
  static void Copy(const ClickEvent& s, ClickEvent& d, const CloneContext& ctx);
};

class Button : public Component {
  ZL_COMPONENT(Button)
 public:
  ClickEvent onClick;
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // the graphic on the button's own node when not set
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  bool isPressed() const { return pressed_; }
  // What a completed tap does: runs onClick when the button is interactable.
  void Click();
  // The event system shows the pressed look while the pointer holds the button.
  void SetPressed(bool pressed);

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void ApplyTint();
  bool pressed_ = false;
};

}  // namespace zl
