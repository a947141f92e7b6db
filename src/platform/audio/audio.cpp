/*
 * Turns WAV files or ready samples into immutable shared clips, and sums many playing clips into
 * one stereo float stream. A file's bytes pass the size limit and the header check before SDL
 * decodes them to 16 bits, and the samples stay at the file's own rate. Conversion to the mixing
 * rate happens while playing: the mixer counts positions in mixing-rate frames and the clip maps
 * them to source frames. Voices live in one map under one mutex, so control calls and rendering
 * take turns, and a voice missing from the map has ended.
 */
#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/scene/assets.h"

namespace zl {

// ---- clips ----

namespace {

// Reads `n` bytes (at most 4) as a little-endian number, starting from the last and most
// significant one. The caller makes sure that `at + n` lies within `bytes`.
uint32_t ReadLE(const std::string& bytes, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Checks what a WAV file's header declares before SDL decodes it, so that a damaged or
// hostile header cannot make the loader allocate without bound. Returns why the file is
// refused, or the empty text.
std::string CheckWavHeader(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return "not a RIFF WAVE file";
  }
  bool have_format = false;
  uint32_t channels = 0, rate = 0, bits = 0;
  // Walks the chunks, each an id of 4 bytes, a size of 4 bytes and the content. The loop condition
  // guarantees a whole chunk header, so `left` below cannot wrap under zero.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    // Held in 64 bits so that advancing by a declared size near 4 GB cannot overflow.
    const uint64_t size = ReadLE(bytes, at + 4, 4);
    const uint64_t left = bytes.size() - at - 8;
    if (size > left) {
      return "the chunk \"" + id + "\" declares " + std::to_string(size) + " bytes, but the file holds only " +
             std::to_string(left) + " more";
    }
    if (id == "fmt ") {
      // The fields read below end 16 bytes into the content (`at + 24`), so a shorter chunk would
      // let the reads run into what follows it.
      if (size < 16) return "the format chunk is too short";
      channels = ReadLE(bytes, at + 10, 2);
      rate = ReadLE(bytes, at + 12, 4);
      bits = ReadLE(bytes, at + 22, 2);
      if (channels < 1 || channels > kMaxWavChannels) {
        return std::to_string(channels) + " channels; a clip has 1 to " + std::to_string(kMaxWavChannels);
      }
      if (rate < kMinWavRate || rate > kMaxWavRate) {
        return "a sample rate of " + std::to_string(rate) + " Hz; a clip has " + std::to_string(kMinWavRate) + " to " +
               std::to_string(kMaxWavRate) + " Hz";
      }
      if (bits < 1 || bits > 64) return std::to_string(bits) + " bits per sample; a clip has 1 to 64";
      have_format = true;
    } else if (id == "data") {
      // The length below divides by channels, bits and rate, which are known to be nonzero only
      // once a format chunk has passed its checks.
      if (!have_format) return "the samples come before the format chunk";
      // Decoded, the clip has this many seconds at the mixing rate.
      const double seconds = static_cast<double>(size) * 8 / (channels * bits) / rate;
      // For example, 176,400 bytes of 16-bit stereo at 44,100 Hz are 1,411,200 bits, divided by 32
      // and by 44,100: 1 second.
      if (seconds > kMaxClipSeconds) {
        return "it lasts " + std::to_string(static_cast<long long>(seconds)) + " s; a clip lasts at most " +
               std::to_string(static_cast<int>(kMaxClipSeconds)) + " s";
      }
      return {};
    }
    at += 8 + size + (size & 1);  // chunks are padded to an even length
  }
  return have_format ? "no data chunk" : "no format chunk";
}

// A sound made at another rate plays at the mixing rate by cubic (Catmull-Rom) interpolation
// between the four source frames nearest to each mixing frame (the first and last frames
// stand in for those before and after the sound): cheap, and for sounds made at a lower rate
// as good to the ear as a longer filter. Mixing frame j lies at source frame j * rate / kRate,
// `step` / kRate past frame `i`. Rounded to 16 bits, as the sound is held.
int16_t CatmullRom(const int16_t* pcm, int64_t frames, int channels, int c, int64_t i, int64_t step) {
  // Clamping the index repeats the edge frames, so `i - 1` and `i + 2` may lie outside the sound.
  // There must be at least one frame.
  auto at = [&](int64_t k) { return static_cast<float>(pcm[std::clamp<int64_t>(k, 0, frames - 1) * channels + c]); };
  const float t = static_cast<float>(step) / AudioFormat::kRate;
  const float p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
  // At t = 0 this is exactly p1, and it nears p2 as t nears 1.
  float v = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
  // The curve can overshoot its neighbours: 0, 100, 100, 0 gives 112.5 halfway. Near full scale
  // that would not fit in 16 bits.
  v = std::clamp(v, -32768.0f, 32767.0f);
  return static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f);  // to the nearest
}

}  // namespace

