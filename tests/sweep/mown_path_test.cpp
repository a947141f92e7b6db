// The mown path on every lawn: the stubble of an area's spots covers the whole area, wherever
// in its square each spot's tuft stands, so that the squares of cut spots meet without gaps.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/scene/loader.h"
#include "support/world.h"

using testing_support::World;

TEST(MownPath, TheStubbleOfEveryAreaCoversItWithoutGaps) {
  World world;
  for (const char* lawn : {"LawnFloor_0", "LawnFloor_1"}) {
    SCOPED_TRACE(lawn);
    zl::Node* floor = zl::Instantiate(zl::TemplateLibrary::Of(world.engine).Get(lawn), nullptr);
    ASSERT_TRUE(floor);
    // Areas are squares side by side: the first two of a row stand one area's width apart.
    const float side = zl::Distance(floor->GetChild(0)->position(), floor->GetChild(1)->position());
    int areas = 0;
    for (const auto& area : floor->children()) {
      std::vector<zl::Rect> stubble;  // in world x and z
      for (const auto& spot : area->children())
        if (const zl::Node* s = spot->Find("Stubble")) {
          zl::Vec3 c = s->position(), size = s->lossyScale();
          stubble.push_back({c.x - size.x / 2, c.z - size.z / 2, size.x, size.z});
        }
      if (stubble.empty()) continue;  // a flower bed
      ++areas;
      // Every point of the area's square lies on some spot's stubble.
      const zl::Vec3 centre = area->position();
      constexpr int kSamples = 40;
      for (int i = 0; i < kSamples; ++i)
        for (int k = 0; k < kSamples; ++k) {
          zl::Vec2 p{centre.x + side * ((i + 0.5f) / kSamples - 0.5f),
                     centre.z + side * ((k + 0.5f) / kSamples - 0.5f)};
          bool covered = std::any_of(stubble.begin(), stubble.end(), [p](const zl::Rect& r) { return r.Contains(p); });
          ASSERT_TRUE(covered) << area->Path() << ": a gap at (" << p.x << ", " << p.y << ")";
        }
    }
    EXPECT_GT(areas, 100);
    zl::DestroyImmediate(floor);
  }
}
