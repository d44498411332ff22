#include "HardenTestKit.h"
#include "processor/UndoManager.h"
#include "support/AllocCounter.h"
#include "support/Harness.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

// Nothing throws into the host: an allocation that fails anywhere inside the host's entry
// points, or an exception on the audio thread, is caught at the boundary and reported, and the
// sound the host heard before keeps playing.
namespace
{
using varn::test::AllocationFailure;

juce::MemoryBlock patchDocument (PALIXAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.writeState (mb, false);
    return mb;
}

// The sound with everything it holds: the models its slots hide too.
juce::MemoryBlock wholeSound (PALIXAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.writeState (mb, false, PALIXAudioProcessor::StateWriteParts { true, true, true });
    return mb;
}

palix::smp::SamplePtr noiseSample (int frames)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    s->channels = 1;
    s->sampleRate = 48000.0;
    s->length = (uint32_t) frames;
    s->audio.setSize (1, frames + 2 * palix::smp::SampleData::guard);
    s->audio.clear();
    juce::Random random (3);
    for (int i = 0; i < frames; ++i)
        s->audio.setSample (0, i + palix::smp::SampleData::guard, random.nextFloat() - 0.5f);
    return s;
}

// Allocation counts to fail at: every one of the first few, then spread out.
std::vector<std::size_t> failurePoints (std::size_t upTo)
{
    std::vector<std::size_t> points;
    for (std::size_t n = 1; n <= upTo; n = n < 16 ? n + 1 : n + n / 3)
        points.push_back (n);
    return points;
}

bool rendersFinite (PALIXAudioProcessor& p, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

TEST (HostBoundary, AFailedAllocationInPrepareLeavesAPlayableProcessor)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("fx.0.type", 2.0f); // a REVERB, so the rack's units prepare too
    p.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (rendersFinite (p, 64));

    for (auto n : failurePoints (100000))
    {
        bool fired = false;
        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (p.prepareToPlay (96000.0, 2048)) << n;
            fired = failure.fired();
        }
        // Whatever was prepared, a block of the new size plays: no size outruns its buffer.
        ASSERT_TRUE (rendersFinite (p, 2048)) << n;
        if (! fired)
            break;
    }
}

// The sound before comes back exactly: the DYNAMICS curve its DELAY slot hides (which the host's
// document leaves out) and the embedded sample it restored, kept in the text it came in.
TEST (HostBoundary, AFailedAllocationInARestoreKeepsTheSoundBeforeOrTheNewOne)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("master.vol", 0.2f);
    p.setMacroName (0, "Before");
    p.setParameterPlain ("fx.0.type", 1.0f); // DELAY
    ASSERT_TRUE (p.setOperatorSample (0, { "/samples/before.wav", "before.wav", 0, true }, noiseSample (4800)).isEmpty());
    const auto beforeHost = harden::hostState (p);
    auto hidden = palix::DynCurve::fromPreset (2);
    hidden.y[1] = -350;
    const auto setUpBefore = [&]
    {
        p.setStateInformation (beforeHost.getData(), (int) beforeHost.getSize());
        p.setFxDynCurve (0, hidden);
    };
    setUpBefore();
    const auto before = wholeSound (p);

    PALIXAudioProcessor other;
    other.setParameterPlain ("master.vol", 0.7f);
    other.setMacroName (0, "After");
    const auto incoming = harden::hostState (other);
    other.setStateInformation (incoming.getData(), (int) incoming.getSize());
    const auto after = wholeSound (other);

    int failed = 0;
    for (auto n : failurePoints (400000))
    {
        setUpBefore();
        ASSERT_EQ (wholeSound (p), before);

        bool fired = false;
        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (p.setStateInformation (incoming.getData(), (int) incoming.getSize())) << n;
            fired = failure.fired();
        }
        const auto now = wholeSound (p);
        EXPECT_TRUE (now == before || now == after) << n;
        if (! fired)
            break;
        failed += now == before ? 1 : 0;
    }
    EXPECT_GT (failed, 0);
}

