// The import command: a hand-written preset file becomes the sound as one undo step, named and
// unsaved; a refusal changes nothing; the report groups and limits the notes.
#include "PresetText.h"
#include "../recipes/RecipeFixture.h"

#include "state/OperatorImport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One call the presenter received, kept as text so that a test can compare title and message
// exactly.
struct Alert
{
    juce::String title, message;
};

// Stands in for the user interface: it stores alerts in the order they arrive and shows nothing.
// The tests read both the number of alerts and their wording from the list.
class RecordingPresenter : public varn::OperatorImportPresenter
{
public:
    void showImportAlert (const juce::String& title, const juce::String& message) override { alerts.push_back ({ title, message }); }
    std::vector<Alert> alerts;
};

// Adds file writing, a saved starting state and a recording presenter to the recipe fixture, whose
// processor, folders and plain() reader the tests use directly.
class OperatorImportTest : public varn::test::RecipeFixture
{
protected:
    // The name matters beyond the extension, because the refusal messages quote it.
    juce::File write (const juce::String& name, const std::string& bytes)
    {
        auto f = root.getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    // The value the parameter tree holds for a parameter (what a state save writes).
    double treeValue (const juce::String& id) const
    {
        for (const auto& child : proc->parameters.state)
            if (child["id"].toString() == id)
                return (double) child["value"];
        // An id that is not in the tree must not look like a real reading. A sentinel far outside
        // the expected values fails the comparison, where 0 might pass by chance.
        return -12345.0;
    }

    // A sound that is named, saved in a file and clean.
    void startFromSavedSound()
    {
        // The 7 differs from the 4 that the bell preset writes, so a later reading shows which of
        // the two sounds is loaded.
        proc->setParameterPlain ("op.A.coarse", 7.0f);
        proc->setPatchNameAndFile ("Saved Sound", patches.getChildFile ("Saved Sound.varn").getFullPathName());
        // The flag and the history are reset last, so nothing the calls above leave behind can be
        // mistaken for an effect of the import.
        proc->patchDirty.store (false);
        proc->undoManager.clearUndoHistory();
    }

    RecordingPresenter presenter;
};

// A preset that touches each part the import tests look at: a name with characters a file name
// cannot hold, an algorithm, too many voices, a fractional ratio, a wave, a modulator level and an
// envelope level.
varn::test::PresetText glassBell()
{
    varn::test::PresetText p ("Glass/Bell: 2");
    // Algorithms count from 0 in the preset and from 1 in the EZ picker, so 7 here is expected as
    // 8 after the import. The voice setting is likewise an index: 13 is reported as 32 voices.
    p.set ("Globals/Algorithm", "7")
        .set ("Globals/NumVoices", "13")
        .set ("Operator.0/Tune/Coarse", "3")
        .set ("Operator.0/Tune/Fine", "500")
        .set ("Operator.0/WaveForm", "3")
        .set ("Operator.1/Volume", "0.3")
        .set ("Operator.1/Envelope/DecayLevel", "1");
    return p;
}
} // namespace

