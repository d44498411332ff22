// Operator samples (file resolution, sharing, missing references, the audio thread's
// adoption with its crossfade), user and playable wavetables, and the wave name that
// follows the spectrum.
#include "../MediaFixtures.h"
#include "../../ui/RefusedAudio.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "engine/voice/BuiltInWavetables.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Ref = PALIXAudioProcessor::OperatorSampleRef;

using mediatest::sineUserTable;

// Writes a mono 16-bit WAV of `frames` frames of a quiet ramp.
bool writeWav (const juce::File& file, int frames)
{
    return mediatest::writeRampWav (file, frames, 1, 44100.0, 0.25f, 100);
}

class OperatorSampleFiles : public mediatest::UserFolders
{
protected:
    OperatorSampleFiles() : UserFolders ("varn-opsamples-") {}
};
} // namespace

//==============================================================================
TEST_F (OperatorSampleFiles, SetAndGetStoresTheFullReferenceAndTheData)
{
    const auto file = samples.getChildFile ("drums/kick.wav");
    ASSERT_TRUE (writeWav (file, 1000));
    PALIXAudioProcessor p;

    // A relative path is taken inside the samples folder; the size comes from the file.
    EXPECT_TRUE (p.setOperatorSample (2, { "drums/kick.wav", "drums/kick.wav", 0, false }, nullptr).isEmpty());
    const auto ref = p.getOperatorSampleRef (2);
    EXPECT_EQ (ref.path, file.getFullPathName());
    EXPECT_EQ (ref.rel, "drums/kick.wav");
    EXPECT_EQ (ref.size, file.getSize());
    ASSERT_NE (p.getOperatorSample (2), nullptr);
    EXPECT_EQ (p.getOperatorSample (2)->length, 1000u);
    EXPECT_FALSE (p.isOperatorSampleMissing (2));
    EXPECT_EQ (p.getOperatorSample (0), nullptr);

    // An empty path clears the reference and the data, whatever else it carries.
    p.setOperatorSample (2, { "", "drums/kick.wav", 77, true }, nullptr);
    EXPECT_EQ (p.getOperatorSampleRef (2), Ref {});
    EXPECT_EQ (p.getOperatorSample (2), nullptr);
    EXPECT_FALSE (p.isOperatorSampleMissing (2));

    // Operators outside 0..3 are ignored and answer the empty reference.
    p.setOperatorSample (4, { file.getFullPathName(), {}, 0, false }, nullptr);
    EXPECT_EQ (p.getOperatorSampleRef (4), Ref {});
    EXPECT_EQ (p.getOperatorSample (-1), nullptr);
}

TEST_F (OperatorSampleFiles, OneFileOnTwoOperatorsIsLoadedOnce)
{
    const auto file = samples.getChildFile ("pad.wav");
    ASSERT_TRUE (writeWav (file, 4410));
    PALIXAudioProcessor p;

    p.setOperatorSample (0, { file.getFullPathName(), {}, 0, false }, nullptr);
    p.setOperatorSample (1, { file.getFullPathName(), {}, 0, false }, nullptr);
    ASSERT_NE (p.getOperatorSample (0), nullptr);
    EXPECT_EQ (p.getOperatorSample (0), p.getOperatorSample (1));

    // The user's load shares it too.
    EXPECT_TRUE (p.loadOperatorSampleFile (3, file).isEmpty());
    EXPECT_EQ (p.getOperatorSample (3), p.getOperatorSample (0));
    EXPECT_EQ (p.getOperatorSampleRef (3).rel, "pad.wav");

    // A file rewritten since is a different sample.
    ASSERT_TRUE (writeWav (file, 2000));
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    p.setOperatorSample (2, { file.getFullPathName(), {}, 0, false }, nullptr);
    ASSERT_NE (p.getOperatorSample (2), nullptr);
    EXPECT_NE (p.getOperatorSample (2), p.getOperatorSample (0));
    EXPECT_EQ (p.getOperatorSample (2)->length, 2000u);
}

