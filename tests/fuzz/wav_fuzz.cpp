// WAV clips: the bytes as a sound file, loaded and converted to the mixing format, then
// mixed once.
#include "fuzz_support.h"
#include "platform/audio/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("clip.wav", fuzz::Text(data, size)).string();
  auto clip = zl::AudioClip::LoadWav(path);
  if (!clip) return 0;
  zl::AudioMixer mixer;
  mixer.Start(clip, 1, false);
  mixer.Render(512);
  return 0;
}
