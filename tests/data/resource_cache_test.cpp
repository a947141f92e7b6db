/*
 * Runs the resource cache against packaged assets and a local HTTP server, and checks its state,
 * asset, callback and log. Most tests set a path and a counting callback through Add, start a
 * routine on the cache and advance frames until the state shows an outcome. Success stores the
 * asset and calls callback_ready once; failure ends in ERROR with error lines in the log and no
 * callback. The download tests change timeout options that are shared beyond the fixture, so these
 * are put back after each test.
 */
#include <gtest/gtest.h>

#include "data/ResourceCache.h"
#include "data/ResourceCacheText.h"
#include "platform/core/log.h"
#include "platform/io/http.h"
#include "support/engine_fixture.h"
#include "support/test_http_server.h"

namespace {

using Reply = TestHttpServer::Reply;
using STATE = ResourceCache::STATE;

// Opens the cache's protected parts to the tests.
template <class Base>
struct Open : Base {
  using Base::GetAsset;
  using Base::IsNetworkDownload;
  // The this-> is required: Base is a template parameter, so a bare asset would not be looked up
  // in it.
  const zl::Asset* Asset() const { return this->asset.get(); }
  std::string AssetText() const {
    // The cast gives null both for no asset and for one of another type; the marker text then
    // makes a failed comparison readable instead of crashing.
    auto* t = dynamic_cast<const zl::TextAsset*>(this->asset.get());
    return t ? t->text() : "<no text asset>";
  }
};

// One node carries the caches a test adds, so those from earlier rounds of a loop stay beside the
// new one and share ready_calls.
struct CacheTest : EngineTest {
  zl::Node* node = zl::Node::Create("Cache");
  int ready_calls = 0;
  template <class T>
  Open<T>* Add(const std::string& path) {
    auto* c = node->AddComponent<Open<T>>();
    c->asset_path = path;
    c->callback_ready = [this] { ++ready_calls; };
    return c;
  }
};

TEST_F(CacheTest, FreshCacheHasNothing) {
  // Added without the fixture's Add, so that callback_ready is still the one the class starts
  // with.
  auto* c = node->AddComponent<Open<ResourceCacheText>>();
  EXPECT_EQ(c->GetState(), STATE::NONE);
  EXPECT_FALSE(c->IsReady());
  EXPECT_FALSE(c->IsError());
  EXPECT_EQ(c->Asset(), nullptr);
  EXPECT_EQ(c->text, "");
  c->callback_ready();  // the do-nothing default is harmless
}

TEST_F(CacheTest, NetworkPathsByPrefix) {
  struct Case {
    const char* path;
    bool network;
  };
  const Case cases[] = {
      {"http://example.invalid/a", true},
      {"https://x", true},
      {"http://", true},
      {"HTTP://x", false},
      {"Https://x", false},
      {"ftp://x", false},
      {"file:///x", false},
      {"output", false},
      {"", false},
      {" http://x", false},
  };
  auto* c = Add<ResourceCache>("");
  for (const Case& k : cases) {
    c->asset_path = k.path;
    EXPECT_EQ(c->IsNetworkDownload(), k.network) << k.path;
  }
}

TEST_F(CacheTest, StartReadGivesTheMapSheetsAndStaysReading) {
  auto* c = Add<ResourceCache>("anything");
  BlockDataList sheets = c->StartRead();
  ASSERT_GE(sheets.block_data.size(), 3u);
  EXPECT_EQ(sheets.block_data[0].name, "course_01");
  EXPECT_EQ(c->GetState(), STATE::READING);
  EXPECT_FALSE(c->IsReady());
  // Work left behind by StartRead would get its turn in these frames. The call returns the sheets
  // and leaves the cache at READING, with no asset and no callback.
  Frames(3);
  EXPECT_EQ(c->GetState(), STATE::READING);
  EXPECT_EQ(ready_calls, 0);
  EXPECT_EQ(c->Asset(), nullptr);
}

TEST_F(CacheTest, PackagedAssetLoadsAsynchronously) {
  auto* c = Add<ResourceCache>("data_def_rel");
  c->StartRoutine(c->_StartRead());
  // The routine must go from NONE straight to its outcome: if it passed through READING between
  // frames, this wait would stop there and the check for READY would fail.
  FramesUntil([&] { return c->GetState() != STATE::NONE; });
  EXPECT_EQ(c->GetState(), STATE::READY);
  EXPECT_EQ(ready_calls, 1);
  EXPECT_NE(c->AssetText().find("stage_list"), std::string::npos);
  // The name given does not matter.
  EXPECT_EQ(c->GetAsset("x"), c->GetAsset("other"));
  EXPECT_EQ(c->GetAsset("").get(), c->Asset());
}

TEST_F(CacheTest, PackagedAssetThatIsMissingIsAnError) {
  // The path that climbs with ".." and the absolute one must fail even on a machine where such a
  // file exists.
  for (const char* path : {"no_such_asset", "", "../CMakeLists.txt", "/etc/hostname"}) {
    zl::LogCapture log;
    auto* c = Add<ResourceCache>(path);
    c->StartRoutine(c->_StartRead());
    FramesUntil([&] { return c->GetState() != STATE::NONE; });
    EXPECT_EQ(c->GetState(), STATE::ERROR) << path;
    EXPECT_TRUE(c->IsError());
    EXPECT_EQ(c->Asset(), nullptr);
    // The quotes matter for the empty path: the search is then for a pair of quotes, whereas a
    // bare empty string would be found in any text.
    EXPECT_TRUE(log.Contains("\"" + std::string(path) + "\"")) << path;
  }
  EXPECT_EQ(ready_calls, 0);
}

TEST_F(CacheTest, BaseNetworkRoutineWaitsAFrameAndDoesNothing) {
  auto* c = Add<ResourceCache>("http://127.0.0.1:1/");
  // Downloading is the work of ResourceCacheText. On the base class this routine leaves the state
  // at NONE, so the test counts frames instead of waiting for READY or ERROR.
  c->StartRoutine(c->_StartReadFromNetwork());
  Frames(2);
  EXPECT_EQ(c->GetState(), STATE::NONE);
  EXPECT_EQ(ready_calls, 0);
}

// Short timeouts so that a silent server fails fast.
struct DownloadTest : CacheTest {
  // Defaults() hands out the shared options by reference. This copy is taken while the fixture is
  // built, before SetUp shortens the timeout, so TearDown can write the old values back for later
  // tests.
  zl::HttpOptions saved = zl::HttpOptions::Defaults();
  void SetUp() override { zl::HttpOptions::Defaults().total_timeout = std::chrono::milliseconds(300); }
  void TearDown() override { zl::HttpOptions::Defaults() = saved; }
};

TEST_F(DownloadTest, AnswersOnTheFirstAttempt) {
  TestHttpServer server(Reply::Ok, {}, "stage,1\nstage,2");
  zl::LogCapture log;
  auto* c = Add<ResourceCacheText>(server.Url());
  c->StartRoutine(c->_StartReadFromNetwork());
  FramesUntil([&] { return c->IsReady() || c->IsError(); });
  EXPECT_EQ(c->GetState(), STATE::READY);
  EXPECT_EQ(c->AssetText(), "stage,1\nstage,2");
  EXPECT_EQ(ready_calls, 1);
  // The routine puts the body in the asset; the text member stays empty.
  EXPECT_EQ(c->text, "");
  EXPECT_EQ(server.RequestCount(), 1);
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
}

TEST_F(DownloadTest, RetriesUpToThreeTimes) {
  struct Case {
    const char* what;
    Reply final_reply;
    std::vector<Reply> first;
    STATE state;
    int requests;
    int error_lines;
  };
  // The replies in first are used up in order, then final_reply answers the rest. Each failed
  // attempt logs one error: Drop, NotFound, Ok makes 3 requests and 2 lines, and a third failure
  // ends the download at 3 and 3.
  const Case cases[] = {
      {"fails twice, then answers", Reply::Ok, {Reply::Drop, Reply::NotFound}, STATE::READY, 3, 2},
      {"fails once", Reply::Ok, {Reply::Silent}, STATE::READY, 2, 1},
      {"never answers", Reply::Silent, {}, STATE::ERROR, 3, 3},
      {"drops every connection", Reply::Drop, {}, STATE::ERROR, 3, 3},
      {"not found", Reply::NotFound, {}, STATE::ERROR, 3, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestHttpServer server(k.final_reply, k.first, "body");
    zl::LogCapture log;
    // The counter belongs to the fixture, so without this reset a row would also count the
    // callbacks of the rows before it.
    ready_calls = 0;
    auto* c = Add<ResourceCacheText>(server.Url());
    c->StartRoutine(c->_StartReadFromNetwork());
    FramesUntil([&] { return c->IsReady() || c->IsError(); });
    EXPECT_EQ(c->GetState(), k.state);
    EXPECT_EQ(c->IsReady(), k.state == STATE::READY);
    EXPECT_EQ(c->IsError(), k.state == STATE::ERROR);
    EXPECT_EQ(ready_calls, k.state == STATE::READY ? 1 : 0);
    EXPECT_EQ(server.RequestCount(), k.requests);
    auto errors = log.Texts(zl::LogLevel::Error);
    ASSERT_EQ(static_cast<int>(errors.size()), k.error_lines);
    for (const std::string& e : errors) {
      // With position 0, rfind can match only at the start, which makes this a prefix test.
      EXPECT_EQ(e.rfind("request failed. ", 0), 0u) << e;
      EXPECT_GT(e.size(), std::string("request failed. ").size()) << "the request's error text follows";
    }
    if (k.state == STATE::READY) {
      EXPECT_EQ(c->AssetText(), "body");
    }
    if (k.state == STATE::ERROR) {
      EXPECT_EQ(c->Asset(), nullptr);
    }
  }
}

TEST_F(DownloadTest, NotFoundLineNamesTheStatus) {
  TestHttpServer server(Reply::NotFound);
  zl::LogCapture log;
  auto* c = Add<ResourceCacheText>(server.Url());
  c->StartRoutine(c->_StartReadFromNetwork());
  FramesUntil([&] { return c->IsError(); });
  EXPECT_TRUE(log.Contains("request failed. HTTP/1.1 404 Not Found"));
}

TEST_F(DownloadTest, LaterDownloadReplacesAnError) {
  TestHttpServer failing(Reply::Drop);
  auto* c = Add<ResourceCacheText>(failing.Url());
  {
    zl::LogCapture quiet;
    c->StartRoutine(c->_StartReadFromNetwork());
    FramesUntil([&] { return c->IsError(); });
  }
  TestHttpServer working(Reply::Ok, {}, "fresh");
  c->asset_path = working.Url();
  c->StartRoutine(c->_StartReadFromNetwork());
  // Waits for IsReady alone: the cache may still hold the ERROR of the first download, and
  // accepting that would end the wait at once.
  FramesUntil([&] { return c->IsReady(); });
  EXPECT_EQ(c->AssetText(), "fresh");
  EXPECT_EQ(ready_calls, 1);
}

TEST_F(DownloadTest, DestroyingTheCacheStopsTheDownload) {
  TestHttpServer server(Reply::Silent);
  // With the 300 ms from SetUp the request could time out before the node is destroyed, and a
  // retry would raise the count. TearDown undoes this value as well.
  zl::HttpOptions::Defaults().total_timeout = std::chrono::milliseconds(30'000);
  auto* c = Add<ResourceCacheText>(server.Url());
  c->StartRoutine(c->_StartReadFromNetwork());
  // The request has to reach the server first; otherwise the test would destroy a download that
  // had not begun.
  FramesUntil([&] { return server.RequestCount() == 1; });
  zl::Destroy(node);
  Frames(2);  // the routine and its request end with the node
  EXPECT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(ready_calls, 0);
}

}  // namespace
