/*
 * Checks how MapBuilder turns a sheet of text cells into placed objects and a course. A small
 * scene supplies MapData for the sheets, the templates under Sources, and MapControll, which
 * receives the finished course as key frames. Create places copies under Clones, then follows the
 * arrows from start to goal and records the passes in the grid. Both components must be cleared
 * before a new build, since the copies and finished paths belong to MapControll while the grid and
 * the start and goal cells belong to MapBuilder.
 */
#include <gtest/gtest.h>

#include "common/GlobalObject.h"
#include "map/MapBuilder.h"
#include "map/MapControll.h"
#include "map/MapData.h"
#include "map/MapObjectSetting.h"
#include "platform/core/log.h"
#include "platform/scene/json_reader.h"
#include "platform/scene/loader.h"
#include "support/engine_fixture.h"
#include "support/vec_matchers.h"

using zl::Vec3;
using DIR = MapBuilder::DIR;

namespace {

// The tests depend on the order and names here: roots[0] holds the data, roots[1] the course. The
// spacing of 1.5 sets the expected positions, and the rotation and scale on Block show whether a
// copy keeps its template's transform.
const char* kScene = R"({"nodes": [
  {"name": "SystemCore", "components": [{"type": "GlobalObject"}],
   "children": [{"name": "MapData", "components": [{"type": "MapData"}]}]},
  {"name": "Course",
   "components": [{"type": "MapBuilder", "object_space_": 1.5}, {"type": "MapControll"}, {"type": "MapObjectSetting"}],
   "children": [
     {"name": "Sources", "children": [{"name": "Block", "rotation": [0, 45, 0], "scale": [2, 2, 2]},
                                      {"name": "Strut"}]},
     {"name": "SourcesReplace"},
     {"name": "Clones"}]}]})";

struct MapBuilderTest : EngineTest {
  std::vector<zl::Node*> roots;
  MapBuilder* builder = nullptr;
  MapControll* map = nullptr;
  MapData* data = nullptr;
  zl::Node* clones = nullptr;

  void SetUp() override {
    // The registry outlives a single test, so it is emptied before the scene loads and again in
    // TearDown. Otherwise an entry from an earlier test could be found in place of this scene's
    // SystemCore.
    GlobalObject::ClearRegistry();
    roots = zl::LoadSceneText(kScene, "course test scene");
    builder = roots[1]->GetComponent<MapBuilder>();
    map = roots[1]->GetComponent<MapControll>();
    data = roots[0]->Find("MapData")->GetComponent<MapData>();
    clones = roots[1]->Find("Clones");
  }
  void TearDown() override { GlobalObject::ClearRegistry(); }

  // Loads sheets straight from JSON text in place of the packaged ones. A failed ASSERT_TRUE
  // leaves this helper but not the calling test, which then goes on without the new sheets.
  void Sheets(const char* json) {
    auto r = zl::ReadJson<BlockDataList>(json, "test sheets");
    ASSERT_TRUE(r.ok()) << r.error;
    data->Load(*r.value);
  }
  // Builds a sheet after clearing both, as owners do.
  void Build(const std::string& name) {
    // Clearing the map removes the old copies and paths. If it were skipped, the copies would pile
    // up and a second build of the same name would be reported.
    map->ClearAll();
    builder->ClearAll();
    builder->Create(name);
  }
  std::vector<std::pair<std::string, Vec3>> Placed() const {
    std::vector<std::pair<std::string, Vec3>> out;
    // Lists the copies in child order with positions relative to Clones, so tests can check both
    // placement and sequence.
    for (const auto& c : clones->children()) out.emplace_back(c->name(), c->localPosition());
    return out;
  }
};

