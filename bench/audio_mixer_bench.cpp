// How much faster than real time the mixer renders, by the number of voices sounding.
// "audio_s_per_s" is seconds of mixed sound per second of work: the device needs at least 1.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/audio/audio.h"

namespace {

constexpr int kBlock = 1024;  // frames per device callback

void MixVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  std::vector<float> samples(zl::AudioFormat::kRate * zl::AudioFormat::kChannels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.1f * std::sin(i * 0.01f);
  zl::AudioClipRef clip = zl::AudioClip::FromSamples("tone", samples);
  zl::AudioMixer mixer;
  for (int v = 0; v < voices; ++v) mixer.Start(clip, 0.5f, true);
  std::vector<float> out(kBlock * zl::AudioFormat::kChannels);
  for (auto _ : state) {
    mixer.Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock / zl::AudioFormat::kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(MixVoices)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
