// The voice-side categories: tuning, source types, spectra, FM matrix, filters, envelopes
// and the note tools, each run over many seeds.
#include "RandomiseFixture.h"

#include "engine/voice/BuiltInWavetables.h"
#include "engine/voice/UserWavetable.h"
#include "params/SyncDivisions.h"
#include "ui/keys/ChordLibrary.h"

#include <algorithm>

using namespace randtest;

namespace
{
// Builds 0.1 s of a sine at 48 kHz. The signal starts at frame 4 and leaves four silent frames at
// either end of the buffer, and length counts only the 4800 frames between them.
palix::smp::SamplePtr shortSine()
{
    auto s = std::make_shared<palix::smp::SampleData>();
    const int n = 4800;
    s->audio.setSize (1, n + 8);
    s->audio.clear();
    for (int i = 0; i < n; ++i)
        s->audio.setSample (0, i + 4, 0.5f * std::sin (0.06f * (float) i));
    s->length = (uint32_t) n;
    s->channels = 1;
    s->sampleRate = 48000.0;
    s->id = 0xfeed0001;
    s->name = "sine";
    return s;
}

// Builds a user table of a single frame holding one sine cycle. Dividing by 512 rather than 511
// keeps the last sample from repeating the first, so the cycle wraps without a step.
std::shared_ptr<varn::wttab::WtUser> oneFrameTable()
{
    auto t = std::make_shared<varn::wttab::WtUser>();
    t->name = "ONE";
    t->frameCount = 1;
    t->frames.resize (512);
    for (int i = 0; i < 512; ++i)
        t->frames[(size_t) i] = std::sin (juce::MathConstants<float>::twoPi * (float) i / 512.0f);
    // Each table takes a fresh id from the shared source instead of a fixed one.
    t->id = varn::wttab::nextWtUserId();
    return t;
}
} // namespace

TEST_F (RandomiseFixture, SourceTypesAndTuningTypesKeepTheirLimits)
{
    lightOnly ({ cat::tuning, cat::oscType });
    p().randomTuneTypes.store (true);
    // These sets gather what turned up across the seeds, so that the checks after the loops can
    // ask for full coverage and not just for legal values.
    std::set<int> sourcesB, sourcesC, modes, tablesD;
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        run (seed);
        const int srcA = plainInt ("op.A.src");
        // Operator A has tighter limits than the others: source 0 or 7 only, and no tuning type 2.
        // The loop below therefore starts at operator B.
        EXPECT_TRUE (srcA == 0 || srcA == 7) << seed;
        EXPECT_NE (plainInt ("op.A.tune"), 2) << seed;
        for (int op = 1; op < 4; ++op)
        {
            const int src = plainInt ("op." + letter (op) + ".src");
            // Sources 5 and 6 play a sample, and no operator has one loaded yet. Table 5 is ruled
            // out in the same way until a user table exists.
            EXPECT_TRUE (src != 5 && src != 6) << "no sample, yet source " << src;
            if (src == 7)
            {
                EXPECT_NE (plainInt ("op." + letter (op) + ".wttable"), 5) << "no user table, yet USER";
            }
            const int mode = plainInt ("op." + letter (op) + ".tune");
            modes.insert (mode);
            if (mode == 2)
            {
                // An equal-tempered note between C2 and C5 at the multiplier x1.
                const float semis = 12.0f * std::log2 (plain ("op." + letter (op) + ".freq") / 440.0f);
                // Semitones are counted from 440 Hz, so C5 at about 523.25 Hz gives 3 and C2 at
                // about 65.41 Hz gives -33. The 0.01 allows for rounding in the stored frequency.
                EXPECT_NEAR (semis, std::round (semis), 0.01f);
                EXPECT_GE (std::round (semis), -33.0f);
                EXPECT_LE (std::round (semis), 3.0f);
                EXPECT_EQ (plainInt ("op." + letter (op) + ".multi"), 4);
            }
        }
        const int coarse = plainInt ("op.C.coarse");
        EXPECT_TRUE (coarse >= 1 && coarse <= 8 && coarse != 6) << coarse;
        EXPECT_EQ (plain ("op.C.phase"), 0.0f);
    }
    // Operators B to D together must show all three tuning types.
    EXPECT_EQ (modes, (std::set<int> { 0, 1, 2 }));

    // A loaded sample and a user wavetable open the remaining choices.
    p().setOperatorSample (1, { "/tmp/sine.wav", {}, 0, false }, shortSine());
    // The sample goes to operator B (index 1) and the table to operator D (index 3), which leaves
    // C as the control that has neither.
    p().setOperatorWavetable (3, oneFrameTable());
    // If either load were refused, the checks below would fail for a misleading reason, so the
    // test stops here.
    ASSERT_NE (p().getOperatorSample (1), nullptr);
    ASSERT_NE (p().getOperatorWavetable (3), nullptr);
    for (juce::int64 seed = 1; seed <= 120; ++seed)
    {
        run (seed);
        sourcesB.insert (plainInt ("op.B.src"));
        sourcesC.insert (plainInt ("op.C.src"));
        if (plainInt ("op.D.src") == 7)
            tablesD.insert (plainInt ("op.D.wttable"));
    }
    EXPECT_TRUE (sourcesB.count (5) == 1 && sourcesB.count (6) == 1);
    // A sample opens sources 5 and 6 for its own operator only, so C must still not reach them.
    EXPECT_EQ (sourcesC.count (5) + sourcesC.count (6), 0u);
    // This is an exact set: C has to reach each of these sources within 120 seeds, and source 2
    // must not appear.
    EXPECT_EQ (sourcesC, (std::set<int> { 0, 1, 3, 4, 7 }));
    EXPECT_EQ (tablesD.count (5), 1u);
}

