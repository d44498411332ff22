#pragma once

#include "../core/VoiceRig.h"

#include "engine/voice/ModMatrix.h"
#include "engine/voice/Voicing.h"

#include <atomic>
#include <vector>

namespace voicetest
{
using palix::ModRow;

// The processor's side of the modulation engine around a rig of voices: the four
// generator records, the route bank, the three response curves and the records the
// voices read through their links.
struct ModRig
{
    explicit ModRig (int numVoices = 1, double sr = 44100.0) : rig (sr, numVoices, &bank)
    {
        for (auto& g : generators)
            g.prepare (sr);
        for (int i = 0; i < palix::VoicingTable::kEntries; ++i)
            voicingTable[i].store (palix::voicingRandom (i));
        rig.links.curves = curves;
        rig.links.voicingTable = voicingTable;
        rig.links.noteCounter = &noteCounter;
        rig.links.polyPressure = polyPressure;
        rig.links.channelBend = channelBend;
        rig.links.channelPressure = channelPressure;
        rig.links.channelSlide = channelSlide;
    }

    void route (std::vector<ModRow> rows) { bank.publish (std::move (rows)); }

    static ModRow row (int source, const char* target, float depth, bool bipolar = false)
    {
        ModRow r;
        r.source = (uint32_t) source;
        r.target = target;
        r.depth = depth;
        r.bipolar = bipolar ? 1 : 0;
        return r;
    }

    // Operator A silent, operator k a sine straight into its bus.
    void soloOperator (int k)
    {
        for (int j = 0; j < 4; ++j)
            rig.set (palix::slot::out + j, j == k ? 1.0f : 0.0f);
        rig.setTable (k, palix::makeSineHarmonicTable());
        rig.set (palix::slot::level + k, 1.0f);
    }

    palix::BreakpointLfo generators[4];
    palix::ModRouteBank bank { generators };
    palix::ModCurve curves[3];
    std::atomic<float> voicingTable[palix::VoicingTable::kEntries] {};
    std::atomic<int32_t> noteCounter { 0 };
    std::atomic<float> polyPressure[128] {};
    std::atomic<float> channelBend[16] {}, channelPressure[16] {}, channelSlide[16] {};
    voicetest::VoiceRig rig;
};

} // namespace voicetest
