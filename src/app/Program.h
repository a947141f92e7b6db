#pragma once
// The zestlow program: command line, start-up and the headless runner.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

struct ProgramOptions {
  bool headless = false;
  bool help = false;
  double seconds = -1;                // game time to play; < 0: until the window closes (headless: required)
  std::string scene;                  // scene file; default: the main scene in the assets
  std::string script;                 // replay file of pointer events
  std::string summary;                // JSON summary file
  std::string data_dir;               // where the persistent store lives
  std::string assets;                 // another asset folder to search first
  bool quiet = false;                 // no information lines on stderr
  bool autoplay = false;              // the built-in player drives the pointer
  bool dev = false;                   // boot into the developer top menu
  std::string course;                 // show the course of this map sheet instead of the game
  int screen_w = 0, screen_h = 0;     // --screen WxH: the screen's pixels (0: default)
  std::optional<zl::Rect> safe_area;  // --safe-area X,Y,W,H in screen pixels
  std::string screenshots;            // --screenshots DIR: PNG frames go there
  double screenshot_every = 1;        // --every S: seconds of game time between them
  std::optional<uint64_t> seed;       // --seed N; unset: a fresh seed, named in the summary
  int fps = 0;                        // --fps N: the window's frame rate (0: the game's)
  bool no_vsync = false;              // --no-vsync: frames do not wait for the display
  float render_scale = 0;             // --render-scale S: the 3D world's scale (0: within the pixel budget)
  std::string profile;                // --profile FILE: per-frame times as CSV
};

// Exit statuses besides 0 (done), 2 (bad input) and 3 (no window): another copy of the game
// holds the data folder; another program holds the store file; progress could not be saved
// (neither in the store nor beside it). A stop signal exits with 128 + its number.
constexpr int kExitAnotherCopy = 4;
constexpr int kExitStoreBusy = 5;
constexpr int kExitProgressLost = 6;

// Parses the command line (`--name value` or `--name=value`); on a bad option returns
// nothing and sets `error` to one line naming what is wrong.
std::optional<ProgramOptions> ParseProgramOptions(const std::vector<std::string>& args, std::string& error);
std::string ProgramUsage();

// Runs the program; returns its exit code.
int RunProgram(const std::vector<std::string>& args);
