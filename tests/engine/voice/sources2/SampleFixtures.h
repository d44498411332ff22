/*
 * Builds sample data from plain vectors and wraps a player so that tests can step it one output
 * sample at a time. A test makes a sample, describes it as a slot with steady, passes that to
 * Player::setup, then calls next or run. The slot holds a raw pointer, so the test must keep the
 * shared_ptr alive while the player reads from it.
 */
#pragma once

// In-memory samples and a sample player driven the way the voice drives it.

#include "engine/voice/SamplePlayback.h"
#include "engine/voice/SampleStore.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace sources2test
{

// An empty right makes the sample mono; otherwise right needs at least as many frames as left,
// whose size sets the length.
inline std::shared_ptr<palix::smp::SampleData> makeSample (const std::vector<float>& left,
                                                          const std::vector<float>& right = {},
                                                          double sampleRate = 44100.0)
{
    static std::atomic<uint64_t> ids { 1u << 20 };
    auto s = std::make_shared<palix::smp::SampleData>();
    const int channels = right.empty() ? 1 : 2;
    const int length = (int) left.size();
    // Zeroed guard frames surround the audio: frame i is stored at i + guard, and the length below
    // leaves the guards out.
    s->audio.setSize (channels, length + 2 * palix::smp::SampleData::guard);
    s->audio.clear();
    for (int i = 0; i < length; ++i)
    {
        s->audio.setSample (0, i + palix::smp::SampleData::guard, left[(size_t) i]);
        if (channels == 2)
            s->audio.setSample (1, i + palix::smp::SampleData::guard, right[(size_t) i]);
    }
    s->length = (uint32_t) length;
    s->channels = channels;
    s->sampleRate = sampleRate;
    s->id = ids.fetch_add (1);
    s->name = "test";
    return s;
}

inline std::vector<float> generate (int n, const std::function<float (int)>& f)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = f (i);
    return x;
}

inline std::vector<float> sine (int n, double hz, double rate, float amplitude = 1.0f)
{
    return generate (n, [=] (int i) { return amplitude * (float) std::sin (2.0 * 3.14159265358979 * hz * i / rate); });
}

// A store slot that holds `s` as current, with no crossfade running.
inline palix::SampleSlotInfo steady (const palix::smp::SampleData* s)
{
    palix::SampleSlotInfo info;
    info.current = s;
    info.fadeLength = 220;
    return info;
}

// A sampler on its own, at an output rate, with the operator's single-copy layout.
struct Player
{
    explicit Player (float outputRate = 44100.0f) : rate (outputRate) { player.seed (12345u); }

    void setup (int mode, const palix::SampleSlotInfo& info, const palix::SampleParams& p, float root = 261.63f)
    {
        player.setup (mode, info, 0, p, root, rate);
    }

    float next (float f, float pm = 0.0f)
    {
        return player.next (f, pm, unison, ratios, gainsL, gainsR, unisonGain, l, r);
    }

    std::vector<float> run (int n, float f)
    {
        std::vector<float> out ((size_t) n);
        for (auto& v : out)
            v = next (f);
        return out;
    }

    palix::SamplePlayer player;
    float rate;
    // At most 8, the size of the arrays below.
    int unison = 1;
    float ratios[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    float gainsL[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    float gainsR[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    float unisonGain = 1.0f;
    // Overwritten by each next, so after run they hold only the last sample's left and right.
    float l = 0.0f, r = 0.0f;
};

} // namespace sources2test
