// Operator spectra and the three-buffer rotation of their tables.
#include "processor/PluginProcessor.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// A falling series, level / (i + 1). The first amplitude equals the level, so amps[0] tells which
// edit is in place.
std::vector<float> spectrumWith (int partials, float level)
{
    std::vector<float> amps ((size_t) partials, 0.0f);
    for (int i = 0; i < partials; ++i)
        amps[(size_t) i] = level / (float) (i + 1);
    return amps;
}

// Uses the steady clock, which changes to the system time cannot move.
double msSince (std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t).count();
}
} // namespace

//==============================================================================
// Three edits while audio runs: the third reuses the buffer the first switch retired.
TEST (OperatorTableRotation, ThirdEditWaitsOutTheGracePeriodInRealTime)
{
    varn::test::Harness h (48000.0, 512); // grace max(50, 2 * 512 / 48 kHz) = 50 ms
    auto& p = h.processor();
    // An ASSERT, because the timing checks below all rest on this value.
    ASSERT_DOUBLE_EQ (p.operatorGracePeriodMs(), 50.0);

    // The buffer numbers are compared relative to this one, so the test does not depend on which
    // buffer is current at the start.
    const int start = p.currentOperatorBuffer (1);
    const auto firstSwitch = std::chrono::steady_clock::now();
    ASSERT_TRUE (p.setOperatorSpectrum (1, spectrumWith (8, 1.0f), {}, false));
    // Each applied edit moves one buffer on, modulo 3. The first retires start and the second
    // retires start + 1, so the third needs start again.
    EXPECT_EQ (p.currentOperatorBuffer (1), (start + 1) % 3);
    ASSERT_TRUE (p.setOperatorSpectrum (1, spectrumWith (8, 0.5f), {}, false));
    EXPECT_EQ (p.currentOperatorBuffer (1), (start + 2) % 3);

    // Non-blocking: refused, nothing changes, the edit is left pending for the timer.
    EXPECT_FALSE (p.setOperatorSpectrum (1, spectrumWith (8, 0.25f), {}, false));
    EXPECT_EQ (p.currentOperatorBuffer (1), (start + 2) % 3);
    // The stored spectrum stays at the second edit as well, so it never differs from the table
    // being played.
    EXPECT_FLOAT_EQ (p.getOperatorSpectrum (1).amps[0], 0.5f);
    EXPECT_GT (p.getOperatorSpectrumPendingSince (1), 0.0);

    // Blocking: waits until 50 ms have passed since the first switch.
    ASSERT_TRUE (p.setOperatorSpectrum (1, spectrumWith (8, 0.25f), {}, true));
    // firstSwitch was taken before the first edit, so it includes the whole wait. The limit of 49
    // leaves 1 ms of slack below the 50.
    EXPECT_GE (msSince (firstSwitch), 49.0);
    EXPECT_EQ (p.currentOperatorBuffer (1), start);
    EXPECT_FLOAT_EQ (p.getOperatorSpectrum (1).amps[0], 0.25f);
    EXPECT_FLOAT_EQ (p.currentOperatorTable (1).amps[0], 0.25f);
    // Once the edit is applied, the pending time goes back to its idle value.
    EXPECT_DOUBLE_EQ (p.getOperatorSpectrumPendingSince (1), -1.0e9);
}

