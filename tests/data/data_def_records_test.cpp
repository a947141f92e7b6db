/*
 * Checks the plain game data records without an engine: how a stage index past the end of the list
 * is folded back into it, which values a fresh record holds, and how JSON text is read over those
 * values. The index tests build a DATA with n blank stages, ask CalcStageIndexOf and then look at
 * the log as well as the answer, since a bad loop index is reported and still answered. The JSON
 * tests go through zl::ReadJson, whose result carries a value or an error text.
 */
#include <gtest/gtest.h>

#include "data/DataDefRecords.h"
#include "platform/core/log.h"
#include "platform/scene/json_reader.h"

namespace {

DATA WithStages(int n, int loop) {
  DATA data;
  data.stage_list = std::vector<STAGE_RECORD>(n);
  data.loop_stage_index = loop;
  return data;
}

TEST(CalcStageIndex, RepeatsTheTailPastTheLastStage) {
  struct Case {
    int n, loop, in, out;
  };
  // Past the end the rows follow loop + (in - n) % (n - loop). With n 10 and loop 5, 14 gives 5 +
  // 4 % 5 = 9 and 15 gives 5 + 5 % 5 = 5. An index inside the list, or a negative one such as -3,
  // comes back unchanged.
  const Case cases[] = {
      {10, 5, 0, 0},  {10, 5, 9, 9},  {10, 5, 10, 5}, {10, 5, 11, 6}, {10, 5, 14, 9},   {10, 5, 15, 5},  {10, 5, 25, 5},
      {10, 0, 10, 0}, {10, 0, 23, 3}, {10, 9, 9, 9},  {10, 9, 10, 9}, {10, 9, 1000, 9}, {10, 5, -3, -3}, {1, 0, 7, 0},
  };
  zl::LogCapture log;
  for (const Case& c : cases) {
    EXPECT_EQ(CalcStageIndexOf(WithStages(c.n, c.loop), c.in), c.out) << c.n << " " << c.loop << " " << c.in;
  }
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
}

TEST(CalcStageIndex, LoopIndexOutOfTheListIsReportedAndAnswersAStageThatExists) {
  struct Case {
    int n, loop, in, out;
  };
  // The answers are those of a loop index clamped to 0..n-1 before folding: 15 acts as 9, so 10
  // gives 9; -1 acts as 0, so 13 gives 3 % 10 = 3.
  const Case cases[] = {
      {10, 10, 12, 9},  // the tail would be empty: repeat the last stage
      {10, 15, 10, 9},
      {10, -1, 10, 0},  // before the list: repeat the whole list
      {10, -1, 13, 3},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a report from an earlier row cannot satisfy this one.
    zl::LogCapture log;
    EXPECT_EQ(CalcStageIndexOf(WithStages(c.n, c.loop), c.in), c.out);
    EXPECT_TRUE(log.Contains("loop_stage_index " + std::to_string(c.loop))) << c.loop;
  }
}

TEST(CalcStageIndex, NoStagesIsReported) {
  // An absent list and an empty one are different states of the optional; both must give 0 and a
  // report.
  for (const DATA& data : {DATA{}, WithStages(0, 0)}) {
    zl::LogCapture log;
    EXPECT_EQ(CalcStageIndexOf(data, 3), 0);
    EXPECT_TRUE(log.Contains("no stages are defined"));
  }
  // In the list range nothing is wrong, even without stages.
  zl::LogCapture log;
  EXPECT_EQ(CalcStageIndexOf(DATA{}, -1), -1);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(DataRecords, DefaultsOnConstruction) {
  DATA data;
  EXPECT_EQ(data.ninjin_price, 300);
  EXPECT_EQ(data.first_quiz, (std::vector<int32_t>{-100, 1}));
  EXPECT_EQ(data.loop_stage_index, 0);
  // The lists are optionals, so a key that was never read can be told from a list that is empty.
  EXPECT_FALSE(data.stage_list.has_value());
  EXPECT_FALSE(data.book_list.has_value());
  STAGE_RECORD stage;
  EXPECT_EQ(stage.no, -1);
  EXPECT_EQ(stage.race_no, -1);
  RACE_RECORD race;
  EXPECT_EQ(race.race_type, -1);
  EXPECT_EQ(race.view_no, -1);
  EXPECT_EQ(race.level, -1);
  EXPECT_EQ(RACE_PLAYER_PARAM{}.p, (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST(DataRecords, ReadFromJsonKeepsDefaultsForAbsentKeys) {
  auto r = zl::ReadJson<DATA>(R"({
      "loop_stage_index": 2,
      "stage_list": [{"no": 1, "mapname": "course_a", "ninjin": [3, 4]}, {"mapname": "b"}],
      "book_list": {"normal": ["x"]},
      "race_player_param_list": [{}, {"p": [1, 2, 3, 4]}],
      "bunbugphoto_deco_list": [{"id": "deco", "openType": 2}],
      "quiz_list": [{"question": "q", "answerIndex": 3}],
      "first_quiz": [5]})",
                              "data_def_rel");
  ASSERT_TRUE(r.ok()) << r.error;
  const DATA& d = *r.value;
  EXPECT_EQ(d.loop_stage_index, 2);
  ASSERT_EQ(d.stage_list->size(), 2u);
  EXPECT_EQ((*d.stage_list)[0].ninjin, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ((*d.stage_list)[1].no, -1);
  EXPECT_EQ((*d.stage_list)[1].mapname, "b");
  EXPECT_EQ(d.book_list->normal, std::vector<std::string>{"x"});
  EXPECT_TRUE(d.book_list->special.empty());
  EXPECT_EQ((*d.race_player_param_list)[0].p, (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ((*d.race_player_param_list)[1].p[3], 4);
  EXPECT_EQ((*d.bunbugphoto_deco_list)[0].openType, 2);
  EXPECT_EQ((*d.quiz_list)[0].answerIndex, 3);
  // A given array replaces the default instead of adding to it: {-100, 1} becomes {5}.
  EXPECT_EQ(d.first_quiz, std::vector<int32_t>{5});
  EXPECT_EQ(d.ninjin_price, 300);
  EXPECT_FALSE(d.race_list.has_value());
}

TEST(DataRecords, WrongTypeNamesTheField) {
  auto r = zl::ReadJson<DATA>(R"({"stage_list": [{"mapname": 3}]})", "data_def_rel");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error.find("data_def_rel: stage_list[0].mapname"), std::string::npos) << r.error;
}

}  // namespace
