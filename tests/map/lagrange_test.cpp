/*
 * Checks the curve formulas in Lagrange and the interpolation function built from them. Calc3 runs
 * through three points as its parameter goes from 0 to 1, and Calc4 blends two such curves to
 * cover the stretch between the second and third of four points. GetLerpFunc wraps both for
 * KeyFrameList::LerpKeyFrame: the end segments use half of a Calc3 curve, inner segments use
 * Calc4, and paths too short for a curve fall back to simpler answers.
 */
#include "map/Lagrange.h"

#include <gtest/gtest.h>

#include "support/vec_matchers.h"

using zl::Vec3;

namespace {

TEST(Lagrange, Calc3PassesThroughItsThreePointsForEveryShape) {
  const Vec3 p1{1, 2, 3}, p2{4, -1, 0}, p3{-2, 5, 7};
  for (float k : {0.5f, 1.0f, 3.0f, 4.0f, 10.0f}) {
    // The ends are compared exactly, while the middle point, reached at 0.5, is allowed rounding
    // error.
    EXPECT_EQ(Lagrange::Calc3(0, k, p1, p2, p3), p1) << "k=" << k;
    EXPECT_EQ(Lagrange::Calc3(1, k, p1, p2, p3), p3) << "k=" << k;
    EXPECT_TRUE(VecNear(Lagrange::Calc3(0.5f, k, p1, p2, p3), p2)) << "k=" << k;
  }
}

TEST(Lagrange, Calc3WithFactorFourIsTheQuadraticPolynomial) {
  // At 0.75 the weights are -0.125, 0.75 and 0.375. They already add up to 1, so x = 0.75 * 1 +
  // 0.375 * 2 = 1.5 and y = 0.75.
  EXPECT_TRUE(VecNear(Lagrange::Calc3(0.75f, 4, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}), {1.5f, 0.75f, 0}));
}

TEST(Lagrange, Calc3ShapeFactorBendsBetweenThePoints) {
  // A smaller factor pulls less toward the middle point.
  Vec3 k3 = Lagrange::Calc3(0.25f, 3, {0, 0, 0}, {1, 1, 0}, {2, 0, 0});
  // With factor 4 the middle weight is 4 * 0.25 * 0.75 = 0.75 and the sum is 1, so y is 0.75
  // against about 0.692 for factor 3.
  Vec3 k4 = Lagrange::Calc3(0.25f, 4, {0, 0, 0}, {1, 1, 0}, {2, 0, 0});
  EXPECT_LT(k3.y, k4.y);
  // weights (0.375, 0.5625, -0.125) over their sum 0.8125
  EXPECT_NEAR(k3.y, 0.5625f / 0.8125f, 1e-5);
}

TEST(Lagrange, Calc4RunsFromSecondToThirdPoint) {
  const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 1, 0}, p3{2, 2, 0};
  EXPECT_TRUE(VecNear(Lagrange::Calc4(0, 3, p0, p1, p2, p3), p1));
  EXPECT_TRUE(VecNear(Lagrange::Calc4(1, 3, p0, p1, p2, p3), p2));
  // The mean of the two curves halfway.
  Vec3 a = Lagrange::Calc3(0.75f, 3, p0, p1, p2);
  // Halfway between p1 and p2 is 0.75 on the curve that ends at p2, but 0.25 on the curve that
  // starts at p1.
  Vec3 b = Lagrange::Calc3(0.25f, 3, p1, p2, p3);
  EXPECT_TRUE(VecNear(Lagrange::Calc4(0.5f, 3, p0, p1, p2, p3), (a + b) * 0.5f));
}

class CurvedPath : public testing::Test {
 protected:
  // The segments are 4, 3, 4 and 6 long, giving key frames 0, 4, 7, 11 and 17. Unequal lengths
  // expose a parameter that is scaled by the wrong segment.
  KeyFrameList::List list_ = KeyFrameList::CreateFromPosList({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {8, 3, 0}, {8, 9, 0}});
  KeyFrameList::LerpFunc curve_ = Lagrange::GetLerpFunc(3);
  Vec3 At(float t) const { return KeyFrameList::LerpKeyFrame(t, list_, curve_); }
};

