/*
 * Checks how a sheet's groups of text and positions, read from JSON, become one flat cell list
 * with grid counts, and how cells are then found by whole text, by the start of a text or by
 * position. Each test builds its own SheetInfo, so nothing carries over between them. Most go
 * through SheetFromJson; the last one calls the reader and FromBlockData itself because it also
 * needs the list of problems.
 */
#include <gtest/gtest.h>

#include "map/MapSheet.h"
#include "platform/scene/json_reader.h"

namespace {

SheetInfo SheetFromJson(const char* json) {
  // A failed read is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
  // function that returns a value. The test then goes on with an empty block.
  auto block = zl::ReadJson<BlockData>(json, "sheet");
  EXPECT_TRUE(block.ok()) << block.error;
  return SheetInfo::FromBlockData(block.value.value_or(BlockData{}));
}

// "S←" before "S→", two groups of "G", and a prefix-sharing "S→".
const char* kSheet = R"({"name": "a", "data": [
    {"text": "S←", "pos_list": [{"x": 4, "y": 0}]},
    {"text": "G", "pos_list": [{"x": 1, "y": 2}, {"x": 0, "y": 2}]},
    {"text": "S→", "pos_list": [{"x": 0, "y": 0}]},
    {"text": "G", "pos_list": [{"x": 3, "y": 1}]},
    {"text": "", "pos_list": [{"x": 2, "y": 2}]}]})";

TEST(SheetInfo, CellsInFileOrderAndCountsFromTheCells) {
  SheetInfo s = SheetFromJson(kSheet);
  ASSERT_EQ(s.cel_list.size(), 6u);
  EXPECT_EQ(s.cel_list[0], CellInfo(4, 0, "S←"));
  EXPECT_EQ(s.cel_list[1], CellInfo(1, 2, "G"));
  EXPECT_EQ(s.cel_list[2], CellInfo(0, 2, "G"));
  // The counts are the largest coordinate plus one: x reaches 4 and y reaches 2, giving 5 and 3.
  EXPECT_EQ(s.cols_count_, 5);
  EXPECT_EQ(s.ver_count_, 3);
}

TEST(SheetInfo, FindCell) {
  SheetInfo s = SheetFromJson(kSheet);
  // The order in the file decides, not the order of the arguments, so both calls give the "S←"
  // cell at (4, 0).
  EXPECT_EQ(s.FindCell("S→", "S←"), CellInfo(4, 0, "S←"));
  EXPECT_EQ(s.FindCell("S←", "S→"), CellInfo(4, 0, "S←"));
  EXPECT_EQ(s.FindCell("G"), CellInfo(1, 2, "G"));
  EXPECT_EQ(s.FindCell("S"), std::nullopt);
  EXPECT_EQ(s.FindCell("s→"), std::nullopt);
  EXPECT_EQ(s.FindCell("x", "y"), std::nullopt);
  EXPECT_EQ(s.FindStartCell("S"), CellInfo(4, 0, "S←"));
  EXPECT_EQ(s.FindStartCell("S→"), CellInfo(0, 0, "S→"));
  EXPECT_EQ(s.FindStartCell("Q"), std::nullopt);
}

TEST(SheetInfo, FindCellLists) {
  SheetInfo s = SheetFromJson(kSheet);
  auto goals = s.FindCellList("G");
  ASSERT_EQ(goals.size(), 3u);
  EXPECT_EQ(goals[2], CellInfo(3, 1, "G"));
  EXPECT_TRUE(s.FindCellList("箱").empty());
  // Every text starts with the empty string, so the prefix search returns all six cells, while the
  // whole-text search finds just the blank cell at (2, 2).
  EXPECT_EQ(s.FindStartCellList("").size(), s.cel_list.size());
  ASSERT_EQ(s.FindCellList("").size(), 1u);
  EXPECT_EQ(s.FindCellList("")[0], CellInfo(2, 2, ""));
  EXPECT_EQ(s.FindStartCellList("S").size(), 2u);
}

TEST(SheetInfo, GetCellInsideAndOutsideTheGrid) {
  SheetInfo s = SheetFromJson(kSheet);
  struct Case {
    int h, v;
    std::optional<CellInfo> cell;
  };
  const Case cases[] = {
      {0, 0, CellInfo(0, 0, "S→")}, {4, 0, CellInfo(4, 0, "S←")}, {3, 1, CellInfo(3, 1, "G")}, {1, 1, std::nullopt},
      {-1, 0, std::nullopt},        {0, -1, std::nullopt},        {5, 0, std::nullopt},        {0, 3, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(s.GetCell(c.h, c.v), c.cell) << c.h << "," << c.v;
}

TEST(SheetInfo, TwoGroupsOnOnePositionGiveTheFirst) {
  SheetInfo s = SheetFromJson(R"({"name": "b", "data": [
      {"text": "箱", "pos_list": [{"x": 1, "y": 1}]}, {"text": "支柱", "pos_list": [{"x": 1, "y": 1}]}]})");
  EXPECT_EQ(s.GetCell(1, 1), CellInfo(1, 1, "箱"));
}

TEST(SheetInfo, EmptySheetHasNoCells) {
  SheetInfo s = SheetFromJson(R"({"name": "c"})");
  EXPECT_TRUE(s.cel_list.empty());
  EXPECT_EQ(s.cols_count_, 0);
  EXPECT_EQ(s.GetCell(0, 0), std::nullopt);
}

TEST(SheetInfo, CellsOutsideTheGridAreLeftOutAndDescribed) {
  auto block = zl::ReadJson<BlockData>(R"({"name": "d", "data": [
      {"text": "G", "pos_list": [{"x": -1, "y": 0}, {"x": 1, "y": 0}, {"x": 0, "y": 2000000}]}]})",
                                       "d");
  ASSERT_TRUE(block.ok());
  std::vector<std::string> problems;
  SheetInfo s = SheetInfo::FromBlockData(*block.value, &problems);
  // Only (1, 0) is kept, and the counts come from kept cells alone, so y = 2000000 does not
  // stretch the grid.
  ASSERT_EQ(s.cel_list.size(), 1u);
  EXPECT_EQ(s.cols_count_, 2);
  EXPECT_EQ(s.ver_count_, 1);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("sheet \"d\": cell \"G\" at (-1, 0)"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("(0, 2000000)"), std::string::npos) << problems[1];
}

}  // namespace
