#pragma once
// The bytes of a PCM WAV file whose header says what a test wants, true or not.
#include <cstdint>
#include <string>

namespace testing_support {

struct WavHeader {
  uint32_t channels = 1, rate = 22050, bits = 16;
  uint32_t declared_data = 0;  // the data chunk's length as the header gives it
  uint32_t data_bytes = 0;     // zero bytes of samples that follow
};

inline std::string WavBytes(const WavHeader& h) {
  std::string out;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  out += "RIFF";
  put(36 + h.data_bytes, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(h.channels, 2);
  put(h.rate, 4);
  put(h.rate * h.channels * (h.bits / 8), 4);
  put(h.channels * (h.bits / 8), 2);
  put(h.bits, 2);
  out += "data";
  put(h.declared_data, 4);
  out.append(h.data_bytes, '\0');
  return out;
}

}  // namespace testing_support
