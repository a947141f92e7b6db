#include "platform/run/pause_overlay.h"

#include <limits>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"

namespace zl {

namespace {

// Spans the parent's full width between two fractions of its height: 0.56 to 0.66 is a tenth of
// it.
RectTransform* Band(Node* node, float bottom, float top) {
  auto* rect = node->AddComponent<RectTransform>();
  rect->anchorMin = {0, bottom};
  rect->anchorMax = {1, top};
  rect->sizeDelta = {0, 0};
  return rect;
}

// A band across the screen `bottom` to `top` canvas units above its lower edge.
void BandFromBottom(Node* node, float bottom, float top) {
  auto* rect = Band(node, 0, 0);
  rect->pivot = {0.5f, 0};
  rect->anchoredPosition = {0, bottom};
  rect->sizeDelta = {0, top - bottom};
}

Text* AddLabel(Node* parent, const char* name, const char* text, float size, float bottom, float top) {
  Node* node = Node::Create(name, parent);
  BandFromBottom(node, bottom, top);
  auto* label = node->AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  label->bold = size > 80;
  label->color = Color::White();
  label->raycastTarget = false;
  label->shadowColor = Color(0, 0, 0, 0.6f);
  return label;
}

}  // namespace

PauseOverlay::PauseOverlay() {
  Node* root = Node::Create(kNodeName);
  root->SetActive(false);
  KeepAcrossSceneLoads(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = std::numeric_limits<int16_t>::max();  // above the game's canvases
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;

  Node* dim = Node::Create("Dim", root);
  Band(dim, 0, 1);
  auto* image = dim->AddComponent<Image>();
  image->color = Color(0, 0, 0, 0.7f);  // the scene stays in sight, the labels on it fade
  image->raycastTarget = false;
  // In canvas units from the bottom (1920 make the height of a 9:16 screen): on every screen
  // shape the band the game's HUD leaves free, above its buttons at the bottom and below its
  // hints in the middle.
  AddLabel(root, "Title", kTitle, 150, 660, 820);
  hint_ = Ref<Text>(AddLabel(root, "Hint", kHint, 60, 570, 650));
  root_ = Ref<Node>(root);
}

PauseOverlay::~PauseOverlay() {
  // Destroying the root takes the dimming image and labels along.
  if (root_) DestroyImmediate(root_.get());
}

void PauseOverlay::Show(bool shown) {
  if (root_) root_->SetActive(shown);
}

bool PauseOverlay::shown() const { return root_ && root_->activeSelf(); }

void PauseOverlay::SetTouch(bool touch) {
  if (hint_) hint_->text = touch ? kTouchHint : kHint;
}

}  // namespace zl
