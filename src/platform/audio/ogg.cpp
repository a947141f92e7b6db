// Ogg Vorbis clips (the music), decoded whole when they load through stb_vorbis, whose
// implementation Debian's libstb holds (the browser's build compiles it in: stb_vorbis_web.cpp).
#include <filesystem>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/scene/assets.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace zl {
namespace {

// Why stb_vorbis gave up, in a player's words where one fits.
std::string VorbisError(int code) {
  switch (code) {
    case VORBIS_outofmem:
      return "its decoder tables need more than " + std::to_string(kMaxOggDecoderBytes) + " bytes";
    case VORBIS_unexpected_eof:
      return "the file ends inside its headers";
    case VORBIS_missing_capture_pattern:
    case VORBIS_invalid_first_page:
    case VORBIS_bad_packet_type:
      return "its headers are damaged or cut short";
    case VORBIS_feature_not_supported:
      return "it uses a Vorbis feature the decoder lacks (floor 0)";
    case VORBIS_too_many_channels:
      return "more channels than the decoder takes";
    default:
      return "damaged Ogg Vorbis data (decoder error " + std::to_string(code) + ")";
  }
}

uint32_t ReadLE(const std::string& bytes, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Checks what the stream's first packet (Vorbis's identification header, alone on the first
// page) declares before the decoder sets up for it. Returns why the file is refused, or the
// empty text.
std::string CheckOggHeader(const std::string& bytes) {
  if (bytes.size() < 27 || bytes.compare(0, 4, "OggS") != 0) return "not an Ogg file";
  const size_t packet = 27 + static_cast<uint8_t>(bytes[26]);  // after the page's segment table
  if (bytes.size() < packet + 16 || bytes.compare(packet, 7, "\x01vorbis") != 0) return "not an Ogg Vorbis file";
  const uint32_t channels = static_cast<uint8_t>(bytes[packet + 11]);
  const uint32_t rate = ReadLE(bytes, packet + 12, 4);
  if (channels < 1 || channels > kMaxWavChannels) {
    return std::to_string(channels) + " channels; a clip has 1 to " + std::to_string(kMaxWavChannels);
  }
  if (rate < kMinWavRate || rate > kMaxWavRate) {
    return "a sample rate of " + std::to_string(rate) + " Hz; a clip has " + std::to_string(kMinWavRate) + " to " +
           std::to_string(kMaxWavRate) + " Hz";
  }
  return {};
}

std::string TooLong(double seconds) {
  return "it lasts " + std::to_string(static_cast<long long>(seconds)) + " s; a clip lasts at most " +
         std::to_string(static_cast<int>(kMaxClipSeconds)) + " s";
}

struct VorbisCloser {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::LoadOgg(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<const AudioClip> {
    if (error) *error = "cannot load sound \"" + path + "\": " + why;
    return nullptr;
  };
  std::error_code size_error;
  const auto file_size = std::filesystem::file_size(path, size_error);
  if (!size_error && file_size > kMaxWavFileBytes) {
    return fail("the file holds " + std::to_string(file_size) + " bytes; a clip file holds at most " +
                std::to_string(kMaxWavFileBytes));
  }
  std::optional<std::string> bytes = ReadFileText(path);
  if (!bytes) return fail("cannot read the file");
  if (std::string why = CheckOggHeader(*bytes); !why.empty()) return fail(why);

  // Every allocation of the decoder comes from this buffer, so a hostile header cannot make it
  // allocate without bound.
  std::unique_ptr<char[]> arena(new char[kMaxOggDecoderBytes]);
  const stb_vorbis_alloc alloc{arena.get(), static_cast<int>(kMaxOggDecoderBytes)};
  int code = 0;
  std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(stb_vorbis_open_memory(
      reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()), &code, &alloc));
  if (!vorbis) return fail(VorbisError(code));
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
  // What the last page declares (its granule position); the decoding below holds to the
  // bound whatever it declares.
  const double declared = static_cast<double>(stb_vorbis_stream_length_in_samples(vorbis.get())) / info.sample_rate;
  if (declared > kMaxClipSeconds) return fail(TooLong(declared));

  // Decoded as it comes, whatever length the last page claims: more than the longest clip is
  // refused once it is reached. Two or more channels are mixed down to two by the decoder.
  const int channels = info.channels == 1 ? 1 : 2;
  const int64_t max_frames = static_cast<int64_t>(kMaxClipSeconds * info.sample_rate);
  std::vector<int16_t> pcm;
  std::vector<int16_t> block(4096 * channels);
  for (;;) {
    const int frames =
        stb_vorbis_get_samples_short_interleaved(vorbis.get(), channels, block.data(), static_cast<int>(block.size()));
    if (frames <= 0) break;
    const int64_t decoded = static_cast<int64_t>(pcm.size() / channels) + frames;
    if (decoded > max_frames) return fail(TooLong(static_cast<double>(decoded) / info.sample_rate));
    pcm.insert(pcm.end(), block.begin(), block.begin() + frames * channels);
  }
  return std::shared_ptr<const AudioClip>(
      new AudioClip(path, channels, static_cast<int>(info.sample_rate), std::move(pcm), {}));
}

}  // namespace zl
