#pragma once
// The mode string: which part plays. Both part roots, both views and both stage controllers
// hold it and compare it by exact equality; each acts only while it names its own part.
namespace GameMode {
inline constexpr const char* kHole = "Hole";
inline constexpr const char* kSweep = "Sweep";
}  // namespace GameMode
