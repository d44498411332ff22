// User wave files and the wave's WAV export: the file layout a save writes, what a read accepts
// and refuses, the names a listing shows, and the files an export writes (never one the user
// was not asked about).
#include "WaveFilesFixture.h"

#include "engine/voice/WavetableFile.h"

#include <cmath>
#include <limits>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
using varn::userwave::Wave;

// Adds nothing to the base and only gives these tests a suite name. The temp folder, wavetables(),
// put and bytesOf come with the included fixture.
class UserWaveFiles : public varn::test::WaveFilesFixture
{
};

// A value that is not a list gives an empty vector, so a missing member shows up as a failed
// comparison. The numbers stay doubles, as parsed, which lets a test check the written digits
// before they are rounded to float.
std::vector<double> numbers (const juce::var& list)
{
    std::vector<double> out;
    if (const auto* a = list.getArray())
        for (const auto& v : *a)
            out.push_back ((double) v);
    return out;
}
} // namespace

#if JUCE_WINDOWS
// A constant instead of #if inside the tests, so the case tables can choose an expected value in
// place and both choices compile on each platform.
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// The saved length is the one-based number of the last partial with a level or a phase, and at
// least 1. Not-a-number counts as a phase but not as a level, which matches comparing phases with
// != 0 and levels with > 0.
TEST (UserWaveLength, LastAudibleOrPhasedPartialDecides)
{
    // partial counts from 1, and 0 leaves the wave silent. Partial 12 is stored at index 11.
    struct Case { const char* what; int partial; float amp; float phase; int length; };
    const Case cases[] = {
        { "silent wave", 0, 0.0f, 0.0f, 1 },
        { "partial 12 sounds", 12, 0.3f, 0.0f, 12 },
        { "phase alone counts", 20, 0.0f, 0.25f, 20 },
        { "a phase that is no number counts", 30, 0.0f, std::numeric_limits<float>::quiet_NaN(), 30 },
        { "a level that is no number does not", 40, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1 },
        { "the last partial", 256, 1.0f, 0.0f, 256 },
    };
    for (const auto& c : cases)
    {
        Wave w;
        if (c.partial > 0)
        {
            w.amps[(size_t) c.partial - 1] = c.amp;
            w.phases[(size_t) c.partial - 1] = c.phase;
        }
        EXPECT_EQ (varn::userwave::savedLength (w), c.length) << c.what;
    }
}

