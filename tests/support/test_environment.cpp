// Every test, and every program a test starts, plays without a sound card and opens its
// windows on SDL's offscreen driver, unless the environment already says otherwise. (Set here
// rather than as a CTest property: test discovery passes only the first variable of a list.)
#include <cstdlib>

namespace {
const bool kTestEnvironment = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return true;
}();
}  // namespace