// Everything a host restore replaces besides the sound: both A/B slots with their sounds, names,
// files and marks, the active slot, the session's settings and MIDI map, and the undo history.
std::string besidesTheSound (PALIXAudioProcessor& p)
{
    const auto slots = p.getAbSlots();
    std::string text = "channel " + std::to_string (p.getMidiChannel()) + " tips " + std::to_string (p.getTipDelay())
                       + " editor " + std::to_string (p.editorW.load()) + " visuals " + std::to_string (p.getFxVisualsSlotMode (2))
                       + " map " + juce::JSON::toString (p.midiMapToVar(), true).toStdString()
                       + " | active " + std::to_string (slots.active);
    for (const auto& e : slots.entries)
        text += std::string (" | ") + (e.filled ? "filled " : "empty ") + e.snapshot.name.toStdString() + " "
                + e.snapshot.file.toStdString() + (e.snapshot.dirty ? " dirty " : " clean ")
                + std::to_string (std::hash<std::string_view> {} (std::string_view (static_cast<const char*> (e.snapshot.state.getData()),
                                                                                   e.snapshot.state.getSize())));
    return text + " | history " + p.undoManager.getUndoDescriptions().joinIntoString (", ").toStdString()
           + (p.undoManager.canRedo() ? " | redo" : "");
}

// At every allocation that fails, the restore gives back all it found with the sound before, or
// takes all the incoming document holds: never the sound before with the other A/B slot's sound,
// the history or the session's settings gone.
TEST (HostBoundary, AFailedAllocationInARestoreGivesBackTheAbSlotsAndTheHistoryWithTheSound)
{
    // Saved in the patches folder, so that the slots keep their files through the host's document.
    std::vector<juce::File> saved;
    const juce::ScopeGuard removeSaved { [&saved] { for (auto& f : saved) f.deleteFile(); } };
    const auto twoSlots = [&] (PALIXAudioProcessor& p, const char* a, const char* b, int setting)
    {
        p.setMidiChannel (setting);
        p.setTipDelay (setting);
        p.editorW.store (900 + setting);
        p.setFxVisualsSlotMode (2, setting);
        p.assignCcById (20 + setting, "voice.glide", false);
        p.setMacroName (0, a);
        saved.push_back (palix::patchFolder().getChildFile (juce::String ("host-boundary ") + a + ".varn"));
        ASSERT_TRUE (p.savePatch (a, "Leads", {}, "User", saved.back()));
        p.switchAbSlot (1);
        p.setMacroName (0, b);
        p.setParameterPlain ("master.vol", 0.3f);
    };
    PALIXAudioProcessor p;
    twoSlots (p, "A before", "B before", 1);
    const auto beforeHost = harden::hostState (p);
    const auto setUpBefore = [&]
    {
        p.setStateInformation (beforeHost.getData(), (int) beforeHost.getSize());
        p.renameMacroWithUndo (1, "First");
        p.renameMacroWithUndo (1, "Second");
        ASSERT_TRUE (p.undoManager.undoInFxScope());
    };
    setUpBefore();
    const auto before = std::make_pair (wholeSound (p), besidesTheSound (p));
    ASSERT_NE (before.second.find ("history Rename M2: FIRST | redo"), std::string::npos) << before.second;

    PALIXAudioProcessor other;
    twoSlots (other, "A after", "B after", 3);
    const auto incoming = harden::hostState (other);
    other.setStateInformation (incoming.getData(), (int) incoming.getSize());
    const auto after = std::make_pair (wholeSound (other), besidesTheSound (other));

    // How many allocations a whole restore makes.
    setUpBefore();
    std::size_t total = 0;
    {
        const varn::test::AllocationScope counted;
        p.setStateInformation (incoming.getData(), (int) incoming.getSize());
        total = counted.count();
    }
    ASSERT_GT (total, 300u);

    // Every allocation of the first ones, then every 127th, and every one of the last ones,
    // where the restore puts the session in place: each part of the restore fails somewhere.
    // The last round fails nowhere and takes the incoming document.
    int kept = 0, taken = 0;
    for (std::size_t n = 1;; n += n < 64 || n + 300 > total ? 1 : 127)
    {
        setUpBefore();
        ASSERT_EQ (std::make_pair (wholeSound (p), besidesTheSound (p)), before);

        bool fired = false;
        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (p.setStateInformation (incoming.getData(), (int) incoming.getSize())) << n;
            fired = failure.fired();
        }
        const auto now = std::make_pair (wholeSound (p), besidesTheSound (p));
        if (now.first == before.first)
        {
            EXPECT_EQ (now.second, before.second) << n;
            ++kept;
        }
        else
        {
            EXPECT_TRUE (now == after) << n << "\n" << now.second << "\n" << after.second;
            ++taken;
        }
        if (! fired)
            break;
    }
    EXPECT_GT (kept, 0);
    EXPECT_GT (taken, 0);
}

