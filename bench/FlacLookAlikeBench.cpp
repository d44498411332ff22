// What refusing a FLAC stream of frame-header look-alikes costs the gate (af::inspect, as a sample
// reads it): the same construction under stream information of the common format and of the
// widest one, 10 MB and 50 MB of it, with frames of 192 and of 4096 samples. Each look-alike sends
// the linked decoder through a frame of the claimed format before its check fails.
#include "../tests/audiofiles/LookAlikeFlac.h"
#include "engine/voice/AudioFileGate.h"

#include <benchmark/benchmark.h>

namespace
{
void refuseLookAlikes (benchmark::State& state, const audiotest::LookAlikeFormat& format)
{
    const auto bytes = (juce::int64) state.range (0) << 20;
    const auto block = (uint32_t) state.range (1);
    juce::int64 read = 0;
    for (auto _ : state)
    {
        audiotest::LookAlikeFlacStream in (format, bytes, block);
        const auto found = palix::audiofile::inspect (in);
        if (found.verdict == palix::audiofile::Verdict::readable)
            state.SkipWithError ("the look-alikes were taken as audio");
        read = in.bytesRead;
    }
    state.counters["stream_MB"] = (double) bytes / 1048576.0;
    state.counters["read_MB"] = (double) read / 1048576.0;
}
} // namespace

static void BM_FlacLookAlikesCd (benchmark::State& state) { refuseLookAlikes (state, audiotest::cdFormat); }
BENCHMARK (BM_FlacLookAlikesCd)->ArgsProduct ({ { 10, 50 }, { 192, 4096 } })->Unit (benchmark::kMillisecond);

static void BM_FlacLookAlikesWide (benchmark::State& state) { refuseLookAlikes (state, audiotest::wideFormat); }
BENCHMARK (BM_FlacLookAlikesWide)->ArgsProduct ({ { 10, 50 }, { 192, 4096 } })->Unit (benchmark::kMillisecond);
