/*
 * Loads, copies and runs click listeners, and tints a button's graphic by its state. Reading a
 * scene-bound listener checks its component type, method and argument at once, but leaves its
 * target node to a deferred step; Invoke() then looks the component up by type name when the click
 * comes. Button fires the event through Click() and works out its tint anew when enabled, pressed,
 * released or updated.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/ui/graphic.h"

namespace zl {

ZL_REGISTER(Button) {
  t.Field("onClick", &Button::onClick);
  t.Field("interactable", &Button::interactable);
  t.Field("targetGraphic", &Button::targetGraphic);
  t.Field("normalColor", &Button::normalColor);
  t.Field("pressedColor", &Button::pressedColor);
  t.Field("disabledColor", &Button::disabledColor);
}

// ---- ClickEvent ----

namespace {
// Compares type records by address, so a component of a derived type is not found under its base's
// name. The first match on the node wins.
Component* FindComponentOfType(const Node& node, const TypeInfo& type) {
  for (const auto& c : node.components())
    if (&c->Type() == &type) return c.get();
  return nullptr;
}
}  // namespace

void ClickEvent::Invoke() const {
  // Copies: a listener may change the listeners of this very event.
  std::vector<PersistentCall> scene_bound = persistent;
  // Both lists are fixed before the first call: a listener added during a click first runs at the
  // next one, and one removed during it still runs this time.
  std::vector<Callback<>> code = runtime_;
  for (const auto& call : scene_bound) {
    Node* target = call.target.get();
    const TypeInfo* type = TypeRegistry::Get().Find(call.component);
    Component* c = target && type ? FindComponentOfType(*target, *type) : nullptr;
    // Looked up just before its call, so a target that an earlier listener destroyed is logged and
    // skipped, and the remaining listeners still run.
    if (!c) {
      Log::Error("click listener " + call.component + "." + call.method + ": its target " +
                 (target ? "node \"" + target->Path() + "\" has no such component" : "node is gone"));
      continue;
    }
    c->CallMethod(call.method, call.arg);
  }
  for (const auto& fn : code)
    if (fn) fn();  // an empty listener is no listener
}

void FieldCodec<ClickEvent>::Read(const Json& j, ClickEvent& v, const LoadContext& ctx) {
  size_t n = ReadJsonArray(j, ctx, "an array of listeners");
  v.persistent.clear();
  // Sized once up front because the deferred steps below keep pointers to these elements;
  // reallocating the storage before they run would leave the pointers dangling.
  v.persistent.resize(n);
  for (size_t i = 0; i < n; ++i) {
    LoadContext at = ctx;
    at.field = ctx.field + "[" + std::to_string(i) + "]";
    PersistentCall& call = v.persistent[i];
    std::string target_path;
    bool has_arg = false;
    ReadJsonMembers(
        JsonElement(j, i), at,
        [&](const std::string& key, const Json& value) {
          LoadContext f = at;
          f.field = at.field + "." + key;
          if (key == "target")
            FieldCodec<std::string>::Read(value, target_path, f);
          else if (key == "component")
            FieldCodec<std::string>::Read(value, call.component, f);
          else if (key == "method")
            FieldCodec<std::string>::Read(value, call.method, f);
          else if (key == "int" || key == "float" || key == "string") {
            if (has_arg) f.Fail("a listener takes one argument");
            has_arg = true;
            if (key == "int") {
              int32_t number = 0;
              FieldCodec<int32_t>::Read(value, number, f);
              call.arg = MethodArg::Int(number);
            } else if (key == "float") {
              float x = 0;
              FieldCodec<float>::Read(value, x, f);
              call.arg = MethodArg::Float(x);
            } else {
              std::string s;
              FieldCodec<std::string>::Read(value, s, f);
              call.arg = MethodArg::String(s);
            }
          } else {
            f.Fail("unknown listener key (expected target, component, method and int, float or string)");
          }
        },
        "a listener object");
    if (target_path.empty()) at.Fail("a listener needs a \"target\" node path");
    if (call.component.empty()) at.Fail("a listener needs a \"component\" type");
    if (call.method.empty()) at.Fail("a listener needs a \"method\" name");
    const TypeInfo* type = TypeRegistry::Get().Find(call.component);
    if (!type) at.Fail("unknown component type \"" + call.component + "\"");
    const MethodInfo* m = type->FindMethod(call.method);
    if (!m) at.Fail(call.component + " has no method \"" + call.method + "\" that can be called by name");
    // Kinds are not converted: for a method taking an int, "int": 1 passes and "float": 1 fails.
    if (m->arg != call.arg.kind) {
      // Indexed by the kind's number, so the names must stand in the order of the enum.
      static const char* kinds[] = {"no argument", "an \"int\"", "a \"float\"", "a \"string\""};
      at.Fail(call.component + "." + call.method + " takes " + kinds[static_cast<int>(m->arg)] +
              ", the listener gives " + kinds[static_cast<int>(call.arg.kind)]);
    }
    Ref<Node>* slot = &call.target;
    // Waits because the path may lead to a node that is not loaded yet. The context is captured by
    // value, as the loop's own is gone by then.
    ctx.Defer([slot, target_path, type, at] {
      Node* target = at.ResolvePath(target_path);
      if (!target) at.Fail("listener target \"" + target_path + "\" is not a node");
      if (!FindComponentOfType(*target, *type))
        at.Fail("listener target \"" + target_path + "\" has no component " + type->name);
      *slot = target;
    });
  }
}

void FieldCodec<ClickEvent>::Copy(const ClickEvent& s, ClickEvent& d, const CloneContext& ctx) {
  d.persistent = s.persistent;
  for (auto& call : d.persistent) call.target = ctx.Map(call.target.get());
}

// ---- Button ----

void Button::Click() {
  if (IsInteractable()) onClick.Invoke();
}

void Button::SetPressed(bool pressed) {
  pressed_ = pressed;
  ApplyTint();
}

void Button::OnEnable() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  ApplyTint();
}

void Button::OnDisable() {
  // Forgets the press, so that a button disabled while held does not come back looking pressed.
  pressed_ = false;
  if (Graphic* g = targetGraphic.get()) g->SetTint(Color::White());
}

// The colours and `interactable` are plain fields without setters, so a change to them shows only
// through this repeated tinting.
void Button::OnUpdate() { ApplyTint(); }

void Button::ApplyTint() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // Disabled wins over pressed.
  g->SetTint(!interactable ? disabledColor : pressed_ ? pressedColor : normalColor);
}

}  // namespace zl
