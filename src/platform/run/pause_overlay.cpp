/*
 * Builds the overlay's nodes once, hidden, and afterwards only switches their root on and off. The
 * root carries the canvas and its scaler; below it are a dimming image and two labels, none of
 * them a raycast target. The overlay holds just a Ref to the root and tests it before each use.
 */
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

void AddLabel(Node* parent, const char* name, const char* text, float size, float bottom, float top) {
  Node* node = Node::Create(name, parent);
  Band(node, bottom, top);
  auto* label = node->AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  // The title at 150 comes out bold, the hint at 60 does not.
  label->bold = size > 80;
  label->color = Color::White();
  label->raycastTarget = false;
  label->shadowColor = Color(0, 0, 0, 0.6f);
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
  AddLabel(root, "Title", kTitle, 150, 0.56f, 0.66f);
  AddLabel(root, "Hint", kHint, 60, 0.5f, 0.56f);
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

}  // namespace zl
