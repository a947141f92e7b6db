#pragma once
// Shared by the fuzz programs: the input as text, a scratch folder, and a game world (an
// engine on a phone-sized screen with a store) to load fuzzed data into and play a few frames.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A folder of this process for files the loaders read; removed at exit.
const std::filesystem::path& ScratchDir();
// Writes `bytes` to ScratchDir()/relative and returns the path.
std::filesystem::path WriteScratch(const std::string& relative, const std::string& bytes);
// Writes `bytes` as the asset at `relative` ("templates/A.json") of a scratch assets folder
// that stands in front of the packaged one (as --assets does) from the first call on.
void WriteAsset(const std::string& relative, const std::string& bytes);

// Silences the log and opens one store for the whole run (on first use).
void Quiet();

// A fresh engine, with no global objects left from the last input.
struct World {
  std::unique_ptr<zl::Engine> engine;
  World();
  ~World();
  void Frames(int n);
};

}  // namespace fuzz
