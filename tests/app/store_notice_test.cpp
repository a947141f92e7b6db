#include <gtest/gtest.h>

#include "app/StoreNotice.h"
#include "platform/io/store.h"
#include "support/store_file.h"
#include "support/world.h"

using testing_support::OtherProgram;
using testing_support::StoredOnDisk;

// While another program holds the store file, the player reads why progress is not saved;
// once it lets go, the next frame writes what was kept and the banner goes.
TEST(StoreNotice, ShowsWhileTheStoreIsHeldAndWritesWhenItIsFree) {
  testing_support::World w;
  testing_support::TempDir dir;
  zl::Store store(dir.path, {std::chrono::milliseconds(50), std::chrono::milliseconds(10), std::chrono::milliseconds(0),
                             std::chrono::milliseconds(50)});
  zl::Store::SetCurrent(&store);
  StoreNotice* notice = StoreNotice::Add();
  store.SetInt("Money", 1);
  w.Frames(2);
  EXPECT_EQ(notice->Shown(), "");

  auto held = std::make_unique<OtherProgram>(store.file());
  ASSERT_TRUE(held->Exec("BEGIN EXCLUSIVE; UPDATE kv SET value = 1 WHERE key = 'Money'"));
  store.SetInt("Money", 77);
  w.Frames(2);
  EXPECT_NE(notice->Shown(), "");
  EXPECT_EQ(notice->Shown(), store.problem());
  EXPECT_EQ(StoredOnDisk(store.file(), "Money"), 1);

  held.reset();
  w.Frames(1);
  EXPECT_EQ(notice->Shown(), "");
  EXPECT_EQ(StoredOnDisk(store.file(), "Money"), 77);
  zl::Store::SetCurrent(&w.store);
}
