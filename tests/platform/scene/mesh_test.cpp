#include <gtest/gtest.h>

#include "platform/scene/mesh.h"

using namespace zl;

// Every built-in primitive has its normals pointing away from its centre (the light falls
// on the outside); the box winds its faces clockwise seen from outside.
TEST(MeshPrimitive, TrianglesFaceOutwardLikeTheBox) {
  for (const char* name : {"box", "plane", "cylinder", "cone", "disc", "sphere"}) {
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
      if (std::string(name) == "box") {
        EXPECT_LT(Dot(wound, n), 0) << "triangle " << i / 3;
      }
      if (std::string(name) != "plane" && std::string(name) != "disc") {
        EXPECT_GE(Dot((a + b + c) * (1.0f / 3) - centre, n), -1e-4f) << "triangle " << i / 3;
      }
    }
  }
  EXPECT_EQ(Mesh::Primitive("teapot"), nullptr);
}

TEST(MeshPrimitive, RegisteredMeshesAreFoundByName) {
  auto mine = std::make_shared<Mesh>();
  mine->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Mesh::Register("test_triangle", mine);
  EXPECT_EQ(Mesh::Primitive("test_triangle"), mine);
  // A built-in name is not taken over by a registration.
  Mesh::Register("box", mine);
  EXPECT_NE(Mesh::Primitive("box"), mine);
}