TEST_F(MapBuilderTest, PlacesBlocksInFileOrderAtTheirCells) {
  // The strut comes first in the sheet, yet the expected order below puts both blocks ahead of it.
  // File order holds within the blocks.
  Sheets(R"({"block_data": [{"name": "s", "data": [
      {"text": "支柱", "pos_list": [{"x": 1, "y": 1}]},
      {"text": "箱", "pos_list": [{"x": 2, "y": 3}, {"x": 0, "y": 0}]}]}]})");
  Build("s");
  auto placed = Placed();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].first, "Block");
  // Columns grow to the right and rows grow downwards, so cell (2, 3) becomes (2 * 1.5, -3 * 1.5,
  // 0).
  EXPECT_TRUE(VecNear(placed[0].second, {3, -4.5f, 0}));
  EXPECT_TRUE(VecNear(placed[1].second, {0, 0, 0}));
  // Struts after every block.
  EXPECT_EQ(placed[2].first, "Strut");
  EXPECT_TRUE(VecNear(placed[2].second, {1.5f, -1.5f, 0}));
  // The copy keeps the template's rotation and scale.
  zl::Node* block = clones->GetChild(0);
  EXPECT_EQ(block->localScale(), Vec3(2, 2, 2));
  EXPECT_NEAR(zl::Angle(block->localRotation(), zl::Quat::Euler(0, 45, 0)), 0, 0.01f);
  // Clearing the map switches Sources off, so the copy has to be active under Clones although its
  // template is not.
  EXPECT_TRUE(block->activeInHierarchy());
}

TEST_F(MapBuilderTest, FiveStrutsAndNothingForOtherTexts) {
  Sheets(R"({"block_data": [
      {"name": "struts", "data": [{"text": "支柱", "pos_list": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 2, "y": 0},
                                                               {"x": 3, "y": 0}, {"x": 4, "y": 0}]}]},
      {"name": "bare", "data": [{"text": "→", "pos_list": [{"x": 0, "y": 0}]}]}]})");
  Build("struts");
  EXPECT_EQ(Placed().size(), 5u);
  // This second build also shows that the five struts are gone at once, without waiting for a
  // frame to pass.
  Build("bare");
  EXPECT_TRUE(Placed().empty());
}

TEST_F(MapBuilderTest, MissingTemplatePlacesNothing) {
  // Templates are looked up by node name, so renaming this one leaves the 箱 cell without a source
  // while the strut is still found.
  roots[1]->Find("Sources/Block")->SetName("Other");
  Sheets(R"({"block_data": [{"name": "s", "data": [
      {"text": "箱", "pos_list": [{"x": 0, "y": 0}]}, {"text": "支柱", "pos_list": [{"x": 1, "y": 0}]}]}]})");
  Build("s");
  auto placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, "Strut");
}

TEST_F(MapBuilderTest, TracesTheCourseFromStartToGoal) {
  //   S→ →  ↓
  //   .  G  ←
  Sheets(R"({"block_data": [{"name": "c", "data": [
      {"text": "S→", "pos_list": [{"x": 0, "y": 0}]},
      {"text": "→", "pos_list": [{"x": 1, "y": 0}]},
      {"text": "↓", "pos_list": [{"x": 2, "y": 0}]},
      {"text": "←", "pos_list": [{"x": 2, "y": 1}]},
      {"text": "G", "pos_list": [{"x": 1, "y": 1}]}]}]})");
  zl::LogCapture log;
  Build("c");
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
  EXPECT_EQ(builder->GetCellStart(), CellInfo(0, 0, "S→"));
  EXPECT_EQ(builder->GetCellGoal(), CellInfo(1, 1, "G"));

  // The grid is indexed by row, then column. The largest cell coordinates are column 2 and row 1,
  // hence two rows of three slots.
  const auto& grid = builder->GetGridData();
  ASSERT_EQ(grid.size(), 2u);
  ASSERT_EQ(grid[0].size(), 3u);
  struct Slot {
    int h, v;
    DIR in, out;
  };
  // Both directions are directions of travel. Cell (2, 0) is entered heading RIGHT and left
  // heading DOWN; the start has no way in and the goal no way out.
  const Slot slots[] = {
      {0, 0, DIR::NONE, DIR::RIGHT}, {1, 0, DIR::RIGHT, DIR::RIGHT}, {2, 0, DIR::RIGHT, DIR::DOWN},
      {2, 1, DIR::DOWN, DIR::LEFT},  {1, 1, DIR::LEFT, DIR::NONE},
  };
  for (const Slot& s : slots) {
    const auto& list = grid[s.v][s.h].cource_list;
    ASSERT_EQ(list.size(), 1u) << s.h << "," << s.v;
    EXPECT_EQ(list[0].dir_in, s.in) << s.h << "," << s.v;
    EXPECT_EQ(list[0].dir_out, s.out) << s.h << "," << s.v;
    EXPECT_TRUE(VecNear(list[0].center_pos, builder->CalcPos(s.h, s.v)));
  }
  // Cell (0, 1) lies inside the grid but off the course, so it records no pass.
  EXPECT_TRUE(grid[1][0].cource_list.empty());

  const std::vector<MapBuilder::GRID_POS> cells = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}};
  EXPECT_EQ(builder->GetGridPosList().at("c"), cells);
  ASSERT_EQ(builder->GetDPosList().at("c").size(), 5u);

  // The path controller got the course as key frames, 1.5 apart.
  ASSERT_EQ(map->pos_list_map_.count("c"), 1u);
  // Five points make four steps of 1.5, which gives a length of 6.
  EXPECT_FLOAT_EQ(map->GetDistMax("c"), 6);
  // Distance 2.25 is halfway between the second and third cells, at x = 1.5 and x = 3.
  EXPECT_TRUE(VecNear(map->LerpPosition("c", 2.25f, false), {2.25f, 0, 0}));
  EXPECT_TRUE(VecNear(map->LerpPosition("c", 6, true), {1.5f, -1.5f, 0}));
  EXPECT_EQ(map->name_type_map_.at(MapBuilder::kCourseType), std::vector<std::string>{"c"});
}

