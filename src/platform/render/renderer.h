#pragma once
// The renderer: every enabled camera draws the lit meshes of the scene into the frame,
// then the UI is drawn on top. Runs as an engine system at the end of each frame.
//
// The frame has the screen's pixel size (Engine::screenWidth x screenHeight; a very large
// screen is drawn with fewer pixels, see FrameSize). When the window's drawable has that size
// (and no antialiasing is asked for) the frame is drawn straight into the window's back
// buffer; otherwise into an offscreen framebuffer that PresentToWindow shows scaled to fit.
// The cameras draw the 3D world within a budget of pixels (WorldSize): on a screen with more,
// into a target of the frame's shape with fewer pixels, shown scaled up in the frame, and the
// screen's UI is drawn over it at the frame's own pixels, so that its text stays sharp.
// ReadPixels reads the frame back either way (screenshots, headless runs).
//
// What is drawn comes from the engine's RenderScene (scene/render_scene.h), which keeps the
// copies of every mesh as renderers join, move and leave, in chunks of one cell of the ground:
// a camera's pass skips the chunks out of its sight, takes whole the ones wholly in it, and
// tests the copies of the others one by one, so that a frame costs what the camera sees.
// Each mesh's visible copies go to the GPU in one instanced draw (thousands of grass tufts
// cost a few draw calls); a generated mesh is uploaded again whenever its version changes.
// The shadow map takes the copies in its box whose shadows can fall into the camera's view.
// Opaque meshes and their shadows show only their front faces: a mesh winds each triangle
// clockwise seen from the side it faces (Cross(b - a, c - a) along its normal), like the
// built-in primitives; a node with a negative scale is drawn the other way round.
//
// One camera's frame, in order: its view and the sun's shadow box around the near part of it,
// the shadow map, the view cleared to its background, the opaque copies (small meshes first),
// the see-through copies back to front, the world canvases.
//
// Lighting: one directional light (the first Light component enabled; a default sun when the
// scene has none) with a soft shadow map, and an ambient term blended from sky to ground colour.
// An unlit renderer shows its flat colour (the hole's dark opening).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/bitmap.h"
#include "platform/scene/mesh.h"

namespace zl {

class GlWindow;

// The sun: shines along its node's forward vector.
class Light : public Component {
  ZL_COMPONENT(Light)
 public:
  Color color{1.0f, 0.97f, 0.92f, 1};
  float intensity = 0.55f;
  Color ambientSky{0.56f, 0.58f, 0.64f, 1};
  Color ambientGround{0.38f, 0.36f, 0.34f, 1};
  float shadowStrength = 0.6f;  // 0: no shadows, 1: shadowed parts get only the ambient light
  float shadowDistance = 60;    // shadows are drawn this far from the camera

  void OnEnable() override;
  void OnDisable() override;
};

struct RenderStats {
  int cameras = 0;
  int batches = 0;    // instanced draw calls of the 3D pass (shadow pass included)
  int instances = 0;  // mesh copies drawn by the cameras
  int ui_quads = 0;
};

// What one frame drew of the world, for a program that draws the same triangles the same way
// (bench/reference_renderer.c): the shader programs' sources, each mesh as the GPU got it, each
// camera's view with its shadow box, and every instanced draw in order with its copies.
struct FrameRecord {
  enum class Pass { Shadow = 0, Opaque = 1, SeeThrough = 2 };
  struct Mesh {
    std::vector<float> vertices;  // position and normal, 6 floats a vertex
    std::vector<uint32_t> indices;
  };
  struct View {
    int x = 0, y = 0, w = 0, h = 0;  // in the frame's pixels
    Color background;
    Mat4 view_proj, light_view_proj;
    Vec3 eye, forward, to_light, light_color, sky, ground;
    float normal_offset = 0, orthographic = 0, shadow_strength = 0;
  };
  struct Draw {
    int view = 0;
    Pass pass = Pass::Opaque;
    int mesh = 0;
    bool mirrored = false;
    StencilUse stencil = StencilUse::None;
    int count = 0;
    std::vector<float> copies;  // 24 floats a copy: model matrix, colour, unlit and 3 zeros
  };
  int width = 0, height = 0;
  std::string lit_vertex, lit_fragment, see_through_fragment, depth_vertex, depth_fragment;
  std::vector<Mesh> meshes;
  std::vector<View> views;
  std::vector<Draw> draws;
};

class Renderer : public EngineSystem {
 public:
  // Keeps the window (and so its OpenGL context) alive while it lives. `msaa_samples` 0
  // turns antialiasing off; by default it is 4 on a graphics card and off on a software
  // renderer (Mesa's llvmpipe), where it would cost more than half of a 60 Hz frame.
  static constexpr int kAutoSamples = -1;
  explicit Renderer(std::shared_ptr<GlWindow> window, int msaa_samples = kAutoSamples);
  ~Renderer() override;

  void OnFrameEnd() override;
  // Draws the running scene into the frame.
  void Render();
  // Frames drawn since the renderer started (by the engine's frame end or by a call of Render).
  int64_t framesDrawn() const;
  // Whether the engine's frame end draws the frame (it does unless told otherwise): a window
  // loop that plays several frames before it shows one draws only the one it shows.
  void SetDrawsAtFrameEnd(bool draws);
  // The last frame, top row first, of FrameSize(screen) pixels.
  Bitmap ReadPixels();
  // The frame's size for a screen of `screen_w` x `screen_h` pixels: the same, or, past a
  // cap on the pixel count, the largest size of the same shape under it.
  static std::pair<int, int> FrameSize(int screen_w, int screen_h);

  // The 3D world's pixels: a frame with more is drawn with this many, in the frame's shape
  // (a phone of 1080 x 2340 draws its world at 526 x 1140, as at a pixel ratio of 1.3), which
  // keeps a software renderer and a phone's GPU at the display's rate; the UI is drawn at the
  // frame's pixels. A 540 x 960 window draws its world in full.
  static constexpr int64_t kWorldPixelBudget = 600'000;
  // The render scale that keeps the world within the budget.
  static constexpr float kAutoRenderScale = 0;
  // The world's size in a frame of `frame_w` x `frame_h` pixels: `scale` times its width and
  // height (at least one pixel each) for a scale from 0.1 to 1, or, with kAutoRenderScale, the
  // frame's size or the largest of its shape within the budget.
  static std::pair<int, int> WorldSize(int frame_w, int frame_h, float scale = kAutoRenderScale);
  // The render scale of the frames to come (--render-scale).
  void SetRenderScale(float scale);
  // The size the world was drawn at in the last frame.
  std::pair<int, int> worldSize() const;
  // Shows the last frame in the window's drawable, scaled to fit with bars around it when
  // the shapes differ; the caller swaps the window afterwards.
  void PresentToWindow();
  // Where the frame sits in the window's drawable after PresentToWindow (pixels, from the
  // bottom left), to map the mouse onto the screen.
  Rect presentedRect() const;
  const RenderStats& stats() const;
  // The next frame drawn fills `record` with what it drew of the world (not the UI).
  void RecordNextFrame(FrameRecord* record);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zl
