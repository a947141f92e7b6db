#pragma once
// Canvases, the canvas scaler and the UI system that lists what every canvas draws.
//
// A root canvas (no canvas above it) is either on the screen (ScreenSpaceOverlay, drawn over
// the 3D world in increasing sortingOrder) or in the world (WorldSpace, a flat panel placed
// by its node's transform, like the gauge that rides on the hole). A canvas below another
// one belongs to it, unless it sets overrideSorting, in which case it draws as its own batch
// in its own sortingOrder.
//
// For drawing: UiSystem::OverlayBatches() / WorldBatches() give, back to front, each canvas
// with its graphics in draw order (hierarchy order, depth first; later covers earlier) and
// their layouts, worked out in one walk down the canvas.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/scene/mesh.h"
#include "platform/ui/enums.h"
#include "platform/ui/rect.h"

namespace zl {

class Graphic;
class EventSystem;

class Canvas : public Component {
  ZL_COMPONENT(Canvas)
 public:
  enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, WorldSpace = 2 };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int32_t sortingOrder = 0;
  bool overrideSorting = false;
  // "Inside" on a root world canvas: its graphics show only where a floor marked the stencil
  // buffer (see StencilUse); screen canvases ignore it.
  StencilUse stencil = StencilUse::None;

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;  // the outermost canvas containing this one (itself when root)
  bool worldSpace() const { return rootCanvas()->renderMode == RenderMode::WorldSpace; }
  // Screen pixels per canvas unit: the scaler's factor on a root screen-space canvas, else 1.
  float scaleFactor() const;
  // The sorting order this canvas draws in: its own when root or overriding, else its root's.
  int32_t EffectiveSortingOrder() const;
  // The root layout: the screen in canvas units, or the world canvas's own rectangle.
  UiLayout RootLayout() const;

  void OnEnable() override;
  void OnDisable() override;
};

template <>
struct FieldCodec<Canvas::RenderMode> : NamedEnumCodec<Canvas::RenderMode, FieldCodec<Canvas::RenderMode>> {
  static constexpr NamedEnumEntry<Canvas::RenderMode> names[] = {
      {"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay}, {"WorldSpace", Canvas::RenderMode::WorldSpace}};
};

// Scales a screen-space canvas with the screen: at the reference resolution one canvas unit
// is one pixel. With ScaleWithScreenSize the factor blends the width and height ratios
// logarithmically by matchWidthOrHeight (0 follows the width, 1 the height).
class CanvasScaler : public Component {
  ZL_COMPONENT(CanvasScaler)
 public:
  enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  // How ScaleWithScreenSize follows a screen of another shape: between the width's and the
  // height's scale by `matchWidthOrHeight`; "Expand" takes the smaller of the two, so the
  // whole reference rectangle fits on any screen; "Shrink" the larger, so it covers the screen.
  enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1;  // ConstantPixelSize only
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;

  float ScaleFactorFor(float screen_width, float screen_height) const;
  float CurrentScaleFactor() const;  // for the current screen
};

template <>
struct FieldCodec<CanvasScaler::ScaleMode>
    : NamedEnumCodec<CanvasScaler::ScaleMode, FieldCodec<CanvasScaler::ScaleMode>> {
  static constexpr NamedEnumEntry<CanvasScaler::ScaleMode> names[] = {
      {"ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize},
      {"ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize}};
};

template <>
struct FieldCodec<CanvasScaler::ScreenMatchMode>
    : NamedEnumCodec<CanvasScaler::ScreenMatchMode, FieldCodec<CanvasScaler::ScreenMatchMode>> {
  static constexpr NamedEnumEntry<CanvasScaler::ScreenMatchMode> names[] = {
      {"MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
      {"Expand", CanvasScaler::ScreenMatchMode::Expand},
      {"Shrink", CanvasScaler::ScreenMatchMode::Shrink}};
};

// The engine's UI service: the enabled canvases and event systems, the draw lists, and the
// pointer processing of the current event system at the start of every frame.
class UiSystem : public EngineSystem {
 public:
  // Of the running engine; null when no engine runs or no UI was ever enabled.
  static UiSystem* Get();
  static UiSystem& GetOrCreate();

  struct Batch {
    Canvas* canvas;
    std::vector<Graphic*> graphics;  // draw order
    std::vector<UiLayout> layouts;   // of each graphic, as its Layout() would give
  };
  std::vector<Batch> OverlayBatches() const;  // back to front
  std::vector<Batch> WorldBatches() const;

  EventSystem* currentEventSystem() const;

  void OnFrameStart() override;

 private:
  friend class Canvas;
  friend class EventSystem;
  std::vector<Batch> Batches(bool world) const;
  std::vector<Ref<Canvas>> canvases_;  // enabled, in the order they were enabled
  std::vector<Ref<EventSystem>> event_systems_;
};

}  // namespace zl
