#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace soundsynth {
namespace {

// Any fixed number: a random serial (as encoders usually pick) would change the bytes each run.
constexpr int kStreamSerial = 0x5A45534C;
constexpr int kBlockFrames = 1024;

// libvorbis's encoder state, cleared in the reverse order of its set-up.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  bool ready = false;
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (ready) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

bool WritePage(std::FILE* out, const ogg_page& page) {
  return std::fwrite(page.header, 1, page.header_len, out) == static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, page.body_len, out) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool SaveOggVorbis(const std::string& path, const std::vector<float>& samples, int rate, float quality,
                   std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot write sound \"" + path + "\": " + why;
    return false;
  };
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, 1, rate, quality) != 0) return fail("the encoder refuses its settings");
  vorbis_comment_add_tag(&e.comment, "TITLE", "Zestlow");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, kStreamSerial);
  e.ready = true;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!out) return fail("cannot open the file");
  bool written = true;

  // The three header packets, on pages of their own before the sound.
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) written = written && WritePage(out.get(), page);

  // The samples in blocks, then an empty block that marks the end; every packet the encoder
  // gives goes out, in pages as they fill.
  for (size_t at = 0;; at += kBlockFrames) {
    const size_t n = at < samples.size() ? std::min<size_t>(kBlockFrames, samples.size() - at) : 0;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        const float s = samples[at + i];
        buffer[0][i] = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
      }
    }
    vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) written = written && WritePage(out.get(), page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&e.stream, &page) != 0) written = written && WritePage(out.get(), page);
  if (!written || std::fflush(out.get()) != 0) return fail("the write failed");
  return true;
}

}  // namespace soundsynth
