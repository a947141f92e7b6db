#pragma once
// The keys of the game's persistent store, one place for each. Every value is an integer but
// "Energy", a float. The upgrades' levels are kept under the keys of the shop's table
// (game/Upgrades.h), the sound switches under the sound's own (GameSound).
namespace StoreKey {
inline constexpr const char* kMoney = "Money";
inline constexpr const char* kEnergy = "Energy";  // collected in the last Hole part
inline constexpr const char* kStageIndex = "Stage_Index";
}  // namespace StoreKey
