#include "../state/PatchesDirOverride.h"
#include "diag/Reporter.h"
#include "params/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
void setPlain (juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost (p.convertTo0to1 (plain)); }

juce::RangedAudioParameter& param (PALIXAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error ("missing parameter " + id.toStdString());
    return *parameter;
}

// Sets a slot type inside the undo machinery: perform to `to`, undo back to `from`.
struct TypeChangeAction : public juce::UndoableAction
{
    TypeChangeAction (juce::RangedAudioParameter& p, float fromType, float toType) : param (p), from (fromType), to (toType) {}
    bool perform() override { setPlain (param, to); return true; }
    bool undo() override { setPlain (param, from); return true; }
    juce::RangedAudioParameter& param;
    float from, to;
};
} // namespace

TEST (ProcessorObject, FreshInstanceState)
{
    PALIXAudioProcessor p;
    EXPECT_TRUE (p.getConstructionErrors().isEmpty()) << p.getConstructionErrors().joinIntoString ("; ");
    EXPECT_EQ (p.getParameters().size(), palix::numHostParameters);
    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        auto& type = param (p, "fx." + juce::String (slot) + ".type");
        EXPECT_EQ (p.fxSlotTypes[(size_t) slot].load(), juce::roundToInt (type.convertFrom0to1 (type.getValue())));
        EXPECT_EQ (p.fxSlotOrder[(size_t) slot].load(), slot);
    }
    EXPECT_EQ (p.patchName, "Init");
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_EQ (p.clearedFxSlotMask.load(), 0u);
    EXPECT_TRUE (p.aliveToken->load());
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 33);
}

