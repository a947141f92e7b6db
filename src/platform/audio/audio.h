#pragma once
// Audio: clips in one mixing format, a mixer of many voices, and the SDL device that plays
// the mixer. Without a sound card (headless runs, CI) the device uses SDL's dummy driver,
// so the same code runs everywhere. Game code plays sounds through AudioSource components.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zl {

// The format the mixer renders and the device plays.
struct AudioFormat {
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
};

// Bounds on the WAV files a clip is loaded from (the size is checked before the file is read:
// ten minutes of CD sound take 106 MB). A loaded clip keeps 16-bit samples at its file's rate,
// one or two channels: at most twice its file's bytes (an 8-bit file's).
inline constexpr uint32_t kMinWavRate = 1000;
inline constexpr uint32_t kMaxWavRate = 384000;
inline constexpr uint32_t kMaxWavChannels = 8;
inline constexpr double kMaxClipSeconds = 600;
inline constexpr uintmax_t kMaxWavFileBytes = 128u << 20;
// An Ogg Vorbis file is refused whose decoder would need more memory than this for its
// tables (the game's music needs some 150 KB).
inline constexpr size_t kMaxOggDecoderBytes = 4u << 20;

class AudioClip {
 public:
  // Loads a WAV file; it plays at the mixing rate (a mono file stays mono and sounds the
  // same on both channels; more than two channels are mixed down to two). A file outside the
  // bounds above, or whose chunks declare more bytes than it holds, is refused. On failure
  // returns null and, when `error` is given, a message naming the file and what is wrong with
  // it. A file without samples gives an empty clip.
  static std::shared_ptr<const AudioClip> LoadWav(const std::string& path, std::string* error = nullptr);
  // Loads an Ogg Vorbis file, decoded whole, within the same bounds of rate, channels, length
  // and file size (and kMaxOggDecoderBytes); more than two channels are mixed down to two.
  static std::shared_ptr<const AudioClip> LoadOgg(const std::string& path, std::string* error = nullptr);
  // A WAV file, or an Ogg Vorbis file when the name ends in ".ogg".
  static std::shared_ptr<const AudioClip> LoadFile(const std::string& path, std::string* error = nullptr);
  // The packaged sound at an asset path ("sounds/coin.wav"), loaded once and then shared.
  // On failure returns null and a message naming the asset. Called by one thread at a time
  // (the one that loads the scene).
  static std::shared_ptr<const AudioClip> Load(std::string_view asset_path, std::string* error = nullptr);
  // A clip from interleaved samples already in the mixing format, kept as they are.
  static std::shared_ptr<const AudioClip> FromSamples(std::string name, std::vector<float> samples);

  const std::string& name() const { return name_; }
  // The channels (1 or 2) and the rate of the samples held.
  int channels() const { return channels_; }
  int rate() const { return rate_; }
  // Frames at the mixing rate.
  int64_t frames() const { return frames_; }
  float length() const { return static_cast<float>(frames()) / AudioFormat::kRate; }
  // The sample of `frame` on one of the mixing format's channels.
  float Sample(int64_t frame, int channel) const;
  // Adds `count` frames from `first` on, times `gain`, to interleaved frames of the mixing format.
  void MixInto(float* out, int64_t first, int64_t count, float gain) const;

 private:
  AudioClip(std::string name, int channels, int rate, std::vector<int16_t> pcm, std::vector<float> floats);
  // A clip file's bytes, or none and why (larger than kMaxWavFileBytes, or unreadable).
  static std::optional<std::string> ReadClipFile(const std::string& path, std::string& why);
  // No clip, and the message naming the file and why.
  static std::shared_ptr<const AudioClip> Refused(const std::string& path, const std::string& why, std::string* error);
  // The 16-bit sample of mixing-rate frame `frame` on channel `c` of a loaded sound kept at
  // another rate.
  int16_t Resampled(int64_t frame, int c) const;
  std::string name_;
  int channels_;  // 1 or 2, interleaved
  int rate_;      // of the samples held: a loaded file's own, the mixing rate for given samples
  int64_t frames_;
  // One of the two holds the samples: a loaded sound's in 16 bits at its file's rate (half
  // the memory of the mixing rate for the game's 22,050 Hz sounds), given samples as they came.
  std::vector<int16_t> pcm_;
  std::vector<float> floats_;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

// Writes samples in [-1, 1] as a 16-bit PCM WAV file (values outside are clipped).
// Returns false and a message naming the file when it cannot be written.
bool SaveWav16(const std::string& path, const std::vector<float>& samples, int rate, int channels,
               std::string* error = nullptr);

// Mixes voices (a clip, a gain, a loop flag and a play position) into one stream.
// Thread-safe: the device's audio thread renders while the game thread starts and stops
// voices. Voices advance only as frames are rendered.
class AudioMixer {
 public:
  using VoiceId = uint64_t;  // 0 is never a voice
  enum class VoiceState { Ended, Playing, Paused };

  // At most this many voices sound at once; a new one beyond it ends the oldest voice that
  // does not loop. Keeps the mix bounded when sounds start faster than the device plays them
  // (a headless run plays many times faster than real time).
  static constexpr int kMaxVoices = 64;

  // Starts a voice at the beginning of `clip`; a null or empty clip gives a voice that has
  // already ended.
  VoiceId Start(AudioClipRef clip, float gain, bool loop);
  // These do nothing for a voice that has ended.
  void SetGain(VoiceId id, float gain);
  void SetLoop(VoiceId id, bool loop);
  void SetPaused(VoiceId id, bool paused);
  void Stop(VoiceId id);
  VoiceState State(VoiceId id) const;
  // Frames played into the voice's clip (wrapping when it loops); 0 for an ended voice.
  int64_t Position(VoiceId id) const;
  int VoiceCount() const;

  // Mixes the next `frames` frames of every playing voice into `out` (interleaved, overwritten),
  // clipped to [-1, 1], and ends voices that reach the end of a clip that does not loop.
  void Render(float* out, int frames);
  std::vector<float> Render(int frames);

  // The game's mixer, the one the device plays.
  static AudioMixer& Main();

 private:
  struct Voice {
    AudioClipRef clip;
    float gain = 1;
    bool loop = false;
    bool paused = false;
    int64_t position = 0;
  };
  mutable std::mutex mutex_;
  std::unordered_map<VoiceId, Voice> voices_;
  VoiceId next_id_ = 1;
};

// The SDL audio device that plays a mixer, open while this object lives. If the device
// cannot be opened (no sound card), it opens on SDL's dummy driver instead and says so in
// one information line.
class AudioDevice {
 public:
  explicit AudioDevice(AudioMixer& mixer);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool IsOpen() const { return device_ != 0; }
  // The SDL driver in use ("dummy", "pulseaudio", "alsa", ...); empty when nothing opened.
  const std::string& driver() const { return driver_; }

  // A paused device plays nothing and the mixer's voices stand still (the game is paused).
  void SetPaused(bool paused);

  // As the program ends: silences the device for good and leaves it to the end of the
  // process. Closing it would wait for SDL to drain its buffers (some 50 ms at every exit),
  // though nothing is left to hear. Nothing of this object or the mixer is used afterwards.
  void LeaveToExit();

  // Receives every block the device renders, on the audio thread; for tests and tools.
  using Tap = std::function<void(const float* samples, int frames)>;
  void SetTap(Tap tap);

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  bool TryOpen();
  AudioMixer& mixer_;
  uint32_t device_ = 0;  // SDL_AudioDeviceID
  bool subsystem_ = false;
  std::string driver_;
  std::mutex tap_mutex_;
  Tap tap_;
};

}  // namespace zl
