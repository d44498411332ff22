// The ".default-patch" file and the one start-up load of the patch it names.
#include "FactoryFixture.h"
#include "state/PatchFolders.h"

#include <memory>

namespace
{
class DefaultPatch : public varn::test::FactoryFolder
{
protected:
    void SetUp() override
    {
        FactoryFolder::SetUp();
        markInstalled();
    }

    juce::File defaultFile() const { return patches.getChildFile (".default-patch"); }

    std::string defaultBytes() const
    {
        juce::MemoryBlock mb;
        defaultFile().loadFileAsData (mb);
        return mb.toString().toStdString();
    }

    // Saves "Deep" (op.A.keytrack 0.25) at Bass/Deep.varn.
    void saveDeep()
    {
        PALIXAudioProcessor writer;
        writer.setParameterPlain ("op.A.keytrack", 0.25f);
        ASSERT_TRUE (writer.savePatch ("Deep", "Bass", {}, "User", patches.getChildFile ("Bass/Deep.varn")));
        deepKeytrack = plain (writer, "op.A.keytrack");
    }

    bool holdsDeep (PALIXAudioProcessor& p) const
    {
        return p.getPatchName() == "Deep" && plain (p, "op.A.keytrack") == deepKeytrack;
    }

    float deepKeytrack = 0.0f;
};
} // namespace

TEST_F (DefaultPatch, WritingAndReadingTheSetting)
{
    palix::setDefaultPatch ("Bass/Deep.varn");
    EXPECT_EQ (defaultBytes(), "Bass/Deep.varn");   // no line end after it
    EXPECT_EQ (palix::defaultPatchPath(), "Bass/Deep.varn");
    EXPECT_EQ (palix::defaultPatchFile(), defaultFile());

    // The menu's first entry (none), and any path that would leave the folder, delete the file.
    for (const auto* refused : { "", "../Elsewhere/Deep.varn", "/abs/Deep.varn", "Bass/.hidden.varn" })
    {
        palix::setDefaultPatch ("Bass/Deep.varn");
        ASSERT_TRUE (defaultFile().existsAsFile());
        palix::setDefaultPatch (refused);
        EXPECT_FALSE (defaultFile().exists()) << refused;
        EXPECT_EQ (palix::defaultPatchPath(), "") << refused;
    }

    // Read back trimmed; a folder of that name, or a huge file, is no setting.
    defaultFile().replaceWithText ("  Pads/Warm.varn \r\n");
    EXPECT_EQ (palix::defaultPatchPath(), "Pads/Warm.varn");
    defaultFile().deleteFile();
    defaultFile().createDirectory();
    EXPECT_EQ (palix::defaultPatchPath(), "");
    defaultFile().deleteRecursively();
    defaultFile().replaceWithText (juce::String::repeatedString ("a", 200000));
    EXPECT_EQ (palix::defaultPatchPath(), "");
}

TEST_F (DefaultPatch, StartUpLoadFindsThePatchOrNothing)
{
    saveDeep();
    patches.getChildFile ("Bass/Deeper.varn").replaceWithText ("not a patch");

    struct Case { const char* setting; bool loads; };
    const Case cases[] = {
        { "Bass/Deep.varn", true },
        { "Deep.varn", true },             // a bare file name is searched for in every folder
        { "deep.VARN", true },             // ... without regard to case
        { "Missing/Deep.varn", false },    // a path with a folder is not searched for
        { "../Patches/Bass/Deep.varn", false },
        { "Bass", false },                 // a folder
        { "Deeper.varn", false },          // found, but the load fails
        { "", false },
    };

    for (const auto& c : cases)
    {
        defaultFile().deleteFile();
        if (*c.setting != 0)
            defaultFile().replaceWithText (c.setting);

        PALIXAudioProcessor p;
        EXPECT_EQ (p.loadDefaultPatchOnce(), c.loads) << c.setting;
        EXPECT_EQ (holdsDeep (p), c.loads) << c.setting;
        // The start-up load leaves nothing to undo.
        EXPECT_FALSE (p.undoManager.canUndo()) << c.setting;
        EXPECT_EQ (p.patchDirty.load(), false) << c.setting;
    }
}

