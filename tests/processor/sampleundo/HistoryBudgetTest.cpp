// What the undo history keeps of samples and whole sounds: besides the samples the operators play,
// at most the budget, the oldest steps going first (even below the 30 steps otherwise kept, and
// never from the middle); the steps that stay undo and redo to the sound they recorded; steps no
// undo can reach let their data go; and a host restore clears the history before it decodes.
#include "../undo/UndoTestSupport.h"
#include "processor/PatchActions.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using P = PALIXAudioProcessor;
using palix::smp::SamplePtr;

const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// A decoded sample made in memory: `seconds` of `channels` at `rate`; noise when asked (so that
// an embedded copy does not pack to nothing), otherwise memory that is never read.
SamplePtr memorySample (const juce::String& name, double rate, double seconds, int channels = 2, bool noise = false)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    const auto frames = (uint32_t) (rate * seconds);
    s->channels = channels;
    s->length = frames;
    s->sampleRate = rate;
    s->name = name;
    s->audio.setSize (channels, (int) frames + 2 * palix::smp::SampleData::guard);
    if (noise)
    {
        juce::Random random (42);
        s->audio.clear();
        for (int c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                s->audio.setSample (c, (int) i + palix::smp::SampleData::guard, random.nextFloat() * 1.6f - 0.8f);
    }
    return s;
}

P::OperatorSampleRef refOf (const juce::String& name, bool embed = false)
{
    return { "/samples/" + name + ".wav", name + ".wav", 1000, embed };
}

juce::String loadStep (int op, const juce::String& name)
{
    return juce::String ("Load sample: OSC ") + "ABCD"[op] + dot + name + ".wav";
}

// LOAD as the editor's sample panel makes it, with the sample already decoded.
void load (P& p, int op, const SamplePtr& sample, bool embed = false)
{
    const auto beforeRef = p.getOperatorSampleRef (op);
    const auto beforeData = p.getOperatorSample (op);
    palix::commitParameterStep (p.parameters);
    p.undoManager.beginNamedTransaction (loadStep (op, sample->name));
    ASSERT_TRUE (p.undoManager.perform (
        new varn::OpSampleAction (p, op, beforeRef, refOf (sample->name, embed), beforeData, sample)));
    p.undoManager.beginUnnamedTransaction();
    // No audio runs here: the store lets its replaced samples go when playback is prepared.
    p.sampleStore.playbackPrepared();
}

juce::String playing (P& p, int op = 0)
{
    const auto s = p.getOperatorSample (op);
    return s != nullptr ? s->name : "-";
}

// Loads `first`, then `second`, whose sample the caller watches, and undoes the second load.
std::weak_ptr<const palix::smp::SampleData> loadTwiceAndUndo (P& p, const juce::String& first, const juce::String& second)
{
    load (p, 0, memorySample (first, 48000.0, 1.0));
    auto sample = memorySample (second, 48000.0, 1.0);
    load (p, 0, sample);
    EXPECT_TRUE (p.undoManager.undoInFxScope());
    p.sampleStore.playbackPrepared();
    return sample;
}

// An undo step of a given size in units that does nothing.
struct SizedStep : juce::UndoableAction
{
    explicit SizedStep (int u) : units (u) {}
    bool perform() override { return true; }
    bool undo() override { return true; }
    int getSizeInUnits() override { return units; }
    int units;
};

// Records, when the history lets it go, what operator A plays at that moment.
struct ProbeStep : juce::UndoableAction
{
    ProbeStep (P& p, juce::String& seen) : processor (p), playingWhenCleared (seen) {}
    ~ProbeStep() override { playingWhenCleared = playing (processor); }
    bool perform() override { return true; }
    bool undo() override { return true; }
    P& processor;
    juce::String& playingWhenCleared;
};
} // namespace

