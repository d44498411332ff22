// A voice whose block set-up depends on nothing that moved since the last block repeats
// that set-up instead of working it out again. Rendered through a snapshot that lasts
// from block to block (as the processor renders) and through a fresh one every block
// (which never repeats), the same voices give the same samples bit for bit, whatever
// moves in between: parameters (the envelopes' too), the pitch wheel, a glide, a legato
// retrigger, a row of the route bank, the voicing lanes, the block length.

#include "ModRig.h"

#include "engine/voice/ParamTable.h"
#include "support/VectorPaths.h"

#include <gtest/gtest.h>

#include <functional>

namespace slot = palix::slot;
namespace modsrc = palix::modsrc;
using voicetest::ModRig;

namespace
{
// One scenario, which play renders twice: once with the lasting snapshot, once without.
struct Case
{
    const char* name;
    // Called before the block that starts at `sample` (48 kHz).
    std::function<void (ModRig&, int sample)> atBlock;
    // Must depend on the round alone, since play also asks again for the previous round's length.
    // Results have to be positive and fit the 1024-sample buffer.
    std::function<int (int round)> blockLength;
    // Some block repeats its set-up (1), none does (0), or either (-1: the voicing
    // lanes' drift holds its cents for some blocks only).
    int repeats;
};

// Samples per channel, plus the repeated set-ups summed over all voices.
struct Take
{
    std::vector<std::vector<float>> out;
    uint32_t repeated = 0;
};

Take play (const Case& c, bool lasting)
{
    ModRig m (16, 48000.0);
    // Lives outside the block loop so that it can carry a set-up from one block to the next, yet
    // is new for each take.
    palix::ParamSnapshot snapshot (nullptr);
    m.rig.synth.together = true;
    m.rig.synth.kept = lasting ? &snapshot : nullptr;
    m.rig.setTable (1, palix::makeSawHarmonicTable());
    m.rig.set (slot::out + 1, 0.3f);
    m.rig.set (slot::level + 1, 0.8f);
    m.rig.set (slot::fmAmount (1, 0), 0.2f);
    m.rig.set (slot::out + 0, 0.4f);

    Take t;
    t.out.resize (8);
    juce::AudioBuffer<float> buffer (8, 1024);
    juce::MidiBuffer none;
    int sample = 0;
    // Runs for at least one second; the last block may overshoot, as 188 blocks of 256 give 48128
    // samples. Both takes overshoot alike, so their lengths still match.
    for (int round = 0; sample < 48000; ++round)
    {
        if (round == 0)
            for (int n = 0; n < 6; ++n)
                m.rig.noteOn (48 + 5 * n, 90 + n);
        // True only for the first block that starts at or after 36000. With blocks of 256 that is
        // sample 36096, as the one before started at 35840. Three of the six notes are released,
        // so releasing and held voices are compared side by side. In round 0 the first test fails,
        // so blockLength is not asked for round -1.
        if (sample >= 36000 && sample - c.blockLength (round - 1) < 36000)
            for (int n = 0; n < 3; ++n)
                m.rig.noteOff (48 + 5 * n);
        // Comes after the note events and before rendering, so a change already counts in this
        // block.
        c.atBlock (m, sample);
        const int n = c.blockLength (round);
        m.bank.beginBlock();
        // The synthesiser adds its voices to the buffer, so leftovers of the last block would
        // otherwise be mixed in.
        buffer.clear();
        m.rig.synth.renderNextBlock (buffer, none, 0, n);
        for (int ch = 0; ch < 8; ++ch)
            t.out[(size_t) ch].insert (t.out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        sample += n;
    }
    for (auto* v : m.rig.voices)
        t.repeated += v->repeatedSetUps;
    return t;
}

int blocksOf256 (int) { return 256; }

// Set once, at `at` samples.
std::function<void (ModRig&, int)> once (int at, std::function<void (ModRig&)> change)
{
    // Captured by value, because the returned function outlives this call inside the cases table.
    return [at, change] (ModRig& m, int sample)
    {
        // Picks the block that contains the moment, so it need not be a block start. The window
        // assumes blocks of 256; with other lengths the change could be missed or made twice.
        if (sample <= at && at < sample + 256)
            change (m);
    };
}

// Changes tested with sample == need a multiple of 256, or they would silently not happen: 4096 is
// block 16, 12800 block 50.
const Case cases[] = {
    { "held notes", [] (ModRig&, int) {}, blocksOf256, 1 },
    { "changing block lengths", [] (ModRig&, int) {}, [] (int r) { return 64 + (r * 37) % 400; }, 1 },
    { "a level and an FM depth set while the notes hold",
      [] (ModRig& m, int sample)
      {
          if (sample == 4096)
              m.rig.set (slot::level + 1, 0.5f);
          if (sample == 12800)
              m.rig.set (slot::fmAmount (1, 0), 0.35f);
      },
      blocksOf256, 1 },
    { "the sustain level and the release time set while the notes hold",
      [] (ModRig& m, int sample)
      {
          // 0.05 s is 2400 samples, about a quarter of the way to the sustain change at 9984.
          if (sample == 0)
              for (int k = 0; k < 2; ++k)
                  m.rig.set (slot::ampDecay + k, 0.05f);
          if (sample == 9984)
              m.rig.set (slot::ampSustain + 1, 0.3f);
          // Set ahead of the note-offs, so the new time has to show up later, when the notes are
          // released.
          if (sample == 30720)
              m.rig.set (slot::ampRelease + 0, 0.002f);
      },
      blocksOf256, 1 },
    { "a value that lasts past the count (the pitch wheel)",
      once (8192, [] (ModRig& m) { m.rig.synth.handlePitchWheel (1, 12000); }), blocksOf256, 1 },
    { "the bend range, a parameter, moves the same bend", [] (ModRig& m, int sample)
      {
          // 12000 lies above the wheel's centre of 8192, so the notes are already bent when the
          // range alone changes at 10240.
          if (sample == 0)
              m.rig.synth.handlePitchWheel (1, 12000);
          if (sample == 10240)
              m.rig.set (slot::bendRange, 7.0f);
      },
      blocksOf256, 1 },
    { "a glide to a legato retrigger",
      [] (ModRig& m, int sample)
      {
          if (sample == 0)
              m.rig.setGlide (0.05f, 0.0f);
          if (sample == 9984)
              m.rig.voices[0]->retriggerLegato (55, 0.4f);
      },
      blocksOf256, 1 },
    { "a row that appears and goes",
      [] (ModRig& m, int sample)
      {
          if (sample == 7680)
              m.route ({ ModRig::row (modsrc::vel, "out.A", 0.3f) });
          // An empty list takes the row away again, so blocks before, during and after it are all
          // compared.
          if (sample == 20480)
              m.route ({});
      },
      blocksOf256, 1 },
    { "a macro row, the macro moved without a row change",
      [] (ModRig& m, int sample)
      {
          // In place before the first block renders, so the expected count of zero holds for the
          // whole take.
          if (sample == 0)
              m.route ({ ModRig::row (modsrc::macro1, "out.B", 0.5f) });
          if (sample == 15360)
              m.rig.values[(size_t) slot::macros].store (0.7f); // read every block
      },
      blocksOf256, 0 },
    { "voicing lanes that drift", once (0, [] (ModRig& m)
      {
          m.rig.set (slot::voicingOn, 1.0f);
          m.rig.set (slot::voicingAnalog, 0.6f);
          m.rig.set (slot::voicingDetune, 0.5f);
          m.rig.set (slot::voicingEnv, 0.5f);
      }),
      blocksOf256, -1 },
    { "voicing on, analog at zero", once (0, [] (ModRig& m)
      {
          // Analog at zero leaves the lanes neutral, so unlike the drifting case this one must
          // repeat.
          m.rig.set (slot::voicingOn, 1.0f);
          m.rig.set (slot::voicingAnalog, 0.0f);
      }),
      blocksOf256, 1 },
    { "operator B switched off and on", [] (ModRig& m, int sample)
      {
          if (sample == 5120)
              m.rig.set (slot::on + 1, 0.0f);
          if (sample == 17920)
              m.rig.set (slot::on + 1, 1.0f);
      },
      blocksOf256, 1 },
};
} // namespace

TEST (KeptSetUp, RepeatingTheSetUpGivesTheSamplesOfWorkingItOut)
{
    for (auto path : varn::test::availableVectorPaths())
    {
        varn::test::VectorPathScope scope (path);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (path == palix::simd::Path::avx2 ? "avx2: " : "sse2: ") + c.name);
            const auto kept = play (c, true);
            const auto fresh = play (c, false);
            // Guards the reference: if the fresh take repeated too, the comparison would prove
            // nothing.
            EXPECT_EQ (fresh.repeated, 0u);
            if (c.repeats == 1)
            {
                EXPECT_GT (kept.repeated, 0u);
            }
            else if (c.repeats == 0)
            {
                EXPECT_EQ (kept.repeated, 0u);
            }
            // Two silent takes would also match, so at least one channel has to carry signal.
            bool sound = false;
            for (size_t ch = 0; ch < 8; ++ch)
            {
                ASSERT_EQ (kept.out[ch].size(), fresh.out[ch].size());
                size_t first = kept.out[ch].size();
                // Stops at the first difference, so a failure reports one index per channel; first
                // equal to the size means none was found. The sign bits are compared as well
                // because 0 and -0 are equal under ==, and a NaN counts as a difference.
                for (size_t i = 0; i < kept.out[ch].size() && first == kept.out[ch].size(); ++i)
                    if (! (kept.out[ch][i] == fresh.out[ch][i]) || std::signbit (kept.out[ch][i]) != std::signbit (fresh.out[ch][i]))
                        first = i;
                EXPECT_EQ (first, kept.out[ch].size()) << "channel " << ch;
                for (float x : kept.out[ch])
                    sound = sound || std::abs (x) > 1.0e-3f;
            }
            EXPECT_TRUE (sound);
        }
    }
}
