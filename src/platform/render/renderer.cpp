#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/ui_painter.h"
#include "platform/scene/fields.h"
#include "platform/scene/mesh.h"
#include "platform/scene/render_scene.h"
#include "platform/ui/canvas.h"
#include "platform/window/window.h"

namespace zl {
namespace {

// Locations 0 and 1 advance per vertex and 2 to 7 per instance; Upload and DrawBatches set up the
// same numbers, so change them together. For a node scaled by 2 along x, the normal's x is divided
// by 4 and then multiplied by 2, which gives the needed half. The shadow position is taken
// slightly off the surface along the normal, so that a surface does not shade itself.
const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_params;  // x: unlit
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
uniform float u_normal_offset;
out vec3 v_normal;
out vec3 v_world;
out vec4 v_color;
out vec4 v_shadow;
out float v_unlit;
void main() {
  mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
  vec4 world = model * vec4(a_position, 1.0);
  // Normals of a scaled node: the model matrix applied to the normal divided by the
  // squared scale of each axis (the inverse transpose for rotation times scale).
  mat3 m = mat3(model);
  vec3 inv_sq = vec3(1.0 / max(dot(m[0], m[0]), 1e-12), 1.0 / max(dot(m[1], m[1]), 1e-12),
                     1.0 / max(dot(m[2], m[2]), 1e-12));
  vec3 n = m * (a_normal * inv_sq);
  n = dot(n, n) > 1e-12 ? normalize(n) : vec3(0.0, 1.0, 0.0);
  v_normal = n;
  v_world = world.xyz;
  v_color = i_color;
  v_unlit = i_params.x;
  v_shadow = u_light_view_proj * vec4(world.xyz + n * u_normal_offset, 1.0);
  gl_Position = u_view_proj * world;
}
)";

// The source is built twice, with and without SEE_THROUGH. Points outside the shadow map count as
// lit, so shadows end at its border. The strength sets how much direct light a shadow removes: at
// 0.6, full shadow keeps 0.4 of it. Ambient light blends by the normal's height: the sky colour at
// n.y = 1, the ground colour at -1, an even mix at 0.
const char* kLitFragment = R"(
in vec3 v_normal;
in vec3 v_world;
in vec4 v_color;
in vec4 v_shadow;
in float v_unlit;
uniform vec3 u_eye;
uniform vec3 u_view_forward;
uniform float u_orthographic;
uniform vec3 u_light_dir;  // toward the light
uniform vec3 u_light_color;
uniform vec3 u_sky;
uniform vec3 u_ground;
uniform float u_shadow_strength;
uniform highp sampler2DShadow u_shadow_map;
out vec4 frag_color;
// 1 in the light, 0 in the shadow, soft in between: one sample, filtered over the four
// nearest texels of the map.
float Lit() {
  vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  return texture(u_shadow_map, p);
}
void main() {
  vec3 n = normalize(v_normal);
#ifdef SEE_THROUGH
  // See-through meshes hide the faces whose normals turn away from the camera, so that a
  // box shows one layer; this works whichever way a generated mesh winds its triangles.
  vec3 to_eye = u_orthographic > 0.5 ? -u_view_forward : u_eye - v_world;
  if (dot(n, to_eye) < 0.0) discard;
#endif
  if (v_unlit > 0.5) {
    frag_color = v_color;
    return;
  }
  float ndl = max(dot(n, u_light_dir), 0.0);
  float direct = ndl * mix(1.0 - u_shadow_strength, 1.0, Lit());
  vec3 ambient = mix(u_ground, u_sky, n.y * 0.5 + 0.5);
  frag_color = vec4(v_color.rgb * (ambient + u_light_color * direct), v_color.a);
}
)";

// Uses the same attribute locations as the lit shader, so one vertex array per mesh serves both
// passes; the normal at location 1 is simply not read.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec4 i_model0;
layout(location = 3) in vec4 i_model1;
layout(location = 4) in vec4 i_model2;
layout(location = 5) in vec4 i_model3;
uniform mat4 u_view_proj;
void main() {
  gl_Position = u_view_proj * (mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_position, 1.0));
}
)";

const char* kDepthFragment = R"(
void main() {}
)";

// The world's target, scaled up over the whole frame by one triangle that covers it.
const char* kUpscaleVertex = R"(
out vec2 v_uv;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
  v_uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* kUpscaleFragment = R"(
in vec2 v_uv;
uniform sampler2D u_world;
out vec4 frag_color;
void main() { frag_color = vec4(texture(u_world, v_uv).rgb, 1.0); }
)";

// One filtered sample of a 1024 map gives the shadows' edges the softness they are made
// for; a larger map would only make them harder and cost fill rate.
constexpr int kShadowMapSize = 1024;
// Very large screens are drawn with at most this many pixels and shown scaled up.
constexpr int64_t kMaxFramePixels = 2560 * 1440;
constexpr int kFloatsPerInstance = RenderScene::kFloatsPerCopy;  // model matrix, colour, parameters

struct GpuMesh {
  std::weak_ptr<const Mesh> source;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
  int64_t last_used = 0;
};

// A mesh as the GPU takes it: position and normal a vertex (normals made from the triangles
// when the mesh has none), and the triangles that fit its vertices; false when some did not.
bool MeshArrays(const Mesh& mesh, std::vector<float>& data, std::vector<uint32_t>& indices) {
  const size_t n = mesh.vertices.size();
  // Triangles that point past the vertices are dropped rather than drawn from garbage.
  indices.clear();
  indices.reserve(mesh.indices.size());
  bool bad = false;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    if (a >= n || b >= n || c >= n) {
      bad = true;
      continue;
    }
    indices.insert(indices.end(), {a, b, c});
  }
  // Missing normals are made from the triangles.
  std::vector<Vec3> normals = mesh.normals;
  if (normals.size() != n) {
    normals.assign(n, Vec3{});
    for (size_t t = 0; t < indices.size(); t += 3) {
      Vec3 a = mesh.vertices[indices[t]], b = mesh.vertices[indices[t + 1]], c = mesh.vertices[indices[t + 2]];
      Vec3 fn = Cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) normals[indices[t + k]] += fn;
    }
    for (Vec3& v : normals) v = v.Normalized();
  }
  data.clear();
  data.reserve(n * 6);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 &p = mesh.vertices[i], &q = normals[i];
    data.insert(data.end(), {p.x, p.y, p.z, q.x, q.y, q.z});
  }
  return !bad && mesh.indices.size() % 3 == 0;
}

// A point p is on the inner side when Dot(n, p) + d is at least 0; with a unit normal that value
// is the distance to the plane.
struct Plane {
  Vec3 n;
  float d;
};

