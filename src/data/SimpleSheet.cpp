/*
 * Turns the texts of a book into rectangular tables of cells. CreateSheets feeds each row text to
 * SplitCsvRow and each resulting text to CreateCell, then evens out the row lengths. A malformed
 * row ends the whole conversion with an error, so a caller gets either every sheet or none.
 */
#include "data/SimpleSheet.h"

#include <algorithm>

#include "platform/io/regex.h"

SHEET_CELL SHEET_CELL::CreateCell(const std::string& _txt) {
  // With "3-5-7" txt_0 becomes "3" and txt_1 "5-7". "-5" and "5-" lack text on one side, so they
  // stay whole in txt_0.
  static const zl::Regex splits("^[^\\-]+\\-.+$");
  static const zl::Regex from_hyphen("\\-.+$");
  static const zl::Regex to_hyphen("^[^\\-]+\\-");
  SHEET_CELL cell;
  cell.txt = _txt;
  if (splits.IsMatch(_txt)) {
    cell.txt_0 = from_hyphen.ReplaceAll(_txt, "");
    cell.txt_1 = to_hyphen.ReplaceAll(_txt, "");
  } else {
    cell.txt_0 = _txt;
  }
  return cell;
}

zl::Parsed<std::vector<std::string>> SplitCsvRow(std::string_view row) {
  std::vector<std::string> cells;
  std::string cell;
  size_t i = 0;
  while (true) {
    cell.clear();
    // A quote has this meaning at the start of a cell; in a"b it is an ordinary character.
    if (i < row.size() && row[i] == '"') {
      const size_t opened = i++;
      bool closed = false;
      while (i < row.size()) {
        if (row[i] == '"') {
          // The text "a""b",c gives the cells a"b and c.
          if (i + 1 < row.size() && row[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        cell += row[i++];
      }
      if (!closed) {
        return zl::Parsed<std::vector<std::string>>::Fail("the quoted cell that begins at character " +
                                                          std::to_string(opened + 1) + " has no closing quote");
      }
      if (i < row.size() && row[i] != ',') {
        return zl::Parsed<std::vector<std::string>>::Fail("character " + std::to_string(i + 1) +
                                                          " follows a closing quote; expected a comma");
      }
    } else {
      while (i < row.size() && row[i] != ',') cell += row[i++];
    }
    cells.push_back(cell);
    // The end is tested after the cell is stored, so an empty row yields one empty cell and "a,"
    // yields "a" and an empty one.
    if (i >= row.size()) break;
    ++i;  // the comma
  }
  return {std::move(cells), {}};
}

zl::Parsed<std::vector<SHEET>> CreateSheets(const IN_BOOK& book) {
  std::vector<SHEET> sheets;
  for (const IN_SHEET& in : book.data_list) {
    SHEET sheet;
    sheet.name = in.name;
    if (in.data) {
      for (size_t r = 0; r < in.data->size(); ++r) {
        auto cells = SplitCsvRow((*in.data)[r]);
        if (!cells) {
          return zl::Parsed<std::vector<SHEET>>::Fail("sheet \"" + in.name + "\" row " + std::to_string(r + 1) + ": " +
                                                      cells.error);
        }
        std::vector<SHEET_CELL> row;
        row.reserve(cells.value->size());
        for (const std::string& text : *cells.value) row.push_back(SHEET_CELL::CreateCell(text));
        sheet.cols_cnt = std::max(sheet.cols_cnt, static_cast<int32_t>(row.size()));
        sheet.data_table.push_back(std::move(row));
      }
    }
    // Padding waits until every row is read, since cols_cnt is final only then: rows of 2 and 4
    // cells both end up with 4.
    for (auto& row : sheet.data_table) row.resize(sheet.cols_cnt, SHEET_CELL::CreateCell(""));
    sheets.push_back(std::move(sheet));
  }
  return {std::move(sheets), {}};
}
