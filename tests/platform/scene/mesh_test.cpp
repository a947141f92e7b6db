#include <gtest/gtest.h>

#include "platform/scene/mesh.h"

using namespace zl;

// Every built-in primitive has its normals pointing away from its centre (the light falls
// on the outside); the blade also winds its faces as the box does.
TEST(MeshPrimitive, TrianglesFaceOutwardLikeTheBox) {
  for (const char* name : {"box", "plane", "cylinder", "cone", "disc", "sphere", "blade", "tuft"}) {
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
      if (std::string(name) == "box" || std::string(name) == "blade" || std::string(name) == "tuft") EXPECT_LT(Dot(wound, n), 0) << "triangle " << i / 3;
      if (std::string(name) != "plane" && std::string(name) != "disc" && std::string(name) != "tuft")
        EXPECT_GE(Dot((a + b + c) * (1.0f / 3) - centre, n), -1e-4f) << "triangle " << i / 3;
    }
  }
  EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
}

TEST(MeshPrimitive, BladeAndTuftAreAFewTrianglesStandingOnTheGround) {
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
  }
}
