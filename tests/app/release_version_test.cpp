// The release constants and the version the game logs come from the project's version in
// CMakeLists.txt, so a release changes it in one place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/ReleaseVersion.h"
#include "support/run_program.h"
#include "support/world.h"

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  // A file that cannot be opened gives an empty string, so a wrong path shows up later as a
  // missing version or a missing log line.
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The VERSION argument of project() in the top CMakeLists.txt.
std::string ProjectVersion() {
  const std::string text = ReadAll(std::filesystem::path(ZL_TESTS_DIR) / ".." / "CMakeLists.txt");
  std::smatch m;
  // The match keeps iterators into the text, so the text has to be a named local that outlives it.
  // A version of two parts, such as 1.0, does not match and gives an empty string.
  if (!std::regex_search(text, m, std::regex(R"(project\(\s*\w+\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+))"))) return {};
  return m[1];
}

TEST(ReleaseVersionTest, TheVersionsAreTheProjectsAndTheBuildNumbersTheFirstRelease) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty()) << "project(zestlow VERSION x.y.z) in CMakeLists.txt";
  // The comparisons after this one hold at any version; this literal ties the test to one release
  // and moves with the version in CMakeLists.txt.
  EXPECT_EQ(version, "1.0.0");
  EXPECT_EQ(std::string(ReleaseVersion::VERSION), version);
  EXPECT_EQ(std::string(ReleaseVersion::VERSION_CHECK), version);
  EXPECT_EQ(ReleaseVersion::BUNDLE_VERSION_CODE, 1);
  EXPECT_EQ(ReleaseVersion::IOS_BUILD_NUMBER, 1);
  EXPECT_STREQ(ReleaseVersion::APP_NAME_ANDROID, "Zestlow");
  EXPECT_STREQ(ReleaseVersion::APP_NAME_IOS, "Zestlow");
  EXPECT_STREQ(ReleaseVersion::BUNDLE_ID_ANDROID, ReleaseVersion::BUNDLE_ID_IOS);
  EXPECT_TRUE(std::regex_match(ReleaseVersion::BUNDLE_ID_ANDROID, std::regex(R"([a-z]+(\.[a-z][a-z0-9]*)+)")))
      << ReleaseVersion::BUNDLE_ID_ANDROID;
}

TEST(ReleaseVersionTest, TheLogOpensWithTheProjectsVersion) {
  testing_support::TempDir dir;
  auto r = testing_support::RunZestlow("--headless --seconds 1 --quiet --data-dir=" + dir.path.string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::filesystem::path log;
  // With several files the last one visited would be taken, and directory order is unspecified, so
  // this counts on the run having written one log.
  for (const auto& e : std::filesystem::directory_iterator(dir.path / "logs")) log = e.path();
  ASSERT_FALSE(log.empty());
  std::string text = ReadAll(log);
  std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("[info] zestlow " + ProjectVersion() + " started: "), std::string::npos) << first;
}

}  // namespace
