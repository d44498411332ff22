// How a failed audio file is told to the user: missing and not-audio files keep the plain
// texts, audio that was turned down gets its loader's reason, as the tail of a message.
#include "../RefusedAudio.h"

#include "ui/base/AudioRefusal.h"

#include <gtest/gtest.h>

namespace
{
using varn::AudioTrouble;

// Gives a test its own folder and removes it with everything inside when the test ends, also when
// a failed ASSERT returns early. createTempFile picks an unused name without creating anything, so
// the constructor makes the folder.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root = juce::File::createTempFile ("varn-refusal");
};

// Turns the value into text so that a failed comparison prints words. The switch has no default,
// which lets the compiler warn when an enumerator is added; the last return answers values outside
// the enumeration.
const char* nameOf (AudioTrouble t)
{
    switch (t)
    {
        case AudioTrouble::missing: return "missing";
        case AudioTrouble::notAudio: return "not audio";
        case AudioTrouble::refused: return "refused";
    }
    return "?";
}
} // namespace

TEST (AudioRefusal, AFailedFileIsMissingNotAudioOrRefused)
{
    TempFolder t;
    const auto words = t.root.getChildFile ("words.wav"), twelve = t.root.getChildFile ("twelve.wav");
    const auto damaged = t.root.getChildFile ("loops.aiff");
    ASSERT_TRUE (words.replaceWithText ("these are words, not samples"));
    // The folder has to exist for "sub/../words.wav" to lead to the words file on systems that
    // walk a path part by part.
    ASSERT_TRUE (t.root.getChildFile ("sub").createDirectory().wasOk());
    ASSERT_TRUE (varn::test::writeBytes (twelve, varn::test::twelveBitWav()));
    ASSERT_TRUE (varn::test::writeBytes (damaged, varn::test::damagedChunkWav())); // the bytes, whatever the name
    const juce::String why = "The file is damaged.";

    // The blank-reason row uses the same file as the "12-bit samples" row, which is refused, so it
    // is the reason that makes the difference: without a real one the answer is missing even
    // though the file is there.
    const struct
    {
        const char* what;
        juce::String path, reason;
        AudioTrouble expected;
    } cases[] = {
        { "no reason", twelve.getFullPathName(), {}, AudioTrouble::missing },
        { "blank reason", twelve.getFullPathName(), "  ", AudioTrouble::missing },
        { "not there", t.root.getChildFile ("gone.wav").getFullPathName(), why, AudioTrouble::missing },
        { "a folder", t.root.getFullPathName(), why, AudioTrouble::missing },
        { "a name that stayed relative", "kick.wav", why, AudioTrouble::missing },
        // Full paths the loaders do not take: their reason stands, whatever the framework's
        // reading of the text would find (here the words file, folded to).
        { "a folded path", t.root.getFullPathName() + "/sub/../words.wav", why, AudioTrouble::refused },
        { "a home form", "~/words.wav", why, AudioTrouble::refused },
        { "another user's home", "~nosuch-varn/words.wav", why, AudioTrouble::refused },
        { "a share, never touched", "\\\\server\\share\\kick.wav", why, AudioTrouble::refused },
        { "a device, never touched", "//./pipe/kick.wav", why, AudioTrouble::refused },
        { "words", words.getFullPathName(), why, AudioTrouble::notAudio },
        { "12-bit samples", twelve.getFullPathName(), why, AudioTrouble::refused },
        { "a damaged chunk", damaged.getFullPathName(), why, AudioTrouble::refused },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and c.what tells
    // which row failed.
    for (const auto& c : cases)
        EXPECT_STREQ (nameOf (varn::troubleOfFailedFile (c.path, c.reason)), nameOf (c.expected)) << c.what;
}

TEST (AudioRefusal, TheMemoLooksAtTheFileOncePerPathAndReason)
{
    TempFolder t;
    const auto file = t.root.getChildFile ("twelve.wav");
    ASSERT_TRUE (varn::test::writeBytes (file, varn::test::twelveBitWav()));
    varn::AudioTroubleMemo memo;
    EXPECT_EQ (memo.get (file.getFullPathName(), "x"), AudioTrouble::refused);
    // The content changes while path and reason stay the same. A fresh look would now answer
    // notAudio, so the refused below can come only from the memo.
    ASSERT_TRUE (file.replaceWithText ("words now"));
    EXPECT_EQ (memo.get (file.getFullPathName(), "x"), AudioTrouble::refused) << "remembered";
    EXPECT_EQ (memo.get (file.getFullPathName(), "y"), AudioTrouble::notAudio) << "a new reason looks again";
    ASSERT_TRUE (file.deleteFile());
    // The added space makes a path the memo has not seen. The file is deleted beforehand, so a
    // fresh look finds nothing, while the remembered answer for "y" would be notAudio.
    EXPECT_EQ (memo.get (file.getFullPathName() + " ", "y"), AudioTrouble::missing) << "a new path looks again";
}

// Surrounding blanks and a single closing full stop go, but an ellipsis stays. A first capital is
// lowered in an ordinary word, "The" to "the", and kept in "RF64", "FLAC" and the lone "A", where
// it belongs to the name.
TEST (AudioRefusal, ReasonsBecomeMessageTails)
{
    const struct
    {
        const char* reason;
        const char* tail;
    } cases[] = {
        { "The file is damaged: the \"smpl\" chunk runs past the end of the file.", "the file is damaged: the \"smpl\" chunk runs past the end of the file" },
        { "  Couldn't read the audio data.  ", "couldn't read the audio data" },
        { "RF64 size table cannot be true.", "RF64 size table cannot be true" },
        { "FLAC stream without frames", "FLAC stream without frames" },
        { "\"x.wav\" is not an audio file.", "\"x.wav\" is not an audio file" },
        { "the sample rate is 1000000 Hz", "the sample rate is 1000000 Hz" },
        { "It goes on...", "it goes on..." },
        { "A", "A" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::reasonAsTail (c.reason), juce::String (c.tail)) << c.reason;
}

TEST (AudioRefusal, ASampleLoadFailureNamesTheFileThenWhy)
{
    TempFolder t;
    const auto twelve = t.root.getChildFile ("twelve.wav");
    ASSERT_TRUE (varn::test::writeBytes (twelve, varn::test::twelveBitWav()));
    // The separator is a middle dot between spaces, given as UTF-8 bytes; fromUTF8 is needed
    // because juce::String's plain constructor expects ASCII.
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String plain = "not a readable WAV / AIFF / FLAC / Ogg Vorbis file";
    EXPECT_EQ (varn::sampleLoadFailure (twelve.getFullPathName(), "The format is beyond what can be read (12-bit samples)."),
               "twelve.wav" + dot + "the format is beyond what can be read (12-bit samples)");
    // The name is cut at the last backslash on whichever platform the test runs. The file counts
    // as missing, so the loader's own words, which repeat the whole path, are replaced by the
    // plain text.
    EXPECT_EQ (varn::sampleLoadFailure ("C:\\Samples\\kick.wav", "sample file not found: C:\\Samples\\kick.wav"),
               "kick.wav" + dot + plain);
    EXPECT_EQ (varn::sampleLoadFailure (t.root.getChildFile ("gone.wav").getFullPathName(), "File not found."),
               "gone.wav" + dot + plain);
}
