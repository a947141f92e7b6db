/*
 * Takes CSV text to sheets in rising steps: a cell split at a hyphen, a row split into cells, then
 * a whole book turned into named tables. The first tests run tables of inputs through one function
 * and print the input on failure, so the failing case can be told apart. Row splitting and sheet
 * building return either a value or an error text, and the failure tests look for a fragment of
 * that text, not the full message.
 */
#include <gtest/gtest.h>

#include "data/SimpleSheet.h"

namespace {

// Both sides need text for a split. "a--b" gives "a" and "-b", while "-a-b" stays whole in txt_0:
// its first hyphen has nothing before it, and the later one is not used instead.
TEST(SheetCell, SplitsAtTheFirstHyphenWhenBothSidesHoldText) {
  struct Case {
    const char* txt;
    const char* txt_0;
    const char* txt_1;
  };
  const Case cases[] = {
      {"A-1", "A", "1"},         {"stage-1-2", "stage", "1-2"}, {"abc", "abc", ""},  {"-abc", "-abc", ""},
      {"-a-b", "-a-b", ""},      {"abc-", "abc-", ""},          {"a--b", "a", "-b"}, {"", "", ""},
      {"箱-支柱", "箱", "支柱"}, {"a\nb-c", "a\nb", "c"},  // the negated class takes a line feed
      {"a-b\n", "a\n", "b\n"},                             // the dollar matches before the final line feed, which stays
      {"a-\nb", "a-\nb", ""},                              // nothing but a line feed after the hyphen on its line
  };
  for (const Case& c : cases) {
    SHEET_CELL cell = SHEET_CELL::CreateCell(c.txt);
    EXPECT_EQ(cell.txt, c.txt);
    EXPECT_EQ(cell.txt_0, c.txt_0) << testing::PrintToString(c.txt);
    EXPECT_EQ(cell.txt_1, c.txt_1) << testing::PrintToString(c.txt);
  }
}

TEST(CsvRow, SplitsCellsWithQuoting) {
  struct Case {
    const char* row;
    std::vector<std::string> cells;
  };
  // Commas outside quotes separate cells, so n of them give n + 1 cells: ",," gives three empty
  // ones and an empty row still gives one. Quoting starts only when the quote is the cell's first
  // character, which is why the case with a leading space keeps its quotes and spaces.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {",,", {"", "", ""}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"\"", {""}},
      {"\"line\nfeed\"", {"line\nfeed"}},
      {"a\"b,c", {"a\"b", "c"}},  // a quote inside an unquoted cell is kept
      {" \"a\" ", {" \"a\" "}},
  };
  for (const Case& c : cases) {
    auto cells = SplitCsvRow(c.row);
    ASSERT_TRUE(cells.ok()) << c.row << ": " << cells.error;
    EXPECT_EQ(*cells.value, c.cells) << testing::PrintToString(c.row);
  }
}

TEST(CsvRow, MalformedQuotingIsReported) {
  struct Case {
    const char* row;
    const char* message;
  };
  // Positions count from 1. In the first row the opening quote is character 3; in the second the
  // closing quote is character 4, so the stray c is 5.
  const Case cases[] = {
      {"a,\"bc", "character 3 has no closing quote"},
      {"\"ab\"c,d", "character 5 follows a closing quote"},
  };
  for (const Case& c : cases) {
    auto cells = SplitCsvRow(c.row);
    EXPECT_FALSE(cells.ok());
    EXPECT_NE(cells.error.find(c.message), std::string::npos) << cells.error;
  }
}

TEST(CsvBook, SheetsFromTheBook) {
  // The raw string leaves the backslashes to the JSON parser, so the CSV splitter sees plain
  // quotes. The second sheet has no "data" key at all, which must give a sheet without rows, not
  // an error.
  auto book = zl::ReadJson<IN_BOOK>(R"({"data_list": [
      {"name": "stages", "data": ["no,map", "1,stage-1", "2"]},
      {"name": "empty"},
      {"name": "quoted", "data": ["\"a,b\",c-d"]}]})",
                                    "book");
  ASSERT_TRUE(book.ok()) << book.error;
  auto sheets = CreateSheets(*book.value);
  ASSERT_TRUE(sheets.ok()) << sheets.error;
  ASSERT_EQ(sheets.value->size(), 3u);

  const SHEET& stages = (*sheets.value)[0];
  EXPECT_EQ(stages.name, "stages");
  EXPECT_EQ(stages.cols_cnt, 2);
  ASSERT_EQ(stages.data_table.size(), 3u);
  EXPECT_EQ(stages.data_table[1][1].txt_0, "stage");
  EXPECT_EQ(stages.data_table[1][1].txt_1, "1");
  // The short row is filled up to the column count with empty cells.
  ASSERT_EQ(stages.data_table[2].size(), 2u);
  EXPECT_EQ(stages.data_table[2][0].txt, "2");
  EXPECT_EQ(stages.data_table[2][1].txt, "");

  const SHEET& empty = (*sheets.value)[1];
  EXPECT_EQ(empty.cols_cnt, 0);
  EXPECT_TRUE(empty.data_table.empty());

  const SHEET& quoted = (*sheets.value)[2];
  ASSERT_EQ(quoted.data_table.size(), 1u);
  EXPECT_EQ(quoted.data_table[0][0].txt, "a,b");
  EXPECT_EQ(quoted.data_table[0][1].txt_1, "d");
}

TEST(CsvBook, BadRowNamesSheetAndRow) {
  IN_BOOK book;
  book.data_list.push_back({"fine", std::vector<std::string>{"a"}});
  // The second row opens a quote that never closes. One bad row fails the whole book, though the
  // sheet before it is good, and the message counts rows from 1.
  book.data_list.push_back({"broken", std::vector<std::string>{"a", "\"b"}});
  auto sheets = CreateSheets(book);
  EXPECT_FALSE(sheets.ok());
  EXPECT_NE(sheets.error.find("sheet \"broken\" row 2"), std::string::npos) << sheets.error;
}

TEST(CsvBook, RecordsStartEmpty) {
  IN_SHEET in;
  EXPECT_FALSE(in.data.has_value());
  EXPECT_TRUE(IN_BOOK{}.data_list.empty());
  SHEET sheet;
  EXPECT_EQ(sheet.cols_cnt, 0);
  EXPECT_TRUE(sheet.name.empty());
}

}  // namespace
