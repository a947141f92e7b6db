/*
 * Checks how resource names turn into files and how those files load, both directly and through an
 * asynchronous load that is polled until done. Either way a failure must give a null asset and an
 * error holding the requested name. The cases read real resources, so output.json and
 * data_def_rel.json must be present.
 */
#include "platform/scene/assets.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Assets, ResourcesResolveWithoutTheirExtension) {
  EXPECT_EQ(zl::Assets::ResolveResource("output").filename(), "output.json");
  EXPECT_EQ(zl::Assets::ResolveResource("data_def_rel").filename(), "data_def_rel.json");
  EXPECT_EQ(zl::Assets::ResolveResource("output.json").filename(), "output.json");
}

TEST(Assets, PathsOutsideTheResourceFolderAreRefused) {
  for (const char* path : {"", "../CMakeLists.txt", "a/../../x", "/etc/hostname", "missing", "resources"}) {
    EXPECT_TRUE(zl::Assets::ResolveResource(path).empty()) << path;
    std::string error;
    EXPECT_EQ(zl::Assets::Load(path, &error), nullptr) << path;
    // The quotes give the empty path a real check: searching for a bare empty string succeeds in
    // any message.
    EXPECT_NE(error.find("\"" + std::string(path) + "\""), std::string::npos) << error;
  }
}

TEST(Assets, LoadGivesATextAsset) {
  auto text = zl::Assets::LoadText("output");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->name(), "output");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text->text().rfind("{\"block_data\"", 0), 0u);
  auto asset = zl::Assets::Load("output");
  ASSERT_NE(dynamic_cast<const zl::TextAsset*>(asset.get()), nullptr);
}

TEST(Assets, TextAssetFromText) {
  auto t = zl::TextAsset::FromText("abc\n", "download");
  EXPECT_EQ(t->text(), "abc\n");
  EXPECT_EQ(t->name(), "download");
}

TEST(Assets, AsyncLoadCompletesOnAWorker) {
  auto load = zl::Assets::LoadAsync("data_def_rel");
  while (!load->IsDone()) std::this_thread::yield();
  auto asset = load->asset();
  ASSERT_NE(asset, nullptr) << load->error();
  EXPECT_EQ(load->error(), "");
  EXPECT_EQ(load->asset(), asset);  // asking again gives the same asset

  auto missing = zl::Assets::LoadAsync("nothing_here");
  while (!missing->IsDone()) std::this_thread::yield();
  EXPECT_EQ(missing->asset(), nullptr);
  EXPECT_NE(missing->error().find("nothing_here"), std::string::npos);
}

}  // namespace
