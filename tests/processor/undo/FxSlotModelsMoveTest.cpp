// A slot's unit models and impulse-response file travel with it through a move, a copy
// (the FX page copies the models into the first free slot, then moves the copy into place)
// and the compaction after a slot is emptied; a save then writes each model at its unit's
// position, and a restored instance plays it there.
#include "UndoTestSupport.h"
#include "engine/fx/FxMappings.h"
#include "processor/ModelFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>
#include <memory>

using varn::test::UndoFixture;

namespace
{
namespace fxtype = palix::fxtype;

juce::String fxId (int position, const char* suffix) { return "fx." + juce::String (position) + "." + suffix; }

// The user folders (IRs among them) in a scratch directory for one test.
struct ScratchFolders
{
    // The variable must point at the scratch directory before irFolder() is used or a processor is
    // made. The members below are initialised before this body runs, so the old value has already
    // been read when it is overwritten.
    ScratchFolders()
    {
        patches.createDirectory();
        patches.getChildFile (".factory-installed").replaceWithText ("1"); // no factory set to write
        setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    }
    ~ScratchFolders()
    {
        // A variable that was unset, or set to nothing, reads as empty and is removed again, so
        // later tests see the environment they started with.
        if (previous.isNotEmpty())
            setenv ("VARN_PATCHES_DIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("VARN_PATCHES_DIR");
        root.deleteRecursively();
    }
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("VARN_PATCHES_DIR", {});
    // Declared before patches, which is built from it; members are initialised in declaration
    // order.
    juce::File root = juce::File::createTempFile ("varn-slot-models");
    juce::File patches = root.getChildFile ("Patches");
};

// Writes a short stereo response of 600 samples that decays by one percent per sample. The two
// channels have their peaks on different samples, so they are not copies of each other.
bool writeResponse (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    juce::AudioBuffer<float> audio (2, 600);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 600; ++i)
            audio.setSample (c, i, std::pow (0.99f, (float) i) * (i % 7 == c ? 1.0f : -0.3f));
    juce::WavAudioFormat wav;
    // The writer owns the stream once it has been created, and its destructor completes the file
    // before the function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, 600);
}

// A stored path may be absolute or relative to the IR folder; both forms lead to the same file
// here, so the checks don't depend on which one was kept.
juce::File resolvedIr (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : palix::irFolder().getChildFile (path);
}

palix::GaterPattern testGater()
{
    palix::GaterPattern g;
    g.steps = 7;
    g.preset = -1;
    // Fills the whole array, also past the 7 steps in use, with values from 0 to 100: 0, 37, 74,
    // then 111 % 101 = 10. Neighbouring steps differ, so a shifted or shortened copy is noticed.
    for (int i = 0; i < palix::GaterPattern::maxSteps; ++i)
        g.levels[(size_t) i] = (uint8_t) ((i * 37) % 101);
    return g;
}

// Only band 3 is edited, and the EQ check compares just that band and the selection.
palix::EqBands testEq()
{
    auto bands = palix::EqBands::defaults();
    bands.bands[3].on = true;
    bands.bands[3].type = 2;
    bands.bands[3].gain = 0.85f;
    bands.bands[3].frequency = 0.3f;
    bands.selected = 0;
    return bands;
}

palix::ResonatorModel testResonator()
{
    palix::ResonatorModel r;
    r.source = 1;
    r.constDecay = true;
    r.count = 3;
    r.notes[1] = { 5, 20, -4, 1 };
    r.notes[2] = { 9, -10, 2, 2 };
    // Cleaned here so that the expected model is already in its cleaned form when the stored one
    // is compared with it.
    r.cleanUp();
    return r;
}

// Exact float comparison is intended: a band has to come through edits, save and restore without
// any change in its values.
bool sameBand (const palix::EqBand& a, const palix::EqBand& b)
{
    return a.type == b.type && a.on == b.on && a.frequency == b.frequency && a.gain == b.gain && a.q == b.q;
}

using Check = ::testing::AssertionResult;
// An AssertionResult tests as a bool and carries its message, so a check can return early with the
// reason and expectData() prints it.
Check yes() { return ::testing::AssertionSuccess(); }
Check no (const juce::String& why) { return ::testing::AssertionFailure() << why; }

// One kind of slot data: the unit type it belongs to, how a position gets it, and whether a
// position holds it (stored and, for the unit models, in the feed of the unit that plays
// the position) or holds the default.
struct Kind
{
    const char* what;
    int type;
    std::function<void (PALIXAudioProcessor&, int position, const ScratchFolders&)> give;
    std::function<Check (PALIXAudioProcessor&, int position, bool withModel)> holds;
};

template <typename Model>
Check compare (const Model& got, const Model& want, const char* where)
{
    // The branch not taken is discarded at compile time, so a model type needs only one of
    // equals() and operator==.
    if constexpr (std::is_same_v<Model, palix::EqBands> || std::is_same_v<Model, palix::ResonatorModel>)
        return got.equals (want) ? yes() : no (where);
    else
        return got == want ? yes() : no (where);
}

// The unit models are looked up twice: by position in the processor's stored copy, and by unit in
// the feed. The IR kinds check the stored path, and for the files that exist also the response
// held by the unit.
std::vector<Kind> kinds()
{
    // The file lies outside the Patches folder. The lambda is captured by value below because the
    // returned functions outlive this call.
    const auto irFileOutside = [] (const ScratchFolders& f) { return f.root.getChildFile ("outside/plate.wav"); };
    return {
        { "gater pattern", fxtype::gater,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders&) { p.setFxGaterPattern (pos, testGater()); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              const auto want = withModel ? testGater() : palix::GaterPattern {};
              if (auto c = compare (p.getFxGaterPattern (pos), want, "stored"); ! c)
                  return c;
              palix::fx::GaterStepRecord steps;
              uint32_t version = 0;
              // Feeds belong to units, not positions, so the position is first translated through
              // the slot order. After a move from 1 to 4, position 4 must read the feed of the
              // unit that was at 1. The remainder keeps the index within the 30 units.
              if (! p.getFxUnitFeeds (p.fxSlotOrder[(size_t) pos].load() % 30).gater.read (steps, version))
                  return no ("feed unreadable");
              // The preset is not compared here; the stored check above has covered it.
              return steps.steps == want.steps && steps.levels == want.levels ? yes() : no ("unit feed");
          } },
        { "dynamics curve", fxtype::dynamics,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders&) { p.setFxDynCurve (pos, palix::DynCurve::fromPreset (3)); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              auto want = withModel ? palix::DynCurve::fromPreset (3) : palix::DynCurve::fromPreset (0);
              // The expected curve gets the same clean-up that a stored curve is expected to have
              // had, otherwise equal curves could compare as different.
              want.sanitise();
              if (auto c = compare (p.getFxDynCurve (pos), want, "stored"); ! c)
                  return c;
              palix::DynCurve fed;
              uint32_t version = 0;
              if (! p.getFxUnitFeeds (p.fxSlotOrder[(size_t) pos].load() % 30).dyn.read (fed, version))
                  return no ("feed unreadable");
              fed.preset = want.preset; // the feed does not carry the preset
              return fed == want ? yes() : no ("unit feed");
          } },
        { "EQ bands", fxtype::eq,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders&) { p.setFxEqBands (pos, testEq()); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              // Band 3 is not the selected one, so the slot's p0..p2 do not touch it.
              const auto want = withModel ? testEq() : palix::EqBands::defaults();
              // The whole band set is not compared, since the selected band can follow the slot's
              // knobs.
              const auto got = p.getFxEqBands (pos);
              if (! sameBand (got.bands[3], want.bands[3]) || got.selected != want.selected)
                  return no ("stored");
              palix::EqBandsFeed::Record record;
              uint32_t version = 0;
              if (! p.getFxUnitFeeds (p.fxSlotOrder[(size_t) pos].load() % 30).eq.read (record, version))
                  return no ("feed unreadable");
              return sameBand (record.bands.bands[3], want.bands[3]) ? yes() : no ("unit feed");
          } },
        { "resonator model", fxtype::resonator,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders&) { p.setFxResonatorModel (pos, testResonator(), false); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              const auto want = withModel ? testResonator() : palix::ResonatorModel {};
              if (auto c = compare (p.getFxResonatorModel (pos), want, "stored"); ! c)
                  return c;
              palix::ResonatorModel fed;
              uint32_t version = 0;
              if (! p.getFxUnitFeeds (p.fxSlotOrder[(size_t) pos].load() % 30).resonator.read (fed, version))
                  return no ("feed unreadable");
              return fed.equals (want) ? yes() : no ("unit feed");
          } },
        { "IR file by absolute path", fxtype::reverb,
          [irFileOutside] (PALIXAudioProcessor& p, int pos, const ScratchFolders& f)
          { p.setFxIr (pos, irFileOutside (f).getFullPathName(), {}); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              const auto ir = p.getFxIrPath (pos);
              if (! withModel)
                  return ir.path.isEmpty() && ! p.isFxIrMissing (pos) ? yes() : no ("not empty: " + ir.path);
              // Only the file name is compared, so the check holds whichever form of path was
              // stored.
              if (resolvedIr (ir.path).getFileName() != "plate.wav" || p.isFxIrMissing (pos))
                  return no ("path " + ir.path);
              // The unit that plays the position holds the loaded response.
              return p.getFxSlotUnit (pos).getIrWave() != nullptr ? yes() : no ("unit has no response");
          } },
        { "IR file in the IRs folder", fxtype::reverb,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders&) { p.setFxIr (pos, "halls/big.wav", "halls/big.wav"); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              const auto ir = p.getFxIrPath (pos);
              if (! withModel)
                  return ir.path.isEmpty() ? yes() : no ("not empty: " + ir.path);
              if (resolvedIr (ir.path) != palix::irFolder().getChildFile ("halls/big.wav") || p.isFxIrMissing (pos))
                  return no ("path " + ir.path);
              return p.getFxSlotUnit (pos).getIrWave() != nullptr ? yes() : no ("unit has no response");
          } },
        { "IR file that failed to load", fxtype::reverb,
          [] (PALIXAudioProcessor& p, int pos, const ScratchFolders& f)
          { p.setFxIr (pos, f.root.getChildFile ("gone/missing.wav").getFullPathName(), "gone/missing.wav"); },
          [] (PALIXAudioProcessor& p, int pos, bool withModel) -> Check
          {
              // This file is never written. The path and the relative path must both survive the
              // failed load, together with the missing flag, so the reference is not lost when the
              // slot moves or the sound is saved.
              const auto ir = p.getFxIrPath (pos);
              if (! withModel)
                  return ir.path.isEmpty() && ! p.isFxIrMissing (pos) ? yes() : no ("not empty: " + ir.path);
              return ir.path.endsWith ("gone/missing.wav") && ir.rel == "gone/missing.wav" && p.isFxIrMissing (pos)
                         ? yes()
                         : no ("path " + ir.path + " rel " + ir.rel);
          } },
    };
}

