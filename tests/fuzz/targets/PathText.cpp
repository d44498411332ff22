// Path texts from documents, settings files and the editor: the one check that makes a file of a
// full path (fileFromOutsidePath), the relative paths of the patches folder (resolveInsideRoot,
// resolvePatchFile), the full paths a document stores (listedPatchFileAt) and the look-ups of the
// files a sound names (locateIrFile, locateSampleFile), over a small library built once: patches
// that are listed and some that are not (damaged, hidden, too deep, linked, named in Latin-1),
// folders named "~old" and "aux", links out of the folders.
//
// The input is a few texts, each a prefix (nothing, a folder of the library, a "~" form, the root,
// a place outside) and the input's own bytes as they are (not decoded), then maybe a name of the
// library.
//
// Checks: each call ends at once; a file made of a full path is the text itself, well-formed and
// in the plain form; every file found lies inside its folder (the IRs folder or the samples
// folder, or for a full path the user's folders) and is reached through no link; a patch file a
// text names is one the listing shows, and the listing's answer and the rules' agree for the file
// the text names; a write below the patches folder never goes through a link; the editor's reason
// look-up refuses every full path the check refuses; the other path functions (file stems, unique
// names, folder parts) take the same raw texts, and what they make is UTF-8 and stays in the
// patches folder.
#include "kit/FuzzKit.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "ui/base/AudioRefusal.h"

#if JUCE_LINUX || JUCE_MAC
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{

struct Library
{
    juce::File base, patches, irs, samples, outside;
    juce::StringArray listed;   // full paths of the files the listing shows
};

#if JUCE_LINUX || JUCE_MAC
// The entries with names the framework cannot be trusted with, made and removed through the
// system's own calls (before the kit's clean-up of the scratch folder, which runs after this).
std::vector<std::pair<std::string, bool>>& rawEntries()
{
    static std::vector<std::pair<std::string, bool>> made;   // path, is a folder
    return made;
}

void removeRawEntries()
{
    auto& made = rawEntries();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        (it->second ? ::rmdir : ::unlink) (it->first.c_str());
    made.clear();
}

void makeRawFolder (const std::string& path)
{
    if (::mkdir (path.c_str(), 0700) == 0)
        rawEntries().push_back ({ path, true });
}

void writeRaw (const std::string& path, const std::string& bytes)
{
    const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0)
        return;
    rawEntries().push_back ({ path, false });
    (void) ::write (fd, bytes.data(), bytes.size());
    ::close (fd);
}
#endif

const Library& library()
{
    static const Library lib = []
    {
        Library l;
        l.base = varn::fuzz::freshFolder ("path-text");
        l.patches = l.base.getChildFile ("VARN/Patches");
        l.irs = l.base.getChildFile ("VARN/IRs");
        l.samples = l.base.getChildFile ("VARN/Samples");
        l.outside = l.base.getChildFile ("Outside");
        for (const auto& f : { l.patches, l.irs, l.samples, l.outside })
            f.createDirectory();

        const varn::fuzz::PatchesFolderScope scope (l.patches);
        juce::MemoryBlock chunk;
        varn::fuzz::sharedProcessor().writeState (chunk, false);
        const auto patch = [&chunk] (const juce::String& name) { return palix::patchFileText (name, "Fuzz", {}, "User", chunk); };
        const auto write = [] (const juce::File& f, const juce::String& text)
        {
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
        };
        const auto below = [] (const juce::File& folder, const juce::String& rel)
        {
            return juce::File (folder.getFullPathName() + "/" + rel);
        };

        write (below (l.patches, "Bass/Deep.varn"), patch ("Deep"));
        write (below (l.patches, "Lead 2.varn"), patch ("Lead"));
        write (below (l.patches, "~old/Pad.varn"), patch ("Pad"));
        write (below (l.patches, "aux/Aux.varn"), patch ("Aux"));
        write (below (l.patches, "d1/d2/d3/d4/d5/d6/d7/d8/Nine.varn"), patch ("Nine"));
        write (below (l.patches, "d1/d2/d3/d4/d5/d6/d7/d8/d9/Ten.varn"), patch ("Ten"));
        write (below (l.patches, "Broken.varn"), "{\"name\": \"Broken\", \"tags\": [");
        write (below (l.patches, "Empty.varn"), patch (""));
        write (below (l.patches, ".hidden/In.varn"), patch ("In"));
        write (below (l.outside, "Out.varn"), patch ("Out"));
        write (below (l.irs, "hall.wav"), "RIFF");
        write (below (l.irs, "aux/room.wav"), "RIFF");
        write (below (l.samples, "kick.wav"), "RIFF1234");
        write (below (l.outside, "kick.wav"), "RIFF");
#if JUCE_LINUX || JUCE_MAC
        (void) symlink (l.outside.getFullPathName().toRawUTF8(), below (l.patches, "Linked").getFullPathName().toRawUTF8());
        (void) symlink (below (l.outside, "Out.varn").getFullPathName().toRawUTF8(), below (l.patches, "Out.varn").getFullPathName().toRawUTF8());
        (void) symlink (l.outside.getFullPathName().toRawUTF8(), below (l.irs, "Out").getFullPathName().toRawUTF8());
        (void) mkfifo (below (l.patches, "Pipe.varn").getFullPathName().toRawUTF8(), 0600);
        const auto root = l.patches.getFullPathName().toStdString() + "/";
        makeRawFolder (root + "Caf\xe9");
        writeRaw (root + "Caf\xe9/Bass.varn", patch ("Bass").toStdString());
        writeRaw (root + "Na\xefve.varn", patch ("Naive").toStdString());
        std::atexit (removeRawEntries);
#endif
        const auto records = varn::fuzz::sharedProcessor().listPatchLibrary();
        for (const auto& r : *records.getArray())
            l.listed.add (r["file"].toString());
        return l;
    }();
    return lib;
}

