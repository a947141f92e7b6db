/*
 * Takes DataDef and the CSV cache through their loading paths: directly with LoadData, by a
 * routine that advances with the frames, and from text handed in by the test. Successful loads are
 * judged by the records they fill, failed ones by a false result, a log message and data that
 * stays as it was. On the routine path callback_ready is set before the routine starts, because
 * there the callback turns the loaded text into records.
 */
#include <gtest/gtest.h>

#include "data/DataDef.h"
#include "data/ResourceCacheSimpleCSV.h"
#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace {

struct DataDefTest : EngineTest {
  // Members initialise in declaration order after the EngineTest base, so node has to stay above
  // def, which is added to it.
  zl::Node* node = zl::Node::Create("Data");
  DataDef* def = node->AddComponent<DataDef>();
};

TEST_F(DataDefTest, StartLoadingNamesTheFileAndReadsOnlyTheMapSheets) {
  def->StartLoading();
  EXPECT_EQ(def->asset_path, "data_def_rel");
  EXPECT_EQ(def->GetState(), ResourceCache::STATE::READING);
  EXPECT_FALSE(def->data.stage_list.has_value());
  EXPECT_EQ(def->data.ninjin_price, 300);
}

TEST_F(DataDefTest, LoadDataFillsTheRecordsFromThePackagedFile) {
  // Counted rather than flagged, so that a second call of the callback would be caught.
  int ready = 0;
  def->callback_ready = [&] { ++ready; };
  zl::LogCapture log;
  ASSERT_TRUE(def->LoadData());
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
  EXPECT_TRUE(def->IsReady());
  EXPECT_EQ(ready, 1);
  ASSERT_TRUE(def->data.stage_list.has_value());
  const int n = static_cast<int>(def->data.stage_list->size());
  ASSERT_GT(n, def->data.loop_stage_index);
  EXPECT_EQ((*def->data.stage_list)[0].mapname, "course_01");
  // Past the list the stages repeat from the loop index.
  EXPECT_EQ(def->CalcStageIndex(n - 1), n - 1);
  EXPECT_EQ(def->CalcStageIndex(n), def->data.loop_stage_index);
  // n - loop is the length of the repeated tail, so one full round past n lands on the loop index
  // again. Were n 10 and the loop index 5, both 10 and 15 would give 5.
  EXPECT_EQ(def->CalcStageIndex(n + (n - def->data.loop_stage_index)), def->data.loop_stage_index);
}

TEST_F(DataDefTest, AssetFromARoutineFillsTheRecords) {
  def->asset_path = "data_def_rel";
  def->callback_ready = [this] { def->ReadDataFromAsset(); };
  def->StartRoutine(def->_StartRead());
  // An error ends the wait too, so a failed load reaches the ASSERT below.
  FramesUntil([&] { return def->IsReady() || def->IsError(); });
  ASSERT_TRUE(def->data.stage_list.has_value());
  EXPECT_FALSE(def->data.stage_list->empty());
}

TEST_F(DataDefTest, DamagedDataKeepsTheDefaults) {
  zl::LogCapture log;
  EXPECT_FALSE(def->ReadDataFromAsset());  // nothing loaded yet
  EXPECT_TRUE(log.Contains("no text has been loaded"));
  EXPECT_FALSE(def->data.stage_list.has_value());
}

TEST_F(EngineTest, GameDataWithANumberBeyondADoubleIsReportedWithItsPlace) {
  struct Open : DataDef {
    // Sets the asset without SetReady, so the test itself decides when the text is read.
    void Give(std::string text) { asset = zl::TextAsset::FromText(std::move(text)); }
  };
  auto* def = zl::Node::Create("Data")->AddComponent<Open>();
  def->asset_path = DataDef::kAssetPath;
  // 1e400 is well-formed JSON but larger than a double can hold (about 1.8e308). Column 22 is
  // where the number starts: one space, 18 characters for the quoted key, a colon and a space come
  // before it.
  def->Give("{\"ninjin_price\": 100,\n \"loop_stage_index\": 1e400}");
  zl::LogCapture log;
  EXPECT_FALSE(def->ReadDataFromAsset());
  EXPECT_TRUE(log.Contains("game data \"data_def_rel\": malformed JSON at line 2, column 22"))
      << log.Texts(zl::LogLevel::Error)[0];
  // The good price of 100 stands ahead of the bad number, yet the default 300 remains: a read that
  // fails part way leaves nothing behind.
  EXPECT_EQ(def->data.ninjin_price, 300);
}

TEST_F(EngineTest, CsvCacheReadsItsBookFromTheLoadedText) {
  struct Open : ResourceCacheSimpleCSV {
    void Give(std::string text) { SetReady(zl::TextAsset::FromText(std::move(text))); }
  };
  auto* cache = zl::Node::Create("Sheets")->AddComponent<Open>();
  cache->asset_path = "book";
  cache->Give(R"({"data_list": [{"name": "s", "data": ["a-1,b", "c"]}]})");
  ASSERT_TRUE(cache->LoadBookFromAsset());
  ASSERT_EQ(cache->sheets.size(), 1u);
  // The width is 2 although the second row has a single cell. The dash splits a cell into parts,
  // so txt_1 of "a-1" is "1".
  EXPECT_EQ(cache->sheets[0].cols_cnt, 2);
  EXPECT_EQ(cache->sheets[0].data_table[0][0].txt_1, "1");

  // A damaged book is reported and leaves the sheets as they were.
  for (const char* bad : {R"({"data_list": [{"name": "s", "data": ["\"open"]}]})", "{not json", R"({"data_list": {}})",
                          R"({"data_list": [{"name": "s", "size": 1e400}]})"}) {
    zl::LogCapture log;
    cache->Give(bad);
    EXPECT_FALSE(cache->LoadBookFromAsset()) << bad;
    EXPECT_TRUE(log.Contains("sheets of \"book\"")) << bad;
    EXPECT_EQ(cache->sheets.size(), 1u);
  }
}

}  // namespace