TEST_F(CurvedPath, PassesThroughEveryKeyFrame) {
  // The loop stops before the last key frame, whose exact answer has its own test below.
  for (size_t i = 0; i + 1 < list_.size(); ++i) {
    EXPECT_TRUE(VecNear(At(list_[i].keyframe), list_[i].pos, 1e-4f)) << "key frame " << i;
  }
}

TEST_F(CurvedPath, AtOrPastTheEndAnswersTheLastPoint) {
  const float length = list_.back().keyframe;
  for (float t : {length, length + 0.01f, length * 3}) EXPECT_EQ(At(t), list_.back().pos) << t;
}

TEST_F(CurvedPath, ApproachesTheLastPointContinuously) {
  const float length = list_.back().keyframe;
  // Just short of the end the curve formula still answers, so a jump to the stored last point
  // would show up here.
  EXPECT_TRUE(VecNear(At(length - 0.001f), list_.back().pos, 0.01f));
}

TEST_F(CurvedPath, SegmentsUseTheRightCurves) {
  // first segment: first half of the curve through the first three points
  float t0 = 2;  // u = 0.5
  EXPECT_TRUE(VecNear(At(t0), Lagrange::Calc3(0.25f, 3, list_[0].pos, list_[1].pos, list_[2].pos)));
  // middle segment: the blend of four points
  float t1 = list_[1].keyframe + 1.5f;  // u = 0.5 on a segment of length 3
  EXPECT_TRUE(VecNear(At(t1), Lagrange::Calc4(0.5f, 3, list_[0].pos, list_[1].pos, list_[2].pos, list_[3].pos)));
  // last segment: second half of the curve through the last three points
  float t3 = list_[3].keyframe + 3;  // u = 0.5 on a segment of length 6
  EXPECT_TRUE(VecNear(At(t3), Lagrange::Calc3(0.75f, 3, list_[2].pos, list_[3].pos, list_[4].pos)));
}

TEST_F(CurvedPath, BeforeTheStartAnswersTheFirstPoint) { EXPECT_EQ(At(-2), list_.front().pos); }

TEST(LagrangePath, TwoKeyFramesFallBackToTheStraightSegment) {
  // Two points give no third one to bend toward, so 2.5 must land a quarter of the way along the
  // straight line.
  auto list = KeyFrameList::CreateFromPosList({{0, 0, 0}, {10, 0, 0}});
  auto curve = Lagrange::GetLerpFunc(3);
  EXPECT_TRUE(VecNear(KeyFrameList::LerpKeyFrame(2.5f, list, curve), {2.5f, 0, 0}));
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(10, list, curve), Vec3(10, 0, 0));
}

TEST(LagrangePath, SingleKeyFrameAndEmptyList) {
  auto curve = Lagrange::GetLerpFunc(3);
  auto one = KeyFrameList::CreateFromPosList({{1, 2, 3}});
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(0, one, curve), Vec3(1, 2, 3));
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(5, one, curve), Vec3(1, 2, 3));
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(0, {}, curve), Vec3());
}

TEST(LagrangePath, ThreeKeyFramesFollowOneCurve) {
  // The key frames are 0, 2 and 4. Distance 1 is halfway through the first segment, hence 0.25 on
  // the whole curve, and distance 3 is 0.75.
  auto list = KeyFrameList::CreateFromPosList({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  auto curve = Lagrange::GetLerpFunc(4);
  // Both segments are halves of the one curve through the three points.
  EXPECT_TRUE(VecNear(KeyFrameList::LerpKeyFrame(1, list, curve),
                      Lagrange::Calc3(0.25f, 4, list[0].pos, list[1].pos, list[2].pos)));
  EXPECT_TRUE(VecNear(KeyFrameList::LerpKeyFrame(3, list, curve),
                      Lagrange::Calc3(0.75f, 4, list[0].pos, list[1].pos, list[2].pos)));
}

TEST(LagrangePath, KeepsItsShapeFactor) {
  auto list = KeyFrameList::CreateFromPosList({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  Vec3 k3 = KeyFrameList::LerpKeyFrame(1, list, Lagrange::GetLerpFunc(3));
  Vec3 k4 = KeyFrameList::LerpKeyFrame(1, list, Lagrange::GetLerpFunc(4));
  // At 0.25 on the curve, factor 4 gives (1.25, -0.25, 0) and factor 3 about (1.077, -0.308, 0),
  // far more than the tolerance apart.
  EXPECT_FALSE(VecNear(k3, k4, 1e-4f));
}

}  // namespace
