// Every text the sound holds comes back from every place it is kept (the host's state, a patch
// file, an A/B slot, an undo step) as it was, whatever it holds: a lone surrogate (file names
// on some systems carry one), a character beyond Unicode from a damaged name, every control
// character, quotes, markup characters and emoji. The USER libraries beside the patches folder
// (chords, scales, arpeggiator patterns, shapes, user waves) read back every name they write.
#include "processor/PluginProcessor.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/keys/ArpPatternLibrary.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ScaleLibrary.h"

#include "../../state/patchfiles/PatchTestFolder.h"

#include <memory>

namespace
{
juce::String chars (std::initializer_list<juce::juce_wchar> list)
{
    juce::String s;
    for (auto c : list)
        s += juce::String::charToString (c);
    return s;
}

// One awkward text for each place, all of them different.
juce::StringArray awkwardTexts()
{
    juce::String controls;
    for (juce::juce_wchar c = 1; c < 32; ++c)
        controls += juce::String::charToString (c);
    controls += juce::String::charToString (127);

    return { chars ({ 0xd800 }), "a" + chars ({ 0xdc00 }) + "b", chars ({ 0xd83d }) + "x" + chars ({ 0xde00 }),
             controls, juce::String (juce::CharPointer_UTF8 ("\"Q\" & <tag> 'a' \xf0\x9f\x98\x80 \xc3\xa4")),
             chars ({ 0x110000, 0x3fffff, 0xfffe }), "end" + chars ({ 0xdbff }), "in\r\nner\ttab",
             "above " + chars ({ 0x140000 }) + " and " + chars ({ 0x1fffff }) };
}

class StoredTextsTest : public varn::test::PatchTestFolder
{
protected:
    StoredTextsTest() { factorySetInstalled = true; }

    // Puts text k (cycling) into every text the sound and the instance hold.
    void fill (PALIXAudioProcessor& p)
    {
        const auto t = awkwardTexts();
        int k = 0;
        const auto next = [&] { return t[k++ % t.size()]; };
        const auto missing = temp.getChildFile ("missing").getFullPathName() + "/";

        for (int op = 0; op < 4; ++op)
            p.setOperatorWaveName (op, next());
        for (int op = 0; op < 4; ++op)
        {
            PALIXAudioProcessor::OperatorSampleRef ref;
            ref.path = missing + next() + ".wav";
            ref.rel = next() + "/kick.wav";
            p.setOperatorSample (op, ref, nullptr);
        }
        for (int slot = 0; slot < 30; slot += 7)
            p.setFxIr (slot, missing + next() + ".wav", next() + ".wav");
        for (int m = 0; m < 8; ++m)
            p.setMacroName (m, next());
        p.setArpPattern (palix::arp::Pattern::fromText ("1 . 3"), next());
        auto table = std::make_shared<varn::wttab::WtUser>();
        table->name = next();
        table->frameCount = 1;
        table->frames.assign (512, 0.25f);
        table->id = varn::wttab::nextWtUserId();
        p.setOperatorWavetable (2, table);
        // The patch file exists, so that a host restore finds it again by its relative path.
        const auto patchFile = juce::File (patches.getFullPathName() + "/" + t[2] + ".varn");
        EXPECT_TRUE (patchFile.create());
        p.setPatchNameAndFile (next(), patchFile.getFullPathName());
    }

