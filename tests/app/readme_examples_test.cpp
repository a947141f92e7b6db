// The README's replay example is a replay file as it stands: a tester may copy it whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/io/pointer_script.h"

TEST(ReadmeExamples, TheReplayExampleParsesAsItStands) {
  std::ifstream in(std::string(ZL_TESTS_DIR) + "/../README.md");
  ASSERT_TRUE(in) << "README.md next to tests/";
  // The first indented block after the sentence that introduces replay files.
  std::string line, block;
  bool after_intro = false, inside = false;
  while (std::getline(in, line)) {
    if (!after_intro) {
      after_intro = line.find("A replay is a text file") != std::string::npos;
      continue;
    }
    bool indented = line.rfind("    ", 0) == 0;
    if (indented) {
      inside = true;
      block += line.substr(4) + "\n";
    } else if (inside) {
      break;
    }
  }
  ASSERT_FALSE(block.empty());
  std::string error;
  auto replay = zl::ScriptedPointer::Parse(block, "README", error);
  ASSERT_TRUE(replay) << error << "\n" << block;
  ASSERT_EQ(replay->events().size(), 3u);
  EXPECT_DOUBLE_EQ(replay->events().front().time, 0.5);
  EXPECT_DOUBLE_EQ(replay->EndTime(), 15.8);
}
