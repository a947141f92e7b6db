#include <gtest/gtest.h>

#include "platform/io/store.h"
#include "support/game_world.h"
#include "support/store_file.h"

using testing_support::GameWorld;
using testing_support::OtherProgram;
using testing_support::StoredOnDisk;

// Another program holds the store file through a whole Hole part: the energy it collects
// still reaches the Sweep part, and reaches the disk once the file is free.
TEST(HeldStore, TheHolePartsEnergyStillReachesTheSweepPartAndTheDisk) {
  GameWorld w;
  auto held = std::make_unique<OtherProgram>(w.store.file());
  ASSERT_TRUE(held->Exec("BEGIN EXCLUSIVE"));
  w.Drag(0, 200, 1);
  ASSERT_TRUE(w.RunUntil([&] { return w.store.HasKey("Energy"); }, 40));
  float energy = w.store.GetFloat("Energy");
  EXPECT_EQ(StoredOnDisk(w.store.file(), "Energy"), std::nullopt);
  EXPECT_NE(w.store.problem(), "");
  ASSERT_TRUE(w.RunUntil([&] { return w.mode() == "Sweep"; }, 40));
  EXPECT_FLOAT_EQ(w.sweep()->energy(), energy);

  held.reset();
  EXPECT_TRUE(w.store.Flush());
  zl::Store on_disk(w.dir.path);
  EXPECT_FLOAT_EQ(on_disk.GetFloat("Energy", -1), energy);
}
