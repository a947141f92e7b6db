#pragma once
// Course map sheets: named grids whose non-empty cells carry a short text (an arrow, a start
// or goal mark, or the name of an object to place). The packaged JSON asset "output" holds
// them as BlockDataList; in memory each sheet is a SheetInfo, a flat list of its cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One cell of a sheet as stored in the file.
struct Position {
  int32_t x = 0;  // column
  int32_t y = 0;  // row; larger rows are placed lower
  template <class F>
  void JsonFields(F& f) {
    f("x", x);
    f("y", y);
  }
};

// The cells that carry one text.
struct Data {
  std::vector<Position> pos_list;
  std::string text;
  template <class F>
  void JsonFields(F& f) {
    f("pos_list", pos_list);
    f("text", text);
  }
};

// One sheet.
struct BlockData {
  std::vector<Data> data;
  std::string name;
  template <class F>
  void JsonFields(F& f) {
    f("data", data);
    f("name", name);
  }
};

// The whole file.
struct BlockDataList {
  std::vector<BlockData> block_data;
  template <class F>
  void JsonFields(F& f) {
    f("block_data", block_data);
  }
};

struct CellInfo {
  int32_t column = 0;
  int32_t verce = 0;  // row
  std::string text;
  CellInfo(int32_t col, int32_t ver, std::string t) : column(col), verce(ver), text(std::move(t)) {}
  bool operator==(const CellInfo&) const = default;
};

class SheetInfo {
 public:
  // A sheet is at most this many columns wide and rows high; the course grid has one slot
  // per cell, so a damaged position must not make it huge.
  static constexpr int32_t kMaxSheetSide = 1024;

  int32_t cols_count_ = 0;         // one past the largest column of any cell
  int32_t ver_count_ = 0;          // one past the largest row of any cell
  std::vector<CellInfo> cel_list;  // group by group, within a group in file order

  // The sheet of a file's BlockData, sized by its cells. Cells at a negative position, or
  // beyond kMaxSheetSide, are left out and described in `problems`, if given.
  static SheetInfo FromBlockData(const BlockData& block, std::vector<std::string>* problems = nullptr);

  std::optional<CellInfo> GetCell(int32_t h, int32_t v) const;
  std::optional<CellInfo> FindCell(std::string_view text) const;
  // The earlier cell carrying either text wins.
  std::optional<CellInfo> FindCell(std::string_view text1, std::string_view text2) const;
  // The first cell whose text begins with `text`.
  std::optional<CellInfo> FindStartCell(std::string_view text) const;
  std::vector<CellInfo> FindCellList(std::string_view text) const;
  std::vector<CellInfo> FindStartCellList(std::string_view text) const;
};

// The packaged text asset that holds the course sheets.
inline constexpr const char* kMapSheetAsset = "output";
// The sheets of the packaged asset "output"; when it is missing or damaged, none, with the
// reason in the error log.
BlockDataList ReadPackagedMapSheets();