// What a pass can see: the points inside all of its planes (each pointing inward).
struct Sight {
  std::array<Plane, 24> planes;
  int count = 0;
  void Add(Plane p) { planes[static_cast<size_t>(count++)] = p; }
  const Plane* begin() const { return planes.data(); }
  const Plane* end() const { return planes.data() + count; }
};

// The six planes of a view-projection matrix.
Sight FrustumOf(const Mat4& m) {
  auto row = [&](int i) { return std::array<float, 4>{m.m[i], m.m[4 + i], m.m[8 + i], m.m[12 + i]}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Sight out;
  const std::array<float, 4>* rows[3] = {&r0, &r1, &r2};
  for (int k = 0; k < 3; ++k)
    for (int s = 0; s < 2; ++s) {
      const auto& r = *rows[k];
      float sign = s == 0 ? 1.0f : -1.0f;
      Vec3 n{r3[0] + sign * r[0], r3[1] + sign * r[1], r3[2] + sign * r[2]};
      float d = r3[3] + sign * r[3];
      float len = n.Length();
      out.Add(len > 0 ? Plane{n / len, d / len} : Plane{n, d});
    }
  return out;
}

bool SphereVisible(const Sight& sight, const RenderScene::Sphere& s) {
  for (const Plane& p : sight)
    if (Dot(p.n, s.center) + p.d < -s.radius) return false;
  return true;
}

// How much of a box a sight sees: a box seen whole holds only spheres that SphereVisible
// passes, one not seen at all only spheres that it refuses.
enum class Seen { None, Part, Whole };
Seen BoxSeen(const Sight& sight, Vec3 mn, Vec3 mx) {
  Seen seen = Seen::Whole;
  for (const Plane& p : sight) {
    Vec3 ahead{p.n.x >= 0 ? mx.x : mn.x, p.n.y >= 0 ? mx.y : mn.y, p.n.z >= 0 ? mx.z : mn.z};
    if (Dot(p.n, ahead) + p.d < 0) return Seen::None;
    Vec3 behind{p.n.x >= 0 ? mn.x : mx.x, p.n.y >= 0 ? mn.y : mx.y, p.n.z >= 0 ? mn.z : mx.z};
    if (Dot(p.n, behind) + p.d < 0) seen = Seen::Part;
  }
  return seen;
}

void SetUniform(GLuint program, const char* name, const Mat4& m) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}
void SetUniform(GLuint program, const char* name, Vec3 v) {
  glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
void SetUniform(GLuint program, const char* name, Color c) {
  glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
void SetUniform(GLuint program, const char* name, float v) { glUniform1f(glGetUniformLocation(program, name), v); }

// The shadow map's view of the world: it looks along the light `d` (a unit vector), and a
// point's place in the map is where its light ray meets the ground plane, in world x and z.
// Edges along the world's axes (walls, fences, the lawn's areas) then fall on texel rows and
// columns, so their shadows have straight edges instead of steps, and a texel covers the same
// square of ground everywhere. Depth is the distance along the light. `stretch` is how much
// wider than a sphere its image in the map may be. A light near the horizon or from below is
// looked along as a camera would look.
Mat4 LightView(Vec3 d, float& stretch) {
  if (d.y > -0.2f) {
    stretch = 1;
    return Mat4::TRS({}, Quat::LookRotation(d, std::fabs(d.y) > 0.99f ? Vec3::Forward() : Vec3::Up()), Vec3::One())
        .InverseAffine();
  }
  stretch = 1 / -d.y;  // a sphere's shadow on the ground is this much longer along the light
  Mat4 m;              // columns: what world x, y and z add to (map x, map y, depth)
  m.m[0] = 1, m.m[1] = 0, m.m[2] = d.x;
  m.m[4] = -d.x / d.y, m.m[5] = -d.z / d.y, m.m[6] = d.y;
  m.m[8] = 0, m.m[9] = 1, m.m[10] = d.z;
  return m;
}

// The stencil state for drawing with `use`; None leaves the test off and every bit writable,
// so that the next camera's clear clears the whole buffer.
void SetStencil(StencilUse use) {
  switch (use) {
    case StencilUse::None:
      glDisable(GL_STENCIL_TEST);
      glStencilMask(0xFF);
      break;
    case StencilUse::Mark:  // the whole footprint, hidden or not: depth decides what shows
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
      glStencilMask(0xFF);
      break;
    case StencilUse::Inside:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glStencilMask(0x00);
      break;
  }
}

// Marking meshes draw first and the meshes they mark for last.
int StencilOrder(StencilUse use) { return use == StencilUse::Mark ? 0 : use == StencilUse::None ? 1 : 2; }

// The enabled lights of an engine, in the order they were enabled; the first is the sun.
struct Lights {
  std::vector<Light*> enabled;
};

// A camera's view of the frame: where in it the camera draws, and how it sees.
struct View {
  int x = 0, y = 0, w = 0, h = 0;
  float aspect = 1;
  Vec3 eye, forward, up, right;
  Mat4 view_proj;
};

// An upright box in the world.
struct Box {
  Vec3 lo, hi;
};

// The sun's shadow map for one view: a light-space box around the part of the view near the camera.
struct ShadowBox {
  Vec3 light_dir;  // the way the light shines
  Mat4 view_proj;
  float texel = 0;  // one texel of the map, in metres
};

// Copies of one mesh drawn in one call, from staging[begin] on.
struct Run {
  GpuMesh* mesh;
  bool mirrored;
  StencilUse stencil;
  size_t begin, count;
  float extent;  // the largest copy's radius
};

}  // namespace

std::pair<int, int> Renderer::WorldSize(int frame_w, int frame_h, float scale) {
  if (scale == kAutoRenderScale) {
    const double pixels = static_cast<double>(frame_w) * frame_h;
    if (pixels <= static_cast<double>(kWorldPixelBudget)) return {frame_w, frame_h};
    scale = static_cast<float>(std::sqrt(static_cast<double>(kWorldPixelBudget) / pixels));
  }
  scale = std::clamp(scale, 0.1f, 1.0f);
  return {std::max(1, static_cast<int>(frame_w * scale)), std::max(1, static_cast<int>(frame_h * scale))};
}

// Shrinks both sides by the root of the pixel ratio, which keeps the aspect: 5120 x 2880 has four
// times the allowed pixels, so the scale is 0.5 and the frame 2560 x 1440. The product is taken in
// double so that it cannot overflow an int, and a very thin screen still gets at least one pixel
// each way.
std::pair<int, int> Renderer::FrameSize(int screen_w, int screen_h) {
  const double pixels = static_cast<double>(screen_w) * screen_h;
  if (pixels <= static_cast<double>(kMaxFramePixels)) return {screen_w, screen_h};
  const double scale = std::sqrt(static_cast<double>(kMaxFramePixels) / pixels);
  return {std::max(1, static_cast<int>(screen_w * scale)), std::max(1, static_cast<int>(screen_h * scale))};
}

namespace {

// A framebuffer of `w` x `h` pixels with a colour and a depth-and-stencil buffer, multisampled
// with `samples` > 0. Throws std::runtime_error when the driver cannot make it.
void MakeTarget(GLuint& fbo, GLuint& color, GLuint& depth, int w, int h, int samples) {
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the frame buffer of " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels cannot be made");
}

}  // namespace