TEST (OperatorTableRotation, OfflineClockAdvancesInsteadOfSleeping)
{
    varn::test::Harness h (48000.0, 4096); // grace 2 * 4096 / 48 kHz = 170.67 ms
    auto& p = h.processor();
    // Two blocks of 4096 samples at 48 kHz last longer than the 50 ms minimum, so here the block
    // size decides.
    const double grace = 2.0 * 4096.0 * 1000.0 / 48000.0;
    ASSERT_NEAR (p.operatorGracePeriodMs(), grace, 1e-9);

    // A clock value of 0 or more replaces real time. It stands still between the calls, so both
    // retirements are stamped 10000 and the third edit is refused however slowly the test runs.
    p.offlineClock.store (10000.0);
    ASSERT_TRUE (p.setOperatorSpectrum (0, spectrumWith (4, 1.0f), {}, false));
    ASSERT_TRUE (p.setOperatorSpectrum (0, spectrumWith (4, 0.5f), {}, false));
    EXPECT_FALSE (p.setOperatorSpectrum (0, spectrumWith (4, 0.25f), {}, false));

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE (p.setOperatorSpectrum (0, spectrumWith (4, 0.25f), {}, true));
    EXPECT_LT (msSince (before), grace / 2.0); // no real sleep
    // The blocking edit moves the clock forward itself. From 10000 with a grace period of 170.67
    // ms, steps of 1 ms end at 10171.
    EXPECT_GE (p.offlineClock.load(), 10000.0 + grace);
    EXPECT_LE (p.offlineClock.load(), 10000.0 + grace + 1.0); // whole milliseconds
}

TEST (OperatorTableRotation, NothingWaitsWhileAudioIsStopped)
{
    // Two ways of having no audio: prepareToPlay was never called, or releaseResources has undone
    // it.
    for (const bool prepared : { false, true })
    {
        SCOPED_TRACE (prepared ? "after releaseResources" : "never prepared");
        PALIXAudioProcessor p;
        if (prepared)
        {
            p.prepareToPlay (48000.0, 512);
            p.releaseResources();
        }
        EXPECT_DOUBLE_EQ (p.operatorGracePeriodMs(), 0.0);
        // Six edits go round the three buffers twice without being refused. The level changes each
        // time, so none of them is skipped as equal to the one before.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE (p.setOperatorSpectrum (2, spectrumWith (4, 1.0f / (float) (i + 1)), {}, false)) << i;
    }
}

TEST (OperatorTableRotation, ClockSourceChangeNeverWaitsLongerThanOneGracePeriod)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    // Offline rendering far ahead of real time retires the buffers "in the future" ...
    p.offlineClock.store (1.0e12);
    // Both buffers are now stamped about 1.0e12 ms, far ahead of the real clock. Waiting for that
    // time would practically never end, so the wait has to be limited to one grace period.
    ASSERT_TRUE (p.setOperatorSpectrum (3, spectrumWith (4, 1.0f), {}, false));
    ASSERT_TRUE (p.setOperatorSpectrum (3, spectrumWith (4, 0.5f), {}, false));
    // ... then the host goes back to real time.
    p.offlineClock.store (-1.0);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE (p.setOperatorSpectrum (3, spectrumWith (4, 0.25f), {}, true));
    // Ten times the grace period of 50 ms, which leaves room for a busy machine.
    EXPECT_LT (msSince (before), 500.0);
}

TEST (OperatorTableRotation, WaitForBuffersLeavesEveryOperatorOneFreeEdit)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    // 0 already counts as an offline clock; only a negative value means real time.
    p.offlineClock.store (0.0);
    for (int op = 0; op < 4; ++op)
    {
        // Two edits use up both free buffers of the operator, so a third would have to wait.
        ASSERT_TRUE (p.setOperatorSpectrum (op, spectrumWith (4, 1.0f), {}, false));
        ASSERT_TRUE (p.setOperatorSpectrum (op, spectrumWith (4, 0.5f), {}, false));
    }
    // One call covers all four operators. Afterwards each accepts an edit that may not block.
    p.waitForOperatorBuffers();
    EXPECT_GE (p.offlineClock.load(), 50.0);
    for (int op = 0; op < 4; ++op)
        EXPECT_TRUE (p.setOperatorSpectrum (op, spectrumWith (4, 0.25f), {}, false)) << op;
}