TEST (ProcessorObject, SlotTypeListener)
{
    enum class When { plain, suppressed, layoutMove, undo, otherThread };
    struct Case
    {
        const char* what;
        float from, to;
        When when;
        bool marks;
    };
    const Case cases[] = {
        { "real type to NONE", 1, 0, When::plain, true },
        { "real type to another", 1, 2, When::plain, false },
        { "NONE to NONE", 0, 0, When::plain, false },
        { "to NONE while edits are suppressed", 3, 0, When::suppressed, false },
        { "to NONE during a layout move", 3, 0, When::layoutMove, false },
        { "to NONE by an undo", 3, 0, When::undo, false },
        { "to NONE from another thread", 3, 0, When::otherThread, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        const int slot = 17;
        auto& type = param (p, "fx.17.type");
        setPlain (type, c.from);
        p.cancelPendingUpdate();
        ASSERT_EQ (p.fxSlotTypes[slot].load(), (int) c.from);

        switch (c.when)
        {
            case When::plain: setPlain (type, c.to); break;
            case When::suppressed: p.editSuppressDepth = 1; setPlain (type, c.to); break;
            case When::layoutMove: p.fxSlotMoveActive = true; setPlain (type, c.to); break;
            case When::undo:
                p.undoManager.beginNewTransaction();
                p.undoManager.perform (new TypeChangeAction (type, c.to, c.from));
                p.undoManager.undo();
                break;
            case When::otherThread: std::thread ([&] { setPlain (type, c.to); }).join(); break;
        }

        EXPECT_EQ (p.fxSlotTypes[slot].load(), (int) c.to);
        EXPECT_EQ (p.clearedFxSlotMask.load(), c.marks ? (1u << slot) : 0u);
        EXPECT_EQ (p.isUpdatePending(), c.marks);
    }
}

TEST (ProcessorObject, SlotTypeListenerIgnoresOtherIds)
{
    PALIXAudioProcessor p;
    p.fxSlotTypes[3] = 5;
    p.parameterChanged ("fx.31.type", 0.0f);  // slot 31 does not exist; slot 3 is untouched
    p.parameterChanged ("fx.g3.type", 0.0f);
    p.parameterChanged ("op.A.level", 0.0f);
    EXPECT_EQ (p.fxSlotTypes[3].load(), 5);
    EXPECT_EQ (p.clearedFxSlotMask.load(), 0u);
    EXPECT_FALSE (p.isUpdatePending());

    p.parameterChanged ("fx.3.type", 0.0f);
    EXPECT_EQ (p.clearedFxSlotMask.load(), 1u << 3);
}

TEST (ProcessorObject, DirtyWatchIgnoresWheelsGlobalsAndRandomiser)
{
    struct Case { const char* id; bool suppressed; bool dirties; };
    const Case cases[] = { { "op.A.level", false, true },     { "fx.4.p3", false, true },
                           { "filter.1.cutoff", false, true }, { "op.A.level", true, false },
                           { "wheel.mod", false, false },      { "global.velSens", false, false },
                           { "rand.tune", false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        PALIXAudioProcessor p;
        p.editSuppressDepth = c.suppressed ? 1 : 0;
        auto& target = param (p, c.id);
        target.setValueNotifyingHost (target.getValue() > 0.5f ? 0.1f : 0.9f);
        EXPECT_EQ (p.patchDirty.load(), c.dirties);
    }
}

TEST (ProcessorObject, GesturesAreCountedOnFxParametersOnly)
{
    PALIXAudioProcessor p;
    auto& mix = param (p, "fx.0.mix");
    auto& route = param (p, "fx.g00");
    mix.beginChangeGesture();
    route.beginChangeGesture();
    EXPECT_EQ (p.fxGestureWatch.activeGestures.load(), 2);
    param (p, "op.A.level").beginChangeGesture();
    EXPECT_EQ (p.fxGestureWatch.activeGestures.load(), 2);
    mix.endChangeGesture();
    route.endChangeGesture();
    param (p, "op.A.level").endChangeGesture();
    EXPECT_EQ (p.fxGestureWatch.activeGestures.load(), 0);
}

TEST (ProcessorObject, BlockLoad)
{
    struct Case { double elapsed; int samples; double rate; float load; };
    const Case cases[] = { { 0.005, 441, 44100.0, 0.5f },  { 0.02, 441, 44100.0, 2.0f },
                           { 10.0, 441, 44100.0, 4.0f },   { 0.01, 441, 0.0, 1.0f },    // no rate yet: 44100
                           { 0.001, 0, 1000.0, 1.0f },     { -1.0, 64, 48000.0, 0.0f },
                           { std::nan (""), 64, 48000.0, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PALIXAudioProcessor::blockLoad (c.elapsed, c.samples, c.rate), c.load) << c.elapsed;

    PALIXAudioProcessor p;
    const auto before = palix::lateBlockCount.load();
    p.recordBlockLoad (0.005, 441); // half its time
    EXPECT_EQ (palix::lateBlockCount.load(), before);
    p.recordBlockLoad (0.01, 441);  // exactly its time: late
    p.recordBlockLoad (100.0, 441);
    EXPECT_EQ (palix::lateBlockCount.load(), before + 2);
    EXPECT_LE (p.smoothedLoad.load(), 4.0f);
    EXPECT_GT (p.smoothedLoad.load(), 0.0f);
}

TEST (ProcessorObject, ConstructsAndDestroysRepeatedly)
{
    for (int i = 0; i < 100; ++i)
    {
        auto p = std::make_unique<PALIXAudioProcessor>();
        ASSERT_EQ (p->getParameters().size(), palix::numHostParameters);
        p->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
    }
}

TEST (ProcessorObject, ProducesSilence)
{
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.applyGain (0.0f);
    buffer.setSample (0, 5, 0.7f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

namespace
{
// Points the patch folder at a fresh temporary tree for one test, and back at the
// test run's own folder afterwards.
struct TempPatchFolder
{
    TempPatchFolder()
    {
        root.createDirectory();
        patches.createDirectory();
        patchesDir.remember();
        patchesDir.pointAt (patches);
    }
    ~TempPatchFolder()
    {
        patchesDir.restore();
        root.deleteRecursively();
    }
    juce::File root = juce::File::createTempFile ("varn-folders");
    juce::File patches = root.getChildFile ("Patches");
    varn::test::PatchesDirOverride patchesDir;
};
} // namespace

TEST (ProcessorObject, LeavesTheUserFoldersAndTheFactorySetInAnEmptyPatchTree)
{
    TempPatchFolder temp;
    {
        PALIXAudioProcessor p;
        EXPECT_TRUE (p.getConstructionErrors().isEmpty());
    }
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (temp.root, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileName());
    for (const auto& entry : juce::RangedDirectoryIterator (temp.root, false, ".*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "IRs,Patches,Samples");
    EXPECT_TRUE (temp.root.getChildFile ("IRs").isDirectory());

    // The patches folder holds the factory set in its category folders and the marker:
    // no loose files besides it.
    EXPECT_TRUE (palix::factoryPatchesInstalled());
    EXPECT_EQ (temp.patches.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_GT (temp.patches.getNumberOfChildFiles (juce::File::findDirectories, "*"), 0);
    int patchFiles = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (temp.patches, true, "*.varn"))
        patchFiles += entry.isDirectory() ? 0 : 1;
    EXPECT_EQ (patchFiles, 44);
}

TEST (PatchFolders, FactoryMarker)
{
    TempPatchFolder temp;
    EXPECT_EQ (palix::patchFolder(), temp.patches);
    EXPECT_EQ (palix::userSiblingFolder ("IRs"), temp.root.getChildFile ("IRs"));
    EXPECT_EQ (palix::userSiblingFolder ("Samples"), temp.root.getChildFile ("Samples"));

    const auto marker = temp.patches.getChildFile (".factory-installed");
    EXPECT_FALSE (palix::factoryPatchesInstalled());
    struct Case { const char* content; bool installed; };
    const Case cases[] = { { "1", true }, { " 3\r\n", true }, { "0", false }, { "-2", false },
                           { "yes", false }, { "", false }, { "2x", false } };
    for (const auto& c : cases)
    {
        marker.replaceWithText (c.content);
        EXPECT_EQ (palix::factoryPatchesInstalled(), c.installed) << c.content;
    }
    marker.replaceWithText (juce::String::repeatedString ("1", 100));
    EXPECT_FALSE (palix::factoryPatchesInstalled());
    marker.deleteFile();
    marker.createDirectory();
    EXPECT_FALSE (palix::factoryPatchesInstalled());
}

TEST (Diagnostics, OptInFileRule)
{
    const auto dir = juce::File::createTempFile ("varn-diag");
    dir.createDirectory();
    const auto file = dir.getChildFile ("diagnostics.txt");
    struct Case { juce::String content; bool on; };
    const Case cases[] = { { "on", true }, { "  on \t", true }, { "on\r\n", true }, { "ON", false },
                           { "yes", false }, { "", false }, { "on" + juce::String::repeatedString (" ", 62), false } };
    for (const auto& c : cases)
    {
        file.replaceWithText (c.content, false, false, nullptr);
        EXPECT_EQ (varn::diag::Reporter::readOptIn (file), c.on) << c.content.quoted();
    }
    file.deleteFile();
    EXPECT_FALSE (varn::diag::Reporter::readOptIn (file));
    EXPECT_FALSE (varn::diag::Reporter::readOptIn (dir));
    dir.deleteRecursively();
}

TEST (Diagnostics, HostContextIsSetOnceAndCut)
{
    PALIXAudioProcessor p; // the first processor in the process records its context
    auto& reporter = varn::diag::Reporter::instance();
    const auto host = reporter.hostName();
    const auto format = reporter.pluginFormat();
    EXPECT_EQ (format, "Undefined"); // in-process, no plug-in wrapper
    reporter.setHostContext (juce::String::repeatedString ("h", 70), "SOMETHINGELSE");
    EXPECT_EQ (reporter.hostName(), host.isEmpty() ? juce::String::repeatedString ("h", 64) : host);
    EXPECT_EQ (reporter.pluginFormat(), "Undefined");
    EXPECT_EQ (reporter.isArmed(), varn::diag::Reporter::readOptIn (varn::diag::Reporter::optInFile()));
}

TEST (ProcessorObject, FactoryMakesTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    ASSERT_NE (dynamic_cast<PALIXAudioProcessor*> (p.get()), nullptr);
    EXPECT_EQ (p->getName(), "VARN");
}

TEST (ProcessorObject, ConstructsWhenThePatchFolderCannotBeMade)
{
    const auto root = juce::File::createTempFile ("varn-blocked");
    root.replaceWithText ("a file where the folders would go");
    varn::test::PatchesDirOverride patchesDir;
    patchesDir.remember();
    patchesDir.pointAt (root.getChildFile ("Patches"));
    {
        PALIXAudioProcessor p;
        EXPECT_EQ (p.getParameters().size(), palix::numHostParameters);
        EXPECT_FALSE (palix::factoryPatchesInstalled());
    }
    patchesDir.restore();
    EXPECT_TRUE (root.existsAsFile());
    root.deleteFile();
}