// References whose file cannot be had are kept (the state document keeps them) and flagged.
TEST_F (OperatorSampleFiles, ReferenceWithoutDataIsKeptAndFlagged)
{
    const auto outside = root.getChildFile ("outside.wav");
    ASSERT_TRUE (writeWav (outside, 100));
    const auto notAudio = samples.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("this is not a sound"));
    samples.getChildFile ("folder.wav").createDirectory();

    struct Case
    {
        const char* what;
        juce::String path;
    };
    const Case cases[] = {
        { "absent file", samples.getChildFile ("gone.wav").getFullPathName() },
        { "folder", samples.getChildFile ("folder.wav").getFullPathName() },
        { "undecodable file", notAudio.getFullPathName() },
        { "relative path climbing out of the folder", "../outside.wav" },
        { "relative path into a hidden part", ".hidden/x.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        p.patchDirty.store (false);
        const Ref ref { c.path, "kept/rel.wav", 1234, true };
        const auto error = p.setOperatorSample (1, ref, nullptr);
        EXPECT_TRUE (error.isNotEmpty());
        EXPECT_EQ (p.getOperatorSampleRefusal (1), error);
        EXPECT_EQ (p.getOperatorSampleRef (1), ref);
        EXPECT_EQ (p.getOperatorSample (1), nullptr);
        EXPECT_TRUE (p.isOperatorSampleMissing (1));
        EXPECT_TRUE (p.patchDirty.load());
    }
}

// The reason a stored file gave no data stays with the operator for the editor, which hears
// of a new reason even when nothing else changed; a file that loads clears it.
TEST_F (OperatorSampleFiles, TheReasonOfARefusedFileIsKeptAndAnnounced)
{
    const auto file = samples.getChildFile ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("this is not a sound"));
    PALIXAudioProcessor p;
    int heard = 0;
    struct Ear : juce::ChangeListener
    {
        explicit Ear (int& n) : count (n) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int& count;
    } ear (heard);
    p.sampleChangeBroadcaster.addChangeListener (&ear);
    const auto store = [&]
    {
        const auto error = p.setOperatorSample (3, { file.getFullPathName(), {}, 0, false }, nullptr);
        p.sampleChangeBroadcaster.dispatchPendingMessages();
        return error;
    };

    const auto first = store();
    EXPECT_EQ (p.getOperatorSampleRefusal (3), first);
    EXPECT_EQ (heard, 1);
    EXPECT_EQ (store(), first);
    EXPECT_EQ (heard, 1) << "the same reason again says nothing";

    // A 12-bit WAV in its place: the same reference, a new reason.
    ASSERT_TRUE (varn::test::writeBytes (file, varn::test::twelveBitWav()));
    const auto second = store();
    EXPECT_NE (second, first);
    EXPECT_TRUE (second.contains ("12-bit")) << second;
    EXPECT_EQ (p.getOperatorSampleRefusal (3), second);
    EXPECT_EQ (heard, 2);

    // A user's load of it says why and changes nothing.
    juce::String reason;
    p.undoManager.clearUndoHistory();
    EXPECT_FALSE (p.loadOperatorSampleWithUndo (0, file.getFullPathName(), &reason));
    EXPECT_EQ (reason, second);
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (p.loadOperatorSampleWithUndo (0, samples.getChildFile ("gone.wav").getFullPathName(), &reason));
    EXPECT_TRUE (reason.startsWith ("sample file not found")) << reason;

    ASSERT_TRUE (writeWav (file, 100));
    EXPECT_TRUE (store().isEmpty());
    EXPECT_TRUE (p.getOperatorSampleRefusal (3).isEmpty());
    EXPECT_FALSE (p.isOperatorSampleMissing (3));
    p.sampleChangeBroadcaster.removeChangeListener (&ear);
}

TEST_F (OperatorSampleFiles, FailedUserLoadChangesNothing)
{
    const auto good = samples.getChildFile ("good.wav");
    ASSERT_TRUE (writeWav (good, 500));
    const auto bad = samples.getChildFile ("bad.wav");
    ASSERT_TRUE (bad.replaceWithText ("RIFF but nothing else"));

    PALIXAudioProcessor p;
    ASSERT_TRUE (p.loadOperatorSampleFile (0, good).isEmpty());
    const auto ref = p.getOperatorSampleRef (0);
    const auto data = p.getOperatorSample (0);
    p.patchDirty.store (false);

    for (const auto& file : { bad, samples.getChildFile ("missing.wav"), samples })
    {
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_TRUE (p.loadOperatorSampleFile (0, file).isNotEmpty());
        EXPECT_EQ (p.getOperatorSampleRef (0), ref);
        EXPECT_EQ (p.getOperatorSample (0), data);
        EXPECT_FALSE (p.isOperatorSampleMissing (0));
        EXPECT_FALSE (p.patchDirty.load());
    }
}

