// Course sheets through the course preview (--course): the text as the packaged map sheets
// "output", the course of its first sheet built and the marker run for a few frames.
#include "fuzz_support.h"
#include "map/CoursePreview.h"
#include "platform/scene/assets.h"
#include "platform/scene/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteAsset("resources/output.json", fuzz::Text(data, size));
  fuzz::World world;
  zl::LoadSceneFile(zl::Assets::Resolve(CoursePreview::kScene));
  CoursePreview* preview = nullptr;
  for (const auto& r : world.engine->roots())
    if (!preview) preview = r->GetComponentInChildren<CoursePreview>(true);
  if (preview && preview->Build()) world.Frames(3);
  return 0;
}