TEST_F (RandomiseFixture, FmMatrixHasOneToFourCablesAndBoundedOutputs)
{
    lightOnly ({ cat::fmMatrix });
    std::set<int> cableCounts;
    for (juce::int64 seed = 1; seed <= 150; ++seed)
    {
        run (seed);
        int cables = 0;
        for (int s = 0; s < 4; ++s)
            for (int d = 0; d < 4; ++d)
                if (s != d && plain ("mod." + letter (s) + "." + letter (d)) > 0.0f)
                {
                    // Any amount above 0 counts as a cable, so one that is too faint fails the
                    // 0.15 limit instead of being overlooked. The diagonal is left out of the
                    // count.
                    ++cables;
                    EXPECT_GE (plain ("mod." + letter (s) + "." + letter (d)), 0.15f - 1e-6f);
                }
        EXPECT_GE (cables, 1);
        EXPECT_LE (cables, 4);
        cableCounts.insert (cables);
        float total = 0.0f;
        for (int op = 0; op < 4; ++op)
            total += plain ("out." + letter (op));
        // The limit holds for the sum of the four operator outputs, not for each one.
        EXPECT_LE (total, 1.1f + 1e-5f) << seed;
        // The quoted product is 0.132, so the 0.13 limit leaves a little room for rounding.
        EXPECT_GT (plain ("out.A"), 0.13f) << seed; // at least 0.3 x 1.1 / 2.5
        const float fb = plain ("op.B.fb");
        EXPECT_TRUE (fb == 0.0f || fb < 0.35f);
    }
    // The limits above would also hold if each run drew the same number of cables, so all four
    // counts must appear.
    EXPECT_EQ (cableCounts, (std::set<int> { 1, 2, 3, 4 }));
}

TEST_F (RandomiseFixture, RandomSpectraHaveAStrongFundamentalAndStopAtPartial64)
{
    lightOnly ({ cat::waves });
    set ("rand.harm", 2.0f);
    int callbacks = 0;
    // Only calls with operator -1 are counted. Two passes of 40 seeds must give 80, which is one
    // such call per run however many operators changed.
    p().onSpectrumChanged = [&] (int op) { callbacks += op == -1 ? 1 : 0; };
    for (bool phases : { false, true })
    {
        set ("rand.phase", phases ? 1.0f : 0.0f);
        for (juce::int64 seed = 1; seed <= 40; ++seed)
        {
            run (seed);
            for (int op = 0; op < 4; ++op)
            {
                const auto s = p().getOperatorSpectrum (op);
                // Index 0 is the fundamental. It stays strong and keeps phase 0 in both passes,
                // even with random phases switched on.
                EXPECT_GE (s.amps[0], 0.7f);
                EXPECT_LT (s.amps[0], 1.0f);
                EXPECT_EQ (s.phases[0], 0.0f);
                EXPECT_EQ (p().getOperatorWaveName (op), "CUSTOM");
                // Index 64 is partial 65, the first one that has to be silent.
                for (int i = 64; i < s.numPartials; ++i)
                    ASSERT_EQ (s.amps[i], 0.0f) << "partial " << i + 1;
                for (int i = 1; i < s.numPartials; ++i)
                {
                    // A phase may differ from 0 only when random phases are on and the partial
                    // sounds, so a silent partial must not carry a leftover phase.
                    if (! phases || s.amps[i] == 0.0f)
                    {
                        ASSERT_EQ (s.phases[i], 0.0f);
                    }
                    EXPECT_LT (s.amps[i], 1.0f);
                }
            }
        }
    }
    EXPECT_EQ (callbacks, 80);
}