TEST_F (OperatorSampleFiles, MovedFileIsFoundByNameWithSizeBreakingTies)
{
    const auto small = samples.getChildFile ("a/snare.wav");
    const auto large = samples.getChildFile ("b/deeper/snare.wav");
    ASSERT_TRUE (writeWav (small, 100));
    ASSERT_TRUE (writeWav (large, 3000));
    const juce::String oldPath = root.getChildFile ("old place/snare.wav").getFullPathName();

    EXPECT_EQ (palix::locateSampleFile (oldPath, {}, large.getSize()), large.getFullPathName());
    EXPECT_EQ (palix::locateSampleFile (oldPath, {}, small.getSize()), small.getFullPathName());
    // Without a size: the first by path.
    EXPECT_EQ (palix::locateSampleFile (oldPath, {}, 0), small.getFullPathName());
    // The name comes from the relative path when there is one, with either separator.
    EXPECT_EQ (palix::locateSampleFile ({}, "gone\\snare.wav", large.getSize()), large.getFullPathName());
    // A relative path that still names a file wins over the search.
    EXPECT_EQ (palix::locateSampleFile (oldPath, "b/deeper/snare.wav", small.getSize()), large.getFullPathName());
    EXPECT_TRUE (palix::locateSampleFile (oldPath.replace ("snare", "tom"), {}, 0).isEmpty());

    // What the state loader does with it: the operator plays the file found.
    PALIXAudioProcessor p;
    const auto found = palix::locateSampleFile (oldPath, {}, large.getSize());
    p.setOperatorSample (0, { found, palix::relativeSamplePath (found), large.getSize(), false }, nullptr);
    ASSERT_NE (p.getOperatorSample (0), nullptr);
    EXPECT_EQ (p.getOperatorSample (0)->length, 3000u);
    EXPECT_EQ (p.getOperatorSampleRef (0).rel, "b/deeper/snare.wav");
}

//==============================================================================
TEST_F (OperatorSampleFiles, AudioThreadAdoptsANewSampleWithACrossfadeWithoutAllocating)
{
    const auto first = samples.getChildFile ("one.wav");
    const auto second = samples.getChildFile ("two.wav");
    ASSERT_TRUE (writeWav (first, 800));
    ASSERT_TRUE (writeWav (second, 900));

    varn::test::Harness h (48000.0, 64);
    auto& p = h.processor();
    h.render (256); // past the harness's first block

    auto& store = p.sampleStore;
    ASSERT_TRUE (p.loadOperatorSampleFile (0, first).isEmpty());
    const auto* a = p.getOperatorSample (0).get();
    h.render (64);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_EQ (store.current[0], a);

    // Run the first fade out (5 ms is 240 frames at 48 kHz: four 64-frame blocks).
    h.render (5 * 64);
    ASSERT_FALSE (store.fading[0]);

    std::weak_ptr<const palix::smp::SampleData> old = p.getOperatorSample (0);
    ASSERT_TRUE (p.loadOperatorSampleFile (0, second).isEmpty());
    const auto* b = p.getOperatorSample (0).get();

    // The block after the switch starts the fade from the old sample; the old one stays
    // alive while it is faded out, even when the message thread purges.
    h.render (64);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_EQ (store.current[0], b);
    EXPECT_EQ (store.outgoing[0], old.lock().get());
    EXPECT_TRUE (store.fading[0]);

    h.render (3 * 64); // 192 frames faded so far after the next adoption
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_TRUE (store.fading[0]);
    p.purgeRetiredOperatorData();
    EXPECT_FALSE (old.expired());

    h.render (64); // 256 frames: past 5 ms at either rate
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
    EXPECT_FALSE (store.fading[0]);
    EXPECT_EQ (store.outgoing[0], nullptr);

    p.purgeRetiredOperatorData();
    EXPECT_TRUE (old.expired());
}

TEST_F (OperatorSampleFiles, PreparingPlaybackStartsOnTheWantedSampleWithoutAFade)
{
    const auto file = samples.getChildFile ("one.wav");
    ASSERT_TRUE (writeWav (file, 800));
    varn::test::Harness h (48000.0, 64);
    auto& p = h.processor();
    ASSERT_TRUE (p.loadOperatorSampleFile (2, file).isEmpty());

    p.prepareToPlay (44100.0, 64);
    EXPECT_EQ (p.sampleStore.current[2], p.getOperatorSample (2).get());
    EXPECT_EQ (p.sampleStore.outgoing[2], nullptr);
    EXPECT_FALSE (p.sampleStore.fading[2]);
}