// The loads on one operator: twenty different minute-long 48 kHz stereo samples held
// 474 MB, eight at 384 kHz 1.44 GB. Now the history keeps what fits in 256 MiB besides the sample
// that plays (eleven replaced 48 kHz samples, one at 384 kHz), the newest steps undo and redo to
// the right sample, and the samples of the steps that went are freed.
TEST (HistoryBudget, LoadsOfLongSamplesKeepTheNewestStepsWithinTheBudget)
{
    ASSERT_EQ (palix::kHistoryDataBudget, 268435456u);
    struct Case
    {
        const char* what;
        double rate;
        int loads;
        int kept;
    };
    const Case cases[] = {
        { "minute-long 48 kHz stereo", 48000.0, 20, 11 },
        { "minute-long 384 kHz stereo", 384000.0, 4, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        P p;
        std::vector<std::weak_ptr<const palix::smp::SampleData>> made;
        juce::uint64 bytesEach = 0;
        for (int i = 0; i < c.loads; ++i)
        {
            auto sample = memorySample ("take " + juce::String (i), c.rate, 60.0);
            bytesEach = palix::smp::sampleBytes (*sample);
            made.push_back (sample);
            load (p, 0, sample);
            EXPECT_LE (p.undoManager.getHeldDataBytes(), palix::kHistoryDataBudget) << "load " << i;
            // The first load replaced nothing: it stays one load longer.
            EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), i <= c.kept ? i + 1 : c.kept) << "load " << i;
        }
        EXPECT_EQ (p.undoManager.getHeldDataBytes(), (juce::uint64) c.kept * bytesEach);
        EXPECT_EQ (p.undoManager.getUndoDescription(), loadStep (0, "take " + juce::String (c.loads - 1)));
        for (int i = 0; i < c.loads; ++i)
            EXPECT_EQ (made[(size_t) i].expired(), i < c.loads - 1 - c.kept) << "take " << i;

        for (int k = 1; k <= c.kept; ++k)
        {
            ASSERT_TRUE (p.undoManager.undoInFxScope());
            EXPECT_EQ (playing (p), "take " + juce::String (c.loads - 1 - k));
        }
        EXPECT_FALSE (p.undoManager.canUndo());
        for (int k = c.kept - 1; k >= 0; --k)
        {
            ASSERT_TRUE (p.undoManager.redoInFxScope());
            EXPECT_EQ (playing (p), "take " + juce::String (c.loads - 1 - k));
        }
        EXPECT_FALSE (p.undoManager.canRedo());
    }
}

// With a budget of two samples: steps go from the oldest end, small ones older than a dropped
// sample step with it and newer ones staying; a sample two steps share, or that plays, is counted
// once or not at all; and a step that alone keeps more than the budget stays, as the only one.
TEST (HistoryBudget, StepsGoFromTheOldestEndAndSharedSamplesCountOnce)
{
    P p;
    const auto one = palix::smp::sampleBytes (*memorySample ("size", 48000.0, 1.0));
    p.undoManager.setHeldDataBudget (2 * one);

    p.renameMacroWithUndo (0, "FIRST");
    load (p, 0, memorySample ("a", 48000.0, 1.0));
    load (p, 0, memorySample ("b", 48000.0, 1.0));
    ASSERT_TRUE (p.setOperatorSampleEmbeddedWithUndo (0, true)); // b on both sides of its step
    p.renameMacroWithUndo (1, "SECOND");
    load (p, 0, memorySample ("c", 48000.0, 1.0));
    // Besides c, which plays: a and b, each once.
    EXPECT_EQ (p.undoManager.getHeldDataBytes(), 2 * one);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 6);

    // A third replaced sample: the step that holds a as its sound before goes, and all before it.
    load (p, 0, memorySample ("d", 48000.0, 1.0));
    EXPECT_EQ (p.undoManager.getHeldDataBytes(), 2 * one);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().joinIntoString (" | "),
               loadStep (0, "d") + " | " + loadStep (0, "c") + " | Rename M2: SECOND | Embed sample: OSC A ON");

    // Every step left undoes to its own sound, down to the oldest, and redoes.
    EXPECT_EQ (p.stepUndoHistory (-4), 4);
    EXPECT_EQ (playing (p), "b");
    EXPECT_FALSE (p.getOperatorSampleRef (0).embed);
    EXPECT_EQ (p.getMacroName (1), "");
    EXPECT_EQ (p.getMacroName (0), "FIRST"); // its step went: nothing undid it
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (p.stepUndoHistory (4), 4);
    EXPECT_EQ (playing (p), "d");
    EXPECT_EQ (p.getMacroName (1), "SECOND");

    // A step that alone keeps more than the budget (a long sample replaced): it stays, alone.
    load (p, 0, memorySample ("long", 48000.0, 4.0));
    load (p, 0, memorySample ("e", 48000.0, 1.0));
    EXPECT_EQ (p.undoManager.getUndoDescriptions().joinIntoString (" | "), loadStep (0, "e"));
    EXPECT_EQ (p.undoManager.getHeldDataBytes(), palix::smp::sampleBytes (*memorySample ("size", 48000.0, 4.0)));
    ASSERT_TRUE (p.undoManager.undoInFxScope());
    EXPECT_EQ (playing (p), "long");
    ASSERT_TRUE (p.undoManager.redoInFxScope());
    EXPECT_EQ (playing (p), "e");
}

