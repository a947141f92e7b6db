// Ogg Vorbis clips: the game's music decodes whole at its own rate, and files whose headers
// declare what no clip may be are refused with one line naming the file and the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audio/audio.h"

using namespace zl;
namespace fs = std::filesystem;

namespace {

const fs::path kMusic = fs::path(ZL_SOURCE_ASSETS) / "sounds/bgm_loop.ogg";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ogg's page checksum (CRC-32 with the polynomial 0x04c11db7, not reflected, over the page
// with its checksum field zero), so that a test can change a page and keep it whole.
void Reseal(std::string& bytes, size_t page, size_t length) {
  for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = page; i < page + length; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<char>(crc >> (8 * i));
}

// The music with its last page declaring `frames` frames of sound in all.
std::string DeclaringFrames(std::string bytes, uint64_t frames) {
  const size_t last = bytes.rfind("OggS");
  for (int i = 0; i < 8; ++i) bytes[last + 6 + i] = static_cast<char>(frames >> (8 * i));
  Reseal(bytes, last, bytes.size() - last);
  return bytes;
}

// The music's identification header (the first page's one packet) changed at `offset`.
std::string WithHeaderByte(std::string bytes, size_t offset, uint32_t value, int width) {
  const size_t packet = 27 + static_cast<uint8_t>(bytes[26]);
  for (int i = 0; i < width; ++i) bytes[packet + offset + i] = static_cast<char>(value >> (8 * i));
  Reseal(bytes, 0, packet + static_cast<uint8_t>(bytes[27]));
  return bytes;
}

// The music with one byte of its sound changed, the page's checksum left as it was.
std::string WithByteFlipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  return bytes;
}

// The music's comment header (first on the second page) declaring `count` comments.
std::string WithCommentCount(std::string bytes, uint32_t count) {
  const size_t page = 27 + static_cast<uint8_t>(bytes[26]) + static_cast<uint8_t>(bytes[27]);
  const size_t segments = static_cast<uint8_t>(bytes[page + 26]);
  const size_t packet = page + 27 + segments;
  const size_t vendor = static_cast<uint8_t>(bytes[packet + 7]) | static_cast<uint8_t>(bytes[packet + 8]) << 8;
  for (int i = 0; i < 4; ++i) bytes[packet + 11 + vendor + i] = static_cast<char>(count >> (8 * i));
  size_t length = 27 + segments;
  for (size_t i = 0; i < segments; ++i) length += static_cast<uint8_t>(bytes[page + 27 + i]);
  Reseal(bytes, page, length);
  return bytes;
}

struct OggFiles : testing::Test {
  fs::path dir = fs::path(testing::TempDir()) / ("zl_ogg_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& bytes) {
    const fs::path path = dir / "clip.ogg";
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
};

TEST_F(OggFiles, TheMusicDecodesAtItsOwnRateAndPlaysAtTheMixingRate) {
  std::string error;
  AudioClipRef clip = AudioClip::LoadOgg(kMusic.string(), &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->rate(), 22050);
  EXPECT_NEAR(clip->length(), 15.24f, 0.01f);
  float peak = 0;
  for (int64_t f = 0; f < clip->frames(); f += 7) peak = std::max(peak, std::fabs(clip->Sample(f, 0)));
  EXPECT_GT(peak, 0.3f) << "the music is not silence";
  EXPECT_EQ(clip->Sample(1000, 1), clip->Sample(1000, 0)) << "mono sounds the same on both channels";
  // The asset loader picks the decoder by the file's name.
  AudioClipRef asset = AudioClip::Load("sounds/bgm_loop.ogg", &error);
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->frames(), clip->frames());
}

TEST_F(OggFiles, FilesBeyondTheBoundsOrDamagedAreRefusedWithTheirReason) {
  const std::string music = Bytes(kMusic);
  ASSERT_GT(music.size(), 4096u);
  // The identification header: channels at byte 11, the rate at bytes 12 to 15.
  using std::string_literals::operator""s;
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a rate of 500 Hz", WithHeaderByte(music, 12, 500, 4), "a sample rate of 500 Hz"},
      {"a rate of 400 kHz", WithHeaderByte(music, 12, 400000, 4), "a sample rate of 400000 Hz"},
      {"no channels", WithHeaderByte(music, 11, 0, 1), "0 channels"},
      {"nine channels", WithHeaderByte(music, 11, 9, 1), "9 channels"},
      {"a last page that declares 11 minutes", DeclaringFrames(music, 22050ull * 660), "lasts 660 s"},
      {"a WAV file by another name", "RIFF\x24\0\0\0WAVEfmt "s, "not an Ogg file"},
      {"an Ogg stream of another kind", WithHeaderByte(music, 0, 0x80, 1), "not an Ogg Vorbis file"},
      {"a page damaged on the way", WithByteFlipped(music, music.size() / 2), "damaged (its checksum is wrong)"},
      {"a comment count beyond its header", WithCommentCount(music, 769), "comment header is damaged"},
      {"only its first page", music.substr(0, 58), "its headers"},
      {"an empty file", "", "not an Ogg file"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.bytes);
    std::string error;
    EXPECT_EQ(AudioClip::LoadOgg(path, &error), nullptr) << c.what;
    EXPECT_NE(error.find("\"" + path + "\""), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
  }
}

TEST_F(OggFiles, AFileCutShortGivesTheSoundBeforeTheCut) {
  const std::string music = Bytes(kMusic);
  std::string error;
  AudioClipRef whole = AudioClip::LoadOgg(kMusic.string(), &error);
  AudioClipRef half = AudioClip::LoadOgg(Write(music.substr(0, music.size() / 2)), &error);
  ASSERT_TRUE(whole && half) << error;
  EXPECT_GT(half->frames(), whole->frames() / 4);
  EXPECT_LT(half->frames(), whole->frames());
  // (The last block before the cut lacks the next one to overlap with.)
  for (int64_t f = 0; f < half->frames() - 8192; f += 997) ASSERT_EQ(half->Sample(f, 0), whole->Sample(f, 0)) << f;
}

}  // namespace
