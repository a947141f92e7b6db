/*
 * Loads the preview scene, builds a course from a named sheet and lets engine time carry the
 * marker to the goal. The sheet name has to be set before Build, which lays out the course and its
 * ribbon; progress is then read from the preview and the outcome from the "course" section of the
 * summary. The last test brings its own sheet file to reach the size limits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "map/CoursePreview.h"
#include "map/MapBuilder.h"
#include "map/MapControll.h"
#include "platform/core/log.h"
#include "platform/io/summary.h"
#include "platform/scene/mesh.h"
#include "support/vec_matchers.h"
#include "support/world.h"

namespace {

struct CoursePreviewTest : ::testing::Test {
  testing_support::World world;
  CoursePreview* preview = nullptr;
  void SetUp() override {
    // The summary is shared by the whole program, so it is emptied before the scene loads;
    // otherwise a course written by an earlier test could satisfy the checks.
    zl::Summary::Reset();
    world.LoadAssetScene(CoursePreview::kScene);
    preview = world.Root("CoursePreview")->GetComponent<CoursePreview>();
  }
};

TEST_F(CoursePreviewTest, RunsTheMarkerAlongTheCourseToTheGoal) {
  preview->sheet = "course_01";
  ASSERT_TRUE(preview->Build()) << preview->Error();
  auto* map = world.Root("CoursePreview")->Find("Course")->GetComponent<MapControll>();
  auto* builder = world.Root("CoursePreview")->Find("Course")->GetComponent<MapBuilder>();
  EXPECT_FLOAT_EQ(preview->PathLength(), map->GetDistMax("course_01"));
  EXPECT_FALSE(preview->Finished());

  // The ribbon follows the curve.
  auto* filter = world.Root("CoursePreview")->Find("Ribbon")->GetComponent<zl::MeshFilter>();
  ASSERT_NE(filter->mesh(), nullptr);
  // A ribbon segment has four vertices, so more than four per listed point means that the curve is
  // cut finer than the list itself.
  EXPECT_GT(filter->mesh()->vertices.size(), 4 * builder->GetDPosList().at("course_01").size());

  world.engine.RunFor(preview->PlaySeconds() * 0.5);
  EXPECT_FALSE(preview->Finished());
  // The second half gets 0.1 s to spare, as the run advances in whole frames and may fall just
  // short of the exact end.
  world.engine.RunFor(preview->PlaySeconds() * 0.5 + 0.1);
  EXPECT_TRUE(preview->Finished());

  const nlohmann::json& course = zl::Summary::Root()["course"];
  EXPECT_EQ(course["sheet"], "course_01");
  EXPECT_TRUE(course["reached_goal"].get<bool>());
  EXPECT_FLOAT_EQ(course["path_length"].get<float>(), preview->PathLength());
  // The marker stopped at the goal cell.
  zl::Vec3 goal = builder->CalcPos(builder->GetCellGoal()->column, builder->GetCellGoal()->verce);
  const auto& m = course["marker"];
  EXPECT_TRUE(VecNear({m[0].get<float>(), m[1].get<float>(), m[2].get<float>()}, goal, 1e-3f));
  // Every placed copy is listed with its cell's position.
  ASSERT_EQ(course["objects"].size(), 5u);
  EXPECT_EQ(course["objects"][0]["template"], "Block");
  EXPECT_EQ(course["objects"][4]["template"], "Strut");
  const auto& p = course["objects"][0]["position"];
  EXPECT_TRUE(VecNear({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()}, builder->CalcPos(0, 3)));
}

TEST_F(CoursePreviewTest, FirstSheetWhenNoneIsNamed) {
  // Build is not called here: the first frame has to choose the sheet and build it by itself.
  world.Frames(1);
  EXPECT_EQ(preview->sheet, "course_01");
  EXPECT_GT(preview->PathLength(), 0);
}

TEST_F(CoursePreviewTest, UnknownSheetIsReported) {
  preview->sheet = "no_such_course";
  zl::LogCapture log;
  EXPECT_FALSE(preview->Build());
  EXPECT_NE(preview->Error().find("no sheet named \"no_such_course\""), std::string::npos);
  EXPECT_NE(preview->Error().find("course_02"), std::string::npos) << "names the sheets there are";
  world.Frames(3);  // nothing moves, nothing breaks
  // A failed build must not count as a finished run, even though there is no path left to travel.
  EXPECT_FALSE(preview->Finished());
  EXPECT_EQ(zl::Summary::Root()["course"]["error"], preview->Error());
}

TEST(CoursePreviewLong, ALongCourseKeepsItsRibbonToABoundedNumberOfPoints) {
  // One row from the first to the last column a sheet may have, cells far apart.
  testing_support::TempDir assets;
  std::filesystem::create_directories(assets.path / "resources");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the scene loads. Columns count from zero, which puts the goal at kMaxSheetSide - 1.
  std::ofstream(assets.path / "resources" / "output.json")
      << R"({"block_data": [{"name": "long", "data": [{"text": "S→", "pos_list": [{"x": 0, "y": 0}]},
            {"text": "G", "pos_list": [{"x": )"
      << SheetInfo::kMaxSheetSide - 1 << R"(, "y": 0}]}]}]})";
  // Has to be in place before the scene loads. Locals are destroyed in reverse order, so the world
  // goes first and the folder last.
  testing_support::AssetsInFront in_front(assets.path);
  testing_support::World world;
  world.LoadAssetScene(CoursePreview::kScene);
  zl::Node* root = world.Root("CoursePreview");
  auto* preview = root->GetComponent<CoursePreview>();
  auto* builder = root->Find("Course")->GetComponent<MapBuilder>();
  // Set before Build, which spaces the cells by it: kMaxSheetSide - 1 steps of 1000 give the path
  // length expected below.
  builder->object_space_ = 1000;
  preview->sheet = "long";
  ASSERT_TRUE(preview->Build()) << preview->Error();
  EXPECT_FLOAT_EQ(preview->PathLength(), 1000.0f * (SheetInfo::kMaxSheetSide - 1));
  // Four vertices per segment; at the ribbon's own step there would be four million points.
  const auto& vertices = root->Find("Ribbon")->GetComponent<zl::MeshFilter>()->mesh()->vertices;
  // N points make N - 1 segments, so the lower bound is exactly kMaxRibbonPoints points; the upper
  // one leaves room for two more.
  EXPECT_GE(vertices.size(), 4 * (CoursePreview::kMaxRibbonPoints - 1));
  EXPECT_LE(vertices.size(), 4 * (CoursePreview::kMaxRibbonPoints + 1));
}

}  // namespace