TEST_F (RandomiseFixture, PresetSpectraAndTheirBlendBelowFullAmount)
{
    lightOnly ({ cat::waves });
    set ("rand.harm", 1.0f);
    std::array<float, 256> amps {}, phases {};

    // At the full amount the spectrum is the preset, named after it. The wave rules draw
    // first here, so operator A's preset is the seed's first draw.
    run (5);
    // A second generator with the same seed replays the draw made inside the run. This breaks if
    // the wave rules come to draw anything before operator A's preset. The draw counts from 0 and
    // the presets from 1, hence k + 1.
    const int k = generator (5).nextInt (palix::kNumWavePresets);
    palix::fillWavePreset (k + 1, amps.data(), phases.data());
    auto s = p().getOperatorSpectrum (0);
    EXPECT_EQ (p().getOperatorWaveName (0), palix::wavePresetName (k + 1));
    for (int i = 0; i < s.numPartials; ++i)
        ASSERT_NEAR (s.amps[i], amps[(size_t) i], 1e-6f);

    // At 40 % it moves 40 % of the way and is CUSTOM.
    const auto before = p().getOperatorSpectrum (0);
    // The amount is lowered only after the first run, so the blend starts from a known full
    // preset.
    p().setRandomAmount (40);
    run (6);
    const int k2 = generator (6).nextInt (palix::kNumWavePresets);
    palix::fillWavePreset (k2 + 1, amps.data(), phases.data());
    s = p().getOperatorSpectrum (0);
    EXPECT_EQ (p().getOperatorWaveName (0), "CUSTOM");
    for (int i = 0; i < 64; ++i)
    {
        // The two spectra may differ in length, so a partial beyond the end of either is read as
        // 0. A partial at 0.5 with a preset value of 1.0 must land on 0.5 + 0.5 x 0.4 = 0.7.
        const float old = i < before.numPartials ? before.amps[i] : 0.0f;
        const float now = i < s.numPartials ? s.amps[i] : 0.0f;
        ASSERT_NEAR (now, old + (amps[(size_t) i] - old) * 0.4f, 1e-5f) << "partial " << i + 1;
    }
}

TEST_F (RandomiseFixture, WavesOffLeavesSpectraAndSourceSettingsAlone)
{
    lightOnly ({ cat::oscType });
    set ("rand.harm", 0.0f);
    p().setRandomiseCategory (cat::waves, false);
    // The reference values are taken before the first run and nothing is reset between seeds, so a
    // change that lasts to the end of the 40 runs shows up below.
    const auto spectrumB = p().getOperatorSpectrum (1);
    const float decay = plain ("op.B.pdecay"), vowel = plain ("op.C.vowel"), pos = plain ("op.D.wtpos");
    for (juce::int64 seed = 1; seed <= 40; ++seed)
        run (seed);
    const auto after = p().getOperatorSpectrum (1);
    EXPECT_EQ (after.numPartials, spectrumB.numPartials);
    // All 256 amplitudes are compared, including those beyond numPartials.
    EXPECT_TRUE (std::equal (after.amps, after.amps + 256, spectrumB.amps));
    EXPECT_EQ (plain ("op.B.pdecay"), decay);
    EXPECT_EQ (plain ("op.C.vowel"), vowel);
    EXPECT_EQ (plain ("op.D.wtpos"), pos);
}

TEST_F (RandomiseFixture, FiltersAndEnvelopesStayInTheirRanges)
{
    lightOnly ({ cat::filters, cat::envelopes });
    // This lies well above the 0.35 limit for a random cutoff here, so a run that writes the
    // cutoff without switching the filter on is noticed.
    set ("filter.1.cutoff", 0.9f);
    int secondOn = 0;
    const int runs = 200;
    for (juce::int64 seed = 1; seed <= runs; ++seed)
    {
        run (seed);
        if (plain ("filter.0.on") > 0.5f)
        {
            const int type = plainInt ("filter.0.type");
            EXPECT_TRUE (type == 0 || type == 8 || type == 9);
            EXPECT_GE (plain ("filter.0.cutoff"), 0.35f);
            EXPECT_LT (plain ("filter.0.cutoff"), 0.95f + 1e-6f);
            EXPECT_LT (plain ("filter.0.res"), 0.5f);
        }
        if (plain ("filter.1.on") > 0.5f)
        {
            ++secondOn;
            const int type = plainInt ("filter.1.type");
            EXPECT_TRUE (type == 1 || type == 2);
            EXPECT_LT (plain ("filter.1.cutoff"), 0.35f);
        }
        else if (secondOn == 0)
        {
            // This can be checked only until the filter is first switched on. From then on the
            // cutoff holds a random value instead of 0.9.
            EXPECT_EQ (plain ("filter.1.cutoff"), 0.9f) << "an unlit FILTER02 keeps its settings";
        }
        // The envelope checks sit outside the filter branches because they must hold for each
        // seed, whichever filters are on.
        EXPECT_GE (plain ("env.C.amp.sustain"), 0.3f);
        EXPECT_LT (plain ("env.C.amp.attack"), 0.2f);
        EXPECT_EQ (plain ("env.C.amp.rcurve"), 0.0f);
        EXPECT_LT (plain ("menv.3.attack"), 0.5f);
        EXPECT_GE (plain ("menv.4.release"), 0.03f - 1e-6f);
    }
    // The second filter may be on in 21 to 59 of the 200 runs.
    EXPECT_GT (secondOn, runs / 10);
    EXPECT_LT (secondOn, runs * 3 / 10);
}