struct Renderer::Impl {
  std::shared_ptr<GlWindow> window;
  int samples = 0;
  // Opaque meshes and see-through ones: only the latter may discard fragments, so that a
  // renderer can test the depth of opaque fragments before it shades them.
  GLuint lit = 0, see_through = 0, depth = 0, upscale = 0;
  GLuint empty_vao = 0;  // the upscaling triangle's vertices come from their index
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // Every mesh's vertex array reads its copies from the start of this buffer, which each
  // draw fills anew: Mesa lays out a vertex array whose pointers change from draw to draw
  // differently after a few draws, and llvmpipe compiles its vertex shaders again for that.
  GLuint instance_vbo = 0;
  std::vector<float> staging;
  std::vector<Run> runs;
  struct SeeThroughCopy {
    float depth;  // along the camera's view, for blending back to front
    const float* copy;
    GpuMesh* mesh;
    bool mirrored;
    StencilUse stencil;
  };
  std::vector<SeeThroughCopy> see_through_copies;
  // The frame: drawn into DrawFbo() (multisampled when antialiased), resolved into
  // FrameFbo(). That is the window's own back buffer when the frame fits it at its own size
  // (the window's drawable, or the drawable less the bars beside or above a portrait screen)
  // and is not antialiased: an offscreen copy, and showing it, would only cost a colour and a
  // depth buffer and a pass over every pixel more. There it sits at `origin`, centred.
  int width = 0, height = 0;
  bool in_window = false;
  int origin_x = 0, origin_y = 0;
  // The world's target when it has fewer pixels than the frame (drawn into world_msaa_fbo when
  // antialiased, resolved into world_fbo), shown scaled up in the frame before the UI.
  float render_scale = kAutoRenderScale;
  int world_w = 0, world_h = 0;
  GLuint world_fbo = 0, world_texture = 0, world_depth = 0;
  GLuint world_msaa_fbo = 0, world_msaa_color = 0, world_msaa_depth = 0;
  // What the cameras draw into this frame, where and its size: the world's target, or the frame.
  GLuint view_fbo = 0;
  int view_x = 0, view_y = 0, view_w = 0, view_h = 0;
  bool draws_at_frame_end = true;
  bool fresh = false;               // the window's back buffer holds the last frame (not swapped yet)
  bool window_has_stencil = false;  // else the frame is drawn offscreen, where it has one
  GLuint fbo = 0, color_rb = 0, depth_rb = 0;
  GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
  GLuint shadow_fbo = 0, shadow_tex = 0;
  Rect presented;
  RenderStats stats;
  std::unique_ptr<UiPainter> ui;
  int64_t frame = 0;
  bool mesh_error_reported = false;

  // The frame being recorded, the pass being drawn and the meshes recorded so far.
  FrameRecord* record = nullptr;
  FrameRecord::Pass pass = FrameRecord::Pass::Opaque;
  std::unordered_map<const GpuMesh*, int> recorded_meshes;
  void RecordView(const Camera& cam, const View& view, const ShadowBox& box, const Light& sun, float strength);
  void RecordRuns();

  // This frame's.
  std::vector<Camera*> cameras;
  Light* light = nullptr;
  RenderScene* scene = nullptr;

  GLuint FrameFbo() const { return in_window ? 0 : fbo; }
  GLuint DrawFbo() const { return samples > 0 ? msaa_fbo : FrameFbo(); }
  bool FitsWindow(int w, int h) const;
  void EnsureFrame(int w, int h);
  void FreeFrame();
  // A world target of `w` x `h` pixels, or none when the world is drawn into the frame.
  void EnsureWorld(int w, int h);
  void FreeWorld();
  // Shows the world's target scaled up in the frame, for the UI to draw over.
  void ShowWorldInFrame();
  // Clears the window's bars beside a frame drawn in it (a swap leaves them undefined).
  void ClearBars();
  GpuMesh* Upload(const MeshPtr& mesh);
  void DrawCamera(const Camera& cam);
  bool ViewOf(const Camera& cam, View& view) const;
  ShadowBox ShadowBoxFor(const Camera& cam, const View& view, float shadow_distance) const;
  std::optional<Box> ReceiverBox(const Camera& cam, const View& view) const;
  void DrawShadowMap(const Camera& cam, const ShadowBox& box, const View& view, float strength);
  void ClearView(const Camera& cam, const View& view);
  void UseLit(GLuint program, const Camera& cam, const View& view, const ShadowBox& box, const Light& sun,
              float strength);
  void DrawOpaque(const View& view);
  bool CollectSeeThrough(const View& view);
  void DrawSeeThrough();
  // The copies of `b` that `sight` sees, appended to staging; returns how many.
  size_t CollectVisible(const RenderScene::Batch& b, const Sight& sight, float& extent);
  // Runs of the batches that `take` picks, of the copies `sight` sees, drawn smallest mesh first.
  template <class Take>
  void DrawBatches(const Sight& sight, Take&& take, int* instances, bool stencil);
  // With `stencil`, each run marks or tests the stencil buffer as its copies ask.
  void DrawRuns(bool stencil);
  // Paints the graphics of these canvases and draws them with `view_proj`.
  void DrawCanvases(const std::vector<UiSystem::Batch>& batches, const Mat4& view_proj);
};

