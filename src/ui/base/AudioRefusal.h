#pragma once

#include <juce_core/juce_core.h>

// How the editor tells the user of an audio file (an operator's sample, an impulse response)
// that did not load. A file that is not there, or that is in none of the audio formats read
// here, keeps the plain texts ("MISSING", "not a readable … file"); an audio file that was
// turned down (damaged, in a form no reader decodes, past a bound) is shown with the reason
// its loader gave, so every new reason a loader adds reaches the user as it stands.
// Message thread.
namespace varn
{
enum class AudioTrouble
{
    missing,  // no file at the path (or no path the editor could look at)
    notAudio, // a file, but in none of the audio formats
    refused   // refused for the loader's reason
};

// What a failed file is, from its stored path and the loader's reason. A path on a network
// share or a device, or a full path that is not in the plain form the loaders take
// (palix::platform::fileFromOutsidePath: "~user/x", "/a/../b"), is never touched (its loader's
// reason stands); any other file is only opened as a regular file and walked by the audio gate,
// never decoded. No reason: missing.
AudioTrouble troubleOfFailedFile (const juce::String& path, const juce::String& reason);

// The same, remembered for the last path and reason asked about, so that painting and
// timers may ask again without touching the disk.
class AudioTroubleMemo
{
public:
    AudioTrouble get (const juce::String& path, const juce::String& reason);

private:
    juce::String lastPath, lastReason;
    AudioTrouble last = AudioTrouble::missing;
    bool known = false;
};

// A loader's reason as the tail of a message: trimmed, without its final full stop, the first
// letter lowered unless it starts a word in capitals ("The file is damaged." -> "the file is
// damaged"; "RF64 …" stays).
juce::String reasonAsTail (const juce::String& reason);

// The formats a sample or an impulse response may be in, as the user reads them.
juce::String readableAudioFormats();

// The message of a sample load that failed: the file name with its extension, " · ", then
// "not a readable WAV / AIFF / FLAC / Ogg Vorbis file" when the file is missing or not audio,
// else the loader's reason.
juce::String sampleLoadFailure (const juce::String& path, const juce::String& reason);
} // namespace varn
