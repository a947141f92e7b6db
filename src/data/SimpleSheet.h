#pragma once
// Simple table sheets: named sheets of rows of cells. A book arrives as IN_BOOK, each of
// its sheets as texts that are rows of comma-separated cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/json_reader.h"

struct SHEET_CELL {
  std::string txt;
  std::string txt_0;  // before the first hyphen, or the whole text when it does not split
  std::string txt_1;  // after the first hyphen, or empty
  // A cell splits at its first hyphen when something stands on both sides of it.
  static SHEET_CELL CreateCell(const std::string& _txt);
};

struct SHEET {
  std::string name;
  int32_t cols_cnt = 0;
  std::vector<std::vector<SHEET_CELL>> data_table;
};

struct IN_SHEET {
  std::string name;
  std::optional<std::vector<std::string>> data;
  template <class F>
  void JsonFields(F& f) {
    f("name", name);
    f("data", data);
  }
};

struct IN_BOOK {
  std::vector<IN_SHEET> data_list;
  template <class F>
  void JsonFields(F& f) {
    f("data_list", data_list);
  }
};

// The cells of one row: commas separate cells; a cell that begins with a double quote runs
// to the next lone double quote and may hold commas, line feeds and doubled quotes ("").
zl::Parsed<std::vector<std::string>> SplitCsvRow(std::string_view row);

// The sheets of a book, one row per text, every cell made by CreateCell. Short rows are
// filled up with empty cells to the sheet's column count, its longest row.
zl::Parsed<std::vector<SHEET>> CreateSheets(const IN_BOOK& book);
