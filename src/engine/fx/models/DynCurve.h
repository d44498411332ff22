#pragma once

#include "engine/handover/HandOver.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace palix
{
// The transfer curve of a DYNAMICS slot: 2..8 points from -60 dB to 0 dB input, levels
// in tenths of a dB, and a bend per segment (the segment's midpoint is raised by it).
// Entries beyond count (bends beyond count - 1) are 0. A plain record, copied by value;
// it starts as the COMP starter.
struct DynCurve
{
    static constexpr int maxPoints = 8;
    static constexpr int numPresets = 6;

    int32_t count = 3;
    int32_t preset = 0; // the starter it came from, -1 for none
    std::array<int16_t, maxPoints> x { -600, -240, 0 };
    std::array<int16_t, maxPoints> y { -600, -240, -170 };
    std::array<int16_t, maxPoints - 1> bend { 0, 20 };

    // Starter 0..5: COMP, LIMIT, GATE, EXPAND, UPWARD, OTT. Above 5 gives 5, below 0 gives 0.
    static DynCurve fromPreset (int preset);
    static const char* presetName (int preset); // "COMP" .. "OTT", clamped like fromPreset

    // count 2..8; first point at -60 dB and last at 0 dB; inner points rising by at least
    // 1 dB with room left for the points after them; outputs -72..0 dB; bends +-30 dB;
    // unused entries 0; preset -1..5.
    void sanitise();

    // "count|preset|x,y x,y ...|bend bend ..." in tenths of a dB, e.g. the COMP starter
    // "3|0|-600,-600 -240,-240 0,-170|0 20".
    juce::String toText() const;

    // Reads the text form; fewer than four "|" sections give the COMP starter. Numbers are
    // limited to -2000..2000 and the result is sanitised.
    static DynCurve fromText (const juce::String& text);

    // Output level in dB of segment i (0..count - 2) at an input level in dB, including
    // the segment's bend, limited to -72..0.
    float evalSegment (int segment, float inputDb) const;

    // Output level in dB at an input level in dB (limited to -60..0).
    float eval (float inputDb) const;

    // The gain table of the DYNAMICS unit: entry j is the gain in dB (-120..+24) for the
    // input level j / 10 - 96 dB (-96..+24 dB in 0.1 dB steps). The curve is smoothed over
    // widthDb (rounded to 0.5 dB, limited to 0..48 dB), outputs below -60 dB fall five
    // times faster, and beyond its end points the curve goes on at its end slopes. When
    // smoothedOut is given it receives the smoothed curve (output levels in dB, 0 outside
    // the range the smoothing covers). Allocates nothing; any thread.
    static constexpr int gainTableSize = 1201;
    void buildGainTable (float widthDb, float* smoothedOut, float* table) const;

    bool operator== (const DynCurve&) const = default;
};

//==============================================================================
// The audio side's copy of one slot's curve (the preset number is not carried). Writers
// (message thread, or a host thread restoring a state) are serialised by a mutex; the
// audio thread reads without waiting. It starts with the COMP curve published.
class DynCurveFeed
{
public:
    DynCurveFeed() = default;

    // Not on the audio thread.
    void publish (const DynCurve& curve);

    // Audio thread: true when `out` holds one whole publication (its preset is -1);
    // `version` is then the sequence value it was published under.
    bool read (DynCurve& out, uint32_t& version) const noexcept;

    uint32_t sequence() const noexcept { return feed.sequence(); }

private:
    struct Record
    {
        int32_t count = 3;
        std::array<int16_t, DynCurve::maxPoints> x { -600, -240, 0 };
        std::array<int16_t, DynCurve::maxPoints> y { -600, -240, -170 };
        std::array<int16_t, DynCurve::maxPoints - 1> bend { 0, 20 };
    };

    handover::SeqFeed<Record> feed;
    std::mutex writerLock;
};
} // namespace palix
