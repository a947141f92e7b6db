// Writes the game's music loop (Ogg Vorbis, ten times smaller than its samples) and sound
// effects (16-bit mono WAV), synthesised from scratch (no samples), so that the sounds can be
// regenerated and changed from source.
//   zl_soundsynth OUTPUT_DIR
// Everything is computed in double precision from a fixed random seed: the same program
// writes the same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "platform/audio/audio.h"

namespace {

constexpr int kRate = 22050;
// Vorbis's quality for the music: about 48 kbit/s for this mono 22,050 Hz loop.
constexpr float kMusicQuality = 0.3f;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// A small deterministic noise source (xorshift), so no two machines differ.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483647.5 - 1.0;
  }

 private:
  uint32_t state_;
};

// State-variable filter in its trapezoidal form, stable at every cutoff; the band-pass
// output shapes noise into hats, claps and whooshes.
class Filter {
 public:
  double BandPass(double in, double cutoff, double q) { return Step(in, cutoff, q).band; }
  double LowPass(double in, double cutoff, double q) { return Step(in, cutoff, q).low; }
  double HighPass(double in, double cutoff, double q) { return Step(in, cutoff, q).high; }

 private:
  struct Out {
    double low, band, high;
  };
  Out Step(double in, double cutoff, double q) {
    double g = std::tan(kPi * std::min(cutoff, kRate * 0.45) / kRate);
    double k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = in - ic2_;
    double v1 = a1 * ic1_ + a2 * v3;
    double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, v1, in - k * v1 - v2};
  }
  double ic1_ = 0, ic2_ = 0;
};

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
int Frames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Attack then exponential decay: the envelope of struck and plucked sounds.
double Strike(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Adds `length` seconds of `voice(t)` at `start` seconds; with `wrap` the buffer is a loop
// and sound that runs past its end continues at its beginning.
void Add(Samples& out, double start, double length, double gain, const std::function<double(double)>& voice,
         bool wrap = false) {
  int first = Frames(start);
  int n = Frames(length);
  for (int i = 0; i < n; ++i) {
    long index = first + i;
    if (wrap) index %= static_cast<long>(out.size());
    if (index < 0 || index >= static_cast<long>(out.size())) continue;
    out[index] += gain * voice(static_cast<double>(i) / kRate);
  }
}

void Normalize(Samples& s, double peak) {
  double max = 0;
  for (double v : s) max = std::max(max, std::fabs(v));
  if (max > 0) {
    for (double& v : s) v *= peak / max;
  }
}

// Short fades at both ends so that no effect starts or stops with a click.
void Edges(Samples& s, double fade_in, double fade_out) {
  int in = std::min<int>(Frames(fade_in), s.size());
  int out = std::min<int>(Frames(fade_out), s.size());
  for (int i = 0; i < in; ++i) s[i] *= static_cast<double>(i) / in;
  for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// ---- instruments ----

// Marimba-like: a sine with its bright fourth partial dying away quickly.
double Marimba(double t, double f) {
  return Strike(t, 0.003, 0.32) * std::sin(2 * kPi * f * t) +
         0.25 * Strike(t, 0.001, 0.05) * std::sin(2 * kPi * f * 3.9 * t);
}

// Soft square: the first odd harmonics only, so nothing aliases at 22050 Hz.
double SoftSquare(double t, double f) {
  return std::sin(2 * kPi * f * t) + std::sin(2 * kPi * 3 * f * t) / 3.0 + std::sin(2 * kPi * 5 * f * t) / 8.0;
}

double Bass(double t, double f, double length) {
  double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.5) * std::clamp((length - t) / 0.03, 0.0, 1.0);
  return env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * 2 * f * t));
}

double Kick(double t) {
  double phase = 2 * kPi * (50 * t + (120.0 - 50.0) * 0.04 * (1 - std::exp(-t / 0.04)));
  return Strike(t, 0.001, 0.12) * std::sin(phase);
}

// Bell: inharmonic partials, the high ones fading first.
double Bell(double t, double f) {
  const double ratio[] = {1.0, 2.0, 2.76, 5.4};
  const double level[] = {1.0, 0.5, 0.35, 0.15};
  const double decay[] = {0.9, 0.5, 0.35, 0.15};
  double v = 0;
  for (int k = 0; k < 4; ++k) v += level[k] * Strike(t, 0.002, decay[k]) * std::sin(2 * kPi * f * ratio[k] * t);
  return v;
}

// ---- the music loop ----

struct Note {
  double beat, length, note;
};

