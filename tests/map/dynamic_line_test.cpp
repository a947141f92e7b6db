/*
 * Checks the ribbon meshes that DynamicLine makes from a list of points. The static builders need
 * no engine and return a mesh by value, so most cases compare its vertices, indices, texture rows
 * and normals with numbers worked out by hand. Each segment is a quad with four vertices of its
 * own, in the order start, start, end, end, which is why the checks step through the arrays by
 * four. The last two tests run the component on a node, where the mesh also goes to the node's
 * filter.
 */
#include <gtest/gtest.h>

#include "map/DynamicLine.h"
#include "platform/core/log.h"
#include "support/vec_matchers.h"

using zl::Vec2;
using zl::Vec3;

namespace {

const std::vector<Vec3> kStraight = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};

TEST(DynamicLine, SideVectorIsAcrossSegmentAndUp) {
  struct Case {
    Vec3 p0, p1, up, side;
  };
  // The side is the cross product of segment and up, brought to length one: (1,0,0) x (0,1,0) =
  // (0,0,1). Where that product is zero, the result has to be the zero vector and not a division
  // by zero.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
      {{0, 0, 0}, {0, 0, 5}, {0, 7, 0}, {-1, 0, 0}},  // lengths do not matter
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{1, 1, 1}, {1, 1, 1}, {0, 1, 0}, {0, 0, 0}},  // no segment
      {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 0}},  // along up
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},  // no up
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(DynamicLine::CalcSideVec(c.p0, c.p1, c.up), c.side)) << c.p0 << c.p1 << c.up;
  }
}

TEST(DynamicLine, StraightRibbonVerticesAndIndices) {
  zl::Mesh m = DynamicLine::BuildLine(kStraight, {0, 1, 0}, 2, {}, 0);
  // Every side vector is (0,0,1) x (0,1,0) = (-1,0,0).
  ASSERT_EQ(m.vertices.size(), 8u);
  // Width 2 puts the edges one unit from the point: first the point minus the side, (1,0,0), then
  // the point plus the side, (-1,0,0).
  const Vec3 first[] = {{1, 0, 0}, {-1, 0, 0}, {1, 0, 1}, {-1, 0, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(VecNear(m.vertices[i], first[i])) << i;
  const Vec3 second[] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, 2}, {-1, 0, 2}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(VecNear(m.vertices[4 + i], second[i])) << i;
  // The second quad repeats the first one's pattern shifted by 4. Both triangles of a quad wind
  // the same way, their edges' cross product pointing to +y; swapping two indices would turn a
  // triangle over.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{1, 2, 0, 1, 3, 2, 5, 6, 4, 5, 7, 6}));
  EXPECT_EQ(m.normals.size(), 8u);
  EXPECT_EQ(m.uv.size(), 8u);
}

TEST(DynamicLine, OffsetMovesEveryVertex) {
  zl::Mesh plain = DynamicLine::BuildLine(kStraight, {0, 1, 0}, 2, {}, 0);
  zl::Mesh moved = DynamicLine::BuildLine(kStraight, {0, 1, 0}, 2, {3, -1, 0.5f}, 0);
  for (size_t i = 0; i < plain.vertices.size(); ++i) {
    EXPECT_TRUE(VecNear(moved.vertices[i], plain.vertices[i] + Vec3(3, -1, 0.5f))) << i;
  }
}

TEST(DynamicLine, BendStartsWithTheIncomingSide) {
  const std::vector<Vec3> bend = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  zl::Mesh m = DynamicLine::BuildLine(bend, {0, 1, 0}, 1, {}, 0);
  // The second quad starts where the first ended, not across its own direction.
  EXPECT_TRUE(VecNear(m.vertices[4], m.vertices[2]));
  // Sharing the incoming side keeps the ribbon closed at the corner: both quads meet at (0.5,0,1)
  // and (-0.5,0,1).
  EXPECT_TRUE(VecNear(m.vertices[5], m.vertices[3]));
  // and ends across its own direction (side (0,0,1)).
  EXPECT_TRUE(VecNear(m.vertices[6], {1, 0, 0.5f}));
  // The end is (1,0,1) plus or minus half the width along (0,0,1), which gives z 0.5 and 1.5.
  EXPECT_TRUE(VecNear(m.vertices[7], {1, 0, 1.5f}));
}

TEST(DynamicLine, SkipRuleTexturesEverySkipPlusOnethSegment) {
  struct Case {
    int skip;
    std::vector<float> v_start;
  };  // per segment, the start row
  // A start row of 0 runs the texture over the segment; a start row of 1 equals the end row, so
  // the segment shows a single row. Segment s is textured when s + 1 divides by skip + 1: with
  // skip 2 these are segments 2 and 5.
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {1, 0, 1, 0, 1, 0}},
      {2, {1, 1, 0, 1, 1, 0}},
      {-3, {0, 0, 0, 0, 0, 0}},  // negative counts as no skipping
  };
  std::vector<Vec3> points;
  // Seven points make six segments, hence 24 texture coordinates.
  for (int i = 0; i < 7; ++i) points.push_back({0, 0, float(i)});
  for (const Case& c : cases) {
    zl::LogCapture log;
    zl::Mesh m = DynamicLine::BuildLine(points, {0, 1, 0}, 1, {}, c.skip);
    ASSERT_EQ(m.uv.size(), 24u);
    for (size_t s = 0; s < 6; ++s) {
      const Vec2* uv = &m.uv[s * 4];
      EXPECT_EQ(uv[0], Vec2(0, c.v_start[s])) << "skip " << c.skip << " segment " << s;
      EXPECT_EQ(uv[1], Vec2(1, c.v_start[s]));
      EXPECT_EQ(uv[2], Vec2(0, 1));
      EXPECT_EQ(uv[3], Vec2(1, 1));
    }
    EXPECT_EQ(log.Contains("skip_num"), c.skip < 0);
  }
}

