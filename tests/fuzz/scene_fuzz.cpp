// Scene files (--scene): load the text as a scene over the packaged templates, then play a
// few frames of whatever it holds. Bad data must stop with a SceneDataError, nothing else.
#include "fuzz_support.h"
#include "platform/scene/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::World world;
  try {
    zl::LoadSceneText(fuzz::Text(data, size), "fuzzed scene");
  } catch (const zl::SceneDataError&) {
    return 0;
  }
  world.Frames(3);
  return 0;
}
