/*
 * Reads the packaged course sheets and answers questions about their cells. ReadPackagedMapSheets
 * delivers the raw blocks, and FromBlockData flattens one block into a cell list with its grid
 * size. The lookups scan that list from the front, so where several cells match, the single-cell
 * forms return the one stored first, not the topmost or leftmost.
 */
#include "map/MapSheet.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/assets.h"
#include "platform/scene/json_reader.h"

// The sheet's name is not carried over, so the caller has to keep it.
SheetInfo SheetInfo::FromBlockData(const BlockData& block, std::vector<std::string>* problems) {
  SheetInfo sheet;
  for (const Data& group : block.data) {
    for (const Position& p : group.pos_list) {
      if (p.x < 0 || p.y < 0 || p.x >= kMaxSheetSide || p.y >= kMaxSheetSide) {
        if (problems) {
          problems->push_back("sheet \"" + block.name + "\": cell \"" + group.text + "\" at (" + std::to_string(p.x) +
                              ", " + std::to_string(p.y) + ") lies outside 0.." + std::to_string(kMaxSheetSide - 1) +
                              " and is left out");
        }
        continue;
      }
      sheet.cel_list.emplace_back(p.x, p.y, group.text);
      // The size grows to cover each kept cell: a lone cell at (5, 2) makes a sheet of 6 columns
      // and 3 rows. The range check above also keeps the + 1 from overflowing.
      sheet.cols_count_ = std::max(sheet.cols_count_, p.x + 1);
      sheet.ver_count_ = std::max(sheet.ver_count_, p.y + 1);
    }
  }
  return sheet;
}

std::optional<CellInfo> SheetInfo::GetCell(int32_t h, int32_t v) const {
  // Outside the grid and an empty slot inside it give the same answer, nullopt.
  if (h < 0 || v < 0 || h >= cols_count_ || v >= ver_count_) return std::nullopt;
  for (const CellInfo& c : cel_list) {
    if (c.column == h && c.verce == v) return c;
  }
  return std::nullopt;
}

std::optional<CellInfo> SheetInfo::FindCell(std::string_view text) const {
  for (const CellInfo& c : cel_list) {
    if (c.text == text) return c;
  }
  return std::nullopt;
}

std::optional<CellInfo> SheetInfo::FindCell(std::string_view text1, std::string_view text2) const {
  for (const CellInfo& c : cel_list) {
    if (c.text == text1 || c.text == text2) return c;
  }
  return std::nullopt;
}

std::optional<CellInfo> SheetInfo::FindStartCell(std::string_view text) const {
  for (const CellInfo& c : cel_list) {
    if (std::string_view(c.text).starts_with(text)) return c;
  }
  return std::nullopt;
}

// Matches come in list order; no match gives an empty list.
std::vector<CellInfo> SheetInfo::FindCellList(std::string_view text) const {
  std::vector<CellInfo> found;
  for (const CellInfo& c : cel_list) {
    if (c.text == text) found.push_back(c);
  }
  return found;
}

std::vector<CellInfo> SheetInfo::FindStartCellList(std::string_view text) const {
  std::vector<CellInfo> found;
  for (const CellInfo& c : cel_list) {
    if (std::string_view(c.text).starts_with(text)) found.push_back(c);
  }
  return found;
}

BlockDataList ReadPackagedMapSheets() {
  std::string error;
  auto text = zl::Assets::LoadText(kMapSheetAsset, &error);
  if (!text) {
    zl::Log::Error("map sheets: " + error);
    return {};
  }
  // The description passed along names the source in the reader's error text.
  auto sheets = zl::ReadJson<BlockDataList>(text->text(), std::string("map sheets \"") + kMapSheetAsset + "\"");
  if (!sheets) {
    zl::Log::Error(sheets.error);
    return {};
  }
  return std::move(*sheets.value);
}
