// Ogg Vorbis clips (the music), decoded whole when they load through stb_vorbis, whose
// implementation Debian's libstb holds (the browser's build compiles it in: stb_vorbis_web.cpp).
#include <array>
#include <filesystem>
#include <memory>
#include <vector>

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

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, not reflected, over the page
// with its checksum field read as zero.
uint32_t PageChecksum(const std::string& bytes, size_t page, size_t length) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = r & 0x80000000u ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = i >= 22 && i < 26 ? 0 : static_cast<uint8_t>(bytes[page + i]);
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

// The stream as its pages give it: the bytes up to the end of the last whole page, and the
// first three packets (Vorbis's identification, comment and set-up headers).
struct OggStream {
  size_t whole_pages_end = 0;
  std::vector<std::string> headers;
};

// Walks the pages of one logical stream: each must be whole within the file (a last page cut
// short ends the stream before it), of Ogg's version 0, of the first page's stream and
// with its checksum right, as Ogg readers require (the decoder itself checks none). Returns why
// the file is refused, or the empty text.
std::string ReadOggPages(const std::string& bytes, OggStream& out) {
  if (bytes.size() < 27 || bytes.compare(0, 4, "OggS") != 0) return "not an Ogg file";
  std::string packet;
  for (size_t page = 0; page + 27 <= bytes.size();) {
    if (bytes.compare(page, 4, "OggS") != 0) return "no Ogg page at byte " + std::to_string(page);
    const size_t segments = static_cast<uint8_t>(bytes[page + 26]);
    if (page + 27 + segments > bytes.size()) break;  // cut short
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(bytes[page + 27 + i]);
    const size_t length = 27 + segments + body;
    if (page + length > bytes.size()) break;  // cut short
    if (bytes[page + 4] != 0) return "the page at byte " + std::to_string(page) + " is of an unknown Ogg version";
    if (ReadLE(bytes, page + 14, 4) != ReadLE(bytes, 14, 4))
      return "the page at byte " + std::to_string(page) + " belongs to another stream";
    if (PageChecksum(bytes, page, length) != ReadLE(bytes, page + 22, 4))
      return "the page at byte " + std::to_string(page) + " is damaged (its checksum is wrong)";
    // A segment shorter than 255 bytes ends a packet; the headers are the first three.
    size_t at = page + 27 + segments;
    for (size_t i = 0; i < segments && out.headers.size() < 3; ++i) {
      const size_t lace = static_cast<uint8_t>(bytes[page + 27 + i]);
      packet.append(bytes, at, lace);
      at += lace;
      if (lace < 255) out.headers.push_back(std::move(packet)), packet.clear();
    }
    page += length;
    out.whole_pages_end = page;
  }
  if (out.headers.size() < 3) return "the file ends inside its headers";
  return {};
}

// What the identification header declares, and whether the comment header's lengths stay
// inside it (the decoder trusts them), before the decoder sets up for the stream. Returns
// why the file is refused, or the empty text.
std::string CheckVorbisHeaders(const OggStream& stream) {
  const std::string& id = stream.headers[0];
  if (id.size() < 30 || id.compare(0, 7, "\x01vorbis") != 0) return "not an Ogg Vorbis file";
  const uint32_t channels = static_cast<uint8_t>(id[11]);
  const uint32_t rate = ReadLE(id, 12, 4);
  if (channels < 1 || channels > kMaxWavChannels) {
    return std::to_string(channels) + " channels; a clip has 1 to " + std::to_string(kMaxWavChannels);
  }
  if (rate < kMinWavRate || rate > kMaxWavRate) {
    return "a sample rate of " + std::to_string(rate) + " Hz; a clip has " + std::to_string(kMinWavRate) + " to " +
           std::to_string(kMaxWavRate) + " Hz";
  }
  const std::string& comments = stream.headers[1];
  if (comments.compare(0, 7, "\x03vorbis") != 0) return "its comment header is missing";
  // The vendor's text, the number of comments, then each comment: a length and its text.
  size_t at = 7;
  auto text_fits = [&] {
    if (at + 4 > comments.size()) return false;
    const size_t length = ReadLE(comments, at, 4);
    at += 4;
    if (length > comments.size() - at) return false;
    at += length;
    return true;
  };
  if (!text_fits() || at + 4 > comments.size()) return "its comment header is damaged";
  const size_t count = ReadLE(comments, at, 4);
  at += 4;
  for (size_t i = 0; i < count; ++i)
    if (!text_fits()) return "its comment header is damaged";
  if (stream.headers[2].compare(0, 7, "\x05vorbis") != 0) return "its set-up header is missing";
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
  auto fail = [&](const std::string& why) { return Refused(path, why, error); };
  std::string unread;
  std::optional<std::string> bytes = ReadClipFile(path, unread);
  if (!bytes) return fail(unread);
  OggStream stream;
  if (std::string why = ReadOggPages(*bytes, stream); !why.empty()) return fail(why);
  if (std::string why = CheckVorbisHeaders(stream); !why.empty()) return fail(why);

  // Every allocation of the decoder comes from this buffer, so a hostile header cannot make it
  // allocate without bound.
  std::unique_ptr<char[]> arena(new char[kMaxOggDecoderBytes]);
  const stb_vorbis_alloc alloc{arena.get(), static_cast<int>(kMaxOggDecoderBytes)};
  int code = 0;
  const std::string& file = *bytes;
  std::unique_ptr<stb_vorbis, VorbisCloser> vorbis(stb_vorbis_open_memory(
      reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()), &code, &alloc));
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
