// The file path of REVERB "IR": the slot's convolution engine wrapped in a pre-delay,
// a tone tilt and a feedback loop of exactly 64 samples, run in the rack's IR work
// buffer and blended like every unit.
#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/IrEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace palix::fx
{
// Consumes a pending reset request for the file convolution and hands back the engine it was
// given. The request bit is cleared and the slot marked for an update even when there is no
// engine, so the request does not wait for one to appear.
juce::dsp::Convolution* resetConvolutionIfAsked (UnitSlot& slot, juce::dsp::Convolution* engine) noexcept
{
    const auto bit = resetBitOfKind (kindReverbIrFile);
    if ((slot.resetRequests & bit) != 0)
    {
        if (engine != nullptr)
            slot.ir.resetEngine();
        slot.resetRequests &= ~bit;
        slot.needsUpdate = true;
    }
    return engine;
}

namespace
{
    // The min and max stop the step from overshooting: 0.95 with a step of 0.1 and target 1 gives
    // 1, not 1.05. A value already on target stays there.
    inline float stepTowards (float r, float target, float step) noexcept
    {
        if (r < target)
            return std::min (r + step, target);
        if (r > target)
            return std::max (r - step, target);
        return r;
    }

    // Convolves samples [start, start + count) of both channels of the work buffer in place.
    void convolve (UnitSlot& slot, juce::dsp::Convolution* engine, juce::AudioBuffer<float>& work, int start,
                   int count) noexcept
    {
        // This runs before the early return, so a reset request is consumed even when nothing gets
        // convolved.
        resetConvolutionIfAsked (slot, engine);
        if (engine == nullptr || count <= 0 || ! slot.ir.isEnginePrepared())
            return; // an engine that was never prepared leaves the signal as it is
        juce::dsp::AudioBlock<float> block (work.getArrayOfWritePointers(), 2, (size_t) start, (size_t) count);
        slot.ir.process (block);
    }
} // namespace

// Fades the input in by the slot's ramp, runs it through pre-delay, convolution, tone and feedback
// in the work buffer, then blends that into left and right in place. A null right is a mono slot:
// left feeds both work channels and only left is written.
void runFileIr (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n, float& mixCursor,
                float mixStep, float rampTarget) noexcept
{
    auto* engine = slot.ir.getConvolution();
    auto* work = rack.irScratch;
    if (work == nullptr || work->getNumChannels() < 2 || rack.irBlock <= 0)
    {
        // no work buffer before the rack's prepare: the audio passes
        mixCursor += (float) n * mixStep;
        // The ramp lands on its target at once, while the mix cursor has moved the same n steps
        // the blend loop would have taken.
        slot.ramp = rampTarget;
        return;
    }

    // Samples from here up to n have no wet signal and stay dry in the blend.
    const int used = std::min ({ n, work->getNumSamples(), rack.irBlock });
    float* wl = work->getWritePointer (0);
    float* wr = work->getWritePointer (1);
    const float rampStep = rack.rampStep;
    auto* chain = engine != nullptr ? slot.ir.getChain() : nullptr;

    // The chain has to look at the request before convolve does, because that call clears the bit.
    if (chain != nullptr && (slot.resetRequests & resetBitOfKind (kindReverbIrFile)) != 0)
        chain->reset();

    bool active = false;
    if (chain != nullptr)
    {
        auto& c = *chain;
        const auto& p = slot.values;
        const float a = irFeedbackAmount (p[8]);
        const float t = irToneAmount (p[6]);
        // The limit of preLength - 2 keeps the delay shorter than the line, so the read position
        // cannot wrap round onto newer samples.
        const auto samples = irPreDelaySamples (p[7], c.sampleRate, c.preLength - 2);
        if (samples != c.lastPreDelay)
            c.preDelay = c.lastPreDelay = samples;
        if (t != c.lastTone)
        {
            c.toneOn = t != 0.0f;
            // Up to 9 dB either way: t = 1 gives about 2.82, t = -0.5 about 0.6.
            c.toneGain = std::pow (10.0f, t * 9.0f / 20.0f);
            c.lastTone = t;
            // The feedback low-pass depends on the tone as well, so an impossible amount forces
            // the setup below to run again.
            c.lastFeedback = -1.0f;
        }
        if (a != c.lastFeedback)
        {
            c.feedbackLoop.setup (a, t);
            c.lastFeedback = a;
        }

        const bool needed = c.preDelay > 0 || c.toneOn || a > 0.0f;
        // The lines stand still while the chain is bypassed; without this, old audio would sound
        // when it comes back in.
        if (needed && ! c.active)
            c.reset();
        // Tested before feedbackOn is overwritten, so the rings are emptied once, on the switch
        // from on to off.
        if ((! needed || ! (a > 0.0f)) && c.feedbackOn)
            c.clearFeedback();
        c.feedbackOn = a > 0.0f;
        c.active = active = needed;
    }

    float r = slot.ramp;
    if (active)
    {
        auto& c = *chain;
        // The rings are filled only after a chunk is convolved, so with feedback a chunk may not
        // exceed the 64-sample loop; otherwise it would read slots not yet refilled.
        const int chunk = c.feedbackOn ? IrFileChain::ringSize : std::max (used, 1);
        const float norm = c.feedbackOn ? slot.ir.feedbackNorm() : 1.0f;
        for (int o = 0; o < used; o += chunk)
        {
            const int count = std::min (chunk, used - o);
            for (int j = 0; j < count; ++j)
            {
                r = stepTowards (r, rampTarget, rampStep);
                const int i = o + j;
                float inL = r * left[i];
                float inR = r * (right != nullptr ? right[i] : left[i]);
                // The slot read here is rewritten after the convolution and next read 64 samples
                // later. With ringPos 40 and j 30 it is 70 & 63 = 6.
                const auto ring = (size_t) ((c.ringPos + j) & (IrFileChain::ringSize - 1));
                if (c.feedbackOn)
                {
                    inL += c.ringLeft[ring];
                    inR += c.ringRight[ring];
                }
                c.preLeft[(size_t) c.preWrite] = inL;
                c.preRight[(size_t) c.preWrite] = inR;
                // Adding preLength keeps the dividend from going negative: write 3, delay 10,
                // length 100 reads 93. A delay of 0 reads the sample just written.
                const auto readAt = (size_t) ((c.preWrite + c.preLength - c.preDelay) % c.preLength);
                wl[i] = c.preLeft[readAt];
                wr[i] = c.preRight[readAt];
                c.preWrite = (c.preWrite + 1) % c.preLength;
            }

            convolve (slot, engine, *work, o, count);

            for (int j = 0; j < count; ++j)
            {
                const int i = o + j;
                if (c.toneOn)
                {
                    wl[i] = irToneTilt (wl[i], c.toneStateLeft, c.toneCoeff, c.toneGain);
                    wr[i] = irToneTilt (wr[i], c.toneStateRight, c.toneCoeff, c.toneGain);
                }
                if (c.feedbackOn)
                {
                    const auto ring = (size_t) ((c.ringPos + j) & (IrFileChain::ringSize - 1));
                    c.ringLeft[ring] = c.feedbackLoop.shape (wl[i] * norm, 0);
                    c.ringRight[ring] = c.feedbackLoop.shape (wr[i] * norm, 1);
                }
            }
            // Advancing by count rather than 64 keeps the loop at 64 samples across short chunks:
            // 100 samples from position 0 run as 64 and 36 and leave it at 36.
            c.ringPos = (c.ringPos + count) & (IrFileChain::ringSize - 1);
        }
    }
    else
    {
        for (int i = 0; i < used; ++i)
        {
            r = stepTowards (r, rampTarget, rampStep);
            wl[i] = r * left[i];
            wr[i] = r * (right != nullptr ? right[i] : left[i]);
        }
        convolve (slot, engine, *work, 0, used);
    }

    // The slot blend, with the ramp stepping exactly as it did for the input above.
    r = slot.ramp;
    float m = mixCursor;
    for (int j = 0; j < n; ++j)
    {
        m += mixStep;
        r = stepTowards (r, rampTarget, rampStep);
        const float dryL = left[j];
        const float dryR = right != nullptr ? right[j] : 0.0f;
        float wetL = dryL, wetR = dryR;
        if (j < used)
        {
            wetL = wl[j];
            wetR = wr[j];
            // The engine was fed only r of the input, so the rest is filled in dry. At r = 0.5 an
            // engine that passes its input unchanged gives 0.5 + 0.5 of dry, and the blend then
            // changes nothing.
            if (r < 1.0f)
            {
                wetL += (1.0f - r) * dryL;
                wetR += (1.0f - r) * dryR;
            }
        }
        left[j] = dryL + r * m * (wetL - dryL);
        if (right != nullptr)
            right[j] = dryR + r * m * (wetR - dryR);
    }
    // Stored only now, since the blend loop had to start again from the old ramp value.
    slot.ramp = r;
    mixCursor = m;
}
} // namespace palix::fx
