// Publishing a whole operator table: the init sound, the recipes and the state reader
// replace an operator's harmonic table through the three-buffer rotation.
#include "processor/PluginProcessor.h"

#include <cmath>

void PALIXAudioProcessor::setOperatorHarmonicTable (int op, const palix::HarmonicTable& table)
{
    if (op < 0 || op > 3)
        return;

    const double sr = getSampleRate();
    const float rate = sr > 0.0 && std::isfinite (sr) ? (float) sr : 44100.0f;

    // Waits (holding the operator lock) until the buffer that will be written has rested for
    // the grace period, then fills it and makes it current.
    editOperatorBuffer (op, true, [&table, rate] (palix::HarmonicTable& buffer)
    {
        buffer = table;

        // A partial count outside 1..256 would scan past the arrays, and a non-finite value
        // would poison every mip level: both are brought into range before the build.
        buffer.numPartials = juce::jlimit (1, palix::HarmonicTable::maxPartials, (int) buffer.numPartials);
        for (int i = 0; i < palix::HarmonicTable::maxPartials; ++i)
        {
            if (! std::isfinite (buffer.amps[i]))
                buffer.amps[i] = 0.0f;
            if (! std::isfinite (buffer.phases[i]))
                buffer.phases[i] = 0.0f;
        }

        buffer.updateActivePartials();
        buffer.buildMips (rate);
    });

    {
        // A deferred spectrum edit is superseded by the table just published.
        const juce::ScopedLock lock (harmonicLock);
        opSpectrumPendingSince[(size_t) op] = -1.0e9;
    }

    refreshOperatorWaveName (op);
}

void PALIXAudioProcessor::resetOperatorHarmonics (int op)
{
    if (op < 0 || op > 3)
        return;

    setOperatorHarmonicTable (op, op == 0 ? palix::makeSawHarmonicTable() : palix::makeSineHarmonicTable());
}
