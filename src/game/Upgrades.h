#pragma once
// The shop's upgrades of the hole, one row each in the order of the shop's cards: the card's
// name, its level label, where its level is kept, what a level costs and what a purchase does
// to the waiting Hole part. The shop, the built-in player, the stage controller's levels and
// the run's summary all read this one table.
//
// tools/stagegen.py writes the rows (game/UpgradeRows.inc) from its table UPGRADES, and the
// shop's cards in the main scene from the same rows: a new upgrade is a row there, and the
// function its purchase calls.
#include <cstdint>
#include <span>

class StageController;

struct Upgrade {
  const char* key;        // its name in the run's summary: "timer"
  const char* button;     // its card below the shop's group: "ButtonTimerUpgrade"
  const char* label;      // the level label's text before the level: "TIMER LVL."
  const char* store_key;  // where its level is kept: "TimerLevel"
  int32_t price;          // coins per level: the next level after level L costs L × price
  // The stage controller's copy of the level, read from the store at each build and reset
  // (the countdown, the hole's size and speed follow it); null when the store alone keeps it.
  int32_t StageController::*level;
  void (*effect)(StageController&);  // what a purchase does to the waiting Hole part

  // Coins the next level costs when the upgrade stands at `current`.
  constexpr int32_t Price(int32_t current) const { return current * price; }
  // The highest level it reaches: the price of the level above still fits the game's integers.
  constexpr int32_t MaxLevel() const { return INT32_MAX / price - 1; }
  // Its level as stored, 1 when the key is absent; a stored level outside 1 to MaxLevel() is
  // read as the nearest of the two (the log says so).
  int32_t StoredLevel() const;
  // Its level as the controller holds it (as stored, when the controller keeps no copy).
  int32_t LevelIn(const StageController& c) const;
  // Raises its level to `level` in the controller's copy; the store is the caller's to write.
  void SetLevelIn(StageController& c, int32_t level) const;
};

// The table every reader uses: the game's own rows, or a test's while a UpgradeTableFixture lives.
std::span<const Upgrade> Upgrades();

// Puts `rows` in place of the game's table for as long as it lives: a test's shop of its own.
class UpgradeTableFixture {
 public:
  explicit UpgradeTableFixture(std::span<const Upgrade> rows);
  ~UpgradeTableFixture();
  UpgradeTableFixture(const UpgradeTableFixture&) = delete;
  UpgradeTableFixture& operator=(const UpgradeTableFixture&) = delete;

 private:
  std::span<const Upgrade> previous_;
};
