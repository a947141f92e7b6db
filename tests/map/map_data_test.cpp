/*
 * Checks how MapData loads sheets, from the package with StartLoading or from a given list with
 * Load, and hands them out by name. Names keep their file order and stay unique, and a lookup that
 * fails logs an error and returns null. Bad input, such as a repeated name or a cell at a negative
 * position, is reported and skipped while the rest is kept.
 */
#include <gtest/gtest.h>

#include "map/MapData.h"
#include "platform/core/log.h"
#include "platform/scene/json_reader.h"
#include "support/engine_fixture.h"

namespace {

struct MapDataTest : EngineTest {
  MapData* data = zl::Node::Create("MapData")->AddComponent<MapData>();
  static BlockDataList Sheets(const char* json) {
    auto r = zl::ReadJson<BlockDataList>(json, "test sheets");
    EXPECT_TRUE(r.ok()) << r.error;
    // A parse failure is recorded by the check above, and the test then goes on with an empty
    // list.
    return r.value.value_or(BlockDataList{});
  }
};

TEST_F(MapDataTest, EmptyUntilLoaded) {
  EXPECT_TRUE(data->GetSheetNames().empty());
  zl::LogCapture log;
  EXPECT_EQ(data->GetSheetInfo("course_01"), nullptr);
  EXPECT_TRUE(log.Contains("no sheet named \"course_01\""));
}

TEST_F(MapDataTest, PackagedSheetsLoadWithTheirSizes) {
  zl::LogCapture log;
  data->StartLoading();
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
  const auto& names = data->GetSheetNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "course_01");
  auto sheet = data->GetSheetInfo("course_01");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->cols_count_, 7);
  EXPECT_EQ(sheet->ver_count_, 5);
  // The arguments are column, row and text: the start sits in the first column of the second row.
  EXPECT_EQ(sheet->GetCell(0, 1), CellInfo(0, 1, "S→"));
}

TEST_F(MapDataTest, PackagedSheetsUseEveryCellTextTheBuilderKnows) {
  data->StartLoading();
  for (const char* text : {"S→", "S←", "G", "箱", "支柱", "←", "↑", "→", "↓"}) {
    bool found = false;
    for (const std::string& name : data->GetSheetNames()) {
      // The result needs no null check because the names come from the same object.
      found = found || data->GetSheetInfo(name)->FindCell(text).has_value();
    }
    EXPECT_TRUE(found) << text;
  }
}

TEST_F(MapDataTest, LoadingTwiceKeepsEachNameOnce) {
  data->StartLoading();
  auto first = data->GetSheetNames();
  // This sheet is held across the second load, so reloading must not destroy what callers still
  // use.
  auto handed_out = data->GetSheetInfo("course_02");
  data->StartLoading();
  EXPECT_EQ(data->GetSheetNames(), first);
  // A sheet handed out before stays usable.
  ASSERT_NE(handed_out, nullptr);
  EXPECT_TRUE(handed_out->FindCell("S←").has_value());
}

TEST_F(MapDataTest, RepeatedSheetNameIsReportedAndTheFirstKept) {
  zl::LogCapture log;
  data->Load(Sheets(R"({"block_data": [
      {"name": "a", "data": [{"text": "G", "pos_list": [{"x": 1, "y": 0}]}]},
      {"name": "b"},
      {"name": "a", "data": [{"text": "箱", "pos_list": [{"x": 0, "y": 0}]}]}]})"));
  EXPECT_EQ(data->GetSheetNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(log.Contains("\"a\" is repeated"));
  // Just the first "a" contains a G, so finding it shows which of the two was kept.
  EXPECT_TRUE(data->GetSheetInfo("a")->FindCell("G").has_value());
}

TEST_F(MapDataTest, CellsOutsideTheGridAreReported) {
  zl::LogCapture log;
  data->Load(Sheets(R"({"block_data": [
      {"name": "a", "data": [{"text": "G", "pos_list": [{"x": -2, "y": 0}, {"x": 1, "y": 1}]}]}]})"));
  EXPECT_TRUE(log.Contains("sheet \"a\": cell \"G\" at (-2, 0)"));
  // The cell at (1, 1) survives; the one at column -2 is dropped.
  EXPECT_EQ(data->GetSheetInfo("a")->cel_list.size(), 1u);
}

TEST_F(MapDataTest, NamesAreExact) {
  data->StartLoading();
  zl::LogCapture log;
  // Lookup is sensitive to case and to a trailing space.
  EXPECT_EQ(data->GetSheetInfo("Course_01"), nullptr);
  EXPECT_EQ(data->GetSheetInfo("course_01 "), nullptr);
  EXPECT_NE(data->GetSheetInfo("course_01"), nullptr);
}

}  // namespace
