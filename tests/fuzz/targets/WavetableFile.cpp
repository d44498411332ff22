// A wavetable or single-cycle WAV (parseWav), as the wavetable source and the harmonic editor's
// import read it, made into an operator's user wavetable as the import makes it.
//
// Checks: a refusal has a reason and no frames; a table has 1 to 256 frames of its frame size,
// finite samples and finite partials; a table of 2048-sample frames written by the wavetable
// writer reads back the same; the user wavetable made from it is valid and comes back from the
// state's text within its 16-bit step; the input never holds more heap than a wavetable's.
#include "engine/voice/UserWavetable.h"
#include "engine/voice/WavetableFile.h"
#include "kit/AudioChecks.h"
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"

#include <array>
#include <cmath>

namespace
{
bool finiteAll (const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace

VARN_FUZZ_TARGET (wavetable_file)
{
    // The file's frames as floats, twice over (the table and the user wavetable made from it).
    constexpr auto budget = varn::fuzz::readerRoom * 2;
    varn::fuzz::withinHeapBudget (budget, [&]
    {
        const auto table = varn::wtio::parseWav (data, size, "fuzzed");
        const bool hasFrames = table.frameCount > 0;
        VARN_FUZZ_CHECK (table.error.isEmpty() == hasFrames, "frames with a reason, or neither: " + table.error);
        if (! hasFrames)
        {
            VARN_FUZZ_CHECK (table.samples.empty() && table.frameSize == 0, "a refused file kept samples");
            return;
        }

        VARN_FUZZ_CHECK (table.frameCount <= varn::wtio::kMaxFrames && table.frameSize > 0, "frames " + juce::String (table.frameCount));
        VARN_FUZZ_CHECK (table.samples.size() == (size_t) table.frameCount * (size_t) table.frameSize, "the samples are not the frames");
        VARN_FUZZ_CHECK (finiteAll (table.samples.data(), table.samples.size()), "a sample that is not finite");

        std::array<float, varn::wtio::kMaxPartials> amps {}, phases {};
        for (int frame : { 0, table.frameCount - 1 })
        {
            table.harmonicsOfFrame (frame, amps.data(), phases.data());
            VARN_FUZZ_CHECK (finiteAll (amps.data(), amps.size()) && finiteAll (phases.data(), phases.size()), "partials that are not finite");
        }

        if (table.frameSize == varn::wtio::kExportFrameSize)
        {
            const auto written = varn::wtio::writeWavetableWav (table.samples);
            const auto back = varn::wtio::parseWav (written.getData(), written.getSize(), "back");
            VARN_FUZZ_CHECK (back.error.isEmpty() && back.frameSize == table.frameSize && back.samples == table.samples,
                             "a written wavetable reads back otherwise: " + back.error);
        }

        if (const auto user = varn::wttab::makeWtUser (table))
        {
            VARN_FUZZ_CHECK (user->isValid(), "the user wavetable made from it is not valid");
            const auto back = varn::wttab::decodeWtUser (varn::wttab::encodeWtUser (*user), user->frameCount, user->name);
            VARN_FUZZ_CHECK (back != nullptr && back->frames.size() == user->frames.size(), "the user wavetable does not come back from its text");
            for (size_t i = 0; i < user->frames.size(); ++i)
                VARN_FUZZ_CHECK (std::abs (back->frames[i] - juce::jlimit (-1.0f, 1.0f, user->frames[i])) <= 1.0f / 32767.0f,
                                 "a user wavetable sample comes back as " + juce::String (back->frames[i]));
        }
    });
    return 0;
}

VARN_FUZZ_SEEDS (wavetable_file)
{
    std::vector<float> frames (3 * varn::wtio::kExportFrameSize);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto frame = (float) (i / (size_t) varn::wtio::kExportFrameSize);
        const auto phase = (float) (i % (size_t) varn::wtio::kExportFrameSize) / (float) varn::wtio::kExportFrameSize;
        frames[i] = std::sin (6.2831853f * phase) + 0.3f * frame * std::sin (6.2831853f * 3.0f * phase);
    }
    return {
        { "wavetable-3", varn::wtio::writeWavetableWav (frames) },
        { "single-cycle-16", varn::fuzz::encodeAudio (".wav", 1, 16, 44100.0, 600) },
        { "stereo-24", varn::fuzz::encodeAudio (".wav", 2, 24, 48000.0, 256) },
    };
}
