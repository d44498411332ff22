// Note stealing in a 16-voice synthesiser: the stolen note's 5 ms tail and the
// glide of the note that takes its voice.
#include "../core/Analysis.h"
#include "../core/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using voicetest::VoiceRig;

namespace
{
constexpr float busLevel = 0.05f; // 16 voices summed stay well inside ±1

// Operator A only, a sine into its bus; every note starts at time 0.
void setUp (VoiceRig& rig, const std::vector<int>& notes)
{
    rig.set (slot::out + 0, busLevel);
    rig.setGlide (0.1f, 0.0f);
    for (const int n : notes)
        rig.noteOn (n, 127);
}

std::vector<int> sixteenNotes()
{
    std::vector<int> notes;
    for (int n = 48; n < 64; ++n)
        notes.push_back (n);
    return notes;
}

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

class VoiceSteal : public ::testing::TestWithParam<std::pair<double, int>>
{
};

// The 17th note steals a voice. Its old note goes on in the tail, frozen and faded
// linearly to 0 over tailLength samples; the new note starts at the stolen pitch and
// glides to its own, reaching the geometric mean of the two after half the glide.
TEST_P (VoiceSteal, StolenNoteFadesLinearlyAndTheNewNoteGlidesFromItsPitch)
{
    const double sr = GetParam().first;
    const int fadeLength = GetParam().second;
    const int block = (int) (sr / 100.0); // 10 ms blocks: the glide is read every block

    VoiceRig stolen (sr, 16), untouched (sr, 16);
    setUp (stolen, sixteenNotes());
    setUp (untouched, sixteenNotes());
    stolen.render (2048);
    untouched.render (2048);

    // The new note's attack is so slow that its first samples hardly count.
    stolen.set (slot::ampAttack + 0, 10.0f);
    int before[16];
    for (int v = 0; v < 16; ++v)
        before[v] = stolen.voices[(size_t) v]->getCurrentlyPlayingNote();
    stolen.noteOn (72, 127);

    PALIXVoice* voice = nullptr;
    int oldNote = -1;
    for (int v = 0; v < 16; ++v)
        if (stolen.voices[(size_t) v]->getCurrentlyPlayingNote() == 72)
        {
            voice = stolen.voices[(size_t) v];
            oldNote = before[v];
        }
    ASSERT_NE (voice, nullptr);
    ASSERT_EQ (voice->tailLength, fadeLength);
    EXPECT_FLOAT_EQ (voice->freq, (float) noteHz (oldNote));

    // The old note on its own, as it would have gone on.
    VoiceRig alone (sr);
    setUp (alone, { oldNote });
    alone.render (2048);

    const int length = 5 * block; // 50 ms
    const auto x = stolen.render (length, block);
    EXPECT_NEAR (voice->freq / std::sqrt (noteHz (oldNote) * noteHz (72)), 1.0, 1e-4);
    EXPECT_NEAR (voice->glidedNote, 0.5f * (float) (oldNote + 72), 1e-3f);
    const auto y = untouched.render (length, block);
    const auto z = alone.render (length, block);

    // The stolen voice's part of the output: its tail plus the barely started note.
    double worst = 0.0, loudest = 0.0;
    for (int i = 0; i < 2 * fadeLength; ++i)
    {
        const double t = (double) x[0][(size_t) i] - y[0][(size_t) i] + z[0][(size_t) i];
        const double fade = i < fadeLength ? (double) (fadeLength - i) / fadeLength : 0.0;
        worst = std::max (worst, std::abs (t - z[0][(size_t) i] * fade));
        loudest = std::max (loudest, std::abs (z[0][(size_t) i] * fade));
    }
    EXPECT_LT (worst, 1e-3 * busLevel);
    EXPECT_GT (loudest, 0.2 * busLevel); // the fade has something to show
}

INSTANTIATE_TEST_SUITE_P (Rates, VoiceSteal,
                          ::testing::Values (std::make_pair (44100.0, 220), std::make_pair (96000.0, 480)));

TEST (VoiceTail, LengthFollowsTheSampleRate)
{
    for (const auto& [sr, expected] : { std::pair { 44100.0, 220 }, std::pair { 96000.0, 480 }, std::pair { 1000.0, 8 } })
    {
        VoiceRig rig (sr);
        EXPECT_EQ (rig.voice->tailLength, expected) << sr;
    }
}

// Stopping a note whose operators are all silent leaves nothing to fade; a second
// hard stop within the fade replaces the running tail by the newer note.
TEST (VoiceTail, CaptureOnlyWhatSoundsAndReplaceARunningTail)
{
    // A renders only as a modulator of B, whose output is too quiet to render.
    VoiceRig rig (44100.0);
    rig.set (slot::out + 0, 0.0f);
    rig.set (slot::fmAmount (0, 1), 0.5f);
    rig.set (slot::out + 1, 0.00001f);
    rig.noteOn (60, 127);
    rig.render (1024);
    ASSERT_EQ (rig.voice->snapshot.active[0], 1);
    rig.voice->stopNote (0.0f, false);
    EXPECT_EQ (rig.voice->tail.remaining, 0);
    EXPECT_EQ (voicetest::peakAbs (rig.render (256)[0]), 0.0);

    rig.set (slot::out + 0, 1.0f);
    rig.noteOn (60, 127);
    rig.render (1024);
    rig.voice->stopNote (0.0f, false);
    EXPECT_EQ (rig.voice->tail.remaining, 220);
    EXPECT_FLOAT_EQ (rig.voice->tail.startLevel[0], 1.0f);

    rig.render (100);
    EXPECT_EQ (rig.voice->tail.remaining, 120);
    rig.set (slot::out + 0, 0.5f);
    rig.noteOn (67, 127);
    rig.render (1024);
    rig.voice->stopNote (0.0f, false);
    EXPECT_EQ (rig.voice->tail.remaining, 220);
    EXPECT_FLOAT_EQ (rig.voice->tail.startLevel[0], 0.5f);

    // The tail plays the second note's pitch (392 Hz) and then stops.
    const auto out = rig.render (512, 512)[0];
    EXPECT_GT (voicetest::peakAbs ({ out.begin(), out.begin() + 20 }), 0.4);
    EXPECT_EQ (voicetest::peakAbs ({ out.begin() + 220, out.end() }), 0.0);
}

// The tail keeps the frozen FM, ring and sync routing of its last block: a stolen
// note fades as the same sound, not as plain sines.
TEST (VoiceTail, KeepsTheFrozenRouting)
{
    struct Case
    {
        const char* what;
        void (*setUp) (VoiceRig&);
    };
    const Case cases[] = {
        { "B modulates A",
          [] (VoiceRig& rig)
          {
              rig.set (slot::level + 1, 1.0f);
              rig.set (slot::fmAmount (1, 0), 0.4f);
              rig.set (slot::fb + 1, 0.3f);
          } },
        { "A ring-modulated by B",
          [] (VoiceRig& rig)
          {
              rig.set (slot::coarse + 1, 3.0f);
              rig.set (slot::ring, 2.0f);
              rig.set (slot::ringmix, 0.7f);
          } },
        { "A synced to a silent B",
          [] (VoiceRig& rig)
          {
              rig.set (slot::coarse, 3.0f);
              rig.set (slot::fine, 0.4f);
              rig.set (slot::sync, 2.0f);
          } },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (44100.0), reference (44100.0);
        for (auto* r : { &rig, &reference })
        {
            r->setTable (1, makeSineHarmonicTable());
            c.setUp (*r);
            r->noteOn (69, 127);
            r->render (1024, 1024);
        }
        ASSERT_EQ (rig.voice->snapshot.active[1], 1) << c.what;

        rig.voice->stopNote (0.0f, false);
        const auto faded = rig.render (220, 220)[0];
        const auto going = reference.render (220, 220)[0];
        double worst = 0.0;
        for (int i = 0; i < 220; ++i)
            worst = std::max (worst, std::abs (faded[(size_t) i] - going[(size_t) i] * (float) (220 - i) / 220.0));
        EXPECT_LT (worst, 1e-5) << c.what;
        EXPECT_GT (voicetest::peakAbs (going), 0.3) << c.what;
    }
}

// A note whose envelope decays to a sustain of 0 frees its voice, and the free voice
// then stops rendering: its operators no longer advance.
TEST (VoiceEnd, ANoteThatDecaysToSilenceFreesAndParksItsVoice)
{
    VoiceRig rig (44100.0);
    rig.set (slot::ampDecay, 0.01f);
    rig.set (slot::ampSustain, 0.0f);
    rig.noteOn (60, 127);
    rig.render (2048);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (rig.voice->env[0].stage, Envelope::stageSustain);
    EXPECT_EQ (rig.activity->rows[0].gate.load(), 0);
    const float parked = rig.voice->ops[0].phase;
    EXPECT_EQ (voicetest::peakAbs (rig.render (1024)[0]), 0.0);
    EXPECT_EQ (rig.voice->ops[0].phase, parked);
}