std::optional<std::string> AudioClip::ReadClipFile(const std::string& path, std::string& why) {
  return ReadFileText(path, kMaxWavFileBytes, why);
}

// `error` may be null, in which case the reason is dropped. Returning the null clip lets a loader
// fail in a single return statement.
std::shared_ptr<const AudioClip> AudioClip::Refused(const std::string& path, const std::string& why,
                                                    std::string* error) {
  if (error) *error = "cannot load sound \"" + path + "\": " + why;
  return nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) { return Refused(path, why, error); };
  std::string unread;
  std::optional<std::string> bytes = ReadClipFile(path, unread);
  if (!bytes) return fail(unread);
  // Must come before the SDL call below, which allocates according to what the header declares.
  if (std::string why = CheckWavHeader(*bytes); !why.empty()) return fail(why);

  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  const std::string& file = *bytes;
  // SDL reads straight from `file` without copying it, so `bytes` has to live until this call
  // returns. The 1 makes SDL close the stream itself, on failure too.
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &spec, &data, &length)) {
    return fail(SDL_GetError());
  }
  // Owns SDL's buffer from here on, so that each return below frees it. `data` stays valid for as
  // long as `wav` lives.
  std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> wav(data, SDL_FreeWAV);
  bytes.reset();  // SDL holds the samples now
  const int channels = spec.channels == 1 ? 1 : 2;
  // A file without samples is a valid, empty clip, and there is nothing to convert.
  if (length == 0) return std::shared_ptr<const AudioClip>(new AudioClip(path, channels, spec.freq, {}, {}));

  // SDL brings the samples to 16 bits and at most two channels at their own rate (no
  // resampling there: that is ours, and cheaper).
  SDL_AudioCVT cvt;
  // The source and target rates are the same on purpose, so only the sample format and the channel
  // count change.
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, channels, spec.freq) < 0) {
    return fail(std::string("unsupported sample format: ") + SDL_GetError());
  }
  // SDL converts in place, and the data may grow on the way by up to `len_mult`: 8-bit samples
  // double in size, for example.
  std::vector<Uint8> buffer(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
  std::memcpy(buffer.data(), data, length);
  cvt.buf = buffer.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    return fail(std::string("conversion failed: ") + SDL_GetError());
  }
  // `len_cvt` is set only by a conversion that ran; otherwise the length is the one loaded.
  const int converted = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
  const int64_t frames = converted / static_cast<int64_t>(sizeof(int16_t) * channels);
  const auto* in = reinterpret_cast<const int16_t*>(buffer.data());
  std::vector<int16_t> pcm(in, in + frames * channels);  // none for less than one whole frame
  return std::shared_ptr<const AudioClip>(new AudioClip(path, channels, spec.freq, std::move(pcm), {}));
}

// The extension is compared exactly, case included; any other name is read as WAV.
std::shared_ptr<const AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error) {
  return std::filesystem::path(path).extension() == ".ogg" ? LoadOgg(path, error) : LoadWav(path, error);
}

std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view asset_path, std::string* error) {
  // Keeps each loaded clip until the program ends, under the asset path as the caller wrote it.
  // The map has no lock, hence the rule of one calling thread at a time. Failures are not stored,
  // so a later call tries again.
  static std::unordered_map<std::string, AudioClipRef> loaded;
  std::string key(asset_path);
  if (auto it = loaded.find(key); it != loaded.end()) return it->second;
  std::filesystem::path file = Assets::Resolve(asset_path);
  if (file.empty()) {
    if (error) *error = "cannot load sound \"" + key + "\": no such asset";
    return nullptr;
  }
  // The analyzer loses the clip's shared count in the map and sees a leak; the sanitizer
  // suite's leak check watches this path.
  AudioClipRef clip = LoadFile(file.string(), error);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
  if (clip) loaded.emplace(key, clip);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, std::vector<float> samples) {
  // Drops an incomplete last frame: 5 samples become 4, which is 2 stereo frames.
  samples.resize(samples.size() - samples.size() % AudioFormat::kChannels);
  return std::shared_ptr<const AudioClip>(
      new AudioClip(std::move(name), AudioFormat::kChannels, AudioFormat::kRate, {}, std::move(samples)));
}

