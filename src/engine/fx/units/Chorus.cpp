/*
 * Sweeps two delay taps around a smoothed centre and feeds the taps back into their lines. The
 * block version works in stretches: it first moves the LFO and the centre and stores the delays'
 * parts, then computes the sines together, then runs the lines sample by sample. Call update after
 * prepare, because rate, depth and centre are held in units of the sample rate.
 */
#include "engine/fx/units/Chorus.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/LfoSineBatch.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void Chorus::prepare (double sr)
{
    sampleRate = (float) sr;
    lines.allocate (sr, 0.06);
    lfo.restart();
    centreCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.03)));
    smoothedCentre = targetCentre;
}

void Chorus::update (float rate, float d, float fb, float w, float offset) noexcept
{
    lfo.rate = chorusRateHz (clamp01 (rate)) / sampleRate;
    depth = chorusDepthSeconds (clamp01 (d)) * sampleRate;
    // At most 0.7, so the repeats die away.
    feedback = clamp01 (fb) * 0.7f;
    width = clamp01 (w);
    targetCentre = chorusOffsetSeconds (clamp01 (offset)) * sampleRate;
}

void Chorus::processBlock (float* left, float* right, int n) noexcept
{
    constexpr int chunk = 64;
    float phaseL[chunk], phaseR[chunk], sineL[chunk], sineR[chunk], centre[chunk], swing[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        for (int j = 0; j < m; ++j)
        {
            lfo.step();
            smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
            centre[j] = smoothedCentre;
            // The swing never takes the tap closer than 2 samples when the centre allows it:
            // centre 90 and depth 200 give a swing of 88, so delays run from 2 to 178.
            swing[j] = std::min (std::max (smoothedCentre - 2.0f, 0.0f), depth);
            phaseL[j] = lfo.phase;
            phaseR[j] = lfoPhaseAhead (lfo.phase, 0.25f * width);
        }
        lfoSinePairs (phaseL, phaseR, sineL, sineR, m);

        float* l = left + start;
        float* r = right + start;
        float lastL = lines.lastLeft, lastR = lines.lastRight;
        // This loop can't be split up, since each write needs the tap read one sample earlier. The
        // read comes before the write, as in processSample; swapping them would shift the delay.
        for (int j = 0; j < m; ++j)
        {
            const float tapL = lines.left.read (centre[j] + swing[j] * sineL[j]);
            const float tapR = lines.right.read (centre[j] + swing[j] * sineR[j]);
            lines.left.write (l[j] + lastL * feedback);
            lines.right.write (r[j] + lastR * feedback);
            lastL = tapL;
            lastR = tapR;
            l[j] = tapL;
            r[j] = tapR;
        }
        // Stored back so that the next stretch, or a processSample call, continues the same
        // feedback.
        lines.lastLeft = lastL;
        lines.lastRight = lastR;
    }
}

void Chorus::reset() noexcept
{
    lines.clear();
    smoothedCentre = targetCentre;
    lfo.correction = 0.0f;
}
} // namespace palix::fx