TEST_F (OperatorSampleFiles, StateTextIsCachedAndAFifthSampleTakesEntryZero)
{
    PALIXAudioProcessor p;
    std::vector<palix::smp::SamplePtr> loaded;
    for (int i = 0; i < 5; ++i)
    {
        const auto f = samples.getChildFile ("s" + juce::String (i) + ".wav");
        ASSERT_TRUE (writeWav (f, 200 + 10 * i));
        loaded.push_back (palix::smp::loadSampleFile (f));
        ASSERT_NE (loaded.back(), nullptr);
    }
    for (int op = 0; op < 4; ++op)
        p.setOperatorSample (op, { "s" + juce::String (op) + ".wav", {}, 0, false }, loaded[(size_t) op]);

    for (int op = 0; op < 4; ++op)
        ASSERT_TRUE (p.embeddedSampleText (*loaded[(size_t) op]).isNotEmpty());

    const auto text = p.embeddedSampleText (*loaded[4]);
    EXPECT_EQ (text, palix::smp::encodeSampleForState (*loaded[4]));
    const auto back = palix::smp::decodeSampleFromState (text, loaded[4]->sampleRate, "s4", 0);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->length, loaded[4]->length);
}

//==============================================================================
TEST (OperatorWavetables, UserTableIsStoredAndItsPlayableTableInstalled)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("op.A.src", 7.0f);      // WAVETABLE
    p.setParameterPlain ("op.A.wttable", 5.0f);  // USER

    // USER without a table plays the first bank.
    p.rebuildOperatorWavetables();
    const auto* basic = p.tableStore.live (0);
    ASSERT_NE (basic, nullptr);
    EXPECT_EQ (basic->name, "BASIC");
    EXPECT_EQ (basic->frameCount, 64);
    EXPECT_EQ (p.tableStore.live (1), nullptr); // operator B plays no wavetable

    const auto table = sineUserTable (3, "MY TABLE");
    p.setOperatorWavetable (0, table);
    EXPECT_EQ (p.getOperatorWavetable (0), table);
    const auto* user = p.tableStore.live (0);
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (user->name, "MY TABLE");
    EXPECT_EQ (user->frameCount, 3);
    for (float v : user->frames)
        ASSERT_TRUE (std::isfinite (v));

    // Nothing changed: nothing is rebuilt.
    p.rebuildOperatorWavetables();
    EXPECT_EQ (p.tableStore.live (0), user);

    // A changed sample rate rebuilds.
    p.prepareToPlay (96000.0, 128);
    EXPECT_NE (p.tableStore.live (0), user);
    EXPECT_EQ (p.tableStore.live (0)->name, "MY TABLE");

    // Leaving the WAVETABLE source drops the playable table.
    p.setParameterPlain ("op.A.src", 0.0f);
    p.rebuildOperatorWavetables();
    EXPECT_EQ (p.tableStore.live (0), nullptr);
    p.releaseResources();
}

TEST (OperatorWavetables, MalformedUserTablesCountAsNone)
{
    auto noFrames = sineUserTable (1, "X");
    noFrames->frameCount = 0;
    auto shortData = sineUserTable (2, "Y");
    shortData->frames.resize (1000);
    auto tooMany = sineUserTable (1, "Z");
    tooMany->frameCount = 65;
    tooMany->frames.resize (65 * 512);

    for (const auto& bad : { noFrames, shortData, tooMany })
    {
        SCOPED_TRACE (bad->name);
        PALIXAudioProcessor p;
        p.setParameterPlain ("op.B.src", 7.0f);
        p.setParameterPlain ("op.B.wttable", 5.0f);
        p.setOperatorWavetable (1, bad);
        EXPECT_EQ (p.getOperatorWavetable (1), nullptr);
        p.rebuildOperatorWavetables();
        ASSERT_NE (p.tableStore.live (1), nullptr);
        EXPECT_EQ (p.tableStore.live (1)->name, "BASIC");
    }
}

//==============================================================================
TEST (OperatorWaveName, FollowsTheBuiltInWaveTheSpectrumEquals)
{
    struct Case
    {
        int preset;
        const char* name;
    };
    const Case cases[] = { { 1, "Sine" }, { 4, "Square" }, { 5, "Sawtooth" }, { 14, "Bell" }, { 33, "10th Formant" } };

    PALIXAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> amps (256), phases (256);
        palix::fillWavePreset (c.preset, amps.data(), phases.data());
        ASSERT_TRUE (p.setOperatorSpectrum (3, amps, phases, true));
        p.refreshOperatorWaveName (3);
        EXPECT_EQ (p.getOperatorWaveName (3), c.name);

        // A small change of one partial is a custom wave.
        amps[0] += 0.01f;
        ASSERT_TRUE (p.setOperatorSpectrum (3, amps, phases, true));
        p.refreshOperatorWaveName (3);
        EXPECT_EQ (p.getOperatorWaveName (3), "CUSTOM");
    }
}