TEST_F (DefaultPatch, LoadsOnTheThirtiethTickAndOnlyOnce)
{
    saveDeep();
    palix::setDefaultPatch ("Bass/Deep.varn");

    PALIXAudioProcessor p;
    for (int tick = 1; tick < 30; ++tick)
        p.timerCallback();
    EXPECT_FALSE (holdsDeep (p));
    p.timerCallback();
    EXPECT_TRUE (holdsDeep (p));
    EXPECT_FALSE (p.undoManager.canUndo());

    // Never again in this instance, whatever happens to the sound.
    p.loadInitPreset();
    for (int tick = 0; tick < 40; ++tick)
        p.timerCallback();
    EXPECT_FALSE (p.loadDefaultPatchOnce());
    EXPECT_EQ (p.getPatchName(), "Init");
}

TEST_F (DefaultPatch, SkippedAfterAHostRestoreAnEditOrWithAPatchFile)
{
    saveDeep();
    palix::setDefaultPatch ("Bass/Deep.varn");

    juce::MemoryBlock hostState;
    {
        PALIXAudioProcessor source;
        source.getStateInformation (hostState);
    }

    struct Case
    {
        const char* what;
        std::function<void (PALIXAudioProcessor&)> before;
    };
    const juce::File other = patches.getChildFile ("Other.varn");
    const Case cases[] = {
        { "host restore", [&] (PALIXAudioProcessor& p) { p.setStateInformation (hostState.getData(), (int) hostState.getSize()); } },
        { "dirty", [] (PALIXAudioProcessor& p) { p.patchDirty.store (true); } },
        { "patch file set", [&] (PALIXAudioProcessor& p) { p.setPatchNameAndFile ("Other", other.getFullPathName()); } },
    };

    for (const auto& c : cases)
    {
        PALIXAudioProcessor p;
        c.before (p);
        for (int tick = 0; tick < 30; ++tick)
            p.timerCallback();
        EXPECT_FALSE (holdsDeep (p)) << c.what;
        EXPECT_FALSE (p.loadDefaultPatchOnce()) << c.what;
    }
}

TEST_F (DefaultPatch, TheInstallingInstanceDoesNotLoadTheDefault)
{
    saveDeep();
    palix::setDefaultPatch ("Bass/Deep.varn");
    marker().deleteFile();

    PALIXAudioProcessor p;
    ASSERT_TRUE (palix::factoryPatchesInstalled());
    for (int tick = 0; tick < 30; ++tick)
        p.timerCallback();
    EXPECT_FALSE (holdsDeep (p));
}

// A patch in a folder whose name the sanitising of a typed path would change, chosen from the
// listing as the default, is the one a fresh instance loads.
TEST_F (DefaultPatch, APatchChosenFromTheListingLoadsWhateverItsFolderIsNamed)
{
    juce::StringArray folders { " Bass" };
   #if ! JUCE_WINDOWS
    folders.addArray ({ "Bass ", "Bass\\Sub" });
   #endif

    for (const auto& folder : folders)
    {
        saveDeep();
        const auto deep = patches.getChildFile ("Bass/Deep.varn");
        const juce::File file (patches.getFullPathName() + "/" + folder + "/Deep.varn");
        ASSERT_TRUE (file.getParentDirectory().createDirectory()) << folder;
        ASSERT_TRUE (deep.moveFileTo (file)) << folder;
        patches.getChildFile ("Bass").deleteRecursively();

        PALIXAudioProcessor lister;
        const auto records = lister.listPatchLibrary();
        ASSERT_EQ (records.size(), 1) << folder;
        const auto rel = records[0]["rel"].toString();
        EXPECT_EQ (rel, folder + "/Deep.varn");
        palix::setDefaultPatch (rel);
        EXPECT_EQ (defaultBytes(), rel.toStdString());
        EXPECT_EQ (palix::defaultPatchPath(), rel);

        PALIXAudioProcessor p;
        EXPECT_TRUE (p.loadDefaultPatchOnce()) << folder;
        EXPECT_TRUE (holdsDeep (p)) << folder;
        EXPECT_EQ (p.getPatchFile(), file) << folder;

        // The host's state names the same file again.
        juce::MemoryBlock state;
        p.getStateInformation (state);
        PALIXAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.getPatchFile(), file) << folder;

        file.getParentDirectory().deleteRecursively();
    }
}
