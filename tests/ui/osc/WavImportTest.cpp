// Several WAV files at once: the natural name order, the per-file analysis and its reasons, INTO
// OSC and AS ONE WAVETABLE as one undo step each with their limits, the summary text and the
// choice alert.
#include "ui/osc/WavImport.h"

#include "../harmonics/WaveFilesFixture.h"


namespace
{
// Runs the multi-file WAV import end to end on small files made on the spot. Each import test
// clears the undo history, passes files and a zero-based start osc to an import function, then
// compares the returned result with the processor's waves, parameters and undo descriptions. The
// result in turn feeds wavImportSummary, whose flag is true after an osc import and false after a
// wavetable import. Clearing has to come after any setup change, since the tests compare the whole
// list of undo descriptions.
class WavImportTest : public varn::test::WaveFilesFixture
{
protected:
    juce::File good (const juce::String& name) { return writeWav (name, 600, twoPartials (600)); }
    // Well-formed and as long as a good file, so only its content can get it rejected.
    juce::File silent (const juce::String& name) { return writeWav (name, 600, [] (int) { return 0.0f; }); }
    // The expected texts hold a middle dot and a dash as raw UTF-8 bytes, which juce::String's
    // plain char constructor does not decode.
    static juce::String utf8 (const char* t) { return juce::String::fromUTF8 (t); }
};

TEST_F (WavImportTest, NaturalOrder)
{
    juce::Array<juce::File> files { juce::File ("/w/saw 10.wav"), juce::File ("/w/saw 2.wav"), juce::File ("/w/Saw 1.wav"),
                                    juce::File ("/w/a1.wav"), juce::File ("/w/a.wav"), juce::File ("/w/x7.wav"),
                                    juce::File ("/w/x007.wav") };
    varn::sortFilesNaturally (files);
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    // Case is ignored and digit runs compare as numbers, so 2 comes before 10. x007 and x7 have
    // equal value and still need a fixed order: x007 leads although x7 was passed first.
    EXPECT_EQ (names.joinIntoString ("|"), "a.wav|a1.wav|Saw 1.wav|saw 2.wav|saw 10.wav|x007.wav|x7.wav");
    EXPECT_EQ (varn::wavImportUndoName (1), "Import 1 WAV");
    EXPECT_EQ (varn::wavImportUndoName (2), "Import 2 WAVS");
}

TEST_F (WavImportTest, AnalysisReasons)
{
    const auto ok = varn::analyseWavFile (good ("Glass.wav"));
    EXPECT_TRUE (ok.ok);
    EXPECT_EQ (ok.name, "Glass");
    EXPECT_NEAR (ok.amps[0], 1.0f, 1.0e-3f);
    EXPECT_NEAR (ok.amps[2], 0.5f, 1.0e-3f);

    EXPECT_TRUE (varn::analyseWavFile (good ("noise.WAV")).ok);
    // This path is never created here, yet the reason is the file type and not "File not found.",
    // so the name is judged before the disk is read.
    EXPECT_EQ (varn::analyseWavFile (juce::File ("/w/loop.aif")).reason, "not a WAV file");
    EXPECT_EQ (varn::analyseWavFile (silent ("flat.wav")).reason, "silent");
    // 441000 samples against the 600 of a good file: it is loud enough, so length alone rejects
    // it.
    const auto longOne = varn::analyseWavFile (writeWav ("Long.wav", 441000, [] (int i) { return 0.5f * std::sin (0.05f * (float) i); }));
    EXPECT_TRUE (longOne.longSample);
    EXPECT_EQ (longOne.reason, "a long sample, not a wavetable");
    EXPECT_EQ (varn::analyseWavFile (temp.getChildFile ("none.wav")).reason, "File not found.");
}

TEST_F (WavImportTest, IntoOscsIsOneStepAndListsWhatFoundNoRoom)
{
    auto p = makeProcessor();
    hostSet (*p, "op.D.src", 1.0f); // NOISE goes back to WAVE in the same step
    p->undoManager.clearUndoHistory();
    const juce::Array<juce::File> files { good ("w 4.wav"), good ("w 3.wav"), good ("w 1.wav"), good ("w 2.wav") };
    // Start index 2 is OSC C, which leaves C and D for four files. They are passed as 4, 3, 1, 2
    // but placed by name: w 1 in C, w 2 in D, and w 3 and w 4 are reported in that order.
    const auto r = varn::importWavsIntoOscs (*p, files, 2);
    EXPECT_EQ (r.imported, 2);
    EXPECT_EQ (r.undoName, "Import 2 WAVS");
    EXPECT_EQ (r.noRoom, juce::StringArray (utf8 ("w 3.wav \xc2\xb7 no free osc after OSC D"),
                                            utf8 ("w 4.wav \xc2\xb7 no free osc after OSC D")));
    EXPECT_EQ (p->undoManager.getUndoDescriptions(), juce::StringArray ("Import 2 WAVS"));
    EXPECT_EQ (p->getOperatorWaveName (2), "w 1");
    EXPECT_EQ (p->getOperatorWaveName (3), "w 2");
    EXPECT_EQ (plain (*p, "op.D.src"), 0.0f);
    EXPECT_TRUE (varn::wavImportSummary (r, true).startsWith ("Imported 2 WAVS into oscs.\n\nSkipped, no room (2):\nw 3.wav"));

    // One undo brings back both oscillators and the source.
    p->undoManager.undo();
    EXPECT_NE (p->getOperatorWaveName (2), "w 1");
    EXPECT_EQ (plain (*p, "op.D.src"), 1.0f);
}

TEST_F (WavImportTest, RejectedFilesTakeNoOscAndNothingMeansNoStep)
{
    auto p = makeProcessor();
    p->undoManager.clearUndoHistory();
    const auto r = varn::importWavsIntoOscs (*p, { silent ("a.wav"), good ("b.wav") }, 0);
    EXPECT_EQ (r.imported, 1);
    // a.wav sorts first but is silent, so b.wav gets the start osc itself and no gap is left.
    EXPECT_EQ (p->getOperatorWaveName (0), "b");
    EXPECT_EQ (r.unreadable, juce::StringArray (utf8 ("a.wav \xc2\xb7 silent")));

    const int before = p->undoManager.getUndoDescriptions().size();
    juce::Array<juce::File> bad;
    // Nine rejects are one more than the summary lists by name: eight lines, then "+ 1 more".
    for (int i = 1; i <= 9; ++i)
        bad.add (silent ("bad " + juce::String (i) + ".wav"));
    const auto none = varn::importWavsIntoOscs (*p, bad, 1);
    EXPECT_EQ (none.imported, 0);
    EXPECT_EQ (none.undoName, "");
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), before);
    const auto summary = varn::wavImportSummary (none, true);
    EXPECT_TRUE (summary.startsWith ("Nothing was imported.\n\nSkipped, could not be read (9):"));
    EXPECT_TRUE (summary.endsWith ("\n+ 1 more"));
    EXPECT_FALSE (summary.contains ("bad 9.wav"));

    const auto longOnly = varn::importWavsIntoOscs (
        *p, { writeWav ("Take.wav", 441000, [] (int i) { return 0.4f * std::sin (0.03f * (float) i); }) }, 0);
    EXPECT_EQ (longOnly.longSamples, 1);
    EXPECT_TRUE (longOnly.firstLongSample.endsWith ("Take.wav"));
}

