// Every part's end and every purchase reach the summary and, as one line each, the log: the
// log of a session tells what was played without the summary.
#include <gtest/gtest.h>

#include "game/PlayReport.h"
#include "platform/core/log.h"
#include "platform/io/summary.h"

TEST(PlayReport, EachPartEndAndPurchaseIsOneLineOfTheLog) {
  zl::Summary::Reset();
  zl::LogCapture log;
  PlayReport::PartEnded({"Hole", 15.0166f, 277, 0, 230, {{"timer", 2}, {"size", 1}, {"speed", 3}}});
  PlayReport::Purchased("timer", 3, 200);
  PlayReport::PartEnded({"Sweep", 55.4f, 277.125f, 231, 461, {{"timer", 3}, {"size", 1}, {"speed", 3}}, 0});
  EXPECT_EQ(log.Texts(zl::LogLevel::Info),
            (std::vector<std::string>{
                "Hole part ended: 15.02 s, energy 277, 0 tufts, 230 coins (levels: timer 2, size 1, speed 3)",
                "purchase: timer level 3 for 200 coins",
                "Sweep part ended: 55.4 s, energy 277.13, 231 tufts, 461 coins (levels: timer 3, size 1, speed 3)"}));
  EXPECT_TRUE(log.Texts(zl::LogLevel::Error).empty());
  EXPECT_EQ(zl::Summary::Section("parts").size(), 2u);
  EXPECT_EQ(zl::Summary::Section("purchases").size(), 1u);
  zl::Summary::Reset();
}