Renderer::Renderer(std::shared_ptr<GlWindow> window, int msaa_samples) : impl_(std::make_unique<Impl>()) {
  Impl& r = *impl_;
  r.window = std::move(window);
  if (r.window) r.window->MakeCurrent();
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  if (msaa_samples == kAutoSamples) {
    std::string renderer = RendererName();
    bool software = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
                    renderer.find("swrast") != std::string::npos || renderer.find("SwiftShader") != std::string::npos;
    msaa_samples = software ? 0 : 4;
  }
  r.samples = std::clamp(msaa_samples, 0, static_cast<int>(max_samples));
  GLuint ui_program = 0;
  auto compile = [&] {
    r.lit = BuildProgram("lit", kLitVertex, kLitFragment);
    r.see_through = BuildProgram("see-through", kLitVertex, std::string("#define SEE_THROUGH\n") + kLitFragment);
    r.depth = BuildProgram("shadow depth", kDepthVertex, kDepthFragment);
    r.upscale = BuildProgram("upscale", kUpscaleVertex, kUpscaleFragment);
    ui_program = UiPainter::BuildShader();
    // Each is used once where it was linked: Mesa finishes a program that it took from its
    // shader cache on its first use, and the window's context drew broken meshes with
    // programs whose first use came after the linking context was gone.
    for (GLuint program : {r.lit, r.see_through, r.depth, r.upscale, ui_program}) glUseProgram(program);
    glUseProgram(0);
    glFinish();
  };
  if (r.window)
    r.window->CompileAside(compile);
  else
    compile();
  glGenBuffers(1, &r.instance_vbo);
  glGenVertexArrays(1, &r.empty_vao);
  r.ui = std::make_unique<UiPainter>(ui_program);
  if (r.window) {
    GLint type = GL_NONE, bits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE)
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
    r.window_has_stencil = bits > 0;
  }

  glGenTextures(1, &r.shadow_tex);
  glBindTexture(GL_TEXTURE_2D, r.shadow_tex);
  // 16 bits of depth over the light's box (a few hundred metres at most) leave steps of
  // millimetres, well inside the bias the shadow pass draws with; half the memory of 24 bits.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &r.shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadow_tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Renderer::~Renderer() {
  Impl& r = *impl_;
  if (r.window) r.window->MakeCurrent();
  r.ui.reset();
  for (auto& [key, m] : r.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  r.FreeFrame();
  r.FreeWorld();
  glDeleteFramebuffers(1, &r.shadow_fbo);
  glDeleteTextures(1, &r.shadow_tex);
  glDeleteBuffers(1, &r.instance_vbo);
  glDeleteProgram(r.lit);
  glDeleteProgram(r.see_through);
  glDeleteProgram(r.depth);
  glDeleteProgram(r.upscale);
  glDeleteVertexArrays(1, &r.empty_vao);
}

const RenderStats& Renderer::stats() const { return impl_->stats; }
void Renderer::RecordNextFrame(FrameRecord* record) { impl_->record = record; }
int64_t Renderer::framesDrawn() const { return impl_->frame; }
void Renderer::SetDrawsAtFrameEnd(bool draws) { impl_->draws_at_frame_end = draws; }
void Renderer::OnFrameEnd() {
  if (impl_->draws_at_frame_end) Render();
}
void Renderer::SetRenderScale(float scale) { impl_->render_scale = scale; }
std::pair<int, int> Renderer::worldSize() const { return {impl_->view_w, impl_->view_h}; }
Rect Renderer::presentedRect() const { return impl_->presented; }

// OpenGL ignores the name 0 when deleting, so this also works before the first frame and without
// antialiasing. Zeroing the names and the size makes the next EnsureFrame build everything anew.
void Renderer::Impl::FreeFrame() {
  GLuint fbos[2] = {fbo, msaa_fbo};
  GLuint rbs[4] = {color_rb, depth_rb, msaa_color, msaa_depth};
  glDeleteFramebuffers(2, fbos);
  glDeleteRenderbuffers(4, rbs);
  fbo = msaa_fbo = color_rb = depth_rb = msaa_color = msaa_depth = 0;
  width = height = 0;
}

bool Renderer::Impl::FitsWindow(int w, int h) const {
  if (!window || samples > 0 || !window_has_stencil) return false;
  int dw = 0, dh = 0;
  window->DrawableSize(dw, dh);
  return (dw == w && dh >= h) || (dh == h && dw >= w);
}

