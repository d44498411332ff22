#include "ui/base/AudioRefusal.h"

#include "engine/voice/AudioFileGate.h"
#include "platform/FileAccess.h"
#include "state/PatchPaths.h"

#include <limits>

namespace varn
{
AudioTrouble troubleOfFailedFile (const juce::String& path, const juce::String& reason)
{
    if (reason.trim().isEmpty())
        return AudioTrouble::missing;
    // A share could stall the message thread; its loader did not open it either.
    if (palix::isNetworkOrDevicePath (path))
        return AudioTrouble::refused;
    // The loaders resolve a relative name inside their own folder; one they found there was
    // stored as a full path, so a name that is still relative named nothing they found.
    if (! palix::platform::looksLikeFullPath (path))
        return AudioTrouble::missing;
    // A full path is taken as the loaders take it: one that is not in the plain form ("~user/x",
    // "/a/../b") names no file, and the loader's reason for turning the text down stands. The
    // framework's own reading of such a text would look elsewhere (a home folder, the working
    // folder, the folded path) and open what it finds there.
    const auto file = palix::platform::fileFromOutsidePath (path);
    if (file == juce::File())
        return AudioTrouble::refused;
    if (! file.existsAsFile())
        return AudioTrouble::missing;

    // Whatever the size: the walk reads a few kilobytes at a time.
    auto stream = palix::platform::openRegularFile (file, std::numeric_limits<juce::int64>::max());
    if (stream == nullptr)
        return AudioTrouble::refused;
    return palix::audiofile::inspect (*stream).verdict == palix::audiofile::Verdict::notAudio ? AudioTrouble::notAudio
                                                                                              : AudioTrouble::refused;
}

AudioTrouble AudioTroubleMemo::get (const juce::String& path, const juce::String& reason)
{
    if (! known || path != lastPath || reason != lastReason)
    {
        last = troubleOfFailedFile (path, reason);
        lastPath = path;
        lastReason = reason;
        known = true;
    }
    return last;
}

juce::String reasonAsTail (const juce::String& reason)
{
    auto tail = reason.trim();
    while (tail.endsWithChar ('.') && ! tail.endsWith ("..."))
        tail = tail.dropLastCharacters (1).trimEnd();
    // "The" lowered; "RF64", "FLAC" or "AIFF-C" kept.
    if (tail.length() > 1 && juce::CharacterFunctions::isUpperCase (tail[0]) && juce::CharacterFunctions::isLowerCase (tail[1]))
        tail = tail.substring (0, 1).toLowerCase() + tail.substring (1);
    return tail;
}

juce::String readableAudioFormats() { return "WAV / AIFF / FLAC / Ogg Vorbis"; }

juce::String sampleLoadFailure (const juce::String& path, const juce::String& reason)
{
    const auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    if (troubleOfFailedFile (path, reason) == AudioTrouble::refused)
        return name + dot + reasonAsTail (reason);
    return name + dot + "not a readable " + readableAudioFormats() + " file";
}
} // namespace varn