TEST_F(MapBuilderTest, CellsWithoutArrowsKeepTheDirectionAndCrossingsAddPasses) {
  //   .  ↓  ←
  //   S→ .  ↑      the course crosses (1,1) twice
  //   .  G  .
  Sheets(R"({"block_data": [{"name": "x", "data": [
      {"text": "S→", "pos_list": [{"x": 0, "y": 1}]},
      {"text": "↑", "pos_list": [{"x": 2, "y": 1}]},
      {"text": "←", "pos_list": [{"x": 2, "y": 0}]},
      {"text": "↓", "pos_list": [{"x": 1, "y": 0}]},
      {"text": "G", "pos_list": [{"x": 1, "y": 2}]}]}]})");
  Build("x");
  // Cell (1, 1) has no text of its own, so each visit leaves it in the direction it came in. The
  // passes are stored in travel order: first RIGHT, later DOWN.
  const auto& crossing = builder->GetGridData()[1][1].cource_list;
  ASSERT_EQ(crossing.size(), 2u);
  EXPECT_EQ(crossing[0].dir_in, DIR::RIGHT);
  EXPECT_EQ(crossing[0].dir_out, DIR::RIGHT);
  EXPECT_EQ(crossing[1].dir_in, DIR::DOWN);
  EXPECT_EQ(crossing[1].dir_out, DIR::DOWN);
  // Seven points for six different cells, because the crossing is counted on both visits.
  EXPECT_EQ(builder->GetDPosList().at("x").size(), 7u);
}

TEST_F(MapBuilderTest, StartLeftwards) {
  Sheets(R"({"block_data": [{"name": "l", "data": [
      {"text": "G", "pos_list": [{"x": 0, "y": 0}]}, {"text": "S←", "pos_list": [{"x": 3, "y": 0}]}]}]})");
  Build("l");
  EXPECT_EQ(builder->GetCellStart(), CellInfo(3, 0, "S←"));
  const auto& points = builder->GetDPosList().at("l");
  // The empty cells at columns 2 and 1 carry the course on to the left, so the points are columns
  // 3, 2, 1 and 0.
  ASSERT_EQ(points.size(), 4u);
  EXPECT_TRUE(VecNear(points.back(), {0, 0, 0}));
}