// One of `pcm` and `floats` is empty, so the sum of their sizes is the sample count. `frames_` is
// declared before the two vectors and so is computed before they are moved from. 1,000 mono
// samples at 22,050 Hz give 1000 / 1 * 44100 / 22050 = 2,000 frames. Rounding down keeps the last
// mixing frame inside the source.
AudioClip::AudioClip(std::string name, int channels, int rate, std::vector<int16_t> pcm, std::vector<float> floats)
    : name_(std::move(name)),
      channels_(channels),
      rate_(rate),
      frames_(static_cast<int64_t>(pcm.size() + floats.size()) / channels * AudioFormat::kRate / rate),
      pcm_(std::move(pcm)),
      floats_(std::move(floats)) {}

namespace {
// Maps -32768 to -1 and 32767 to just under 1.
constexpr float kPcmScale = 1.0f / 32768;
}  // namespace

// At 22,050 Hz, frame 3 gives 66,150: source frame 1 and a remainder of 22,050, which is halfway
// to source frame 2.
int16_t AudioClip::Resampled(int64_t frame, int c) const {
  const int64_t source = frame * rate_;
  return CatmullRom(pcm_.data(), static_cast<int64_t>(pcm_.size()) / channels_, channels_, c,
                    source / AudioFormat::kRate, source % AudioFormat::kRate);
}

// `frame` must lie in 0 to `frames()` - 1, as the vectors are indexed without a check. A mono clip
// answers for either channel with its only one.
float AudioClip::Sample(int64_t frame, int channel) const {
  const int c = std::min(channel, channels_ - 1);
  if (!floats_.empty()) return floats_[frame * channels_ + c];
  if (rate_ != AudioFormat::kRate) return Resampled(frame, c) * kPcmScale;
  return pcm_[frame * channels_ + c] * kPcmScale;
}

// Adds to `out` rather than overwriting it, so the caller clears the buffer first. `first + count`
// must not exceed `frames()`. The three paths match those of `Sample`.
void AudioClip::MixInto(float* out, int64_t first, int64_t count, float gain) const {
  static_assert(AudioFormat::kChannels == 2);
  if (!floats_.empty()) {
    const float* in = floats_.data() + first * 2;
    for (int64_t i = 0; i < count * 2; ++i) out[i] += in[i] * gain;
    return;
  }
  const float scale = gain * kPcmScale;
  if (rate_ != AudioFormat::kRate) {
    const int64_t source_frames = static_cast<int64_t>(pcm_.size()) / channels_;
    // Where `first` lies in the source, then a step of `rate_` / kRate a frame.
    int64_t i = first * rate_ / AudioFormat::kRate, step = first * rate_ % AudioFormat::kRate;
    for (int64_t f = 0; f < count; ++f) {
      const float left = CatmullRom(pcm_.data(), source_frames, channels_, 0, i, step) * scale;
      const float right = channels_ == 1 ? left : CatmullRom(pcm_.data(), source_frames, channels_, 1, i, step) * scale;
      out[2 * f] += left;
      out[2 * f + 1] += right;
      // Whole-number stepping keeps the position exact however long the run. At 96,000 Hz,
      // starting from step 0, two subtractions move `i` on by 2 and leave a step of 7,800.
      for (step += rate_; step >= AudioFormat::kRate; step -= AudioFormat::kRate) ++i;
    }
    return;
  }
  const int16_t* in = pcm_.data() + first * channels_;
  if (channels_ == 1) {
    for (int64_t f = 0; f < count; ++f) {
      const float v = in[f] * scale;
      out[2 * f] += v;
      out[2 * f + 1] += v;
    }
  } else {
    for (int64_t i = 0; i < count * 2; ++i) out[i] += in[i] * scale;
  }
}

namespace {
void PutLE(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}
}  // namespace

bool SaveWav16(const std::string& path, const std::vector<float>& samples, int rate, int channels, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size counts everything after this field: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data chunk header, 36 in all, then the samples.
    PutLE(out, 36 + data_bytes, 4);
    out.write("WAVEfmt ", 8);
    PutLE(out, 16, 4);  // format chunk size
    PutLE(out, 1, 2);   // PCM
    PutLE(out, static_cast<uint32_t>(channels), 2);
    PutLE(out, static_cast<uint32_t>(rate), 4);
    PutLE(out, static_cast<uint32_t>(rate * channels * 2), 4);  // bytes per second
    PutLE(out, static_cast<uint32_t>(channels * 2), 2);         // bytes per frame
    PutLE(out, 16, 2);                                          // bits per sample
    out.write("data", 4);
    PutLE(out, data_bytes, 4);
    for (float s : samples) {
      // NaN passes through a clamp unchanged and has no defined rounding to an integer, so it is
      // written as silence.
      float clipped = std::clamp(std::isnan(s) ? 0.0f : s, -1.0f, 1.0f);
      auto value = static_cast<int16_t>(std::lround(clipped * 32767.0f));
      PutLE(out, static_cast<uint16_t>(value), 2);
    }
    // Pushes buffered bytes out now, so that a full disk, say, shows in the stream's state before
    // the test below. That test also catches a file that did not open.
    out.flush();
  }
  if (!out) {
    if (error) *error = "cannot write sound \"" + path + "\"";
    return false;
  }
  return true;
}

