/*
 * Renders one frame of a small scene, a chequered floor with a few primitives on it seen from a
 * raised camera, and writes the pixels to a PNG to be looked at. It asserts nothing about the
 * picture.
 */
#include <gtest/gtest.h>
#include "platform/render.h"
#include "platform/mesh.h"
#include "platform/window.h"
using namespace zl;
TEST(Scratch, Look) {
  Engine engine;
  engine.SetScreen(540, 960);
  auto w = GlWindow::Open(WindowOptions{"t", 64, 64, false, true});
  auto& r = engine.AddSystem<Renderer>(w, 4);
  Node* c = Node::Create("Cam"); c->SetPosition({0, 14, -12}); c->SetEulerAngles({50, 0, 0});
  c->AddComponent<Camera>()->backgroundColor = {0.55f, 0.78f, 0.95f};
  auto add = [](const char* p, Vec3 pos, Vec3 s, Color col, bool unlit=false) {
    Node* n = Node::Create(p); n->SetPosition(pos); n->SetLocalScale(s);
    n->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(p);
    auto* m = n->AddComponent<MeshRenderer>(); m->color = col; m->unlit = unlit; return n; };
  // Tiles sit 2 units apart and are scaled to 1.95, which leaves narrow gaps between them. The
  // lowest bit of x + z alternates the two greys and works for negative sums too: -10 gives 0 and
  // -9 gives 1.
  for (int x = -5; x < 5; ++x) for (int z = -5; z < 10; ++z)
    add("box", {x*2.0f+1, -0.5f, z*2.0f+1}, {1.95f, 1, 1.95f}, ((x+z)&1) ? Color{0.85f,0.87f,0.9f} : Color{0.78f,0.8f,0.84f});
  add("disc", {0, 0.01f, 0}, {3, 1, 3}, Color::Black(), true);
  add("box", {3, 0.5f, 2}, {1, 1, 1}, {1, 0.8f, 0.2f});
  add("cylinder", {-3, 0.75f, 3}, {1, 1.5f, 1}, {0.3f, 0.8f, 0.4f});
  add("sphere", {0, 0.6f, 5}, {1.2f, 1.2f, 1.2f}, {0.9f, 0.3f, 0.3f});
  add("cone", {-2, 0.5f, -1}, {1, 1, 1}, {0.3f, 0.5f, 0.9f});
  engine.Frame(0.016f);
  WritePng(r.ReadPixels(), "/tmp/look.png");
}