TEST_F (OperatorImportTest, ImportIsOneNamedUndoStep)
{
    startFromSavedSound();
    const auto file = write ("Glass Bell.adv", glassBell().gzipped());

    varn::OperatorImportRecipe holder;
    // The optional third argument receives the converted recipe, which lets the test compare the
    // summary in the result with the notes themselves.
    const auto r = varn::importOperatorPreset (*proc, file, &holder);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.name, "Glass-Bell- 2");
    // Internal problems are kept apart from the user's notes. A conversion that names a parameter
    // the processor does not know would show up here, and the joined text is printed on failure.
    EXPECT_TRUE (r.internal.isEmpty()) << r.internal.joinIntoString ("\n");
    EXPECT_EQ (r.noteCount, (int) holder.notes.size());
    EXPECT_TRUE (varn::test::RecipeView { holder }.notes().contains ("VOICES 32 -> 16"));

    // The converted sound: coarse 3 with fine 500 is the ratio 4.5; EZ algorithm 8; A's saw.
    EXPECT_FLOAT_EQ (plain ("op.A.coarse"), 4.0f);
    // The preset's fine value is a share of coarse: 3 x (1 + 500/1000) = 4.5, which is stored as
    // coarse 4 plus fine 0.5.
    EXPECT_FLOAT_EQ (plain ("op.A.fine"), 0.5f);
    // The tree is checked as well as the live parameter, because a saved state is written from the
    // tree and would be wrong if the two drifted apart.
    EXPECT_NEAR (treeValue ("op.A.coarse"), 4.0, 1.0e-6);
    EXPECT_NEAR (treeValue ("op.A.fine"), 0.5, 1.0e-6);
    EXPECT_EQ (proc->ezPickedAlgorithm.load(), 8);
    EXPECT_EQ (proc->ezCurrentAlgorithm.load(), 8);
    EXPECT_EQ (proc->getOperatorWaveName (0), "OP SAW 3");
    // The preset sets no wave for the second oscillator, so it must not pick up the saw of the
    // first.
    EXPECT_EQ (proc->getOperatorWaveName (1), "Sine");
    EXPECT_FLOAT_EQ (plain ("voice.count"), 16.0f);
    EXPECT_GT (plain ("mod.B.A"), 0.0f);

    // Named after the preset, without a file, unsaved; one step.
    EXPECT_EQ (proc->getPatchName(), "Glass-Bell- 2");
    EXPECT_EQ (proc->getPatchFile(), juce::File());
    EXPECT_TRUE (proc->patchDirty.load());
    // Comparing the whole list proves there is exactly one entry; parameters, waves and name must
    // not leave steps of their own.
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), juce::StringArray ("IMPORT OPERATOR: Glass-Bell- 2"));

    // Undo brings back the sound with its name, file and clean flag; redo the import.
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_FLOAT_EQ (plain ("op.A.coarse"), 7.0f);
    EXPECT_EQ (proc->getPatchName(), "Saved Sound");
    EXPECT_EQ (proc->getPatchFile(), patches.getChildFile ("Saved Sound.varn"));
    // The clean flag belongs to the undo step too. Without it the restored sound would ask to be
    // saved although it matches its file.
    EXPECT_FALSE (proc->patchDirty.load());

    ASSERT_TRUE (proc->undoManager.redo());
    EXPECT_FLOAT_EQ (plain ("op.A.coarse"), 4.0f);
    EXPECT_EQ (proc->getPatchName(), "Glass-Bell- 2");
    EXPECT_TRUE (proc->patchDirty.load());
}

TEST_F (OperatorImportTest, GlobalParametersSurvive)
{
    proc->setParameterPlain ("global.bendRange", 7.0f);
    // The value is read back and compared with itself after the import, so the check does not
    // depend on how the parameter stores 7.
    const float before = plain ("global.bendRange");
    ASSERT_TRUE (varn::importOperatorPreset (*proc, write ("a.adv", glassBell().bytes())).ok);
    EXPECT_FLOAT_EQ (plain ("global.bendRange"), before);
}

TEST_F (OperatorImportTest, RefusedFileChangesNothing)
{
    startFromSavedSound();
    // Goes through the command rather than the importer, since the command is what turns a failure
    // into an alert and a false return.
    const auto runOn = [this] (const juce::File& f) { return varn::runOperatorImport (*proc, presenter, f); };

    // This file is not written first, so it covers the missing-file case.
    EXPECT_FALSE (runOn (root.getChildFile ("PAD.adv")));
    EXPECT_FALSE (runOn (write ("Damaged.adg", "<Ableton><Operator><Globals>")));
    // Apart from its declaration the document is complete and closed, so the expected message can
    // come only from the DOCTYPE check and not from a parse error.
    EXPECT_FALSE (runOn (write ("Doctype.adv", "<!DOCTYPE x [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><Ableton><Operator>"
                                               "<Globals/><UserName Value=\"&a;\"/></Operator></Ableton>")));

    // An ASSERT, because the lines below index the list and would read past its end if an alert
    // were missing.
    ASSERT_EQ (presenter.alerts.size(), 3u);
    EXPECT_EQ (presenter.alerts[0].title, "Import failed");
    EXPECT_EQ (presenter.alerts[0].message, "PAD.adv: the file does not exist. The current sound is unchanged.");
    EXPECT_EQ (presenter.alerts[1].message, "Damaged.adg: the file is damaged (the XML could not be read). The current sound is unchanged.");
    EXPECT_EQ (presenter.alerts[2].message, "Doctype.adv: the file declares a DOCTYPE or ENTITY. The current sound is unchanged.");

    EXPECT_FLOAT_EQ (plain ("op.A.coarse"), 7.0f);
    EXPECT_EQ (proc->getPatchName(), "Saved Sound");
    EXPECT_FALSE (proc->patchDirty.load());
    // A refusal must not leave even an empty undo step, or the next undo would appear to do
    // nothing.
    EXPECT_TRUE (proc->undoManager.getUndoDescriptions().isEmpty());
}

