#include <gtest/gtest.h>

#include "platform/mesh.h"

using namespace zl;

// Every built-in primitive has its normals pointing away from its centre (the light falls
// on the outside); the blade also winds its faces as the box does.
TEST(MeshPrimitive, TrianglesFaceOutwardLikeTheBox) {
  for (const char* name : {"box", "plane", "cylinder", "cone", "disc", "sphere", "blade"}) {
    SCOPED_TRACE(name);
    MeshPtr m = Mesh::Primitive(name);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->vertices.size(), m->normals.size());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    Vec3 mn, mx;
    m->ComputeBounds(mn, mx);
    Vec3 centre = (mn + mx) * 0.5f;
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
      Vec3 n = m->normals[m->indices[i]];
      Vec3 wound = Cross(b - a, c - a);
      if (wound.Length() < 1e-9f) continue;  // degenerate (the sphere's poles)
      if (std::string(name) == "box" || std::string(name) == "blade") EXPECT_LT(Dot(wound, n), 0) << "triangle " << i / 3;
      if (std::string(name) != "plane" && std::string(name) != "disc")
        EXPECT_GE(Dot((a + b + c) * (1.0f / 3) - centre, n), -1e-4f) << "triangle " << i / 3;
    }
  }
  EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
}

TEST(MeshPrimitive, BladeIsAFewTrianglesStandingOnTheGround) {
  MeshPtr blade = Mesh::Primitive("blade");
  ASSERT_TRUE(blade);
  EXPECT_EQ(blade->indices.size(), 9u);
  Vec3 mn, mx;
  blade->ComputeBounds(mn, mx);
  EXPECT_FLOAT_EQ(mn.y, -0.5f);
  EXPECT_FLOAT_EQ(mx.y, 0.5f);
  EXPECT_LE(mx.x, 0.5f + 1e-6f);
}
