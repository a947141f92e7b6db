/*
 * Decides which canvases draw, in what order and at what scale. Canvases enter the UI system's
 * list when enabled and leave it when disabled; Batches() filters that list, walks down from the
 * canvases that draw on their own to gather graphics with their layouts, and sorts the result.
 * Scale and screen or world mode come from the outermost canvas, so nested ones follow it. The
 * start of a frame is passed to the current event system.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/fields.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"

namespace zl {

ZL_REGISTER(Canvas) {
  t.Field("renderMode", &Canvas::renderMode);
  t.Field("sortingOrder", &Canvas::sortingOrder);
  t.Field("overrideSorting", &Canvas::overrideSorting);
  t.Field("stencil", &Canvas::stencil);
}

ZL_REGISTER(CanvasScaler) {
  t.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
  t.Field("scaleFactor", &CanvasScaler::scaleFactor);
  t.Field("referenceResolution", &CanvasScaler::referenceResolution);
  t.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
  t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// ---- Canvas ----

bool Canvas::isRootCanvas() const {
  // Disabled canvases above count too, so a canvas below a disabled one is no root and, unless it
  // overrides sorting, is not drawn.
  for (const Node* n = node()->parent(); n; n = n->parent())
    if (n->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // Does not stop at the first canvas found: the last one assigned is the outermost.
  for (const Node* n = node()->parent(); n; n = n->parent())
    if (auto* c = n->GetComponent<Canvas>()) root = c;
  return root;
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (root->renderMode == RenderMode::WorldSpace) return 1;
  const auto* scaler = root->GetComponent<CanvasScaler>();
  return scaler ? scaler->CurrentScaleFactor() : 1;
}

int32_t Canvas::EffectiveSortingOrder() const {
  if (isRootCanvas() || overrideSorting) return sortingOrder;
  // Climbs one canvas at a time and stops at an overriding one: under a root of order 5, a plain
  // canvas inside an overriding canvas of order 10 draws at 10.
  for (const Node* n = node()->parent(); n; n = n->parent())
    if (auto* c = n->GetComponent<Canvas>()) return c->EffectiveSortingOrder();
  return sortingOrder;
}

UiLayout Canvas::RootLayout() const {
  UiLayout l;
  l.canvas = this;
  if (renderMode == RenderMode::WorldSpace) {
    const auto* rt = GetComponent<RectTransform>();
    Vec2 size = rt ? rt->sizeDelta : Vec2{100, 100};
    Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    // Puts the pivot at the origin: a size of 100 by 100 with pivot 0.5, 0.5 spans -50 to 50 both
    // ways.
    l.rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    return l;
  }
  float s = scaleFactor();
  l.pixels_per_unit = s;
  // Pixels become canvas units: a screen 1080 pixels wide at scale 2 is 540 units wide.
  l.rect = Rect(0, 0, static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s);
  return l;
}

void Canvas::OnEnable() { UiSystem::GetOrCreate().canvases_.push_back(Ref<Canvas>(this)); }

void Canvas::OnDisable() {
  // Uses Get(), which gives null without an engine, so that disabling never creates the UI system.
  if (UiSystem* ui = UiSystem::Get()) {
    auto& v = ui->canvases_;
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; }),
            v.end());
  }
}

// ---- CanvasScaler ----

float CanvasScaler::ScaleFactorFor(float screen_width, float screen_height) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  // Sizes of zero or less have no usable ratio or logarithm, so the scale falls back to 1.
  if (screen_width <= 0 || screen_height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float log_w = std::log2(screen_width / referenceResolution.x);
  float log_h = std::log2(screen_height / referenceResolution.y);
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::exp2(std::min(log_w, log_h));
    case ScreenMatchMode::Shrink:
      return std::exp2(std::max(log_w, log_h));
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  float match = Clamp01(matchWidthOrHeight);
  // For a 2160 by 1920 screen and a 1080 by 1920 reference the logarithms are 1 and 0; a match of
  // 0.5 gives 2^0.5, about 1.41, where Expand gives 1 and Shrink 2.
  return std::exp2(log_w + (log_h - log_w) * match);
}

float CanvasScaler::CurrentScaleFactor() const {
  return ScaleFactorFor(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// ---- UiSystem ----

UiSystem* UiSystem::Get() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->GetSystem<UiSystem>() : nullptr;
}

UiSystem& UiSystem::GetOrCreate() { return Engine::Current().GetOrAddSystem<UiSystem>(); }

namespace {
// Adds a node's own graphics before its children's, so children cover their parent. Both vectors
// grow together: a graphic and its layout share an index.
void CollectGraphics(const Node* n, const UiLayout& layout, UiSystem::Batch& out) {
  for (const auto& c : n->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled()) {
      out.graphics.push_back(g);
      out.layouts.push_back(layout);
    }
  for (const auto& ch : n->children()) {
    const Node* child = ch.get();
    if (!child->activeInHierarchy()) continue;
    // An overriding canvas gets a batch of its own from Batches(), so taking it here would draw it
    // twice; a disabled one hides the plain graphics below it.
    if (const auto* c = child->GetComponent<Canvas>(); c && (c->overrideSorting || !c->enabled())) continue;
    CollectGraphics(child, ChildUiLayout(layout, child), out);
  }
}
}  // namespace

std::vector<UiSystem::Batch> UiSystem::Batches(bool world) const {
  std::vector<Batch> out;
  for (const auto& ref : canvases_) {
    Canvas* c = ref.get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    if (!c->isRootCanvas() && !c->overrideSorting) continue;  // drawn inside its parent's batch
    if (c->worldSpace() != world) continue;
    Batch b{c, {}, {}};
    CollectGraphics(c->node(), ComputeUiLayout(c->node()), b);
    out.push_back(std::move(b));
  }
  // Stable, so canvases of equal order stay in the order they were enabled and the later one
  // covers the earlier.
  std::stable_sort(out.begin(), out.end(), [](const Batch& a, const Batch& b) {
    return a.canvas->EffectiveSortingOrder() < b.canvas->EffectiveSortingOrder();
  });
  return out;
}

std::vector<UiSystem::Batch> UiSystem::OverlayBatches() const { return Batches(false); }
std::vector<UiSystem::Batch> UiSystem::WorldBatches() const { return Batches(true); }

EventSystem* UiSystem::currentEventSystem() const {
  for (const auto& ref : event_systems_)
    if (EventSystem* es = ref.get(); es && es->IsActiveAndEnabled()) return es;
  return nullptr;
}

void UiSystem::OnFrameStart() {
  // Chosen anew each frame, so when the current event system is disabled the next enabled one
  // takes over; with none, no pointer handling runs.
  if (EventSystem* es = currentEventSystem()) es->Process();
}

}  // namespace zl