TEST_F (WavImportTest, AsOneWavetableUpToSixtyFourFrames)
{
    auto p = makeProcessor();
    juce::Array<juce::File> files;
    const auto one = good ("frame.wav");
    // The names carry no leading zeros, so only number-aware sorting keeps f2 ahead of f10 and
    // makes f65 the first file past the limit.
    for (int i = 1; i <= 70; ++i)
    {
        auto copy = temp.getChildFile ("many").getChildFile ("f" + juce::String (i) + ".wav");
        copy.getParentDirectory().createDirectory();
        one.copyFileTo (copy);
        files.add (copy);
    }
    p->undoManager.clearUndoHistory();
    const auto r = varn::importWavsAsWavetable (*p, files, 1);
    EXPECT_EQ (r.imported, 64);
    EXPECT_EQ (r.noRoom.size(), 6);
    EXPECT_EQ (r.noRoom[0], utf8 ("f65.wav \xc2\xb7 past the 64-frame limit"));
    EXPECT_EQ (p->undoManager.getUndoDescriptions(), juce::StringArray ("Import 64 WAVS"));
    const auto table = p->getOperatorWavetable (1);
    // Stops the test here on a null table, because the next lines dereference it.
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frameCount, 64);
    EXPECT_EQ (table->name, "f1");
    // Source 7 is WAVETABLE and table 5 is the USER slot; the import has to set both for the new
    // table to be the one selected.
    EXPECT_EQ (plain (*p, "op.B.src"), 7.0f);
    EXPECT_EQ (plain (*p, "op.B.wttable"), 5.0f);

    const auto single = varn::importWavsAsWavetable (*p, { good ("solo.wav"), juce::File ("/w/x.aif") }, 0);
    EXPECT_TRUE (varn::wavImportSummary (single, false).startsWith ("Imported 1 WAV as a 1-frame wavetable."));
    // With nothing skipped the summary is empty; the call before it had a rejected .aif to report.
    EXPECT_EQ (varn::wavImportSummary (varn::importWavsAsWavetable (*p, { good ("solo2.wav") }, 0), false), "");
}

TEST_F (WavImportTest, ChoiceAlertTexts)
{
    EXPECT_EQ (varn::wavImportChoiceTitle (3), "Import 3 WAVS");
    // Index 1 is OSC B, so B, C and D give the "3 fit".
    EXPECT_EQ (varn::wavImportChoiceMessage (3, 1),
               "3 WAV files. INTO OSC: file 1 goes to OSC B, the next files to the oscs after it (3 fit, extras are listed "
               "as skipped). ONE WAVETABLE: one frame per file in name order, up to 64 frames, into OSC B's table.");
    const juce::KeyPress enter (juce::KeyPress::returnKey), escape (juce::KeyPress::escapeKey);
    // The flag picks which button owns RETURN: false gives it to INTO OSC, true to the wavetable
    // button. The other one must have no valid key.
    auto buttons = varn::wavImportChoiceButtons (1, false);
    ASSERT_EQ (buttons.size(), 3u);
    EXPECT_EQ (buttons[0].text, "INTO OSC B..D");
    EXPECT_EQ (buttons[0].result, 1);
    EXPECT_EQ (buttons[0].key, enter);
    EXPECT_FALSE (buttons[1].key.isValid());
    // Result 0 belongs to the ESC button, so the import choices need non-zero results.
    EXPECT_EQ (buttons[2].result, 0);
    EXPECT_EQ (buttons[2].key, escape);
    EXPECT_EQ (buttons[1].tip, utf8 ("AS ONE WAVETABLE \xe2\x80\x94 every file becomes one frame (name order, up to 64) of "
                                     "OSC B's wavetable"));
    // Start index 7 lies beyond the last osc, index 3, and the label stays at D.
    buttons = varn::wavImportChoiceButtons (7, true);
    EXPECT_EQ (buttons[0].text, "INTO OSC D..D");
    EXPECT_EQ (buttons[1].key, enter);
    EXPECT_FALSE (buttons[0].key.isValid());
}
} // namespace
