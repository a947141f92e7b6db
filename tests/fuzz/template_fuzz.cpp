// Template files (templates under --assets): the text as assets/templates/Fuzzed.json,
// placed by a scene through its name, then a few frames of the copy.
#include "fuzz_support.h"
#include "platform/scene/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteAsset("templates/Fuzzed.json", fuzz::Text(data, size));
  fuzz::World world;
  try {
    zl::LoadSceneText(R"({"nodes": [{"name": "Root", "children": [{"template": "Fuzzed"}]}]})", "fuzzed template");
  } catch (const zl::SceneDataError&) {
    return 0;
  }
  world.Frames(3);
  return 0;
}
