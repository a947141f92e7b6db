#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/FrameProfile.h"
#include "support/run_program.h"
#include "support/world.h"

namespace {

using testing_support::RunZestlow;

// Hands the first line back through header and turns the others into numbers. std::stod throws on
// a cell that does not start with a number, so a malformed row fails the test instead of reading
// as zero.
std::vector<std::vector<double>> ReadRows(const std::string& file, std::string& header) {
  std::ifstream in(file);
  std::getline(in, header);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<double> row;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

// --profile FILE: one CSV row a frame; the three parts add up to the frame, rendering only
// where something is drawn.
TEST(ProgramProfile, WritesEveryFrameWithItsLogicPhysicsAndRenderingTimes) {
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "headless with screenshots" : "headless");
    testing_support::TempDir dir;
    std::string profile = (dir.path / "profile.csv").string();
    std::string extra = drawn ? " --screenshots " + (dir.path / "shots").string() + " --every 1" : "";
    auto r =
        RunZestlow("--headless --seconds 2 --quiet --data-dir " + dir.path.string() + " --profile " + profile + extra);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::string header;
    auto rows = ReadRows(profile, header);
    EXPECT_EQ(header, "frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms");
    ASSERT_EQ(rows.size(), 120u);  // 2 s of 1/60 s frames
    double physics = 0, render = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      ASSERT_EQ(row.size(), 7u) << "row " << i;
      EXPECT_EQ(row[0], static_cast<double>(i + 1));
      EXPECT_NEAR(row[1], (i + 1) / 60.0, 1e-3);
      for (int k = 2; k < 7; ++k) EXPECT_GE(row[k], 0) << "row " << i << " column " << k;
      EXPECT_LE(row[3] + row[4], row[5] + 0.01) << "row " << i;  // physics and rendering lie inside the frame
      if (i > 0) {
        EXPECT_GE(row[6], rows[i - 1][6] + row[5] - 0.2) << "row " << i;
      }
      physics += row[3];
      render += row[4];
    }
    EXPECT_GT(physics, 0);
    EXPECT_EQ(render > 0, drawn);
  }
}

// The file holds each frame's row as soon as the frame ends: a run stopped at any point (or
// the browser's page, which never ends its run) leaves every frame played so far.
TEST(ProgramProfile, EachFrameIsInTheFileAsItEnds) {
  testing_support::TempDir dir;
  const std::filesystem::path file = dir.path / "profile.csv";
  zl::Engine engine;
  FrameProfile profile(engine, std::chrono::steady_clock::now());
  std::string error;
  ASSERT_TRUE(profile.Open(file, &error)) << error;
  for (int frame = 1; frame <= 3; ++frame) {
    profile.BeginFrame();
    engine.Frame(1.0f / 60);
    profile.EngineFrameDone();
    profile.EndFrame();
    std::string header;
    auto rows = ReadRows(file.string(), header);
    EXPECT_EQ(header, "frame,game_s,logic_ms,physics_ms,render_ms,frame_ms,at_ms");
    ASSERT_EQ(rows.size(), static_cast<size_t>(frame));
    EXPECT_EQ(rows.back()[0], frame);
  }
  EXPECT_TRUE(profile.Close(&error)) << error;
}

TEST(ProgramProfile, FileThatCannotBeWrittenIsReported) {
  testing_support::TempDir dir;
  // The parent folder is never created, so opening the file fails whatever the user's rights are.
  std::string profile = (dir.path / "no-such-dir" / "profile.csv").string();
  auto r = RunZestlow("--headless --seconds 0.1 --quiet --data-dir " + dir.path.string() + " --profile " + profile);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.out.find("cannot write the profile to " + profile), std::string::npos) << r.out;
}

}  // namespace