enum class Edit { move, copy, compact };

// Runs once per Edit value. fill() puts the data at position 1, apply() performs the edit and
// returns the positions that must hold the data, and expectData() checks those and their
// neighbours.
class FxSlotModelsMove : public UndoFixture, public ::testing::WithParamInterface<Edit>
{
protected:
    void setType (int position, int type)
    {
        auto& p = param (fxId (position, "type"));
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 ((float) type));
        p.endChangeGesture();
    }

    // Positions 0..5 in use, the kind's unit at position 1 with its data; the others UTILITY.
    void fill (const Kind& kind, const ScratchFolders& folders)
    {
        for (int p = 0; p < 6; ++p)
            setType (p, p == 1 ? kind.type : fxtype::utility);
        kind.give (*proc, 1, folders);
        commit();
        // With the setup out of the history, the undo in the test reaches the edit and nothing
        // before it.
        proc->undoManager.clearUndoHistory();
    }

    // The edit; returns the positions that must hold the data afterwards.
    std::vector<int> apply (const Kind& kind, Edit edit, const ScratchFolders& folders)
    {
        switch (edit)
        {
            case Edit::move:
                proc->undoManager.beginNamedTransaction ("FX: MOVE");
                // Positions 2, 3 and 4 shift down to 1, 2 and 3, so the data must be at 4 and
                // position 1 must be back to the default.
                proc->moveFxSlot (1, 4, -1, -1);
                proc->undoManager.beginUnnamedTransaction();
                return { 4 };
            case Edit::copy:
            {
                // As the FX page copies: the source's data into the first free slot, its
                // type there, then the copy moved into place below the source.
                proc->undoManager.beginNamedTransaction ("FX: COPY");
                palix::FxEditScope scope (*proc);
                // Position 6 is the first free slot because fill() uses 0 to 5.
                kind.give (*proc, 6, folders);
                setType (6, kind.type);
                // Only positions 2 to 6 take part in this move, so the source at 1 stays put and
                // the copy lands right below it.
                proc->moveFxSlot (6, 2, -1, -1);
                // The returned tree is not needed. The call flushes pending parameter values into
                // the state, and it has to come before the named transaction ends so that they
                // belong to the copy's step.
                proc->parameters.copyState();
                proc->undoManager.beginUnnamedTransaction();
                scope.close();
                return { 1, 2 };
            }
            case Edit::compact:
                proc->undoManager.beginNamedTransaction ("FX: NONE");
                // Emptying slot 0 sends it behind the last used slot, and the units at 1 to 5 move
                // up to 0 to 4. The data from position 1 must then be at 0.
                setType (0, fxtype::none);
                // Runs the deferred update at once, inside the named transaction, instead of
                // waiting for the message loop.
                proc->handleAsyncUpdate();
                proc->undoManager.beginUnnamedTransaction();
                return { 0 };
        }
        return {};
    }

    static void expectData (PALIXAudioProcessor& p, const Kind& kind, const std::vector<int>& with, const char* stage)
    {
        // Eight positions cover the six in use, the seventh that the copy fills and one beyond.
        // Positions not listed must hold the default, which catches data left behind at the old
        // place or written twice.
        for (int pos = 0; pos < 8; ++pos)
        {
            const bool withModel = std::find (with.begin(), with.end(), pos) != with.end();
            EXPECT_TRUE (kind.holds (p, pos, withModel)) << kind.what << ", " << stage << ", position " << pos
                                                         << (withModel ? " (with the data)" : " (default)");
            if (withModel)
            {
                // The type is checked only where the data belongs; data at the right position
                // under another unit type would be of no use.
                EXPECT_EQ (juce::roundToInt (p.parameters.getRawParameterValue (fxId (pos, "type"))->load()), kind.type)
                    << kind.what << ", " << stage << ", position " << pos;
            }
        }
    }
};