TEST_F (RandomiseFixture, NoteToolsWriteMusicalSettings)
{
    lightOnly ({ cat::scale, cat::voice, cat::chord, cat::arp, cat::voicing });
    // These are the chord shapes a run may choose from, fetched from the chord library so that the
    // test follows any change to their intervals.
    std::vector<varn::ChordIntervals> shapes;
    for (int index : { 0, 1, 5, 6, 10, 11, 3, 4, 2, 23, 18, 16, 7, 8 })
        shapes.push_back (varn::factoryChordIntervals (index));
    std::set<int> rates;
    // Three divisions in three feels give the rates an arpeggio may use.
    for (int k : { 9, 8, 10 })
        for (int feel : { 0, 1, 2 })
            rates.insert (palix::syncDivisionIndex (k, feel));

    bool raised = false, voicingSeen = false;
    for (juce::int64 seed = 1; seed <= 120; ++seed)
    {
        // The grid is read before each run because the previous seed may have changed it already.
        std::array<float, palix::voicingTableSize> gridBefore {};
        p().getVoicingTable (gridBefore.data());
        run (seed);

        if (plain ("scale.on") > 0.5f)
        {
            const int type = plainInt ("scale.type");
            EXPECT_TRUE (type != 3 && type != 5 && type != 8 && type < 13) << type;
            EXPECT_EQ (plainInt ("scale.mode"), 0);
        }
        EXPECT_EQ (plain ("voice.retrigger"), 0.0f);
        EXPECT_LT (plain ("voice.glide"), 0.12f);

        if (plain ("chord.on") > 0.5f)
        {
            varn::ChordIntervals iv {};
            for (int i = 0; i < 6; ++i)
                iv[(size_t) i] = plainInt ("chord.iv" + juce::String (i));
            auto lowered = iv;
            // A chord that matches no shape directly must be one whose first interval was raised
            // by an octave. It is lowered by 12 and looked up again, so a 16 is tried as a 4. A
            // direct match leaves lowered equal to iv.
            if (std::find (shapes.begin(), shapes.end(), iv) == shapes.end())
            {
                lowered[0] -= 12;
                raised = true;
                EXPECT_LE (iv[0], 24);
            }
            EXPECT_NE (std::find (shapes.begin(), shapes.end(), lowered), shapes.end()) << iv[0] << " " << iv[1];
        }
        if (plain ("arp.on") > 0.5f)
        {
            EXPECT_LT (plainInt ("arp.mode"), 18);
            EXPECT_EQ (rates.count (plainInt ("arp.rate")), 1u);
            EXPECT_GE (plainInt ("arp.octaves"), 1);
            EXPECT_LE (plainInt ("arp.octaves"), 3);
            EXPECT_GE (plain ("arp.gate"), 0.4f - 1e-6f);
            EXPECT_EQ (plain ("arp.latch"), 0.0f);
        }
        if (plain ("voicing.on") > 0.5f)
        {
            std::array<float, palix::voicingTableSize> grid {};
            p().getVoicingTable (grid.data());
            // A single run that changes the table is enough, so this only records that it
            // happened.
            if (grid != gridBefore)
                voicingSeen = true;
            EXPECT_GE (plain ("voicing.analog"), 0.3f - 1e-6f);
            EXPECT_LT (plain ("voicing.cutoff"), 0.5f);
        }
        // Whichever tools were switched on, each run must leave its own entry at the front of the
        // step list.
        EXPECT_EQ (steps()[0], "RANDOMISE");
    }
    // These show that the seeds did reach the raised chord and a changed voicing table, since the
    // checks inside the loop pass without either.
    EXPECT_TRUE (raised);
    EXPECT_TRUE (voicingSeen);
}
