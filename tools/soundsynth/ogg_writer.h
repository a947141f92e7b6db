#pragma once
// Writes mono samples as an Ogg Vorbis file through libvorbisenc (the tool's only use of it;
// the game decodes with stb_vorbis). The stream's serial number is fixed, and the encoder's
// arithmetic is the same on every run, so the same samples give the same bytes.
#include <string>
#include <vector>

namespace soundsynth {

// `quality` is Vorbis's variable-bitrate quality, -0.1 (smallest) to 1 (best). Samples outside
// [-1, 1] are clipped. Returns false and a message naming the file when it cannot be written.
bool SaveOggVorbis(const std::string& path, const std::vector<float>& samples, int rate, float quality,
                   std::string* error);

}  // namespace soundsynth