// These names also become the suffix of the test names, where GoogleTest accepts only letters,
// digits and underscores.
const char* editName (Edit e) { return e == Edit::move ? "move" : e == Edit::copy ? "copy" : "compact"; }
} // namespace

TEST_P (FxSlotModelsMove, TheDataStaysWithItsUnitThroughSaveRestoreAndRender)
{
    const auto edit = GetParam();
    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (std::string (kind.what) + ", " + editName (edit));
        // Made before the files and the processor, since both depend on the folder it sets up. It
        // lasts until the end of this pass, so the restored instance can still load the responses.
        ScratchFolders folders;
        ASSERT_TRUE (writeResponse (folders.root.getChildFile ("outside/plate.wav")));
        ASSERT_TRUE (writeResponse (palix::irFolder().getChildFile ("halls/big.wav")));

        proc = std::make_unique<PALIXAudioProcessor>();
        // The processor was just replaced, so the host listener has to be attached to the new one.
        proc->addListener (&host);
        fill (kind, folders);
        expectData (*proc, kind, { 1 }, "before");

        const auto with = apply (kind, edit, folders);
        expectData (*proc, kind, with, "after the edit");

        // Only the move walks through undo and redo; the copy and the compaction go straight on to
        // the save.
        if (edit == Edit::move)
        {
            ASSERT_TRUE (proc->undoManager.undoInFxScope());
            expectData (*proc, kind, { 1 }, "undone");
            ASSERT_TRUE (proc->undoManager.redoInFxScope());
            expectData (*proc, kind, with, "redone");
        }

        juce::MemoryBlock state;
        proc->getStateInformation (state);
        proc->removeListener (&host);

        // A second instance has only the saved state to work from, so data that was kept at the
        // wrong position shows up here even if the first instance looked right.
        PALIXAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        expectData (restored, kind, with, "restored");

        // Rendering hands the layout to the rack: the unit that plays each position is the
        // one holding that position's data.
        restored.setRateAndBufferSizeDetails (48000.0, 256);
        // Four blocks of 256 samples follow, about 21 ms at 48 kHz.
        restored.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 4; ++b)
        {
            buffer.clear();
            restored.processBlock (buffer, midi);
        }
        // The rack's own view of which unit plays the position must agree with the processor's
        // slot order.
        for (int pos : with)
            EXPECT_EQ (restored.fxRack.slotAtPosition (pos), restored.fxSlotOrder[(size_t) pos].load() % 30) << pos;
        // Checked again because rendering must not alter the data or the order.
        expectData (restored, kind, with, "restored and rendered");
        restored.releaseResources();

        proc->addListener (&host);
    }
}

// The last argument names each run after its edit, so a failure reads "/move" instead of an index.
INSTANTIATE_TEST_SUITE_P (Edits, FxSlotModelsMove, ::testing::Values (Edit::move, Edit::copy, Edit::compact),
                          [] (const auto& testInfo) { return std::string (editName (testInfo.param)); });