TEST (HostBoundary, AFailedSaveGivesAnEmptyStateAndAFailedLoadKeepsTheSound)
{
    harden::TempFolder folder;
    PALIXAudioProcessor p;
    p.setParameterPlain ("master.vol", 0.7f);
    const auto file = folder.file ("Loud.varn");
    ASSERT_TRUE (p.savePatch ("Loud", "Leads", {}, "User", file));
    p.setParameterPlain ("master.vol", 0.1f);
    const auto before = patchDocument (p);

    for (auto n : failurePoints (200000))
    {
        juce::MemoryBlock saved;
        bool fired = false;
        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (p.getStateInformation (saved)) << n;
            fired = failure.fired();
        }
        if (! fired)
            break;
        EXPECT_TRUE (saved.isEmpty() || PALIXAudioProcessor::isOwnStateChunk (saved.getData(), (int) saved.getSize())) << n;
    }

    bool sawFailure = false;
    for (auto n : failurePoints (400000))
    {
        p.applyPatchSnapshot ({ before, "Quiet", {}, false });
        bool fired = false;
        juce::var loaded;
        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (loaded = p.loadPresetFile (file, {})) << n;
            fired = failure.fired();
        }
        if (! fired)
            break;
        if (loaded.isVoid())
        {
            sawFailure = true;
            EXPECT_EQ (patchDocument (p), before) << n;
        }
    }
    EXPECT_TRUE (sawFailure);
}

TEST (HostBoundary, AnExceptionOnTheAudioThreadSilencesTheBlockAndIsReported)
{
    varn::test::Harness h;
    auto& p = h.processor();
    int thrown = 0;
    p.onBlockRendered = [&thrown]
    {
        if (thrown++ == 0)
            throw std::runtime_error ("voice table gone");
    };

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 512);
    EXPECT_NO_THROW (p.processBlock (buffer, midi));
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    p.timerCallback();
    EXPECT_EQ (p.getLastPatchReport(), "exception: audio block: voice table gone");

    // The next blocks play again.
    auto out = h.render (4800, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_TRUE (varn::test::allFinite (out));
    EXPECT_GT (varn::test::peak (out), 0.0f);
}
} // namespace

namespace
{
// A knob's step recorded, a further move of it not flushed yet, then a host restore that fails
// at an allocation or that the reader refuses: the sound before plays on, and the history still
// goes back through the move and the step, one at a time.
TEST (HostBoundary, ARestoreThatFailsKeepsThePendingMoveAsAStep)
{
    PALIXAudioProcessor other;
    other.setParameterPlain ("voice.glide", 0.3f);
    other.setMacroName (0, "After");
    const auto incoming = harden::hostState (other);
    const char refused[] = "VC2!\x10\0\0\0<NotAState/>";

    const auto moveGlide = [] (PALIXAudioProcessor& p, float seconds)
    {
        auto& g = *p.parameters.getParameter ("voice.glide");
        g.beginChangeGesture();
        g.setValueNotifyingHost (g.convertTo0to1 (seconds));
        g.endChangeGesture();
    };
    const auto glideOf = [] (PALIXAudioProcessor& p) { return p.parameters.getRawParameterValue ("voice.glide")->load(); };

    const auto setUp = [&] (PALIXAudioProcessor& p)
    {
        moveGlide (p, 0.5f); // K1
        palix::commitParameterStep (p.parameters);
        moveGlide (p, 1.5f); // K2, not flushed
    };
    // The restore first takes the move into the history; what fails there fails in the
    // framework's own flush, before the restore starts.
    std::size_t flushing = 0;
    {
        PALIXAudioProcessor p;
        setUp (p);
        const varn::test::AllocationScope counted;
        p.takeInNewestEdit();
        flushing = counted.count();
    }

    int kept = 0;
    for (auto n : failurePoints (400000))
    {
        PALIXAudioProcessor p;
        setUp (p);

        bool fired = false;
        if (n == 1)
            p.setStateInformation (refused, (int) sizeof (refused) - 1);
        else
        {
            AllocationFailure failure (flushing + n - 1);
            EXPECT_NO_THROW (p.setStateInformation (incoming.getData(), (int) incoming.getSize())) << n;
            fired = failure.fired();
        }
        if (n > 1 && ! fired)
            break;
        if (std::abs (glideOf (p) - 0.3f) < 1.0e-4f)
            continue; // the restore took the incoming document
        ++kept;
        EXPECT_NEAR (glideOf (p), 1.5f, 1.0e-4f) << n;
        ASSERT_TRUE (p.undoManager.undoInFxScope()) << n;
        EXPECT_NEAR (glideOf (p), 0.5f, 1.0e-4f) << n;
        ASSERT_TRUE (p.undoManager.undoInFxScope()) << n;
        EXPECT_FLOAT_EQ (glideOf (p), 0.0f) << n;
        EXPECT_FALSE (p.undoManager.canUndo()) << n;
    }
    EXPECT_GT (kept, 10);
}
} // namespace
