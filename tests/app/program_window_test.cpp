// The program's window between launches: it opens where the last run left it.
#include <gtest/gtest.h>

#include "platform/io/store.h"
#include "support/run_program.h"
#include "support/world.h"

namespace {

TEST(ProgramWindow, OpensWhereTheLastRunLeftItWhileADisplayHoldsThatPlace) {
  // SDL's offscreen driver has one 1024 x 768 display.
  struct Case {
    int x, y, w, h;
    int want_x, want_y;
  } cases[] = {
      {50, 40, 400, 700, 50, 40},
      {600, 30, 400, 700, 600, 30},
      {5000, 40, 400, 700, (1024 - 400) / 2, (768 - 700) / 2},  // that monitor is gone: in the middle
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    {
      zl::Store store(dir.path);
      store.SetInt("WindowX", c.x);
      store.SetInt("WindowY", c.y);
      store.SetInt("WindowWidth", c.w);
      store.SetInt("WindowHeight", c.h);
      store.SetInt("WindowFullscreen", 0);
    }
    auto r = testing_support::RunZestlow("--seconds=0.2 --quiet --no-vsync --data-dir=" + dir.path.string());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    zl::Store store(dir.path);
    EXPECT_EQ(store.GetInt("WindowX"), c.want_x) << c.x;
    EXPECT_EQ(store.GetInt("WindowY"), c.want_y) << c.x;
    EXPECT_EQ(store.GetInt("WindowWidth"), c.w) << c.x;
    EXPECT_EQ(store.GetInt("WindowHeight"), c.h) << c.x;
    EXPECT_EQ(store.GetInt("WindowFullscreen", -1), 0) << c.x;
  }
}

}  // namespace
