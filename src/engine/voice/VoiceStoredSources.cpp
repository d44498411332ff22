#include "engine/voice/Voice.h"
#include "engine/voice/VoiceStoredSources.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr int sourceSample = 5, sourceGranular = 6, sourceWavetable = 7;

    int nearestChoice (float v) noexcept
    {
        return std::isfinite (v) ? (int) std::lround (std::clamp (v, -1.0e6f, 1.0e6f)) : 0;
    }

    // A setting moved by its modulation and kept in 0..1 when the modulation is on.
    float unitModulated (float value, float modulation) noexcept
    {
        return modulation != 0.0f ? std::clamp (value + modulation, 0.0f, 1.0f) : value;
    }
} // namespace

void PALIXVoice::setUpStoredSources (int k, int source, int n, int startSample) noexcept
{
    const float* mod = modValues;
    auto& op = ops[k];

    const smp::SampleStore* samples = links != nullptr ? links->samples : nullptr;
    if ((source == sourceSample || source == sourceGranular) && samples != nullptr)
    {
        SampleParams p;
        p.start = unitModulated (param (slot::sstart + k, 0.0f), mod[storeddest::sstart + k]);
        p.loopMode = std::clamp (nearestChoice (param (slot::sloop + k, 0.0f)), 0, 2);
        p.loopStart = param (slot::slstart + k, 0.0f);
        p.loopEnd = param (slot::slend + k, 1.0f);
        p.loopXfade = param (slot::sxfade + k, 0.01f);
        p.reverse = param (slot::srev + k, 0.0f) > 0.5f;
        p.grainPos = std::clamp (param (slot::gpos + k, 0.25f) + mod[storeddest::gpos + k], 0.0f, 1.0f);
        p.spray = unitModulated (param (slot::gspray + k, 0.05f), mod[storeddest::gspray + k]);
        p.grainSize = applyModSkewed (param (slot::gsize + k, 0.08f), mod[storeddest::gsize + k], { 0.005f, 0.5f, 0.08f });
        p.density = applyModSkewed (param (slot::gdensity + k, 20.0f), mod[storeddest::gdensity + k], { 1.0f, 200.0f, 20.0f });
        p.jitter = applyModSkewed (param (slot::gjitter + k, 0.0f), mod[storeddest::gjitter + k], { 0.0f, 1200.0f, 50.0f });

        // A modulated grain size or density glides the grain gain across the block
        // (and once more after the modulation stops, back to the plain value).
        const bool grainMod = mod[storeddest::gsize + k] != 0.0f || mod[storeddest::gdensity + k] != 0.0f;
        p.rampLength = grainMod || grainModulated[k] != 0 ? n : 0;
        grainModulated[k] = grainMod ? 1 : 0;
        p.windowShape = nearestChoice (param (slot::gshape + k, 0.0f));

        const float a4 = param (slot::a4Hz, 440.0f);
        const float root = a4 * std::exp2 ((param (slot::sroot + k, 60.0f) - 69.0f) / 12.0f);
        op.setupSample (source == sourceSample ? 1 : 2, sampleSlotInfo (*samples, k), startSample, p, root);
    }
    else if (op.sampler.playing())
    {
        op.sampler.stop();
    }

    const wt::TableStore* tables = links != nullptr ? links->wavetables : nullptr;
    const bool wavetable = source == sourceWavetable && tables != nullptr;
    wt::ReaderParams w;
    if (wavetable) // a reader that is off reads no settings
    {
        w.position = unitModulated (param (slot::wtpos + k, 0.0f), mod[storeddest::wtpos + k]);
        w.warp = unitModulated (param (slot::wtwarp + k, 0.0f), mod[storeddest::wtwarp + k]);
        w.spread = unitModulated (param (slot::wtspread + k, 0.0f), mod[storeddest::wtspread + k]);
        w.warpMode = nearestChoice (param (slot::wtmode + k, 0.0f));
    }
    op.wavetable.setup (wavetable, tables != nullptr ? tables->live (k) : nullptr, w, n, op.sampleRate);
}

void PALIXVoice::followStoredSources (int k, int startSample) noexcept
{
    if (links == nullptr)
        return;
    auto& op = ops[k];
    if (links->samples != nullptr && op.sampler.playing())
        op.sampler.update (sampleSlotInfo (*links->samples, k), startSample);
    if (links->wavetables != nullptr)
        op.wavetable.setData (links->wavetables->live (k), op.sampleRate);
    // Like the WAVE table, an operator that is not rendered ends its table crossfade
    // at once: nothing advances it, and the table it fades from is released once it
    // has been retired long enough, so a later block must not read it.
    op.wavetable.oldData = nullptr;
    op.wavetable.xfadePos = 1.0f;
}

void PALIXVoice::followStoredSourcesInTail (int startSample) noexcept
{
    if (links == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
    {
        auto& op = tail.ops[k];
        if (links->samples != nullptr && op.sampler.playing())
            op.sampler.update (sampleSlotInfo (*links->samples, k), startSample);
        if (links->wavetables != nullptr)
            op.wavetable.setData (links->wavetables->live (k), op.sampleRate);
    }
}

} // namespace palix
