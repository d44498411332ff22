// What an embedded sample's text costs to decode when whatever wrote the document broke it into
// lines (CR LF every 76 characters) against the same text in one line: both in turn each
// iteration, the lined one's time over the plain one's (which load on the machine moves for both
// alike).
#include "engine/voice/SampleStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
struct Texts
{
    juce::String plain, lined;

    Texts()
    {
        // 30 s of quiet stereo noise at 48 kHz.
        palix::smp::SampleData s;
        s.channels = 2;
        s.sampleRate = 48000.0;
        s.length = 48000 * 30;
        s.audio.setSize (2, (int) s.length + 2 * palix::smp::SampleData::guard);
        s.audio.clear();
        uint32_t x = 0x2545f491u;
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < s.length; ++i)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                s.audio.setSample (c, (int) i + palix::smp::SampleData::guard, 0.0015f * ((float) (x >> 8) / 8388608.0f - 1.0f));
            }
        plain = palix::smp::encodeSampleForState (s);
        // The text is ASCII: its lines are cut in its bytes.
        const std::string text = plain.toStdString();
        const size_t dot = text.find ('.');
        std::string out = text.substr (0, dot + 1);
        out.reserve (text.size() + text.size() / 38 + 2);
        for (size_t i = dot + 1; i < text.size(); i += 76)
            out.append (text, i, 76).append ("\r\n");
        lined = juce::String (out);
    }
};

const Texts& texts()
{
    static const Texts t;
    return t;
}
} // namespace

static void BM_EmbeddedTextInLinesOverOneLine (benchmark::State& state)
{
    const auto& t = texts();
    double plainSeconds = 0.0, linedSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        auto plain = palix::smp::decodeSampleFromState (t.plain, 48000.0, "bench", 0);
        const auto t1 = std::chrono::steady_clock::now();
        auto lined = palix::smp::decodeSampleFromState (t.lined, 48000.0, "bench", 0);
        const auto t2 = std::chrono::steady_clock::now();
        if (plain == nullptr || lined == nullptr)
            state.SkipWithError ("a text did not decode");
        plainSeconds += std::chrono::duration<double> (t1 - t0).count();
        linedSeconds += std::chrono::duration<double> (t2 - t1).count();
    }
    state.counters["plain_ms"] = 1000.0 * plainSeconds / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["lined_ms"] = 1000.0 * linedSeconds / (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["lined_over_plain"] = linedSeconds / std::max (plainSeconds, 1.0e-9);
}
BENCHMARK (BM_EmbeddedTextInLinesOverOneLine)->Unit (benchmark::kMillisecond);
