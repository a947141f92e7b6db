/*
 * Keeps one replaceable table of upgrades, and the functions that change a waiting part. Readers
 * get the span that stands in Current(), which a fixture swaps when built and puts back when
 * destroyed, so nested fixtures must end in reverse order.
 */
#include "game/Upgrades.h"

#include "game/StageController.h"
#include "hole/HoleAction.h"
#include "platform/io/store.h"

namespace {
// What the game's purchases do to the waiting Hole part.
void LongerCountdown(StageController& c) { c.time += 1; }
void GrowHole(StageController& c) {
  if (c.hole_action_) c.hole_action_->StartAddSize();
}
void FasterHole(StageController& c) {
  if (c.hole_action_) c.hole_action_->move_speed_ += 1;
}

constexpr Upgrade kUpgrades[] = {
#include "game/UpgradeRows.inc"
};

std::span<const Upgrade>& Current() {
  static std::span<const Upgrade> table = kUpgrades;
  return table;
}
}  // namespace

int32_t Upgrade::StoredLevel() const {
  zl::Store* s = zl::Store::GetOrNull();
  // Without a store the level is 1. At a price of 100 the range ends at 2147483647 / 100 - 1 =
  // 21474835.
  return s ? s->GetIntWithin(store_key, 1, 1, MaxLevel()) : 1;
}

int32_t Upgrade::LevelIn(const StageController& c) const { return level ? c.*level : StoredLevel(); }

void Upgrade::SetLevelIn(StageController& c, int32_t value) const {
  if (level) c.*level = value;
}

std::span<const Upgrade> Upgrades() { return Current(); }

UpgradeTableFixture::UpgradeTableFixture(std::span<const Upgrade> rows) : previous_(Current()) { Current() = rows; }
UpgradeTableFixture::~UpgradeTableFixture() { Current() = previous_; }