Samples MusicLoop() {
  constexpr double kBpm = 126;  // 10500 frames per beat
  constexpr double kBeat = 60.0 / kBpm;
  constexpr int kBars = 8;
  Samples out(static_cast<size_t>(Frames(kBars * 4 * kBeat)), 0.0);
  Noise noise(12345);

  // C  G  Am  F  C  G  F  G: a bright loop that leads back to its start.
  const double roots[kBars] = {48, 43, 45, 41, 48, 43, 41, 43};
  const std::vector<std::vector<double>> chords = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65},
                                                   {60, 64, 67}, {59, 62, 67}, {57, 60, 65}, {59, 62, 67}};
  const std::vector<std::vector<Note>> melody = {
      {{0, 1, 76}, {1, 0.5, 79}, {1.5, 0.5, 81}, {2, 1, 79}, {3, 1, 76}},
      {{0, 1, 74}, {1, 0.5, 79}, {1.5, 0.5, 74}, {2, 1.5, 71}, {3.5, 0.5, 74}},
      {{0, 1, 72}, {1, 0.5, 76}, {1.5, 0.5, 81}, {2, 1, 84}, {3, 1, 81}},
      {{0, 1.5, 81}, {1.5, 0.5, 79}, {2, 1, 77}, {3, 1, 72}},
      {{0, 0.5, 76}, {0.5, 0.5, 79}, {1, 1, 84}, {2, 0.5, 79}, {2.5, 0.5, 76}, {3, 1, 79}},
      {{0, 1, 86}, {1, 0.5, 83}, {1.5, 0.5, 79}, {2, 1.5, 74}, {3.5, 0.5, 79}},
      {{0, 0.5, 81}, {0.5, 0.5, 84}, {1, 0.5, 81}, {1.5, 0.5, 77}, {2, 1.5, 84}, {3.5, 0.5, 81}},
      {{0, 1, 83}, {1, 1, 86}, {2, 1, 79}, {3, 0.5, 77}, {3.5, 0.5, 74}}};

  for (int bar = 0; bar < kBars; ++bar) {
    double bar_start = bar * 4 * kBeat;
    auto at = [&](double beat) { return bar_start + beat * kBeat; };

    // Melody, with a quiet echo three eighths later.
    for (const Note& n : melody[bar]) {
      double f = Midi(n.note);
      auto voice = [f](double t) { return Marimba(t, f); };
      Add(out, at(n.beat), 1.2, 0.30, voice, true);
      Add(out, at(n.beat + 0.75), 1.2, 0.09, voice, true);
    }
    // Chord stabs on the off-beats.
    for (double beat : {0.5, 1.5, 2.5, 3.5}) {
      for (double note : chords[bar]) {
        double f = Midi(note);
        Add(
            out, at(beat), 0.3, 0.055, [f](double t) { return Strike(t, 0.004, 0.07) * SoftSquare(t, f); }, true);
      }
    }
    // Bass: root, root, octave, root, fifth.
    const Note bass[] = {{0, 0.7, 0}, {1.5, 0.4, 0}, {2, 0.7, 12}, {3, 0.4, 0}, {3.5, 0.4, 7}};
    for (const Note& n : bass) {
      double f = Midi(roots[bar] - 12 + n.note);
      double length = n.length * kBeat;
      Add(
          out, at(n.beat), length, 0.34, [f, length](double t) { return Bass(t, f, length); }, true);
    }
    // Drums: kick on one and three, a clap on two and four, hats on every eighth.
    for (double beat : {0.0, 2.0}) Add(out, at(beat), 0.35, 0.55, Kick, true);
    if (bar % 2 == 1) Add(out, at(2.5), 0.35, 0.35, Kick, true);
    for (double beat : {1.0, 3.0}) {
      Filter filter;
      Add(
          out, at(beat), 0.2, 0.22,
          [&](double t) { return Strike(t, 0.001, 0.045) * filter.BandPass(noise.Next(), 1500, 1.2); }, true);
    }
    for (int eighth = 0; eighth < 8; ++eighth) {
      Filter filter;
      double gain = eighth % 2 == 1 ? 0.07 : 0.04;
      Add(
          out, at(eighth * 0.5), 0.06, gain,
          [&](double t) { return Strike(t, 0.0005, 0.012) * filter.HighPass(noise.Next(), 6000, 0.8); }, true);
    }
  }
  Normalize(out, 0.7);
  return out;
}

// ---- effects ----

Samples Effect(double seconds, const std::function<void(Samples&)>& build, double peak = 0.9) {
  Samples out(static_cast<size_t>(Frames(seconds)), 0.0);
  build(out);
  Edges(out, 0.001, std::min(0.08, seconds * 0.2));
  Normalize(out, peak);
  return out;
}

// An object drops into the hole: a falling "bloop", lower and longer for bigger objects,
// with a thud under it.
Samples Fall(double from_hz, double to_hz, double seconds, double thud) {
  return Effect(seconds + 0.05, [=](Samples& s) {
    Noise noise(7);
    Filter filter;
    double sweep = seconds * 0.6;
    Add(s, 0, seconds, 1.0, [=](double t) {
      // Exponential pitch glide; its phase is the integral of the frequency.
      double k = std::log(to_hz / from_hz) / sweep;
      double phase = t < sweep ? from_hz * (std::exp(k * t) - 1) / k
                               : from_hz * (std::exp(k * sweep) - 1) / k + to_hz * (t - sweep);
      return Strike(t, 0.004, seconds * 0.35) * std::sin(2 * kPi * phase);
    });
    Add(s, 0.01, seconds, thud,
        [&](double t) { return Strike(t, 0.002, seconds * 0.25) * filter.LowPass(noise.Next(), 300, 0.9); });
  });
}

