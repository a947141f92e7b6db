/*
 * Checks that KeyFrameList turns points into a path measured by distance and reads positions back
 * from it. CreateFromPosList stores the length travelled so far as a point's key frame, FindIndex
 * maps a distance to the segment holding it, and LerpKeyFrame passes that segment to an
 * interpolation function. The cases dwell on repeated points, distances outside the path and empty
 * lists.
 */
#include <gtest/gtest.h>

#include "map/KeyFrameList.h"
#include "support/vec_matchers.h"

using zl::Vec3;

namespace {

// A path with a repeated point: key frames 0, 5, 5, 17.
KeyFrameList::List BentPath() { return KeyFrameList::CreateFromPosList({{0, 0, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 12}}); }

TEST(KeyFrameList, KeyFramesAreCumulativeDistances) {
  auto list = BentPath();
  ASSERT_EQ(list.size(), 4u);
  const float expected[] = {0, 5, 5, 17};
  for (size_t i = 0; i < list.size(); ++i) EXPECT_FLOAT_EQ(list[i].keyframe, expected[i]) << i;
  EXPECT_EQ(list[3].pos, Vec3(3, 4, 12));
}

TEST(KeyFrameList, SinglePointAndEmptyList) {
  auto one = KeyFrameList::CreateFromPosList({{1, 2, 3}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].keyframe, 0);
  EXPECT_TRUE(KeyFrameList::CreateFromPosList({}).empty());
}

TEST(KeyFrameList, FindIndexGivesLastKeyFrameNotPastT) {
  auto list = BentPath();
  struct Case {
    float t;
    int idx;
  };
  // Index -1 means before the first key frame. At 5, entries 1 and 2 share the key frame and the
  // later one wins, so the answer is 2.
  const Case cases[] = {{-1, -1}, {0, 0}, {4.99f, 0}, {5, 2}, {16.9f, 2}, {17, 3}, {100, 3}};
  for (const Case& c : cases) EXPECT_EQ(KeyFrameList::FindIndex(c.t, list), c.idx) << "t=" << c.t;
  EXPECT_EQ(KeyFrameList::FindIndex(3, {}), -1);
}

TEST(KeyFrameList, StraightInterpolation) {
  auto list = KeyFrameList::CreateFromPosList({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
  struct Case {
    float t;
    Vec3 pos;
  };
  // The key frames are 0, 10 and 20, so 15 lies halfway along the second segment and gives z = 5.
  const Case cases[] = {
      {0, {0, 0, 0}}, {2.5f, {2.5f, 0, 0}}, {10, {10, 0, 0}}, {15, {10, 0, 5}}, {20, {10, 0, 10}}, {1000, {10, 0, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(KeyFrameList::LerpKeyFrame(c.t, list, KeyFrameList::DefaultLerpFunc), c.pos)) << "t=" << c.t;
  }
}

TEST(KeyFrameList, StraightInterpolationOutsideTheSegmentClamps) {
  auto list = KeyFrameList::CreateFromPosList({{0, 0, 0}, {10, 0, 0}});
  // An index that does not hold t: the segment's ends bound the answer.
  EXPECT_EQ(KeyFrameList::DefaultLerpFunc(30, list, 0), Vec3(10, 0, 0));
  EXPECT_EQ(KeyFrameList::DefaultLerpFunc(-3, list, 0), Vec3(0, 0, 0));
}

TEST(KeyFrameList, InterpolationBeforeTheFirstKeyFrameOrOnNothingIsSafe) {
  auto list = KeyFrameList::CreateFromPosList({{1, 0, 0}, {2, 0, 0}});
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(-5, list, KeyFrameList::DefaultLerpFunc), Vec3(1, 0, 0));
  EXPECT_EQ(KeyFrameList::LerpKeyFrame(1, {}, KeyFrameList::DefaultLerpFunc), Vec3());
}

TEST(KeyFrameList, RepeatedPointSegmentGivesItsEnd) {
  auto list = BentPath();
  // Segment 1 runs from 5 to 5; its zero length cannot serve as a divisor, so the end point is the
  // answer.
  EXPECT_EQ(KeyFrameList::DefaultLerpFunc(5, list, 1), Vec3(3, 4, 0));
  // (11 - 5) / 12 = 0.5, which is half of the 12 units climbed in z.
  EXPECT_TRUE(VecNear(KeyFrameList::LerpKeyFrame(11, list, KeyFrameList::DefaultLerpFunc), {3, 4, 6}));
}

}  // namespace
