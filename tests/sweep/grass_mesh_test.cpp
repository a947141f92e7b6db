#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/mesh.h"

using namespace zl;

// The game's grass meshes, found by the names the lawn templates use.
TEST(GrassMesh, BladeAndTuftAreAFewTrianglesStandingOnTheGround) {
  struct Case {
    const char* name;
    size_t triangles;
  };
  for (Case c : {Case{"blade", 3}, Case{"tuft", 15}}) {
    SCOPED_TRACE(c.name);
    MeshPtr m = Mesh::Primitive(c.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->indices.size(), c.triangles * 3);
    Vec3 mn, mx;
    m->ComputeBounds(mn, mx);
    EXPECT_FLOAT_EQ(mn.y, -0.5f);
    EXPECT_FLOAT_EQ(mx.y, 0.5f);
    for (float v : {mn.x, mn.z, mx.x, mx.z}) EXPECT_LE(std::abs(v), 0.5f + 1e-6f);
    for (const Vec3& n : m->normals) EXPECT_NEAR(n.Length(), 1, 1e-5f);
    // Wound like the engine's primitives: clockwise seen from the side the normal points to,
    // so that culling back faces keeps the faces seen from outside.
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], d = m->vertices[m->indices[i + 2]];
      EXPECT_GT(Dot(Cross(b - a, d - a), m->normals[m->indices[i]]), 0) << "triangle " << i / 3;
    }
  }
}