// The processor is never prepared, so the grace period is 0 and a refusal can only come from the
// other writer.
TEST (OperatorTableRotation, NonBlockingEditGivesUpWhileAnotherWriterHoldsTheTables)
{
    PALIXAudioProcessor p;
    std::atomic<bool> inside { false }, release { false };
    std::thread writer ([&]
    {
        // The edit function runs while the writer holds the tables. Once inside is true the tables
        // are surely held, and they stay held until release is set.
        p.editOperatorBuffer (0, true, [&] (palix::HarmonicTable&)
        {
            inside = true;
            while (! release)
                std::this_thread::yield();
        });
    });
    while (! inside)
        std::this_thread::yield();

    // EXPECT and not ASSERT: leaving the test here would skip release and destroy a thread that is
    // still joinable, which ends the program.
    EXPECT_FALSE (p.setOperatorSpectrum (0, spectrumWith (4, 1.0f), {}, false));
    // Operator 1 is refused although the writer edits operator 0, so a writer holds all the tables
    // and not just one.
    EXPECT_FALSE (p.editOperatorBuffer (1, false, [] (palix::HarmonicTable&) {}));
    release = true;
    writer.join();
    EXPECT_TRUE (p.setOperatorSpectrum (0, spectrumWith (4, 1.0f), {}, false));
}

//==============================================================================
TEST (OperatorSpectrum, EqualSpectrumRebuildsNothingButMarksThePatch)
{
    PALIXAudioProcessor p;
    ASSERT_TRUE (p.setOperatorSpectrum (0, spectrumWith (12, 1.0f), spectrumWith (12, 0.1f), true));
    const int buffer = p.currentOperatorBuffer (0);
    p.patchDirty = false;

    // Returns true although no buffer was switched: the result means that the spectrum is in
    // place, not that a table was built.
    EXPECT_TRUE (p.setOperatorSpectrum (0, spectrumWith (12, 1.0f), spectrumWith (12, 0.1f), true));
    EXPECT_EQ (p.currentOperatorBuffer (0), buffer);
    EXPECT_TRUE (p.patchDirty.load());

    // While edits are suppressed (state loading) nothing marks the patch.
    p.patchDirty = false;
    // Any depth above 0 suppresses marking. This spectrum differs from the stored one, so a real
    // edit also leaves the flag alone.
    p.editSuppressDepth = 1;
    EXPECT_TRUE (p.setOperatorSpectrum (0, spectrumWith (12, 0.5f), {}, true));
    EXPECT_FALSE (p.patchDirty.load());
}

TEST (OperatorSpectrum, PartialCountsAndActivePartials)
{
    struct Case
    {
        const char* what;
        std::vector<float> amps;
        int numPartials, activePartials;
    };
    std::vector<float> longList (300, 0.0f);
    // Index 255 is the last one kept. It is not zero, so all 256 partials count as active.
    longList[255] = 0.3f;
    longList[299] = 0.9f; // beyond 256: dropped
    std::vector<float> trailingZeros { 1.0f, 0.0f, 0.5f, 0.0f, 0.0f };

    // activePartials is the index of the last nonzero amplitude plus one, so gaps count: 1, 0,
    // 0.5, 0, 0 gives 3 active out of 5.
    const Case cases[] = {
        { "300 amplitudes keep 256", longList, 256, 256 },
        { "none is one silent partial", {}, 1, 0 },
        { "all zero", std::vector<float> (40, 0.0f), 40, 0 },
        { "trailing zeros", trailingZeros, 5, 3 },
        { "NaN plays as 0", { 0.5f, std::numeric_limits<float>::quiet_NaN() }, 2, 1 },
    };

    PALIXAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (p.setOperatorSpectrum (1, c.amps, {}, true));
        // Fetched anew in each pass, because every applied edit makes another buffer current and
        // an older reference would show a retired table.
        const auto& table = p.currentOperatorTable (1);
        EXPECT_EQ (table.numPartials, c.numPartials);
        EXPECT_EQ (table.activePartials, c.activePartials);
        EXPECT_EQ (p.getOperatorSpectrum (1).numPartials, c.numPartials);
        // Checks the whole array and not just numPartials entries, so leftovers from an earlier,
        // longer spectrum would be noticed if they were not finite.
        for (int i = 0; i < palix::HarmonicTable::maxPartials; ++i)
            ASSERT_TRUE (std::isfinite (table.amps[i]));
        for (float v : table.mips[0])
            ASSERT_TRUE (std::isfinite (v));
    }
    // Looks at the last case: the NaN in the second partial must not disturb the 0.5 in the first.
    EXPECT_FLOAT_EQ (p.getOperatorSpectrum (1).amps[0], 0.5f);
}