TEST(DynamicLine, RepeatAdvancesThePatternPerSegment) {
  std::vector<Vec3> points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}, {0, 0, 3.5f}};
  zl::Mesh m = DynamicLine::BuildLineRepeat(points, {0, 1, 0}, 1, {}, 0.5f);
  ASSERT_EQ(m.uv.size(), 12u);
  // Each segment advances the pattern by 0.5 whatever its length, here 1, 2 and 0.5. The rows run
  // on past 1 and do not start again.
  const float rows[][2] = {{0, 0.5f}, {0.5f, 1}, {1, 1.5f}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(m.uv[s * 4 + 0], Vec2(0, rows[s][0]));
    EXPECT_EQ(m.uv[s * 4 + 1], Vec2(1, rows[s][0]));
    EXPECT_EQ(m.uv[s * 4 + 2], Vec2(0, rows[s][1]));
    EXPECT_EQ(m.uv[s * 4 + 3], Vec2(1, rows[s][1]));
  }
}

TEST(DynamicLine, NormalsAreUpAsGiven) {
  zl::Mesh m = DynamicLine::BuildLineRepeat(kStraight, {0, 3, 0}, 1, {}, 1);
  // The up vector is copied as it is: a length of 3 stays 3, so a caller who needs unit normals
  // has to pass a unit vector.
  for (const Vec3& n : m.normals) EXPECT_EQ(n, Vec3(0, 3, 0));
}

TEST(DynamicLine, RepeatedPointCollapsesTheSegmentEnd) {
  zl::Mesh m = DynamicLine::BuildLine({{0, 0, 0}, {0, 0, 1}, {0, 0, 1}}, {0, 1, 0}, 2, {1, 0, 0}, 0);
  // The last segment has no direction, so its side is zero and both end vertices fall on the point
  // plus the offset: (0,0,1) + (1,0,0).
  EXPECT_TRUE(VecNear(m.vertices[6], {1, 0, 1}));
  EXPECT_TRUE(VecNear(m.vertices[7], {1, 0, 1}));
}

TEST(DynamicLine, TooFewPointsGiveAnEmptyMesh) {
  for (const std::vector<Vec3>& points : {std::vector<Vec3>{}, std::vector<Vec3>{{1, 2, 3}}}) {
    // A fresh capture for each case, so the message for no points cannot stand in for the one for
    // a single point.
    zl::LogCapture log;
    zl::Mesh m = DynamicLine::BuildLineRepeat(points, {0, 1, 0}, 1, {}, 1);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
    EXPECT_TRUE(log.Contains("at least two points"));
  }
}

}  // namespace

#include "support/engine_fixture.h"

namespace {

TEST_F(EngineTest, DynamicLinePutsItsMeshOnTheNodesFilter) {
  zl::Node* node = zl::Node::Create("Line");
  auto* filter = node->AddComponent<zl::MeshFilter>();
  auto* line = node->AddComponent<DynamicLine>();
  zl::MeshPtr first = line->CreateLine(kStraight, {0, 1, 0}, 1, {}, 0);
  EXPECT_EQ(filter->mesh(), first);
  EXPECT_EQ(first->vertices.size(), 8u);
  zl::MeshPtr second = line->CreateLineRepeat({{0, 0, 0}, {1, 0, 0}}, {0, 1, 0}, 1, {}, 1);
  EXPECT_EQ(filter->mesh(), second);
  // A second call makes a new mesh and leaves the first unchanged, so a caller may still hold and
  // read the old one.
  EXPECT_NE(first, second);
  EXPECT_EQ(second->vertices.size(), 4u);
  EXPECT_GT(second->version, first->version);  // the renderer sees the change
}

TEST_F(EngineTest, DynamicLineWithoutAFilterIsReported) {
  auto* line = zl::Node::Create("Bare")->AddComponent<DynamicLine>();
  zl::LogCapture log;
  zl::MeshPtr mesh = line->CreateLine(kStraight, {0, 1, 0}, 1, {}, 0);
  // The missing filter is only logged; the caller still gets the complete mesh.
  EXPECT_EQ(mesh->vertices.size(), 8u);
  EXPECT_TRUE(log.Contains("\"Bare\": the node has no mesh filter"));
}

}  // namespace