void Renderer::Impl::EnsureFrame(int w, int h) {
  const bool to_window = FitsWindow(w, h);
  origin_x = origin_y = 0;
  if (to_window) {  // where PresentToWindow would show it: centred
    int dw = 0, dh = 0;
    window->DrawableSize(dw, dh);
    origin_x = (dw - w) / 2;
    origin_y = (dh - h) / 2;
  }
  if (w == width && h == height && to_window == in_window && (in_window || fbo)) return;
  FreeFrame();
  width = w;
  height = h;
  in_window = to_window;
  if (in_window) return;
  MakeTarget(fbo, color_rb, depth_rb, w, h, 0);
  if (samples > 0) MakeTarget(msaa_fbo, msaa_color, msaa_depth, w, h, samples);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::FreeWorld() {
  GLuint fbos[2] = {world_fbo, world_msaa_fbo};
  GLuint rbs[3] = {world_depth, world_msaa_color, world_msaa_depth};
  glDeleteFramebuffers(2, fbos);
  glDeleteRenderbuffers(3, rbs);
  glDeleteTextures(1, &world_texture);
  world_fbo = world_msaa_fbo = world_texture = world_depth = world_msaa_color = world_msaa_depth = 0;
  world_w = world_h = 0;
}

void Renderer::Impl::EnsureWorld(int w, int h) {
  if (w == width && h == height) {
    FreeWorld();
    return;
  }
  if (w == world_w && h == world_h && world_fbo) return;
  FreeWorld();
  world_w = w;
  world_h = h;
  // Its colour is a texture, filtered as it is scaled up.
  glGenTextures(1, &world_texture);
  glBindTexture(GL_TEXTURE_2D, world_texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &world_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, world_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, world_texture, 0);
  glGenRenderbuffers(1, &world_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, world_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, world_depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the world's frame buffer of " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels cannot be made");
  if (samples > 0) MakeTarget(world_msaa_fbo, world_msaa_color, world_msaa_depth, w, h, samples);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Impl::ShowWorldInFrame() {
  if (world_msaa_fbo) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, world_msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, world_fbo);
    glBlitFramebuffer(0, 0, world_w, world_h, 0, 0, world_w, world_h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Into the frame itself (a multisampled buffer takes no scaled copy), drawn rather than
  // blitted: a software renderer draws on all its threads and blits on one. The UI then draws
  // there: on the near plane, it passes the depth test whatever the depth buffer holds.
  glBindFramebuffer(GL_FRAMEBUFFER, FrameFbo());
  ClearBars();
  glViewport(origin_x, origin_y, width, height);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(upscale);
  glUniform1i(glGetUniformLocation(upscale, "u_world"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, world_texture);
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::Impl::ClearBars() {
  glClearColor(0, 0, 0, 1);
  glEnable(GL_SCISSOR_TEST);
  if (origin_x > 0) {  // left and right
    glScissor(0, 0, origin_x, origin_y * 2 + height);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(origin_x + width, 0, origin_x + 1, origin_y * 2 + height);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (origin_y > 0) {  // below and above
    glScissor(0, 0, origin_x * 2 + width, origin_y);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, origin_y + height, origin_x * 2 + width, origin_y + 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

GpuMesh* Renderer::Impl::Upload(const MeshPtr& mesh) {
  GpuMesh& g = meshes[mesh.get()];
  g.last_used = frame;
  bool fresh = g.source.expired() || g.source.lock() != mesh;
  if (!fresh && g.version == mesh->version && g.vao) return g.index_count > 0 ? &g : nullptr;
  g.source = mesh;
  g.version = mesh->version;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    const GLsizei stride = kFloatsPerInstance * sizeof(float);
    for (GLuint a = 0; a < 6; ++a) {
      glEnableVertexAttribArray(2 + a);
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a * 4 * sizeof(float)));
      glVertexAttribDivisor(2 + a, 1);
    }
    glBindVertexArray(0);
  }
  std::vector<float> data;
  std::vector<uint32_t> indices;
  if (!MeshArrays(*mesh, data, indices) && !mesh_error_reported) {
    Log::Error("mesh \"" + mesh->name + "\" has triangles that do not fit its vertices; they are left out");
    mesh_error_reported = true;
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  g.index_count = static_cast<GLsizei>(indices.size());
  return g.index_count > 0 ? &g : nullptr;
}

void Renderer::Render() {
  Impl& r = *impl_;
  Engine& engine = Engine::Current();
  if (r.window) r.window->MakeCurrent();
  const int screen_w = std::max(1, engine.screenWidth()), screen_h = std::max(1, engine.screenHeight());
  auto [w, h] = FrameSize(screen_w, screen_h);
  ++r.frame;
  r.stats = {};
  r.EnsureFrame(w, h);
  if (r.record) {
    *r.record = {};
    r.record->width = w, r.record->height = h;
    const std::string header = kGlslHeader;
    r.record->lit_vertex = header + kLitVertex, r.record->lit_fragment = header + kLitFragment;
    r.record->see_through_fragment = header + "#define SEE_THROUGH\n" + kLitFragment;
    r.record->depth_vertex = header + kDepthVertex, r.record->depth_fragment = header + kDepthFragment;
    r.recorded_meshes.clear();
  }
  r.scene = &RenderScene::Of(engine);
  r.scene->Sync();
  r.cameras = r.scene->cameras();
  std::stable_sort(r.cameras.begin(), r.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  const auto& lights = engine.Attachment<Lights>().enabled;
  r.light = lights.empty() ? nullptr : lights.front();

  // The world, into its own target when it has fewer pixels than the frame.
  const auto [world_w, world_h] = WorldSize(w, h, r.render_scale);
  r.EnsureWorld(world_w, world_h);
  const bool scaled = r.world_fbo != 0;
  r.view_fbo = !scaled ? r.DrawFbo() : r.world_msaa_fbo ? r.world_msaa_fbo : r.world_fbo;
  r.view_x = scaled ? 0 : r.origin_x;
  r.view_y = scaled ? 0 : r.origin_y;
  r.view_w = world_w;
  r.view_h = world_h;
  glBindFramebuffer(GL_FRAMEBUFFER, r.view_fbo);
  glDisable(GL_SCISSOR_TEST);
  glViewport(r.view_x, r.view_y, world_w, world_h);
  glClearColor(0, 0, 0, 1);
  glClearDepthf(1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  r.ui->ResetStats();
  for (Camera* cam : r.cameras) r.DrawCamera(*cam);
  r.stats.cameras = static_cast<int>(r.cameras.size());
  if (scaled) r.ShowWorldInFrame();
  r.record = nullptr;  // the world is recorded; the UI is not

  // Screen canvases over everything, in screen pixels from the bottom left, on the near
  // plane: the depth test that world canvases need passes everywhere for them.
  if (UiSystem* ui = UiSystem::Get()) {
    glViewport(r.origin_x, r.origin_y, w, h);
    Mat4 pixels;
    pixels.m[0] = 2.0f / screen_w;
    pixels.m[5] = 2.0f / screen_h;
    pixels.m[10] = 0;
    pixels.m[12] = -1;
    pixels.m[13] = -1;
    pixels.m[14] = -1;
    r.DrawCanvases(ui->OverlayBatches(), pixels);
  }
  r.stats.ui_quads = r.ui->quads();

  if (r.samples > 0 && !scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  r.fresh = true;

  // Meshes that are gone, or unused for a while, give their buffers back.
  if (r.frame % 120 == 0) {
    for (auto it = r.meshes.begin(); it != r.meshes.end();) {
      if (it->second.source.expired() || r.frame - it->second.last_used > 600) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = r.meshes.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void Renderer::Impl::DrawCamera(const Camera& cam) {
  View view;
  if (!ViewOf(cam, view)) return;
  static const Light kDefaultSun;  // the lighting of a scene without a Light
  const Light& sun = light ? *light : kDefaultSun;
  const float strength = Clamp01(sun.shadowStrength);
  const ShadowBox box = ShadowBoxFor(cam, view, std::min(cam.farClip, sun.shadowDistance));
  if (record) RecordView(cam, view, box, sun, strength);
  DrawShadowMap(cam, box, view, strength);
  ClearView(cam, view);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glActiveTexture(GL_TEXTURE0);
  UseLit(lit, cam, view, box, sun, strength);
  DrawOpaque(view);
  if (CollectSeeThrough(view)) {
    UseLit(see_through, cam, view, box, sun, strength);
    DrawSeeThrough();
  }
  // World canvases (gauges, countdowns) in the scene, hidden behind what stands before them.
  if (UiSystem* ui_system = UiSystem::Get()) DrawCanvases(ui_system->WorldBatches(), view.view_proj);
  glDisable(GL_SCISSOR_TEST);
}

bool Renderer::Impl::ViewOf(const Camera& cam, View& v) const {
  Rect rc = cam.rect;
  float x0 = Clamp01(rc.x), y0 = Clamp01(rc.y), x1 = Clamp01(rc.x + rc.width), y1 = Clamp01(rc.y + rc.height);
  const int left = static_cast<int>(std::lround(x0 * view_w)), bottom = static_cast<int>(std::lround(y0 * view_h));
  v.w = static_cast<int>(std::lround(x1 * view_w)) - left, v.h = static_cast<int>(std::lround(y1 * view_h)) - bottom;
  v.x = view_x + left, v.y = view_y + bottom;
  if (v.w <= 0 || v.h <= 0) return false;
  v.aspect = static_cast<float>(v.w) / static_cast<float>(v.h);
  const Node& cn = *cam.node();
  v.eye = cn.position();
  Quat rot = cn.rotation();
  v.forward = rot * Vec3::Forward(), v.up = rot * Vec3::Up(), v.right = rot * Vec3::Right();
  Mat4 view = Mat4::TRS(v.eye, rot, Vec3::One()).InverseAffine();
  Mat4 proj = cam.orthographic
                  ? Mat4::Orthographic(cam.orthographicSize, v.aspect, cam.nearClip, cam.farClip)
                  : Mat4::Perspective(std::clamp(cam.fieldOfView, 1.0f, 179.0f), v.aspect, cam.nearClip, cam.farClip);
  v.view_proj = proj * view;
  return true;
}

// The corners of the view's part from `near` to `far` along its forward: the near ones first,
// each four left bottom, left top, right bottom, right top.
std::array<Vec3, 8> ViewCorners(const Camera& cam, const View& v, float near, float far) {
  std::array<Vec3, 8> corners;
  size_t k = 0;
  for (float d : {near, std::max(near, far)}) {
    float hh = cam.orthographic ? cam.orthographicSize
                                : d * std::tan(std::clamp(cam.fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    float hw = hh * v.aspect;
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) corners[k++] = v.eye + v.forward * d + v.right * (hw * sx) + v.up * (hh * sy);
  }
  return corners;
}

// The box holds the sphere around the view's part from the near plane to the shadow distance.
ShadowBox Renderer::Impl::ShadowBoxFor(const Camera& cam, const View& v, float shadow_distance) const {
  ShadowBox box;
  Vec3 light_dir = light ? light->node()->forward() : Quat::Euler(55, -35, 0) * Vec3::Forward();
  light_dir = light_dir.Normalized();
  if (light_dir.SqrLength() == 0) light_dir = {0, -1, 0};
  box.light_dir = light_dir;
  const std::array<Vec3, 8> corners = ViewCorners(cam, v, cam.nearClip, shadow_distance);
  Vec3 center;
  for (Vec3 c : corners) center += c / 8.0f;
  float radius = 0;
  for (Vec3 c : corners) radius = std::max(radius, Distance(c, center));
  radius = std::max(radius, 1.0f);
  float stretch = 1;
  Mat4 light_view = LightView(light_dir, stretch);
  Vec3 lc = light_view.MultiplyPoint(center);
  const float extent = radius * stretch;  // of the map, in light-view units either side of lc
  box.texel = 2 * extent / kShadowMapSize;
  lc.x = std::floor(lc.x / box.texel) * box.texel;  // steady shadows while the camera moves
  lc.y = std::floor(lc.y / box.texel) * box.texel;
  float zmin = lc.z - radius - 80, zmax = lc.z + radius;
  Mat4 light_proj;
  light_proj.m[0] = 1 / extent;
  light_proj.m[12] = -lc.x / extent;
  light_proj.m[5] = 1 / extent;
  light_proj.m[13] = -lc.y / extent;
  light_proj.m[10] = 2 / (zmax - zmin);
  light_proj.m[14] = -2 * zmin / (zmax - zmin) - 1;
  box.view_proj = light_proj * light_view;
  return box;
}

// The box around the part of a view's sight (its corners, ViewCorners) between two heights:
// its corners between them and where its edges cross them; none when it has no such part.
std::optional<Box> SightBetween(const std::array<Vec3, 8>& corners, float bottom, float top) {
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                        {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::optional<Box> part;
  auto take = [&](Vec3 p) {
    if (!part) part = Box{p, p};
    part->lo = {std::min(part->lo.x, p.x), bottom, std::min(part->lo.z, p.z)};
    part->hi = {std::max(part->hi.x, p.x), top, std::max(part->hi.z, p.z)};
  };
  for (Vec3 p : corners)
    if (p.y >= bottom && p.y <= top) take(p);
  for (const auto& e : kEdges) {
    const Vec3 a = corners[static_cast<size_t>(e[0])], b = corners[static_cast<size_t>(e[1])];
    for (float y : {bottom, top})
      if ((a.y - y) * (b.y - y) < 0) take(a + (b - a) * ((y - a.y) / (b.y - a.y)));
  }
  return part;
}

void Include(std::optional<Box>& into, const Box& b) {
  if (!into) {
    into = b;
    return;
  }
  into->lo = {std::min(into->lo.x, b.lo.x), std::min(into->lo.y, b.lo.y), std::min(into->lo.z, b.lo.z)};
  into->hi = {std::max(into->hi.x, b.hi.x), std::max(into->hi.y, b.hi.y), std::max(into->hi.z, b.hi.z)};
}

// Where the view can show a shadow: around each chunk it sees, the part of its sight between
// the lowest and the highest point of the chunk's copies in it, no wider than they stand; the
// box around them all, or none when it sees no copy.
std::optional<Box> Renderer::Impl::ReceiverBox(const Camera& cam, const View& v) const {
  const Sight sight = FrustumOf(v.view_proj);
  const std::array<Vec3, 8> corners = ViewCorners(cam, v, cam.nearClip, cam.farClip);
  std::optional<Box> all;
  for (const auto& b : scene->batches()) {
    if (!b) continue;
    for (const RenderScene::Chunk& c : b->chunks) {
      const Seen seen = c.size() == 0 ? Seen::None : BoxSeen(sight, c.min, c.max);
      if (seen == Seen::None) continue;
      std::optional<Box> copies;
      if (seen == Seen::Whole) {
        copies = Box{{c.min.x, c.bottom, c.min.z}, {c.max.x, c.top, c.max.z}};
      } else {
        for (const RenderScene::Sphere& s : c.spheres)
          if (SphereVisible(sight, s))
            Include(copies, Box{{s.center.x - s.radius, s.center.y - s.half_height, s.center.z - s.radius},
                                {s.center.x + s.radius, s.center.y + s.half_height, s.center.z + s.radius}});
        if (!copies) continue;
      }
      const std::optional<Box> part = SightBetween(corners, copies->lo.y, copies->hi.y);
      if (!part) continue;
      const Box box{{std::max(part->lo.x, copies->lo.x), copies->lo.y, std::max(part->lo.z, copies->lo.z)},
                    {std::min(part->hi.x, copies->hi.x), copies->hi.y, std::min(part->hi.z, copies->hi.z)}};
      if (box.lo.x <= box.hi.x && box.lo.z <= box.hi.z) Include(all, box);
    }
  }
  return all;
}

// The copies in the shadow map's box whose shadows can fall where the view shows them: a copy
// wholly outside a plane of the view that the light does not cross inward casts its shadow
// outside the view, and so does one that no ray of light from it meets the receivers' box on
// (the box stretched toward the sun: its faces that the light leaves it through, and the planes
// along the light through its outline). A shadow passing a few texels away still counts: the
// lit pass samples the map a little off each point, over four texels.
Sight ShadowCasters(const ShadowBox& box, const View& view, Box receivers) {
  Sight sight = FrustumOf(box.view_proj);
  const float margin = 4 * box.texel;
  for (const Plane& p : FrustumOf(view.view_proj))
    if (Dot(p.n, box.light_dir) <= 0) sight.Add({p.n, p.d + margin});
  const Vec3 lo = receivers.lo - Vec3{margin, margin, margin}, hi = receivers.hi + Vec3{margin, margin, margin};
  const Vec3 l = box.light_dir;
  for (int axis = 0; axis < 3; ++axis) {
    Vec3 n;
    (&n.x)[axis] = 1;
    const float along = (&l.x)[axis];
    if (along <= 0) sight.Add({n, -(&lo.x)[axis]});
    if (along >= 0) sight.Add({-n, (&hi.x)[axis]});
    Vec3 edge;  // the box's edges along this axis, seen along the light
    (&edge.x)[axis] = 1;
    const Vec3 side = Cross(edge, l);
    const float len = side.Length();
    if (len < 1e-6f) continue;
    const Vec3 u = side / len;
    const float low =
        std::min(u.x * lo.x, u.x * hi.x) + std::min(u.y * lo.y, u.y * hi.y) + std::min(u.z * lo.z, u.z * hi.z);
    const float high =
        std::max(u.x * lo.x, u.x * hi.x) + std::max(u.y * lo.y, u.y * hi.y) + std::max(u.z * lo.z, u.z * hi.z);
    sight.Add({u, -low});
    sight.Add({-u, high});
  }
  return sight;
}

void Renderer::Impl::DrawShadowMap(const Camera& cam, const ShadowBox& box, const View& view, float strength) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (strength <= 0) return;
  const std::optional<Box> receivers = ReceiverBox(cam, view);
  if (!receivers) return;
  glUseProgram(depth);
  SetUniform(depth, "u_view_proj", box.view_proj);
  pass = FrameRecord::Pass::Shadow;
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glEnable(GL_CULL_FACE);
  DrawBatches(
      ShadowCasters(box, view, *receivers), [](const RenderScene::Batch& b) { return b.casts_shadow; }, nullptr, false);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::ClearView(const Camera& cam, const View& v) {
  glBindFramebuffer(GL_FRAMEBUFFER, view_fbo);
  glViewport(v.x, v.y, v.w, v.h);
  glScissor(v.x, v.y, v.w, v.h);
  glEnable(GL_SCISSOR_TEST);
  Color bg = cam.backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::Impl::UseLit(GLuint program, const Camera& cam, const View& v, const ShadowBox& box, const Light& sun,
                            float strength) {
  glUseProgram(program);
  SetUniform(program, "u_view_proj", v.view_proj);
  SetUniform(program, "u_light_view_proj", box.view_proj);
  SetUniform(program, "u_normal_offset", box.texel * 1.5f);
  SetUniform(program, "u_light_dir", -box.light_dir);
  SetUniform(program, "u_eye", v.eye);
  SetUniform(program, "u_view_forward", v.forward);
  SetUniform(program, "u_orthographic", cam.orthographic ? 1.0f : 0.0f);
  SetUniform(program, "u_light_color", Vec3{sun.color.r, sun.color.g, sun.color.b} * sun.intensity);
  SetUniform(program, "u_sky", sun.ambientSky);
  SetUniform(program, "u_ground", sun.ambientGround);
  SetUniform(program, "u_shadow_strength", strength);
  glUniform1i(glGetUniformLocation(program, "u_shadow_map"), 1);
}

void Renderer::Impl::DrawOpaque(const View& v) {
  pass = FrameRecord::Pass::Opaque;
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  DrawBatches(
      FrustumOf(v.view_proj), [](const RenderScene::Batch& b) { return !b.see_through; }, &stats.instances, true);
  glDisable(GL_CULL_FACE);
}

// The copies that let what is behind them show through, back to front, as runs; false when none.
bool Renderer::Impl::CollectSeeThrough(const View& v) {
  const Sight sight = FrustumOf(v.view_proj);
  see_through_copies.clear();
  for (const auto& b : scene->batches()) {
    if (!b || !b->see_through) continue;
    GpuMesh* g = Upload(b->mesh);
    if (!g) continue;
    for (const RenderScene::Chunk& c : b->chunks) {
      if (c.size() == 0 || BoxSeen(sight, c.min, c.max) == Seen::None) continue;
      for (size_t i = 0; i < c.size(); ++i)
        if (SphereVisible(sight, c.spheres[i]))
          see_through_copies.push_back({Dot(c.spheres[i].center - v.eye, v.forward), &c.copies[i * kFloatsPerInstance],
                                        g, b->mirrored, b->stencil});
    }
  }
  if (see_through_copies.empty()) return false;
  stats.instances += static_cast<int>(see_through_copies.size());
  std::stable_sort(see_through_copies.begin(), see_through_copies.end(),
                   [](const SeeThroughCopy& a, const SeeThroughCopy& b) { return a.depth > b.depth; });
  staging.clear();
  runs.clear();
  for (const SeeThroughCopy& c : see_through_copies) {
    staging.insert(staging.end(), c.copy, c.copy + kFloatsPerInstance);
    const Run* last = runs.empty() ? nullptr : &runs.back();
    if (last && last->mesh == c.mesh && last->mirrored == c.mirrored && last->stencil == c.stencil)
      ++runs.back().count;
    else
      runs.push_back({c.mesh, c.mirrored, c.stencil, staging.size() / kFloatsPerInstance - 1, 1, 0});
  }
  return true;
}

// Drawn over the opaque copies, blended with what they cover.
void Renderer::Impl::DrawSeeThrough() {
  pass = FrameRecord::Pass::SeeThrough;
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawRuns(true);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

size_t Renderer::Impl::CollectVisible(const RenderScene::Batch& b, const Sight& sight, float& extent) {
  size_t n = 0;
  for (const RenderScene::Chunk& c : b.chunks) {
    if (c.size() == 0) continue;
    const Seen seen = BoxSeen(sight, c.min, c.max);
    if (seen == Seen::None) continue;
    if (seen == Seen::Whole) {
      staging.insert(staging.end(), c.copies.begin(), c.copies.end());
      extent = std::max(extent, c.max_radius);
      n += c.size();
      continue;
    }
    for (size_t i = 0; i < c.size(); ++i) {
      if (!SphereVisible(sight, c.spheres[i])) continue;
      staging.insert(staging.end(), &c.copies[i * kFloatsPerInstance], &c.copies[(i + 1) * kFloatsPerInstance]);
      extent = std::max(extent, c.spheres[i].radius);
      ++n;
    }
  }
  return n;
}

template <class Take>
void Renderer::Impl::DrawBatches(const Sight& sight, Take&& take, int* instances, bool stencil) {
  staging.clear();
  runs.clear();
  for (const auto& b : scene->batches()) {
    if (!b || !take(*b)) continue;
    GpuMesh* g = Upload(b->mesh);
    if (!g) continue;
    float extent = 0;
    const size_t begin = staging.size() / kFloatsPerInstance, n = CollectVisible(*b, sight, extent);
    if (n > 0) runs.push_back({g, b->mirrored, b->stencil, begin, n, extent});
  }
  // Stencil marks before everything, and what they mark for after; then the small things
  // first: what stands on a floor hides the floor behind it before the floor is drawn, and
  // hidden pixels cost no shading. A mesh's copies go together, the mirrored ones after the
  // others, at the size of the largest.
  for (Run& a : runs)
    for (const Run& b : runs)
      if (b.mesh == a.mesh) a.extent = std::max(a.extent, b.extent);
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    const int sa = StencilOrder(a.stencil), sb = StencilOrder(b.stencil);
    if (sa != sb) return sa < sb;
    if (a.mesh != b.mesh) return a.extent != b.extent ? a.extent < b.extent : a.mesh < b.mesh;
    return a.mirrored < b.mirrored;
  });
  if (instances)
    for (const Run& r : runs) *instances += static_cast<int>(r.count);
  DrawRuns(stencil);
}

void Renderer::Impl::DrawRuns(bool stencil) {
  if (record) RecordRuns();
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  for (const Run& r : runs) {
    if (stencil) SetStencil(r.stencil);
    // Meshes wind their front faces clockwise seen from outside (a mirrored copy the other way).
    glFrontFace(r.mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(r.mesh->vao);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.count * kFloatsPerInstance * sizeof(float)),
                 &staging[r.begin * kFloatsPerInstance], GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, r.mesh->index_count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(r.count));
    ++stats.batches;
  }
  glBindVertexArray(0);
  glFrontFace(GL_CCW);
  if (stencil) SetStencil(StencilUse::None);
}

void Renderer::Impl::RecordView(const Camera& cam, const View& v, const ShadowBox& box, const Light& sun,
                                float strength) {
  FrameRecord::View& out = record->views.emplace_back();
  out.x = v.x, out.y = v.y, out.w = v.w, out.h = v.h;
  out.background = cam.backgroundColor;
  out.view_proj = v.view_proj, out.light_view_proj = box.view_proj;
  out.eye = v.eye, out.forward = v.forward, out.to_light = -box.light_dir;
  out.light_color = Vec3{sun.color.r, sun.color.g, sun.color.b} * sun.intensity;
  out.sky = {sun.ambientSky.r, sun.ambientSky.g, sun.ambientSky.b};
  out.ground = {sun.ambientGround.r, sun.ambientGround.g, sun.ambientGround.b};
  out.normal_offset = box.texel * 1.5f, out.orthographic = cam.orthographic ? 1.0f : 0.0f;
  out.shadow_strength = strength;
}

void Renderer::Impl::RecordRuns() {
  for (const Run& run : runs) {
    auto [at, added] = recorded_meshes.try_emplace(run.mesh, static_cast<int>(record->meshes.size()));
    if (added) {
      FrameRecord::Mesh& m = record->meshes.emplace_back();
      if (MeshPtr source = run.mesh->source.lock()) MeshArrays(*source, m.vertices, m.indices);
    }
    FrameRecord::Draw& d = record->draws.emplace_back();
    d.view = static_cast<int>(record->views.size()) - 1;
    d.pass = pass;
    d.mesh = at->second;
    d.mirrored = run.mirrored;
    d.stencil = run.stencil;
    d.count = static_cast<int>(run.count);
    d.copies.assign(&staging[run.begin * kFloatsPerInstance], &staging[(run.begin + run.count) * kFloatsPerInstance]);
  }
}

void Renderer::Impl::DrawCanvases(const std::vector<UiSystem::Batch>& batches, const Mat4& view_proj) {
  // World canvases that show only on a marked floor go last, in a flush of their own.
  auto inside = [](const UiSystem::Batch& b) {
    return b.canvas->worldSpace() && b.canvas->rootCanvas()->stencil == StencilUse::Inside;
  };
  bool any_inside = false;
  for (const UiSystem::Batch& b : batches) {
    if (inside(b)) {
      any_inside = true;
      continue;
    }
    for (Graphic* g : b.graphics) ui->Paint(*g);
  }
  ui->Flush(view_proj);
  if (!any_inside) return;
  for (const UiSystem::Batch& b : batches)
    if (inside(b))
      for (Graphic* g : b.graphics) ui->Paint(*g);
  SetStencil(StencilUse::Inside);
  ui->Flush(view_proj);
  SetStencil(StencilUse::None);
}

Bitmap Renderer::ReadPixels() {
  Impl& r = *impl_;
  // A swapped back buffer holds nothing defined: the scene, unchanged since, is drawn again.
  if (r.in_window && !r.fresh) Render();
  Bitmap img(r.width, r.height);
  if (img.empty()) return img;
  std::vector<uint8_t> rows(img.rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.FrameFbo());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(r.origin_x, r.origin_y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const size_t stride = static_cast<size_t>(r.width) * 4;
  for (int y = 0; y < r.height; ++y)
    std::copy_n(&rows[static_cast<size_t>(r.height - 1 - y) * stride], stride,
                &img.rgba[static_cast<size_t>(y) * stride]);
  return img;
}

void Renderer::PresentToWindow() {
  Impl& r = *impl_;
  if (r.in_window) {
    if (!r.fresh) Render();  // nothing played since the last swap: the same frame again
    r.presented = Rect(static_cast<float>(r.origin_x), static_cast<float>(r.origin_y), static_cast<float>(r.width),
                       static_cast<float>(r.height));
    r.fresh = false;  // the caller swaps
    return;
  }
  if (!r.window || !r.fbo) return;
  int dw = 0, dh = 0;
  r.window->DrawableSize(dw, dh);
  float scale = std::min(static_cast<float>(dw) / r.width, static_cast<float>(dh) / r.height);
  float pw = r.width * scale, ph = r.height * scale;
  r.presented = Rect(std::floor((dw - pw) * 0.5f), std::floor((dh - ph) * 0.5f), std::round(pw), std::round(ph));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, r.fbo);
  const Rect& p = r.presented;
  bool same = static_cast<int>(p.width) == r.width && static_cast<int>(p.height) == r.height;
  glBlitFramebuffer(0, 0, r.width, r.height, static_cast<GLint>(p.x), static_cast<GLint>(p.y),
                    static_cast<GLint>(p.x + p.width), static_cast<GLint>(p.y + p.height), GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Light::OnEnable() { Engine::Current().Attachment<Lights>().enabled.push_back(this); }
void Light::OnDisable() {
  auto& list = Engine::Current().Attachment<Lights>().enabled;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The names are separate strings, so renaming a member does not rename its registered field.
// DrawCamera reads all of these values from the light in use.
ZL_REGISTER(Light) {
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("ambientSky", &Light::ambientSky);
  t.Field("ambientGround", &Light::ambientGround);
  t.Field("shadowStrength", &Light::shadowStrength);
  t.Field("shadowDistance", &Light::shadowDistance);
}

}  // namespace zl