// A knob turned in the editor: one gesture, which the parameter tree records itself.
void turnKnob (P& p, const char* id, float normalised)
{
    auto* knob = p.parameters.getParameter (id);
    knob->beginChangeGesture();
    knob->setValueNotifyingHost (normalised);
    knob->endChangeGesture();
}

// Undone steps that a later edit puts aside can never be redone: their samples go the moment the
// edit's step enters the history, whichever way it enters (the parameter tree records through the
// framework's own perform, past the manager's), not with the next model edit. Steps on the redo
// side keep theirs until then, and so does a step a host value only seemed to make.
TEST (HistoryBudget, StepsALaterEditPutsAsideLetTheirSamplesGo)
{
    struct Case
    {
        const char* what;
        std::function<void (P&)> edit;
        bool putsAside;
    };
    const Case cases[] = {
        { "a model edit", [] (P& p) { p.renameMacroWithUndo (3, "NEXT"); }, true },
        { "a knob, its step closed",
          [] (P& p)
          {
              turnKnob (p, "voice.glide", 0.5f);
              palix::commitParameterStep (p.parameters);
          },
          true },
        { "a knob the tree flushes on its own", // as its timer does, with no boundary after
          [] (P& p)
          {
              turnKnob (p, "voice.glide", 0.5f);
              p.parameters.copyState();
          },
          true },
        { "a step the framework performs",
          [] (P& p)
          {
              p.undoManager.beginNewTransaction ("plain");
              p.undoManager.juce::UndoManager::perform (new SizedStep (10));
          },
          true },
        { "another load", [] (P& p) { load (p, 1, memorySample ("other", 48000.0, 1.0)); }, true },
        { "a host value the tree flushed first, then a boundary",
          [] (P& p)
          {
              std::thread host ([&p] { p.parameters.getParameter ("master.vol")->setValueNotifyingHost (0.3f); });
              host.join();
              p.parameters.copyState();
              palix::commitParameterStep (p.parameters);
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        P p;
        const auto one = palix::smp::sampleBytes (*memorySample ("size", 48000.0, 1.0));
        const auto second = loadTwiceAndUndo (p, "first", "second");
        // "second" waits on the redo side.
        EXPECT_FALSE (second.expired());
        EXPECT_EQ (p.undoManager.getHeldDataBytes(), one);

        c.edit (p);
        p.sampleStore.playbackPrepared();
        EXPECT_EQ (second.expired(), c.putsAside);
        EXPECT_EQ (p.undoManager.getHeldDataBytes(), c.putsAside ? 0u : one);
        EXPECT_EQ (playing (p), "first");
        if (! c.putsAside)
        {
            ASSERT_TRUE (p.undoManager.redoInFxScope());
            EXPECT_EQ (playing (p), "second");
            continue;
        }
        EXPECT_FALSE (p.undoManager.canRedo());
        ASSERT_TRUE (p.undoManager.undoInFxScope());
        EXPECT_FALSE (p.undoManager.getRedoDescriptions().contains (loadStep (0, "second")));
    }
}

// Thirty minute-long samples loaded and all undone, then one knob edit. The
// redo side is gone at once, and nothing of it stays held.
TEST (HistoryBudget, AKnobAfterUndoingThirtyLoadsKeepsNoneOfThem)
{
    P p;
    p.undoManager.setHeldDataBudget ((juce::uint64) 1 << 40);
    std::vector<std::weak_ptr<const palix::smp::SampleData>> made;
    for (int i = 0; i < 30; ++i)
    {
        auto sample = memorySample ("take " + juce::String (i), 48000.0, 60.0);
        made.push_back (sample);
        load (p, i % 4, sample);
    }
    EXPECT_EQ (p.stepUndoHistory (-30), 30);
    p.sampleStore.playbackPrepared();
    EXPECT_GT (p.undoManager.getHeldDataBytes(), (juce::uint64) 200 << 20);

    turnKnob (p, "voice.glide", 0.25f);
    p.parameters.copyState();
    p.sampleStore.playbackPrepared();
    EXPECT_FALSE (p.undoManager.canRedo());
    EXPECT_EQ (p.undoManager.getHeldDataBytes(), 0u);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_TRUE (made[i].expired()) << "take " << i;
}

// Whole-sound steps count the sounds they keep, embedded samples and all, against the same budget.
TEST (HistoryBudget, WholeSoundStepsCountTheSoundsTheyKeep)
{
    P p;
    p.undoManager.setHeldDataBudget (1 << 20);
    for (int i = 0; i < 6; ++i)
    {
        load (p, 0, memorySample ("noise " + juce::String (i), 48000.0, 1.0, 1, true), true);
        p.loadInitPreset();
        EXPECT_LE (p.undoManager.getHeldDataBytes(), (juce::uint64) 1 << 20) << "round " << i;
    }
    const auto kept = p.undoManager.getUndoDescriptions();
    EXPECT_LT (kept.size(), 12);
    EXPECT_GE (kept.size(), 2);
    EXPECT_EQ (kept[0], "Init preset");

    // The newest Init undoes to the sound before it, its embedded sample restored, and redoes.
    ASSERT_TRUE (p.undoManager.undoInFxScope());
    const auto restored = p.getOperatorSample (0);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->length, 48000u);
    EXPECT_EQ (p.getOperatorSampleRef (0).path, "/samples/noise 5.wav");
    ASSERT_TRUE (p.undoManager.redoInFxScope());
    EXPECT_EQ (p.getOperatorSample (0), nullptr);
    EXPECT_EQ (p.getPatchName(), "Init");
}

// A host restore lets the history go before it decodes or applies anything of the new sound:
// the samples its steps keep are not held beside the new ones. A document the restore refuses
// leaves the history.
TEST (HistoryBudget, AHostRestoreClearsTheHistoryFirst)
{
    P source;
    ASSERT_TRUE (source.setOperatorSample (0, refOf ("incoming", true), memorySample ("incoming", 48000.0, 0.5, 1, true))
                     .isEmpty());
    juce::MemoryBlock state;
    source.getStateInformation (state);

    P p;
    juce::String playingWhenCleared = "(not cleared)";
    p.undoManager.beginNewTransaction();
    p.undoManager.juce::UndoManager::perform (new ProbeStep (p, playingWhenCleared));
    const auto redoSide = loadTwiceAndUndo (p, "kept", "aside");
    ASSERT_FALSE (redoSide.expired());

    const auto steps = p.undoManager.getUndoDescriptions();
    p.setStateInformation ("junk", 4);
    EXPECT_EQ (p.undoManager.getUndoDescriptions(), steps);
    EXPECT_EQ (playingWhenCleared, "(not cleared)");

    p.setStateInformation (state.getData(), (int) state.getSize());
    p.sampleStore.playbackPrepared();
    EXPECT_EQ (playingWhenCleared, "kept");
    EXPECT_EQ (playing (p), "incoming");
    EXPECT_TRUE (redoSide.expired());
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (p.undoManager.canRedo());
    EXPECT_EQ (p.undoManager.getHeldDataBytes(), 0u);
}

// The framework's own limits hold as they did for steps that keep no samples: at least 30 steps,
// and past 30000 units the oldest of any further ones go.
TEST (HistoryBudget, SmallStepsKeepTheFrameworksLimits)
{
    struct Case
    {
        int units, steps, kept;
    };
    for (const auto& c : { Case { 10, 100, 100 }, Case { 64, 600, 468 }, Case { 1000, 40, 30 }, Case { 40000, 35, 30 } })
    {
        SCOPED_TRACE (c.units);
        P p;
        load (p, 0, memorySample ("a", 48000.0, 1.0));
        for (int i = 0; i < c.steps; ++i)
        {
            p.undoManager.beginNamedTransaction ("Step " + juce::String (i));
            p.undoManager.perform (new SizedStep (c.units));
        }
        p.undoManager.beginUnnamedTransaction();
        const int expected = c.kept + (c.kept == c.steps ? 1 : 0);
        EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), expected);
        EXPECT_EQ (p.undoManager.getUndoDescription(), "Step " + juce::String (c.steps - 1));
    }
}
