#include "platform/scene/mesh.h"

#include <gtest/gtest.h>

#include <string>

using namespace zl;

// Every built-in primitive has its normals pointing away from its centre (the light falls
// on the outside), and every triangle winds clockwise seen from the side its normal points
// to, as the renderer expects of the faces it keeps when it culls back faces.
TEST(MeshPrimitive, TrianglesFaceOutwardAndWindClockwiseFromOutside) {
  for (const char* name : {"box", "plane", "cylinder", "cone", "disc", "sphere"}) {
    SCOPED_TRACE(name);
    MeshPtr m = Mesh::Primitive(name);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->vertices.size(), m->normals.size());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    Vec3 mn, mx;
    m->ComputeBounds(mn, mx);
    Vec3 centre = (mn + mx) * 0.5f;
    const bool flat = std::string(name) == "plane" || std::string(name) == "disc";
    for (size_t i = 0; i < m->indices.size(); i += 3) {
      Vec3 a = m->vertices[m->indices[i]], b = m->vertices[m->indices[i + 1]], c = m->vertices[m->indices[i + 2]];
      Vec3 n = m->normals[m->indices[i]] + m->normals[m->indices[i + 1]] + m->normals[m->indices[i + 2]];
      Vec3 wound = Cross(b - a, c - a);
      EXPECT_GT(wound.Length(), 1e-6f) << "triangle " << i / 3 << " has no area";
      EXPECT_GT(Dot(wound, n), 0) << "triangle " << i / 3 << " winds the other way";
      if (!flat) {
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
