// A patch folder whose name starts with '~' is a folder of the library: a patch saved into it is
// listed, loaded, named by the host state and by the default patch, like any other.
#include "processor/PluginProcessor.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#include "../../state/patchfiles/PatchTestFolder.h"

namespace
{
class TildeFolderTest : public varn::test::PatchTestFolder
{
protected:
    TildeFolderTest() { factorySetInstalled = true; }
};

TEST_F (TildeFolderTest, APatchInATildeFolderListsAndLoads)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("out.B", 0.3f);

    // Saved where the save dialog puts a patch for the folder "~old".
    const auto file = palix::patchFileIn ("~old", "Pad");
    EXPECT_EQ (file.getFullPathName(), patches.getFullPathName() + "/~old/Pad.varn");
    ASSERT_TRUE (p.savePatch ("Pad", "Pads", {}, "User", file));

    const auto listed = p.listPatchLibrary();
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0]["rel"].toString(), "~old/Pad.varn");
    EXPECT_TRUE (palix::listPatchFolders().contains ("~old"));

    PALIXAudioProcessor other;
    ASSERT_TRUE (other.loadPresetFile (juce::File (listed[0]["file"].toString()), {}).isObject()) << other.getLastPatchReport();
    EXPECT_FLOAT_EQ (other.parameters.getParameter ("out.B")->convertFrom0to1 (other.parameters.getParameter ("out.B")->getValue()), 0.3f);
    EXPECT_EQ (other.getPatchFile(), file);

    // The host state names it by its relative path, and finds it again.
    juce::MemoryBlock host;
    other.getStateInformation (host);
    PALIXAudioProcessor restored;
    restored.setStateInformation (host.getData(), (int) host.getSize());
    EXPECT_EQ (restored.getPatchFile(), file);
    EXPECT_EQ (restored.getPatchName(), "Pad");

    // So does the default patch.
    palix::setDefaultPatch ("~old/Pad.varn");
    EXPECT_EQ (palix::defaultPatchPath(), "~old/Pad.varn");
    EXPECT_EQ (palix::resolvePatchFile (palix::defaultPatchPath()), file);
}
} // namespace