juce::String rawText (const juce::MemoryBlock& bytes)
{
    // The bytes as they are (no 0 byte: a text ends there), as a chooser or an archive gives them.
    std::string s (static_cast<const char*> (bytes.getData()), bytes.getSize());
    s.erase (std::remove (s.begin(), s.end(), '\0'), s.end());
    return juce::String (juce::CharPointer_UTF8 (s.c_str()), juce::CharPointer_UTF8 (s.c_str() + s.size()));
}

juce::String makeText (const Library& l, varn::fuzz::ByteSource& in)
{
    const juce::String prefixes[] = { {},
                                      l.patches.getFullPathName() + "/",
                                      l.irs.getFullPathName() + "/",
                                      l.samples.getFullPathName() + "/",
                                      l.outside.getFullPathName() + "/",
                                      "~",
                                      "~nosuchuser" + juce::String::repeatedString ("x", 300) + "/",
                                      "/",
                                      l.patches.getFullPathName() + "/../",
                                      "//server/share/" };
    const char* const names[] = { "", "Bass/Deep.varn", "Lead 2.varn", "~old/Pad.varn", "aux/Aux.varn", "Broken.varn",
                                  "Empty.varn", ".hidden/In.varn", "Linked/Out.varn", "Out.varn", "Pipe.varn",
                                  "d1/d2/d3/d4/d5/d6/d7/d8/Nine.varn", "d1/d2/d3/d4/d5/d6/d7/d8/d9/Ten.varn",
                                  "hall.wav", "aux/room.wav", "Out/kick.wav", "kick.wav", "Bass\\Deep.varn", " Lead 2.varn" };

    auto text = prefixes[in.inRange (0, (int) std::size (prefixes) - 1)];
    text += rawText (in.chunk (600));
    text += names[in.inRange (0, (int) std::size (names) - 1)];
    return text;
}

// The reason the file is not one that a look-up in `folder` may give, empty when it is.
juce::String outsideReason (const juce::File& file, const juce::File& folder)
{
    using namespace palix::platform;
    if (! file.existsAsFile())
        return "not an existing file";
    const bool inFolder = isInsideFolder (file, folder) && ! passesThroughLink (folder, file);
    if (! inFolder && ! palix::isInsideUserFolders (file))
        return "outside its folder and the user's folders";
    return {};
}
} // namespace

VARN_FUZZ_WARM_UP (path_text)
{
    varn::fuzz::sharedProcessor();
    library();
}