TEST_F(MapBuilderTest, BrokenCoursesAreReportedAndLeaveNoPath) {
  struct Case {
    const char* what;
    const char* json;
    const char* message;
  };
  // In the first case (1, 0) is empty, so the course keeps heading UP and steps out above row 0.
  // In the second, (1, 0) is met twice but from different sides, which is allowed; the loop is
  // reported at (1, 1), entered heading DOWN for the second time.
  const Case cases[] = {
      {"runs off the grid", R"({"block_data": [{"name": "b", "data": [
          {"text": "S→", "pos_list": [{"x": 0, "y": 1}]}, {"text": "↑", "pos_list": [{"x": 1, "y": 1}]},
          {"text": "G", "pos_list": [{"x": 3, "y": 0}]}]}]})",
       "course \"b\": the course leaves the grid from cell (1, 0) heading UP"},
      {"goes round for ever", R"({"block_data": [{"name": "b", "data": [
          {"text": "S→", "pos_list": [{"x": 0, "y": 0}]}, {"text": "↓", "pos_list": [{"x": 1, "y": 0}]},
          {"text": "→", "pos_list": [{"x": 1, "y": 1}]}, {"text": "↑", "pos_list": [{"x": 2, "y": 1}]},
          {"text": "←", "pos_list": [{"x": 2, "y": 0}]}, {"text": "G", "pos_list": [{"x": 3, "y": 3}]}]}]})",
       "course \"b\": the arrows loop at cell (1, 1) without reaching the goal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheets(c.json);
    zl::LogCapture log;
    Build("b");
    EXPECT_TRUE(log.Contains(c.message)) << testing::PrintToString(log.Texts(zl::LogLevel::Error));
    EXPECT_TRUE(builder->GetDPosList().empty());
    EXPECT_TRUE(map->pos_list_map_.empty());
    // Passes recorded before the failure must be taken back too, or the grid would show part of a
    // course that has no path.
    for (const auto& row : builder->GetGridData())
      for (const auto& slot : row) EXPECT_TRUE(slot.cource_list.empty());
  }
}

TEST_F(MapBuilderTest, SheetWithoutStartOrGoalBuildsNoPathSilently) {
  Sheets(R"({"block_data": [{"name": "n", "data": [
      {"text": "箱", "pos_list": [{"x": 1, "y": 1}]}, {"text": "G", "pos_list": [{"x": 0, "y": 0}]}]}]})");
  zl::LogCapture log;
  // A missing start is not an error: the block is still placed and the goal still found, but no
  // path reaches the map.
  Build("n");
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
  EXPECT_FALSE(builder->GetCellStart().has_value());
  EXPECT_TRUE(builder->GetCellGoal().has_value());
  EXPECT_EQ(Placed().size(), 1u);
  EXPECT_TRUE(map->pos_list_map_.empty());
}

TEST_F(MapBuilderTest, ClearAllForgetsTheCourseButNotTheCopies) {
  data->StartLoading();
  Build("course_01");
  ASSERT_FALSE(Placed().empty());
  // Clearing the builder resets its start, goal, grid and point lists. The copies remain until the
  // map is cleared as well.
  builder->ClearAll();
  EXPECT_FALSE(builder->GetCellStart().has_value());
  EXPECT_FALSE(builder->GetCellGoal().has_value());
  EXPECT_TRUE(builder->GetGridData().empty());
  EXPECT_TRUE(builder->GetDPosList().empty());
  EXPECT_FALSE(Placed().empty());
  map->ClearAll();
  EXPECT_TRUE(Placed().empty());
}

TEST_F(MapBuilderTest, BuildingAgainWithoutClearingIsReported) {
  data->StartLoading();
  Build("course_01");
  const size_t copies = Placed().size();
  zl::LogCapture log;
  // The map is left uncleared on purpose here, so it still holds the path name. The second Create
  // places its copies in spite of the report, which is why the count doubles.
  builder->ClearAll();
  builder->Create("course_01");
  EXPECT_TRUE(log.Contains("the path \"course_01\" is already built"));
  EXPECT_EQ(Placed().size(), 2 * copies);  // the first course's copies stay
}

TEST_F(MapBuilderTest, EveryPackagedSheetBuildsACourse) {
  data->StartLoading();
  for (const std::string& name : data->GetSheetNames()) {
    SCOPED_TRACE(name);
    zl::LogCapture log;
    Build(name);
    EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
    ASSERT_EQ(map->pos_list_map_.count(name), 1u);
    EXPECT_GT(map->GetDistMax(name), 0);
    EXPECT_FALSE(Placed().empty());
    // A distance far beyond the course must give its last point exactly, which ties the map's key
    // frames to the builder's own point list.
    EXPECT_EQ(map->LerpPosition(name, 1e6f, true), builder->GetDPosList().at(name).back());
  }
}