// Saves twelve partials with two values JSON has no number for, then checks the result, the raw
// bytes, the parsed numbers and the wave read back.
TEST_F (UserWaveFiles, SaveWritesTheMultiLineLayoutWithCrLfAndReadsBackExactly)
{
    Wave w;
    for (int k = 0; k < 12; ++k)
        w.amps[(size_t) k] = 1.0f / (float) (k + 1);
    w.phases[3] = 0.25f;
    w.amps[5] = std::numeric_limits<float>::infinity();   // kept as 1
    w.phases[6] = std::numeric_limits<float>::quiet_NaN(); // written as 0, never as text JSON can't read

    // Blanks at the ends are trimmed and "#" is dropped, so "  Bright #1 " becomes "Bright 1",
    // both as the name inside and as the file stem.
    const auto saved = varn::userwave::save (wavetables(), "  Bright #1 ", w);
    ASSERT_TRUE (saved.saved);
    EXPECT_TRUE (saved.message.isEmpty());
    EXPECT_EQ (saved.name, "Bright 1");
    EXPECT_EQ (saved.file, wavetables().getChildFile ("Bright 1.varnwt"));

    const auto bytes = bytesOf (saved.file);
    ASSERT_GT (bytes.size(), 3u);
    EXPECT_NE (bytes.substr (0, 3), "\xef\xbb\xbf");
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ (bytes.rfind ("{\r\n  \"name\": \"Bright 1\",\r\n", 0), 0u);
    // The file opens with a brace, so each line feed has a byte before it to look at.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
        {
            ASSERT_EQ (bytes[i - 1], '\r') << "at byte " << i;
        }
    EXPECT_LT (bytes.find ("\"amps\""), bytes.find ("\"phases\""));

    const auto json = juce::JSON::parse (juce::String (bytes));
    // Both lists stop at partial 12, the last one that sounds. The phases are filled up with zeros
    // to the same length although the last one set is partial 4.
    ASSERT_EQ (json["amps"].size(), 12);
    ASSERT_EQ (json["phases"].size(), 12);
    EXPECT_EQ (numbers (json["phases"]), (std::vector<double> { 0, 0, 0, 0.25, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // 1/3 has no finite decimal form, so the text needs enough digits to round back to the same
    // float. Nine significant digits are enough for a 32-bit float.
    EXPECT_EQ ((float) numbers (json["amps"])[2], 1.0f / 3.0f); // enough digits for the float

    Wave back;
    back.amps[200] = 0.5f; // every partial is replaced by what the file holds
    EXPECT_EQ (varn::userwave::readFile (saved.file, back), "");
    // Bring the expected wave in line with what the file holds: infinity was saved as 1 and
    // not-a-number as 0. A NaN left in place would fail the comparison by itself, since it is not
    // equal to anything.
    w.amps[5] = 1.0f;
    w.phases[6] = 0.0f;
    EXPECT_EQ (back.amps, w.amps);
    EXPECT_EQ (back.phases, w.phases);

    // A silent wave keeps one partial.
    const auto silent = varn::userwave::save (wavetables(), "Silence", Wave {});
    ASSERT_TRUE (silent.saved);
    // The saved length of a silent wave is 1, so both lists hold a single 0 instead of being
    // empty.
    const auto silentJson = juce::JSON::parse (silent.file);
    EXPECT_EQ (numbers (silentJson["amps"]), std::vector<double> { 0.0 });
    EXPECT_EQ (numbers (silentJson["phases"]), std::vector<double> { 0.0 });
}

TEST_F (UserWaveFiles, ReadTakesWhatAFileHoldsAndRefusesWhatIsNoWave)
{
    // 300 levels for 256 partials. The surplus ones are 0.9, so a value that slipped into the wave
    // would differ from the expected 0.5.
    juce::StringArray many;
    for (int i = 0; i < 300; ++i)
        many.add (i < 256 ? "0.5" : "0.9");
    const auto manyAmps = "{\"amps\": [" + many.joinIntoString (",") + "]}";

    {
        Wave w;
        ASSERT_EQ (varn::userwave::readFile (put ("many.varnwt", manyAmps.toStdString()), w), "");
        EXPECT_FLOAT_EQ (w.amps[255], 0.5f);
        EXPECT_FLOAT_EQ (w.phases[0], 0.0f); // no "phases": all 0
    }
    {
        Wave w;
        ASSERT_EQ (varn::userwave::readFile (put ("mixed.varnwt", "{\"amps\": [1.7, -0.2, \"0.5\", true, {}, null],"
                                                                  " \"phases\": [0.5, 2]}"), w), "");
        // Traced in order: 1.7 is clamped to 1, -0.2 to 0, the text "0.5" is read as a number,
        // true counts as 1, and an object or null as 0. The seventh partial is not in the file and
        // is 0 as well.
        const float amps[] = { 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f };
        for (size_t k = 0; k < std::size (amps); ++k)
            EXPECT_FLOAT_EQ (w.amps[k], amps[k]) << k;
        EXPECT_FLOAT_EQ (w.phases[0], 0.5f);
        EXPECT_FLOAT_EQ (w.phases[1], 1.0f);
    }

    // This file and the next carry a valid "amps" list, so only the size or the 40 nested brackets
    // can be the reason for refusing them.
    const auto big = "{\"amps\": [0], \"pad\": \"" + std::string ((size_t) varn::userwave::maxFileBytes, 'x') + "\"}";
    const auto deep = "{\"amps\": [0], \"x\": " + std::string (40, '[') + std::string (40, ']') + "}";

    struct Case { const char* file; std::string bytes; const char* reason; };
    const Case refused[] = {
        { "array.varnwt", "[0.5, 0.25]", "not a JSON object" },
        { "noamps.varnwt", "{\"name\": \"x\", \"phases\": [0.5]}", "no \"amps\" list" },
        { "ampsnumber.varnwt", "{\"amps\": 0.5}", "no \"amps\" list" },
        { "empty.varnwt", "", "empty file" },
        { "text.varnwt", "amps", "not JSON" },
        { "big.varnwt", big, "file too large" },
        { "deep.varnwt", deep, "JSON nests too deeply" },
    };
    for (const auto& c : refused)
    {
        Wave w;
        // A marker that a refused read must leave in place. It shows that the reader fills the
        // caller's wave only once the file is accepted.
        w.amps[0] = 0.75f;
        EXPECT_EQ (varn::userwave::readFile (put (c.file, c.bytes), w), c.reason) << c.file;
        EXPECT_FLOAT_EQ (w.amps[0], 0.75f) << c.file << ": a refused file changes nothing";
    }

    Wave w;
    // A missing file and a folder get the same reason, as neither is a regular file.
    EXPECT_EQ (varn::userwave::readFile (wavetables().getChildFile ("missing.varnwt"), w), "not a regular file");
    EXPECT_EQ (varn::userwave::readFile (wavetables(), w), "not a regular file");

#if ! JUCE_WINDOWS
    // A pipe named like a wave is refused at once instead of waiting for a writer.
    const auto fifo = wavetables().getChildFile ("pipe.varnwt");
    // Mode 0600 lets the owner read the pipe, so missing permission is not what refuses it.
    // Opening a pipe for reading normally blocks until a writer opens it, and the test would hang
    // there.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_NE (varn::userwave::readFile (fifo, w), "");
#endif
}

TEST_F (UserWaveFiles, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    Wave w;
    w.amps[0] = 1.0f;

    // Typed text with nothing legal in it saves nothing and says nothing.
    for (const char* typed : { "", "   ", "///" })
    {
        // Nothing usable is left of these names, and the empty message tells the caller there is
        // nothing to show.
        const auto r = varn::userwave::save (wavetables(), typed, w);
        EXPECT_FALSE (r.saved) << typed;
        EXPECT_TRUE (r.message.isEmpty()) << typed;
    }

    // A name that cannot name a file of the folder says so ("CON" is a device on Windows alone).
    for (const char* typed : { ".hidden", onWindows ? "CON" : "../up", "../up" })
    {
        // Without its slash "../up" still starts with a dot, like ".hidden". Off Windows "CON" is
        // an ordinary name, so that slot just repeats "../up".
        const auto r = varn::userwave::save (wavetables(), typed, w);
        EXPECT_FALSE (r.saved) << typed;
        EXPECT_EQ (r.message.title, "Save failed") << typed;
    }
    // Neither loop may leave anything behind, so folders are counted along with files.
    EXPECT_EQ (wavetables().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The folder is made when missing; a slash stays inside it.
    const auto inside = varn::userwave::save (wavetables(), "a/b", w);
    ASSERT_TRUE (inside.saved);
    // The slash is dropped and does not act as a separator, so "a/b" becomes "ab" directly in the
    // folder.
    EXPECT_EQ (inside.file, wavetables().getChildFile ("ab.varnwt"));

    // A write that cannot complete is reported.
    wavetables().getChildFile ("Folder.varnwt").createDirectory();
    // A folder already has the name Folder.varnwt, so no file can be put in its place.
    const auto blocked = varn::userwave::save (wavetables(), "Folder", w);
    EXPECT_FALSE (blocked.saved);
    EXPECT_EQ (blocked.message.title, "Save failed");
    EXPECT_EQ (blocked.message.text, "Couldn't write Folder.varnwt.");

    // Saving under an existing name replaces that wave without a question.
    const auto old = put ("Keep.varnwt", "{\"amps\": [0.1]}");
    // The old file has one partial. Reading 0.5 from the second one proves that the new content is
    // there.
    w.amps[1] = 0.5f;
    ASSERT_TRUE (varn::userwave::save (wavetables(), "Keep", w).saved);
    Wave back;
    ASSERT_EQ (varn::userwave::readFile (old, back), "");
    EXPECT_FLOAT_EQ (back.amps[1], 0.5f);

#if ! JUCE_WINDOWS
    // A folder that cannot be written: reported, and the file there stays as it was.
    const auto before = bytesOf (old);
    // Takes write permission from the folder alone, not from what is in it. Keep.varnwt itself
    // stays writable, so the expected failure means a save has to create something in the folder
    // and does not write into the old file.
    ASSERT_TRUE (wavetables().setReadOnly (true, false));
    // Root ignores the permission bits. If the probe file can be created, the save would succeed
    // too and the checks do not apply.
    if (! wavetables().getChildFile ("probe").create().wasOk()) // not when the tests run as root
    {
        const auto r = varn::userwave::save (wavetables(), "Keep", Wave {});
        EXPECT_EQ (r.message.text, "Couldn't write Keep.varnwt.");
        EXPECT_EQ (bytesOf (old), before);
    }
    // Give the permission back so the scratch folder can be cleared. The checks above are EXPECT
    // and not ASSERT, so a failure there still reaches this line.
    wavetables().setReadOnly (false, false);
#endif
}

TEST_F (UserWaveFiles, ListingShowsStemsInNaturalOrderWhateverTheExtensionsCase)
{
    for (const char* name : { "wave 10.varnwt", "Wave 2.varnwt", "alpha.varnwt", "Pad, warm.varnwt", "beta.VARNWT",
                              "Gamma.VarnWt", "notes.json", ".hidden.varnwt", ".HIDDEN.VARNWT", "x.varnwt.bak", "varnwt" })
        put (name, "{\"amps\": [1]}");
    // Folders named like waves, in either case of the extension, must not be listed, nor may a
    // wave that lies in a subfolder.
    wavetables().getChildFile ("sub.varnwt").createDirectory();
    wavetables().getChildFile ("SUB2.VARNWT").createDirectory();
    wavetables().getChildFile ("sub").createDirectory();
    wavetables().getChildFile ("sub").getChildFile ("deep.varnwt").replaceWithText ("{\"amps\": [1]}");
#if ! JUCE_WINDOWS
    // The link has the right extension and points to an existing file, and is left out all the
    // same.
    ASSERT_TRUE (put ("target.txt", "{}").createSymbolicLink (wavetables().getChildFile ("link.varnwt"), false));
    ASSERT_TRUE (put ("target2.txt", "{}").createSymbolicLink (wavetables().getChildFile ("LINK2.VARNWT"), false));
#endif

    const auto folder = wavetables();
    // Sorted ignoring case and with digits compared as numbers, so "Wave 2" comes before "wave
    // 10". The names are joined with a bar because one of them contains a comma.
    EXPECT_EQ (varn::userwave::listNames (folder).joinIntoString ("|"), "alpha|beta|Gamma|Pad, warm|Wave 2|wave 10");
    EXPECT_TRUE (varn::userwave::listNames (temp.getChildFile ("none")).isEmpty());

    // Each entry carries the file it was listed from, in its own spelling, and that file is one
    // the listing takes.
    for (const auto& wave : varn::userwave::listWaves (folder))
    {
        EXPECT_EQ (wave.file.getParentDirectory(), folder) << wave.name;
        EXPECT_EQ (wave.file.getFileNameWithoutExtension(), wave.name);
        EXPECT_TRUE (wave.file.existsAsFile()) << wave.name;
        EXPECT_TRUE (varn::userwave::isListedWaveFile (folder, wave.file)) << wave.name;
    }
    // One case for each reason to say no: in a subfolder, a folder, hidden, another extension,
    // missing, outside the folder, and no file at all.
    for (const auto& file : { folder.getChildFile ("sub").getChildFile ("deep.varnwt"), folder.getChildFile ("sub.varnwt"),
                              folder.getChildFile (".hidden.varnwt"), folder.getChildFile ("notes.json"),
                              folder.getChildFile ("missing.varnwt"), temp.getChildFile ("x.varnwt"), juce::File() })
        EXPECT_FALSE (varn::userwave::isListedWaveFile (folder, file)) << file.getFullPathName();
#if ! JUCE_WINDOWS
    EXPECT_FALSE (varn::userwave::isListedWaveFile (folder, folder.getChildFile ("link.varnwt")));
#endif
}

// A listing shows "Pad" for Pad.VARNWT, so a save under that name has to find this file. Writing
// Pad.varnwt on a case-sensitive file system would leave two files that both show as "Pad".
TEST_F (UserWaveFiles, ASaveUnderAListedNameReplacesTheFileItLists)
{
    Wave wave;
    wave.amps[0] = 0.5f;
    const auto upper = put ("Pad.VARNWT", "{\"amps\": [0.25]}");

    const auto saved = varn::userwave::save (wavetables(), "Pad", wave);
    ASSERT_TRUE (saved.saved) << saved.message.text;
    EXPECT_EQ (saved.file.getFileName(), "Pad.VARNWT");
    EXPECT_EQ (wavetables().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (varn::userwave::listNames (wavetables()), juce::StringArray ("Pad"));
    Wave back;
    ASSERT_EQ (varn::userwave::readFile (upper, back), "");
    EXPECT_EQ (back.amps[0], 0.5f);

    // A name of its own is written as "<name>.varnwt"; where both spellings exist, that one.
    EXPECT_EQ (varn::userwave::save (wavetables(), "Lead", wave).file.getFileName(), "Lead.varnwt");
    // Where case does not count, Pad.varnwt and Pad.VARNWT are the same file and the choice below
    // cannot arise.
    if (juce::File::areFileNamesCaseSensitive())
    {
        put ("Pad.varnwt", "{\"amps\": [0.75]}");
        // Both spellings exist now, and the one with the lower-case extension wins over the one
        // the earlier save kept.
        EXPECT_EQ (varn::userwave::fileForStem (wavetables(), "Pad").getFileName(), "Pad.varnwt");
        // Names that differ in case are different files where the file system says so.
        EXPECT_EQ (varn::userwave::save (wavetables(), "PAD", wave).file.getFileName(), "PAD.varnwt");
    }
}

TEST_F (UserWaveFiles, ListedNamesSaveBackOverTheirOwnFiles)
{
    Wave wave;
    wave.amps[0] = 0.5f;

    // A typed name that starts with "~" is a plain file of the folder.
    const auto first = varn::userwave::save (wavetables(), "~lofi", wave);
    ASSERT_TRUE (first.saved) << first.message.text;
    // The expected path is joined as text because getChildFile would take a leading "~" for a home
    // path on macOS and Linux.
    EXPECT_EQ (first.file, juce::File (wavetables().getFullPathName() + "/~lofi.varnwt"));
    EXPECT_TRUE (first.file.existsAsFile());

    const auto listed = varn::userwave::listWaves (wavetables());
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "~lofi");
    EXPECT_EQ (listed[0].file, first.file);
    wave.amps[1] = 0.25f;
    // Uses the name exactly as listed, the way a user would save over an entry. It has to lead
    // back to the same file and not to a second one.
    const auto again = varn::userwave::save (wavetables(), listed[0].name, wave);
    EXPECT_TRUE (again.saved);
    EXPECT_EQ (again.file, first.file);
    EXPECT_EQ (wavetables().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (varn::userwave::listNames (wavetables()), juce::StringArray ("~lofi"));

    // The export names keep such a name in its folder too.
    EXPECT_EQ (varn::waveexport::proposedFile (wavetables(), "~lofi", 0).getParentDirectory(), wavetables());
    // Only the parent folder is compared: a dragged file goes to "Exported" inside the given
    // folder, while the proposed file above stays directly in it.
    EXPECT_EQ (varn::waveexport::writeDragFile (wavetables(), "~lofi", 0, wave).getParentDirectory(),
               wavetables().getChildFile ("Exported"));
}

// The 1503 files exceed the listing limit. Those starting with "a" are created last and must still
// lead the list, so the names have to be sorted before they are cut: cutting in directory order
// could lose them.
TEST_F (UserWaveFiles, TheNamesListedAreTheFirstInNameOrder)
{
    for (int i = 0; i < 1500; ++i)
        put ("z" + juce::String (i) + ".varnwt", "{}");
    for (int i = 1; i <= 3; ++i)
        put ("a" + juce::String (i) + ".varnwt", "{}");

    const auto names = varn::userwave::listNames (wavetables());
    ASSERT_EQ (names.size(), varn::userwave::maxListedNames);
    EXPECT_EQ (names[0] + "|" + names[1] + "|" + names[2], "a1|a2|a3");
}

// The oscillator index picks the letter, 0 to 3 for A to D, and matters only when no usable file
// name is left of the one shown. "Organ: 8'" merely loses its colon.
TEST (WaveExportNames, DefaultNameFallsBackToTheOscillator)
{
    struct Case { const char* shown; int osc; const char* stem; };
    const Case cases[] = {
        { "  Saw  ", 0, "Saw" },
        { "Organ: 8'", 1, "Organ 8'" },
        { ".x", 1, "VARN OSC B" },
        { "///", 2, "VARN OSC C" },
        { "", 3, "VARN OSC D" },
        { "NUL", 0, onWindows ? "VARN OSC A" : "NUL" },   // a device on Windows alone
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::waveexport::defaultFileName (c.shown, c.osc), c.stem) << c.shown;

    // The folder need not exist, since proposedFile only puts a path together. Without a folder
    // there is no proposal either, and the result is an empty File.
    const juce::File folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("wt"));
    EXPECT_EQ (varn::waveexport::proposedFile (folder, "Saw", 0), folder.getChildFile ("Saw.wav"));
    EXPECT_EQ (varn::waveexport::proposedFile ({}, "Saw", 0), juce::File());
}

TEST_F (UserWaveFiles, ExportTargetNeverReplacesAFileTheUserWasNotAskedAbout)
{
    const auto dir = temp.getChildFile ("out");
    dir.createDirectory();
    dir.getChildFile ("taken.wav").replaceWithText ("mine");

    // chosen is what the user picked, written the file the export goes to. "taken" turns into
    // taken.wav only after the choice, and that file exists, so the export moves on to "taken
    // 2.wav". Picking taken.wav itself keeps it. The extension counts in either case, so loud.WAV
    // stays as it is.
    struct Case { const char* chosen; const char* written; };
    const Case cases[] = {
        { "new", "new.wav" },
        { "new.txt", "new.wav" },
        { "loud.WAV", "loud.WAV" },
        { "taken.wav", "taken.wav" },   // the chooser asked before replacing it
        { "taken", "taken 2.wav" },     // the renamed file was never offered
        { "taken.aiff", "taken 2.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::waveexport::targetForChosen (dir.getChildFile (c.chosen)), dir.getChildFile (c.written)) << c.chosen;

    EXPECT_EQ (varn::waveexport::targetForChosen ({}), juce::File());

    const auto msg = varn::waveexport::failedMessage (dir.getChildFile ("x.wav"));
    EXPECT_EQ (msg.title, "Export failed");
    EXPECT_EQ (msg.text, "Couldn't write x.wav.");
}

// Writes a wave with two sounding partials, loads the file through the wavetable reader and turns
// its frame back into partials.
TEST_F (UserWaveFiles, ExportWritesOneFrameTableThatReadsBackAsTheWave)
{
    Wave w;
    w.amps[0] = 1.0f;
    w.amps[2] = 0.5f;
    w.phases[2] = 0.25f;

    // The parent folder does not exist yet, so writeWav has to make it.
    const auto target = temp.getChildFile ("new folder").getChildFile ("w.wav");
    ASSERT_TRUE (varn::waveexport::writeWav (target, w));

    const auto table = varn::wtio::loadWavetableFile (target);
    ASSERT_EQ (table.error, "");
    EXPECT_EQ (table.frameCount, 1);
    // One frame of 2048 samples. The reader reports clmFrameSize separately, and it has to agree
    // with the frame size.
    EXPECT_EQ (table.frameSize, 2048);
    EXPECT_EQ (table.clmFrameSize, 2048);
    EXPECT_TRUE (table.isFloat);

    Wave back;
    ASSERT_TRUE (table.harmonicsOfFrame (0, back.amps.data(), back.phases.data()));
    // The partials went into samples and were analysed again, so they come back with small
    // rounding errors and are compared within 0.0001. Partial 2 was silent and must stay below
    // that same bound.
    EXPECT_NEAR (back.amps[0], 1.0f, 1.0e-4f);
    EXPECT_NEAR (back.amps[2], 0.5f, 1.0e-4f);
    EXPECT_NEAR (back.phases[2], 0.25f, 1.0e-4f);
    EXPECT_LT (back.amps[1], 1.0e-4f);

    // A target that cannot be a file is refused and left alone.
    temp.getChildFile ("dir.wav").createDirectory();
    EXPECT_FALSE (varn::waveexport::writeWav (temp.getChildFile ("dir.wav"), w));
    EXPECT_TRUE (temp.getChildFile ("dir.wav").isDirectory());
}

// A drag, unlike an export through the chooser, replaces its earlier file without asking: two
// drags of "Saw" leave one Saw.wav and no "Saw 2.wav".
TEST_F (UserWaveFiles, DragExportWritesTheSameFileInExportedEachTime)
{
    Wave saw, sine;
    for (int k = 0; k < 64; ++k)
        saw.amps[(size_t) k] = 1.0f / (float) (k + 1);
    sine.amps[0] = 1.0f;

    const auto first = varn::waveexport::writeDragFile (wavetables(), "Saw", 0, saw);
    const auto second = varn::waveexport::writeDragFile (wavetables(), "Saw", 0, sine);
    ASSERT_EQ (first, wavetables().getChildFile ("Exported").getChildFile ("Saw.wav"));
    EXPECT_EQ (second, first);
    EXPECT_EQ (first.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    Wave back;
    ASSERT_TRUE (varn::wtio::loadWavetableFile (second).harmonicsOfFrame (0, back.amps.data(), back.phases.data()));
    // The saw has 0.5 at partial 2 and the sine 0, so this value tells which of the two waves the
    // file holds.
    EXPECT_LT (back.amps[1], 1.0e-4f); // the second write replaced the first

    EXPECT_EQ (varn::waveexport::writeDragFile ({}, "Saw", 0, saw), juce::File());
}

TEST_F (UserWaveFiles, ImportChooserStartsInTheLastFolderAndTakesFilesOnly)
{
    // Must come before the first assignment below: with no folder remembered yet, the chooser
    // starts in the folder passed in.
    EXPECT_EQ (varn::wavechooser::importStartFolder (wavetables()), wavetables());

    varn::lastWaveImportFolder() = temp.getFullPathName();
    EXPECT_EQ (varn::wavechooser::importStartFolder (wavetables()), temp);

    // A remembered folder that no longer exists, or a path that is not absolute, is passed over in
    // favour of the given folder.
    for (const auto& gone : { temp.getChildFile ("gone").getFullPathName(), juce::String ("relative/path") })
    {
        varn::lastWaveImportFolder() = gone;
        EXPECT_EQ (varn::wavechooser::importStartFolder (wavetables()), wavetables()) << gone;
    }

    const auto a = temp.getChildFile ("a.wav"), b = temp.getChildFile ("b.varnwt");
    // The files have to exist, because chosenFiles keeps only real files: the empty entry and the
    // folder temp drop out, and the rest keep their order.
    a.create();
    b.create();
    const auto files = varn::wavechooser::chosenFiles ({ a, juce::File(), temp, b });
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0], a);
    EXPECT_EQ (files[1], b);
}