TEST_F (OperatorImportTest, AlertOnlyWhenThereIsSomethingToTell)
{
    // Operator's defaults convert without a note: no alert.
    EXPECT_TRUE (varn::runOperatorImport (*proc, presenter, write ("Plain.adv", varn::test::PresetText ("Plain").set ("Globals/Algorithm", "0").gzipped())));
    EXPECT_TRUE (presenter.alerts.empty());
    EXPECT_EQ (proc->getPatchName(), "Plain");

    EXPECT_TRUE (varn::runOperatorImport (*proc, presenter, write ("Bell.adv", glassBell().gzipped())));
    // The list still covers both imports, so a size of 1 also shows that the first one stayed
    // silent.
    ASSERT_EQ (presenter.alerts.size(), 1u);
    EXPECT_EQ (presenter.alerts[0].title, "Imported Glass-Bell- 2");
    EXPECT_TRUE (presenter.alerts[0].message.contains ("CLIPPED:\n  VOICES 32 -> 16\n")) << presenter.alerts[0].message;
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(),
               juce::StringArray ("IMPORT OPERATOR: Glass-Bell- 2", "IMPORT OPERATOR: Plain"));   // newest first
}

TEST_F (OperatorImportTest, ApplierProblemsAndWaveNames)
{
    varn::OperatorImportRecipe recipe;
    recipe.name = "Odd";
    recipe.algorithm = 1;
    // One unknown id sits in front of valid entries: it must be reported while the parameter and
    // wave after it are still applied.
    recipe.param ("op.Z.nothing", 1.0f).param ("op.A.coarse", 3.0f).wave (1, "Sine");
    recipe.waveNames[0] = {};       // keeps the name the reset and the recipe left
    recipe.waveNames[1] = "   ";    // blank: "CUSTOM"
    recipe.waveNames[2] = "  OP SQR 8 ";

    const auto problems = proc->applyOperatorImport (recipe, "  Odd  ");
    // The prefix comes from the recipe's own name; the display name passed beside it is trimmed
    // and becomes the patch name.
    EXPECT_EQ (problems, juce::StringArray ("Odd: unknown parameter op.Z.nothing"));
    EXPECT_FLOAT_EQ (plain ("op.A.coarse"), 3.0f);
    EXPECT_EQ (proc->getOperatorWaveName (0), "Sawtooth");
    EXPECT_EQ (proc->getOperatorWaveName (1), "CUSTOM");
    EXPECT_EQ (proc->getOperatorWaveName (2), "OP SQR 8");
    EXPECT_EQ (proc->getPatchName(), "Odd");
    EXPECT_TRUE (proc->patchDirty.load());
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "IMPORT OPERATOR: Odd");

    // A display name with nothing printable is "Operator".
    proc->applyOperatorImport (recipe, "\x01");
    EXPECT_EQ (proc->getPatchName(), "Operator");
}