Samples GrassCut() {
  return Effect(
      0.14,
      [](Samples& s) {
        Noise noise(99);
        Filter a, b;
        Add(s, 0, 0.06, 1.0, [&](double t) { return Strike(t, 0.001, 0.012) * a.BandPass(noise.Next(), 4200, 1.5); });
        Add(s, 0.045, 0.09, 0.8,
            [&](double t) { return Strike(t, 0.001, 0.02) * b.BandPass(noise.Next(), 2800, 1.2); });
      },
      0.75);
}

Samples Coin() {
  return Effect(
      0.36,
      [](Samples& s) {
        Add(s, 0, 0.075, 1.0,
            [](double t) { return std::clamp((0.075 - t) / 0.004, 0.0, 1.0) * SoftSquare(t, Midi(83)); });
        Add(s, 0.075, 0.28, 1.0, [](double t) { return Strike(t, 0.002, 0.1) * SoftSquare(t, Midi(88)); });
      },
      0.6);
}

Samples Purchase() {
  return Effect(
      1.1,
      [](Samples& s) {
        const double notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) {
          double f = Midi(notes[i]);
          Add(s, i * 0.055, 1.0, i == 3 ? 1.0 : 0.7, [f](double t) { return Bell(t, f); });
        }
        Noise noise(3);
        Filter sparkle;
        Add(s, 0.17, 0.4, 0.25,
            [&](double t) { return Strike(t, 0.01, 0.12) * sparkle.HighPass(noise.Next(), 7000, 0.7); });
      },
      0.8);
}

Samples PurchaseRefused() {
  return Effect(
      0.36,
      [](Samples& s) {
        Filter filter;
        auto buzz = [&](double f) {
          return [f, &filter](double t) {
            double env = std::min(1.0, t / 0.005) * std::clamp((0.13 - t) / 0.02, 0.0, 1.0);
            return env * filter.LowPass(SoftSquare(t, f), 1200, 0.7);
          };
        };
        Add(s, 0, 0.13, 1.0, buzz(Midi(52)));
        Add(s, 0.17, 0.13, 1.0, buzz(Midi(48)));
      },
      0.6);
}

Samples TimeUp() {
  return Effect(
      2.2,
      [](Samples& s) {
        Add(s, 0, 2.2, 1.0, [](double t) { return Bell(t, Midi(84)); });
        Add(s, 0.22, 2.0, 1.0, [](double t) { return Bell(t, Midi(79)); });
        Add(s, 0.44, 1.8, 1.1, [](double t) { return Bell(t, Midi(72)); });
      },
      0.85);
}

Samples PartChange() {
  return Effect(
      0.8,
      [](Samples& s) {
        Noise noise(2024);
        Filter filter;
        Add(s, 0, 0.8, 1.0, [&](double t) {
          double x = t / 0.8;
          double env = std::sin(kPi * std::pow(x, 0.7));  // swells, then trails off
          double cutoff = 300 + 2600 * std::sin(kPi * x);
          return env * env * filter.BandPass(noise.Next(), cutoff, 2.5);
        });
      },
      0.7);
}

Samples ButtonClick() {
  return Effect(
      0.05,
      [](Samples& s) {
        Noise noise(5);
        Filter filter;
        Add(s, 0, 0.04, 1.0, [](double t) { return Strike(t, 0.0005, 0.008) * std::sin(2 * kPi * 1900 * t); });
        Add(s, 0, 0.02, 0.4,
            [&](double t) { return Strike(t, 0.0002, 0.003) * filter.HighPass(noise.Next(), 3000, 0.8); });
      },
      0.6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct Sound {
    const char* name;
    std::function<Samples()> make;
    bool music = false;  // Ogg Vorbis; the effects are WAV
  };
  const Sound sounds[] = {
      {"bgm_loop", MusicLoop, true},
      {"fall_small", [] { return Fall(950, 420, 0.22, 0.3); }},
      {"fall_medium", [] { return Fall(620, 230, 0.32, 0.5); }},
      {"fall_large", [] { return Fall(400, 110, 0.48, 0.8); }},
      {"grass_cut", GrassCut},
      {"coin", Coin},
      {"purchase", Purchase},
      {"purchase_refused", PurchaseRefused},
      {"time_up", TimeUp},
      {"part_change", PartChange},
      {"button_click", ButtonClick},
  };
  for (const Sound& sound : sounds) {
    Samples s = sound.make();
    std::vector<float> samples(s.begin(), s.end());
    std::string path = (dir / (std::string(sound.name) + (sound.music ? ".ogg" : ".wav"))).string();
    std::string error;
    const bool saved = sound.music ? soundsynth::SaveOggVorbis(path, samples, kRate, kMusicQuality, &error)
                                   : zl::SaveWav16(path, samples, kRate, 1, &error);
    if (!saved) {
      std::fprintf(stderr, "zl_soundsynth: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s  %.2f s\n", path.c_str(), static_cast<double>(s.size()) / kRate);
  }
  return 0;
}