VARN_FUZZ_TARGET (path_text)
{
    const auto& l = library();
    const varn::fuzz::PatchesFolderScope scope (l.patches);
    varn::fuzz::ByteSource in (data, size);
    const auto start = std::chrono::steady_clock::now();

    for (int round = 0; round < 3 && (round == 0 || ! in.empty()); ++round)
    {
        const auto text = makeText (l, in);
        const auto other = makeText (l, in);

        // The one check: the text itself, well-formed, in the plain full form, or nothing.
        const auto file = palix::platform::fileFromOutsidePath (text);
        if (file != juce::File())
        {
            VARN_FUZZ_CHECK (palix::platform::isOutsideTextUtf8 (text), "a text that is not UTF-8 became a file");
            VARN_FUZZ_CHECK (file.getFullPathName() == text, "the file of a full path is not the text itself: " + text.substring (0, 200));
            VARN_FUZZ_CHECK (palix::platform::outsidePathRefusal (text).isEmpty(), "a file was made of a refused text");
        }

        // A patch file named by a text is one the listing shows; for the file a text names, the
        // rules and the listing give one answer.
        const auto resolved = palix::resolvePatchFile (text);
        VARN_FUZZ_CHECK (resolved == juce::File() || l.listed.contains (resolved.getFullPathName()),
                         "a relative path names a patch the list does not show: " + resolved.getFullPathName());
        const auto stored = palix::listedPatchFileAt (text);
        VARN_FUZZ_CHECK (stored == juce::File() || l.listed.contains (stored.getFullPathName()),
                         "a full path names a patch the list does not show: " + stored.getFullPathName());
        for (const auto& named : { file, palix::resolveInsideRoot (l.patches, text) })
        {
            if (named == juce::File())
                continue;
            VARN_FUZZ_CHECK (palix::isListedPatchFile (named) == l.listed.contains (named.getFullPathName()),
                             "the rules and the listing disagree about " + named.getFullPathName());
        }
        if (const auto inside = palix::resolveInsideRoot (l.patches, text); inside != juce::File())
        {
            VARN_FUZZ_CHECK (palix::platform::isInsideFolder (inside, l.patches), "a relative path leaves the folder: " + inside.getFullPathName());
            // A write there is allowed only where no link is on the way.
            VARN_FUZZ_CHECK (palix::refusalToWriteUserFile (inside).isNotEmpty() || ! palix::platform::passesThroughLink (l.patches, inside),
                             "a write through a link is allowed: " + inside.getFullPathName());
        }

        // The editor's look-up of why a stored file failed takes a full path as the loaders do:
        // one they refuse is refused, never looked for where the framework would read it.
        if (palix::platform::looksLikeFullPath (text) && file == juce::File())
            VARN_FUZZ_CHECK (varn::troubleOfFailedFile (text, "refused") == varn::AudioTrouble::refused,
                             "a refused full path was looked up: " + text.substring (0, 200));

        // Every other path function takes the raw text as well (a name that ends in a sequence cut
        // off, bytes of another code page): each ends, and what it makes of the text is UTF-8 and
        // stays in the patches folder.
        const auto stem = palix::patchFileStem (text);
        VARN_FUZZ_CHECK (stem.isNotEmpty() && palix::platform::isOutsideTextUtf8 (stem), "a file stem that is not UTF-8");
        for (const auto& named : { palix::patchFileFor (text), palix::patchFileIn (text, other), palix::patchFileIn (other, text),
                                   palix::findPatchFileByName (text) })
            VARN_FUZZ_CHECK (named == juce::File() || (palix::platform::isOutsideTextUtf8 (named.getFullPathName())
                                                       && palix::platform::isInsideFolder (named, l.patches)),
                             "a patch file that is not UTF-8 or outside the folder");
        for (const auto& made : { palix::uniquePatchName (text), palix::uniquePatchNameIn (text, other), palix::folderOfRelativePath (text),
                                  palix::sanitiseRelativePath (text), palix::cleanRelativePathIn (l.patches, text),
                                  palix::relativeIrPath (text), palix::relativeSamplePath (text) })
            VARN_FUZZ_CHECK (palix::platform::isOwnTextUtf8 (made), "a path function made a text that is not UTF-8");
        if (const auto child = palix::platform::childOf (l.patches, text); child != juce::File())
            VARN_FUZZ_CHECK (palix::platform::isOwnTextUtf8 (child.getFullPathName()), "a child path that is not UTF-8");
        (void) palix::isNetworkOrDevicePath (text);
        (void) palix::platform::looksLikeFullPath (text);

        // The files a sound names: inside their own folder, or (a full path) the user's folders.
        const juce::String found[] = { palix::locateIrFile (text, other), palix::locateIrFile ({}, text),
                                       palix::locateSampleFile (text, other, in.inRange (0, 8)),
                                       palix::locateSampleFile ({}, text, 0) };
        for (int i = 0; i < (int) std::size (found); ++i)
        {
            if (found[i].isEmpty())
                continue;
            const auto reason = outsideReason (palix::platform::fileFromOutsidePath (found[i]), i < 2 ? l.irs : l.samples);
            VARN_FUZZ_CHECK (reason.isEmpty(), found[i] + ": " + reason);
        }
    }

    // The listing's own answers name its files again.
    for (const auto& path : l.listed)
    {
        const auto listedFile = palix::platform::fileFromOutsidePath (path);
        const auto rel = palix::patchRelativePath (listedFile);
        VARN_FUZZ_CHECK (palix::resolvePatchFile (rel) == listedFile, "a listed patch's relative path does not name it: " + rel);
        VARN_FUZZ_CHECK (palix::listedPatchFileAt (path) == listedFile, "a listed patch's full path does not name it: " + path);
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    VARN_FUZZ_CHECK (seconds < (varn::fuzz::inReplay() ? 20.0 : 5.0), "the look-ups took " + juce::String (seconds) + " s");
    return 0;
}

VARN_FUZZ_SEEDS (path_text)
{
    // Per text: prefix, a chunk (length byte, bytes), a name; the second text likewise.
    std::vector<varn::fuzz::Seed> seeds;
    seeds.push_back ({ "listed-patch", juce::MemoryBlock ("\x01\x00\x01" "\x00\x00\x00", 6) });
    seeds.push_back ({ "tilde-no-user", juce::MemoryBlock ("\x06\x04" "abcd" "\x00" "\x06\x00\x0d", 10) });
    seeds.push_back ({ "latin1-folder", juce::MemoryBlock ("\x01\x09" "Caf\xe9/Bass" "\x00" "\x02\x00\x0e", 15) });
    seeds.push_back ({ "ir-in-aux", juce::MemoryBlock ("\x02\x00\x0e" "\x00\x00\x00", 6) });
    return seeds;
}