    static juce::MemoryBlock document (PALIXAudioProcessor& p, bool withSession)
    {
        juce::MemoryBlock block;
        p.writeState (block, withSession);
        return block;
    }
};

TEST_F (StoredTextsTest, EveryTextComesBackFromEveryPlaceItIsKept)
{
    PALIXAudioProcessor p;
    fill (p);
    const auto sound = document (p, false);
    const auto name = p.getPatchName();

    // The host's state: restored whole, saved again byte for byte.
    {
        juce::MemoryBlock host;
        p.getStateInformation (host);
        PALIXAudioProcessor other;
        other.setStateInformation (host.getData(), (int) host.getSize());
        EXPECT_EQ (other.getLastStateRejection(), "");
        EXPECT_EQ (document (other, true), document (p, true));
        EXPECT_EQ (other.getOperatorWaveName (0), p.getOperatorWaveName (0));
        EXPECT_EQ (other.getMacroName (3), p.getMacroName (3));
        EXPECT_EQ (other.getPatchName(), name);
    }

    // A patch file, its name, category, tags and author as awkward as the sound; listed as
    // written and loaded back.
    const auto t = awkwardTexts();
    const auto file = patches.getChildFile ("Awkward.varn");
    ASSERT_TRUE (p.savePatch (name, t[1], { t[0], t[3] }, t[4], file)) << p.getLastPatchReport();
    {
        PALIXAudioProcessor other;
        ASSERT_TRUE (other.loadPresetFile (file, {}).isObject()) << other.getLastPatchReport();
        EXPECT_EQ (document (other, false), sound);
        EXPECT_EQ (other.getPatchName(), name);

        const auto listed = other.listPatchLibrary();
        ASSERT_EQ (listed.size(), 1);
        EXPECT_EQ (listed[0]["name"].toString(), name);
        EXPECT_EQ (listed[0]["category"].toString(), t[1]);
        EXPECT_EQ (listed[0]["tags"][1].toString(), t[3]);
        EXPECT_EQ (listed[0]["author"].toString(), t[4]);
    }

    // The A/B slots: the sound goes to B and comes back from it, in this instance and in the
    // host state that carries the slot.
    p.copyAbSlot (0, 1);
    p.loadInitPreset();
    EXPECT_NE (document (p, false), sound);
    {
        juce::MemoryBlock host;
        p.getStateInformation (host);
        PALIXAudioProcessor other;
        other.setStateInformation (host.getData(), (int) host.getSize());
        other.switchAbSlot (1);
        EXPECT_EQ (other.getLastStateRejection(), "");
        EXPECT_EQ (document (other, false), sound);
    }
    p.switchAbSlot (1);
    EXPECT_EQ (p.getLastStateRejection(), "");
    EXPECT_EQ (document (p, false), sound);

    // Undo steps: back over the switch gives Init, redo the awkward sound again.
    p.undoManager.undo();
    EXPECT_NE (document (p, false), sound);
    p.undoManager.redo();
    EXPECT_EQ (p.getLastStateRejection(), "");
    EXPECT_EQ (document (p, false), sound);
    EXPECT_EQ (p.getPatchName(), name);
}

// Each library saves an entry under every awkward name, on its own, and lists it again under that
// name (as the library keeps a name: trimmed, a pattern's cut to 24 characters); a user wave is
// listed under its file name and its file reads back.
TEST_F (StoredTextsTest, EveryNameTheUserLibrariesWriteReadsBack)
{
    const auto folders = { varn::chordsFolder(), varn::scalesFolder(), varn::arpPatternsFolder(), varn::shapesFolder(),
                           varn::wavetablesFolder() };
    const auto texts = awkwardTexts();

    for (int k = 0; k < texts.size(); ++k)
    {
        for (const auto& folder : folders)
            folder.deleteRecursively();

        const auto name = "n" + juce::String (k) + " " + texts[k];
        const auto kept = name.trim();
        SCOPED_TRACE ("text " + std::to_string (k));

        ASSERT_TRUE (varn::saveUserChord (name, { 4, 7, 0, 0, 0, 0 }, {}));
        juce::StringArray skipped;
        const auto chords = varn::loadUserChords (&skipped);
        ASSERT_EQ (chords.size(), 1u) << skipped.joinIntoString ("; ");
        EXPECT_TRUE (chords[0].name == kept);

        ASSERT_TRUE (varn::saveUserScale (name, 0x091, {}));
        const auto scales = varn::loadUserScales (&skipped);
        ASSERT_EQ (scales.size(), 1u) << skipped.joinIntoString ("; ");
        EXPECT_TRUE (scales[0].name == kept);

        ASSERT_EQ (varn::saveArpPattern (name, palix::arp::Pattern::fromText ("0 . 1"), {}), varn::arpPatternSaved);
        const auto patterns = varn::loadArpPatterns (&skipped);
        ASSERT_EQ (patterns.size(), 1u) << skipped.joinIntoString ("; ");
        EXPECT_TRUE (patterns[0].name == kept.substring (0, varn::maxArpPatternNameLength).trim());

        ASSERT_TRUE (varn::saveUserShape (name, { 0, 0, 0, 1, 1, 0 }, {}));
        const auto shapes = varn::loadUserShapes (&skipped);
        ASSERT_EQ (shapes.size(), 1u) << skipped.joinIntoString ("; ");
        EXPECT_TRUE (shapes[0].name == kept);

        varn::userwave::Wave wave;
        wave.amps[0] = 0.5f;
        const auto saved = varn::userwave::save (varn::wavetablesFolder(), name, wave);
        ASSERT_TRUE (saved.saved) << saved.message.text;
        EXPECT_TRUE (varn::userwave::listNames (varn::wavetablesFolder()) == juce::StringArray (saved.name));
        varn::userwave::Wave back;
        EXPECT_EQ (varn::userwave::readFile (saved.file, back), "");
        EXPECT_EQ (back.amps, wave.amps);
    }
}
} // namespace
