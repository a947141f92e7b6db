#pragma once
// The keys of the game's persistent store, one place for each. Every value is an integer but
// "Energy", a float. The sound switches keep their own keys with the sound (GameSound).
namespace StoreKey {
inline constexpr const char* kMoney = "Money";
inline constexpr const char* kTimerLevel = "TimerLevel";
inline constexpr const char* kSizeLevel = "SizeLevel";
inline constexpr const char* kSpeedLevel = "SpeedLevel";
inline constexpr const char* kEnergy = "Energy";  // collected in the last Hole part
inline constexpr const char* kStageIndex = "Stage_Index";
}  // namespace StoreKey
