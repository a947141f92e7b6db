/*
 * Walks the node tree once into two lists, which name lookups then scan from the front. SetupUI
 * must run first, since the lists are empty until then, and widgets added to the tree later are
 * not found.
 */
#include "ui/UIBase.h"

#include "platform/scene/fields.h"

ZL_REGISTER(UIBase) {}

void UIBase::SetupUI() {
  if (b_ui_setuped) return;
  uilist_button.clear();
  uilist_text.clear();
  _SetupUI(node());
  b_ui_setuped = true;
}

void UIBase::_SetupUI(zl::Node* t) {
  // Only children are examined, so a widget on the screen's own node is not gathered.
  const int count = t->childCount();
  for (int i = 0; i < count; ++i) {
    zl::Node* child = t->GetChild(i);
    if (auto* button = child->GetComponent<zl::Button>()) uilist_button.emplace_back(button);
    if (auto* text = child->GetComponent<zl::Text>()) uilist_text.emplace_back(text);
    _SetupUI(child);
  }
}

namespace {
template <class T>
T* FirstNamed(const std::vector<zl::Ref<T>>& list, const std::string& name) {
  for (const auto& ref : list) {
    T* c = ref.get();
    if (c && c->name() == name) return c;  // destroyed widgets are skipped
  }
  return nullptr;
}
}  // namespace

zl::Button* UIBase::GetButton(const std::string& _name) const { return FirstNamed(uilist_button, _name); }

zl::Text* UIBase::GetText(const std::string& _name) const { return FirstNamed(uilist_text, _name); }

void UIBase::AddButtonCallback(const std::string& _name, zl::Callback<> fnc) {
  // When several buttons share the name, only the first gathered one is bound.
  zl::Button* button = GetButton(_name);
  if (!button) return;
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener(std::move(fnc));
}