TEST (OperatorSpectrum, PhasesFollowOnlyWhereGivenAndTheVarHasExactlyNumPartials)
{
    PALIXAudioProcessor p;
    // Two phases for three partials: the missing third one is stored as 0.
    ASSERT_TRUE (p.setOperatorSpectrum (2, { 1.0f, 0.5f, 0.25f }, { 0.1f, 0.2f }, true));
    const auto v = p.operatorSpectrumToVar (2);
    EXPECT_EQ ((int) v["op"], 2);
    EXPECT_EQ ((int) v["numPartials"], 3);
    ASSERT_TRUE (v["amps"].isArray());
    ASSERT_EQ (v["amps"].size(), 3);
    ASSERT_EQ (v["phases"].size(), 3);
    EXPECT_DOUBLE_EQ ((double) v["amps"][1], 0.5);
    // 0.2 has no exact float form, so after widening to double it only comes close. The 0.5 above
    // is exact.
    EXPECT_NEAR ((double) v["phases"][1], 0.2, 1e-7);
    EXPECT_DOUBLE_EQ ((double) v["phases"][2], 0.0);
}

TEST (OperatorSpectrum, OperatorsOutsideTheFourAreRefused)
{
    PALIXAudioProcessor p;
    for (int op : { -1, 4 })
    {
        // Refused even with blocking allowed, since waiting cannot make the operator number valid.
        EXPECT_FALSE (p.setOperatorSpectrum (op, { 1.0f }, {}, true));
        const auto v = p.operatorSpectrumToVar (op);
        ASSERT_NE (v.getDynamicObject(), nullptr);
        EXPECT_TRUE (v.getDynamicObject()->getProperties().isEmpty());
    }
}

TEST (OperatorSpectrum, ConstructionPullsTheStartingTables)
{
    PALIXAudioProcessor p;
    const auto saw = palix::makeSawHarmonicTable();
    // A new processor already holds spectra read from its tables: operator 0 starts with the saw
    // and operator 1 with the sine.
    const auto a = p.getOperatorSpectrum (0);
    EXPECT_EQ (a.numPartials, saw.numPartials);
    EXPECT_FLOAT_EQ (a.amps[1], saw.amps[1]);
    EXPECT_FLOAT_EQ (p.getOperatorSpectrum (1).amps[1], palix::makeSineHarmonicTable().amps[1]);
    for (int op = 0; op < 4; ++op)
        EXPECT_FLOAT_EQ (p.opPartialCache[(size_t) op][0], -1.0f);
}

//==============================================================================
TEST (OperatorSpectrum, TheVoicesPlayTheNewTable)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    // Operator A with its second partial only: note 69 sounds an octave up.
    ASSERT_TRUE (p.setOperatorSpectrum (0, { 0.0f, 1.0f }, {}, true));
    // Note 69 is A at 440 Hz. With only the second partial sounding, the strongest frequency is 2
    // * 440 = 880 Hz.
    const auto out = h.render (24000, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, h.sampleRate(), 4000, 8192), 880.0, 3.0);
}

TEST (OperatorTableRotation, EditsWhileAnotherThreadRendersStayClean)
{
    varn::test::Harness h (48000.0, 256);
    auto& p = h.processor();
    std::atomic<bool> stop { false };
    std::atomic<bool> clean { true };
    // After construction only this thread renders, the note-on included, so the edits on the main
    // thread are the one thing that overlaps with the audio.
    std::thread audio ([&]
    {
        h.render (256, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
        while (! stop)
            if (! varn::test::allFinite (h.render (256)))
                clean = false;
    });

    int applied = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Every fourth edit may block: i = 0, 4, ... 36 makes ten that must apply. The others may
        // be refused within the grace period. The partial count changes with i, so neighbouring
        // spectra are never equal.
        applied += p.setOperatorSpectrum (0, spectrumWith (1 + i % 30, 1.0f), {}, i % 4 == 0) ? 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (clean.load());
    EXPECT_GE (applied, 10); // every blocking edit applies
}