TEST (OperatorImportReport, GroupsAndLimitsTheNotes)
{
    varn::OperatorImportRecipe recipe;
    // The notes go in with kinds 2, 0, 1, 0. The report sorts them by kind and keeps the order of
    // arrival within a kind, so FIRST stays ahead of SECOND.
    varn::addImportNote (recipe, 2, "TONE");
    varn::addImportNote (recipe, 0, "FIRST");
    varn::addImportNote (recipe, 1, "VOICES 32 -> 16");
    varn::addImportNote (recipe, 0, "SECOND");
    EXPECT_EQ (varn::formatImportReport (recipe),
               "APPROXIMATED:\n  FIRST\n  SECOND\n\nCLIPPED:\n  VOICES 32 -> 16\n\nSKIPPED:\n  TONE\n");

    varn::OperatorImportRecipe many;
    // Notes 0 to 19 are of kind 0 and the last five alternate between kinds 1 and 2. The first
    // group alone uses up the limit of 20, so the others are only counted and get no headings.
    for (int i = 0; i < 25; ++i)
        varn::addImportNote (many, i < 20 ? 0 : 1 + i % 2, "NOTE " + juce::String (i));
    const auto text = varn::formatImportReport (many);
    EXPECT_TRUE (text.startsWith ("APPROXIMATED:\n  NOTE 0\n"));
    EXPECT_TRUE (text.endsWith ("  NOTE 19\n  ... and 5 more\n")) << text;
    EXPECT_FALSE (text.contains ("CLIPPED"));
    EXPECT_FALSE (text.contains ("SKIPPED"));
    // One heading, 20 notes and the closing count make 22 lines.
    EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 22);

    EXPECT_EQ (varn::formatImportReport (varn::OperatorImportRecipe()), "");
}

TEST (OperatorImportServices, DropTakesOnePresetFile)
{
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto path = [&tmp] (const char* name) { return tmp.getChildFile (name).getFullPathName(); };
    const char* const raw = "/tmp/Caf\xe9.adv";
    // Byte E9 is an accented e in Latin-1, but in UTF-8 it opens a longer sequence that the
    // following dot does not continue. Building the string from a pointer pair carries the raw
    // bytes in unchanged.
    const juce::String latin1 (juce::CharPointer_UTF8 (raw), juce::CharPointer_UTF8 (raw + std::strlen (raw)));

    const struct
    {
        juce::StringArray paths;
        bool accepted;
    } cases[] = {
        { { path ("Pad.adv") }, true },
        { { path ("PAD.ADG") }, true },
        { { path ("Pad.adv"), path ("Lead.adv") }, false },
        { {}, false },
        { { path ("Pad.varn") }, false },
        { { path ("Pad.adv.txt") }, false },
        { { path ("adv") }, false },
        { { "Pad.adv" }, false },   // not a path of a file
        { { "~nosuchuser/Pad.adv" }, false },
        { { latin1 }, false },   // the bytes of a name in another code page
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::isOperatorPresetDrop (c.paths), c.accepted) << c.paths.joinIntoString (" | ");
}

TEST (OperatorImportServices, ChooserStartsInTheOperatorFolder)
{
    // The random part keeps runs from finding each other's folders, which would change the answers
    // below.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-op-folders-" + juce::Uuid().toString());
    const auto music = root.getChildFile ("Music"), documents = root.getChildFile ("Documents"), profile = root.getChildFile ("Me");
    const auto operatorIn = [] (const juce::File& base) { return base.getChildFile ("Ableton/User Library/Presets/Instruments/Operator"); };
    ASSERT_TRUE (profile.createDirectory());
    ASSERT_TRUE (music.createDirectory() && documents.createDirectory());

    // Neither holds Live's folder: the profile folder; without one, nothing.
    EXPECT_EQ (varn::defaultOperatorPresetFolder (music, documents, profile), profile);
    EXPECT_EQ (varn::defaultOperatorPresetFolder (music, documents, root.getChildFile ("Gone")), juce::File());
    EXPECT_EQ (varn::defaultOperatorPresetFolder ({}, {}, {}), juce::File());

    // A file of that name is not the folder.
    ASSERT_TRUE (operatorIn (documents).getParentDirectory().createDirectory() && operatorIn (documents).create());
    EXPECT_EQ (varn::defaultOperatorPresetFolder (music, documents, profile), profile);

    // The file has to go first, since a directory cannot be created where a file of the same name
    // stands.
    ASSERT_TRUE (operatorIn (documents).deleteFile() && operatorIn (documents).createDirectory());
    EXPECT_EQ (varn::defaultOperatorPresetFolder (music, documents, profile), operatorIn (documents));
    ASSERT_TRUE (operatorIn (music).createDirectory());
    // Both folders exist now, and the one under Music wins over the one under Documents.
    EXPECT_EQ (varn::defaultOperatorPresetFolder (music, documents, profile), operatorIn (music));

    root.deleteRecursively();
}