// ---- mixer ----

AudioMixer& AudioMixer::Main() {
  static AudioMixer mixer;
  return mixer;
}

AudioMixer::VoiceId AudioMixer::Start(AudioClipRef clip, float gain, bool loop) {
  std::lock_guard lock(mutex_);
  // An id is used up even when no voice is made, so the caller gets an id that simply reads as
  // ended.
  VoiceId id = next_id_++;
  if (!clip || clip->frames() == 0) return id;
  // Paused voices count too. Ids only grow, so the smallest id is the oldest voice, and the
  // unordered map has to be searched whole for it. If every voice loops, none is dropped and the
  // new one still joins.
  if (static_cast<int>(voices_.size()) >= kMaxVoices) {
    auto oldest = voices_.end();
    for (auto it = voices_.begin(); it != voices_.end(); ++it) {
      if (!it->second.loop && (oldest == voices_.end() || it->first < oldest->first)) oldest = it;
    }
    if (oldest != voices_.end()) voices_.erase(oldest);
  }
  voices_[id] = Voice{std::move(clip), gain, loop, false, 0};
  return id;
}

void AudioMixer::SetGain(VoiceId id, float gain) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) it->second.gain = gain;
}

// Turning the loop off does not cut the sound: the voice plays on to the end of its clip, and
// `Render` then removes it.
void AudioMixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) it->second.loop = loop;
}

// The voice keeps its place in the map and its position, so it resumes where it stood.
void AudioMixer::SetPaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(id); it != voices_.end()) it->second.paused = paused;
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  voices_.erase(id);
}

AudioMixer::VoiceState AudioMixer::State(VoiceId id) const {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(id);
  if (it == voices_.end()) return VoiceState::Ended;
  return it->second.paused ? VoiceState::Paused : VoiceState::Playing;
}

// A looping voice that finished its clip exactly at the end of a block reports the clip's full
// length until the next block wraps it to 0.
int64_t AudioMixer::Position(VoiceId id) const {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(id);
  return it == voices_.end() ? 0 : it->second.position;
}

int AudioMixer::VoiceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

void AudioMixer::Render(float* out, int frames) {
  constexpr int kCh = AudioFormat::kChannels;
  std::fill(out, out + static_cast<size_t>(frames) * kCh, 0.0f);
  // Held for the whole mix, so a change made by another thread takes effect between blocks, not
  // within one.
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    bool ended = false;
    if (!v.paused) {
      const int64_t clip_frames = v.clip->frames();
      // Mixes in runs up to the end of the clip or the block. A looping clip of 300 frames fills a
      // block of 1,024 with runs of 300, 300, 300 and 124. This relies on `Start` turning away
      // empty clips: with a looping one, `f` would never advance.
      for (int f = 0; f < frames;) {
        if (v.position >= clip_frames) {
          if (!v.loop) {
            ended = true;
            break;
          }
          v.position = 0;
        }
        int64_t run = std::min<int64_t>(frames - f, clip_frames - v.position);
        v.clip->MixInto(out + static_cast<size_t>(f) * kCh, v.position, run, v.gain);
        f += static_cast<int>(run);
        v.position += run;
      }
      // A voice that just played its last frame ends now, not one block later.
      if (!v.loop && v.position >= clip_frames) ended = true;
    }
    // Erasing returns the next voice, which keeps the walk valid. It also releases the voice's
    // share of the clip.
    it = ended ? voices_.erase(it) : std::next(it);
  }
  // Clipped only after all voices are summed, since a later voice can bring a peak back into
  // range: 0.8 + 0.6 - 0.5 stays 0.9.
  for (size_t i = 0; i < static_cast<size_t>(frames) * kCh; ++i) {
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
  }
}

// Allocates a buffer on each call; the audio callback uses the other form, which writes into SDL's
// own buffer.
std::vector<float> AudioMixer::Render(int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * AudioFormat::kChannels);
  Render(out.data(), frames);
  return out;
}

}  // namespace zl
