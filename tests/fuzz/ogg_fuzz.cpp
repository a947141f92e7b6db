// Ogg Vorbis clips (the music): the bytes as a sound file, checked, decoded and mixed once.
#include "fuzz_support.h"
#include "platform/audio/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("clip.ogg", fuzz::Text(data, size)).string();
  auto clip = zl::AudioClip::LoadOgg(path);
  if (!clip) return 0;
  zl::AudioMixer mixer;
  mixer.Start(clip, 1, false);
  mixer.Render(512);
  return 0;
}