TEST_F(MapBuilderTest, UnknownSheetOrNoSystemCoreIsReported) {
  data->StartLoading();
  {
    zl::LogCapture log;
    Build("course_99");
    EXPECT_TRUE(log.Contains("no sheet named \"course_99\""));
    EXPECT_TRUE(Placed().empty());
  }
  // Emptying the registry makes the lookup of SystemCore fail even though its node was loaded. The
  // new node has both sibling components, so the missing core is what gets reported.
  GlobalObject::ClearRegistry();
  auto* lone = zl::Node::Create("Lone");
  lone->AddComponent<MapControll>();
  lone->AddComponent<MapObjectSetting>();
  auto* b = lone->AddComponent<MapBuilder>();
  zl::LogCapture log;
  b->ClearAll();
  b->Create("course_01");
  EXPECT_TRUE(log.Contains("\"SystemCore\""));
}

TEST_F(MapBuilderTest, BuilderWithoutItsSiblingsIsReported) {
  GlobalObject::ClearRegistry();
  auto* lone = zl::Node::Create("Lone");
  auto* b = lone->AddComponent<MapBuilder>();
  // The capture starts before ClearAll, so the two reports may come from either call.
  zl::LogCapture log;
  b->ClearAll();
  b->Create("course_01");
  EXPECT_TRUE(log.Contains("no MapControll"));
  EXPECT_TRUE(log.Contains("no MapObjectSetting"));
}

TEST_F(MapBuilderTest, EmptySheetGivesAnEmptyGrid) {
  // A sheet without data has no largest cell, so the grid must come out with no rows at all.
  Sheets(R"({"block_data": [{"name": "e"}]})");
  Build("e");
  EXPECT_TRUE(builder->GetGridData().empty());
  EXPECT_TRUE(Placed().empty());
}

TEST(MapBuilderVocabulary, ArrowsAndSteps) {
  struct Case {
    const char* text;
    DIR dir;
    int dh, dv;
  };
  // The whole text has to match an arrow: "S→" and an arrow followed by a space both give NONE. UP
  // steps by -1 because row numbers grow downwards.
  const Case cases[] = {
      {"←", DIR::LEFT, -1, 0}, {"→", DIR::RIGHT, 1, 0}, {"↑", DIR::UP, 0, -1},  {"↓", DIR::DOWN, 0, 1},
      {"S→", DIR::NONE, 0, 0}, {"", DIR::NONE, 0, 0},   {"G", DIR::NONE, 0, 0}, {"→ ", DIR::NONE, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapBuilder::CheckDirStr(c.text), c.dir) << c.text;
    EXPECT_EQ(MapBuilder::DirH(c.dir), c.dh) << c.text;
    EXPECT_EQ(MapBuilder::DirV(c.dir), c.dv) << c.text;
  }
}

TEST_F(MapBuilderTest, PieceRotations) {
  auto yaw = [](zl::Quat q) { return zl::Angle(q, zl::Quat::Identity()); };
  // Compares whole rotations about the Y axis. Turns of 90 and 270 degrees lie equally far from
  // identity, so the angle from identity alone could not tell them apart.
  auto same = [](zl::Quat a, float degrees) { return zl::Angle(a, zl::Quat::AngleAxis(degrees, {0, 1, 0})) < 0.1f; };
  EXPECT_TRUE(same(builder->GetStraightDirRot(DIR::LEFT), 90));
  EXPECT_TRUE(same(builder->GetStraightDirRot(DIR::RIGHT), 90));
  EXPECT_NEAR(yaw(builder->GetStraightDirRot(DIR::UP)), 0, 0.1f);
  EXPECT_NEAR(yaw(builder->GetStraightDirRot(DIR::NONE)), 0, 0.1f);
  struct Case {
    DIR in, out;
    float angle;
  };
  // The pairs come in twos because a bend looks the same travelled backwards: DOWN to LEFT joins
  // the top and left edges, and so does RIGHT to UP. Pairs that make no bend give 0.
  const Case cases[] = {
      {DIR::DOWN, DIR::LEFT, 0},   {DIR::RIGHT, DIR::UP, 0},   {DIR::DOWN, DIR::RIGHT, 90},  {DIR::LEFT, DIR::UP, 90},
      {DIR::LEFT, DIR::DOWN, 180}, {DIR::UP, DIR::RIGHT, 180}, {DIR::RIGHT, DIR::DOWN, 270}, {DIR::UP, DIR::LEFT, 270},
      {DIR::UP, DIR::DOWN, 0},     {DIR::NONE, DIR::LEFT, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(builder->GetCurveDirRot(c.in, c.out), c.angle)) << DirName(c.in) << " -> " << DirName(c.out);
  }
}

}  // namespace
