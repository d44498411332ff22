#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"
#include "ui/base/ModRing.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/ParameterMenu.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/keys/KeyboardBar.h"

#include <chrono>
#include <cstdlib>

// A macro's stored name comes from a patch or a host's project: wherever the editor draws it (the
// box, its tooltip, its menu, the drag image, the modulation sources' captions and menus) its
// controls are marked, as every other name from outside is. The stored name itself, and the text
// the rename field starts from, stay as they are. The marking is linear in the name's length, and
// the alerts that name a library folder mark its path too.
namespace
{
using varn::outsidenames::markControls;

class MacroNames : public varn::test::ModPanel
{
protected:
    MacroNames() { p.onMacroNamesChanged = [this] { section.getMacroColumn().refreshMacroNames (false); }; }
    ~MacroNames() override { p.onMacroNamesChanged = nullptr; }
};

TEST_F (MacroNames, AreDrawnWithTheirControlsMarked)
{
    struct Case { const char* stored; const char* shown; };
    const Case cases[] = {
        { "AB\xe2\x80\xae" "CD", "AB\xc2\xb6" "CD" },
        { "X\xe2\x80\x8bY", "X\xc2\xb6Y" },
        { "L\nM", "L\xc2\xb6M" },
        { "BASS", "BASS" },
    };
    auto& column = section.getMacroColumn();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const auto stored = juce::String::fromUTF8 (c.stored), shown = juce::String::fromUTF8 (c.shown);
        p.setMacroName (2, stored);
        column.refreshMacroNames (true);
        EXPECT_EQ (column.getName (2), stored);
        EXPECT_EQ (column.shownName (2), shown);
        EXPECT_TRUE (column.getHandle (2).getTooltip().startsWith (juce::String::fromUTF8 ("MACRO 3 \xc2\xb7 ") + shown
                                                                   + varn::tipSeparator()));
        EXPECT_EQ (column.getHandle (2).name, shown);
        EXPECT_EQ (varn::sourceCaption (section, 18), shown);
        EXPECT_EQ (varn::sourceDisplayName (p, 18), shown);
        column.startRename (2);
        ASSERT_NE (column.getRenameEditor(), nullptr);
        EXPECT_EQ (column.getRenameEditor()->getText(), stored);
        column.finishRename (false);
    }
}

// 262,144 characters, every one of them marked, against 256 names of 1,024: the same work.
TEST (OutsideNamesMarking, TakesTimeInProportionToTheName)
{
    const auto seconds = [] (const juce::String& name, int times)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < times; ++i)
            EXPECT_EQ (markControls (name).length(), name.length());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    juce::String small;
    for (int i = 0; i < 1024; ++i)
        small += (juce::juce_wchar) (i % 2 == 0 ? 0x200b : 'a');
    juce::String large;
    for (int i = 0; i < 256; ++i)
        large += small;
    const auto smallTime = seconds (small, 256);
    const auto largeTime = seconds (large, 1);
    EXPECT_LT (largeTime, 4.0 * smallTime + 0.01) << largeTime << " s against " << smallTime << " s";
    EXPECT_EQ (markControls (juce::String::fromUTF8 ("a\xe2\x80\x8b" "b\xf0\x9f\x98\x80")), juce::String::fromUTF8 ("a\xc2\xb6" "b\xf0\x9f\x98\x80"));
}

// A library folder's path is outside text (the patches folder's variable, the home folder).
TEST (OutsideNamesMarking, TheWriteFailureAlertsMarkTheFolderPath)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (juce::String::fromUTF8 ("varn-marked-\xe2\x80\x8b-") + juce::Uuid().toString());
    const char* old = std::getenv ("VARN_PATCHES_DIR");
    const std::string kept = old != nullptr ? old : "";
    setenv ("VARN_PATCHES_DIR", root.getChildFile ("Patches").getFullPathName().toRawUTF8(), 1);

    for (const auto& [text, folder] : { std::pair { varn::shapeSaveErrorText ("Fine"), "Shapes" },
                                        std::pair { varn::KeyboardBar::scaleSaveFailure ("Fine"), "Scales" } })
    {
        SCOPED_TRACE (folder);
        EXPECT_TRUE (text.startsWith ("Couldn't write to ")) << text;
        EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("varn-marked-\xc2\xb6-"))) << text;
        EXPECT_FALSE (text.contains (juce::String::fromUTF8 ("\xe2\x80\x8b"))) << text;
        EXPECT_TRUE (text.endsWith (juce::String (folder) + ".")) << text;
    }

    if (old != nullptr)
        setenv ("VARN_PATCHES_DIR", kept.c_str(), 1);
    else
        unsetenv ("VARN_PATCHES_DIR");
    root.deleteRecursively();
}
} // namespace
