// Entry names of the patches folder and of every user folder beside it, as an archive made on
// another system unpacks them: the input names files and folders byte for byte (Latin-1, cut or
// overlong UTF-8, surrogates, anything but '/' and 0), made and removed through the system's own
// calls. Then every listing the editor makes of those folders runs over them: the patch library,
// the IR and sample menus, the user waves, the four JSON libraries and the faceplates.
//
// Checks: every listing ends; every name it lists is well-formed UTF-8 and one that was made;
// every made well-formed entry of the listed kind is listed; the entries the listings leave out
// for their names are counted as many as were made; a raw-named folder is never entered.
#include "kit/FuzzKit.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/fx/editors/IrChip.h"
#include "ui/fx/strip/Faceplates.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/osc/SamplePanel.h"

#if JUCE_LINUX || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
#if JUCE_LINUX || JUCE_MAC
const char* const folderNames[] = { "Patches", "IRs", "Samples", "Wavetables", "Shapes", "Chords", "Scales", "ArpPatterns", "Faceplates" };
const char* const extensions[] = { "", ".wav", ".FLAC", ".varnwt", ".json", ".varn", ".png", ".aif" };

struct Made
{
    std::string path;
    bool isFolder = false;
};

// What the input made, removed again (children first) whatever happens to the checks.
struct MadeEntries
{
    std::vector<Made> made;
    ~MadeEntries()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            it->isFolder ? ::rmdir (it->path.c_str()) : ::unlink (it->path.c_str());
    }
    bool file (const std::string& path, const char* content)
    {
        const int fd = ::open (path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        const auto length = std::strlen (content);
        const bool written = ::write (fd, content, length) == (ssize_t) length;
        ::close (fd);
        made.push_back ({ path, false });
        return written;
    }
    bool folder (const std::string& path)
    {
        if (::mkdir (path.c_str(), 0700) != 0)
            return false;
        made.push_back ({ path, true });
        return true;
    }
};

// One made entry of a folder, by its name's bytes.
struct Entry
{
    std::string name;
    bool isFolder = false;
    bool wellFormed = false;
    juce::String text;   // the name, when well-formed
};

std::string entryName (varn::fuzz::ByteSource& in)
{
    std::string name;
    const auto bytes = in.chunk (20);
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        const char c = static_cast<const char*> (bytes.getData())[i];
        name += (c == '/' || c == 0) ? '_' : c;
    }
    if (name.empty() || name == "." || name == "..")
        name = "n" + name;
    return name + extensions[in.inRange (0, (int) std::size (extensions) - 1)];
}

bool hidden (const Entry& e) { return e.name[0] == '.'; }

// What every made file holds: a patch the library lists (and a JSON object the others read).
const char* const patchText = "{\"name\": \"Fuzzed\"}";
#endif
} // namespace

VARN_FUZZ_TARGET (folder_names)
{
#if JUCE_LINUX || JUCE_MAC
    varn::fuzz::usePrivatePatchesFolder();
    // Made first: a new processor installs the factory patches into the folder.
    auto& processor = varn::fuzz::sharedProcessor();
    const auto patches = palix::patchFolder();
    std::vector<juce::File> folders;
    for (const auto* name : folderNames)
    {
        const auto folder = patches.getParentDirectory().getChildFile (name);
        if (! varn::fuzz::resetLibraryFolder (folder))
            return 0;
        folders.push_back (folder);
    }

    MadeEntries made;
    std::vector<std::vector<Entry>> entries (folders.size());
    varn::fuzz::ByteSource in (data, size);
    const int count = in.inRange (1, 16);
    for (int i = 0; i < count && ! in.empty(); ++i)
    {
        const auto f = (size_t) in.inRange (0, (int) folders.size() - 1);
        Entry e;
        e.isFolder = in.flag();
        e.name = entryName (in);
        const auto path = folders[f].getFullPathName().toStdString() + "/" + e.name;
        if (! (e.isFolder ? made.folder (path) : made.file (path, patchText)))
            continue;
        e.wellFormed = palix::platform::isOutsideTextUtf8 (e.name.c_str(), e.name.size());
        if (e.wellFormed)
            e.text = juce::String::fromUTF8 (e.name.c_str(), (int) e.name.size());
        // Inside a folder: an entry that a listing entering it would show.
        if (e.isFolder)
            made.file (path + "/Inside" + (f == 0 ? ".varn" : ".wav"), patchText);
        entries[f].push_back (std::move (e));
    }

    const auto leftOutMade = [&entries] (size_t f)
    {
        int n = 0;
        for (const auto& e : entries[f])
            n += e.wellFormed ? 0 : 1;
        return n;
    };
    const auto expectedFiles = [&entries] (size_t f, bool withHidden, const std::function<bool (const juce::String&)>& takes)
    {
        std::multiset<juce::String> names;
        for (const auto& e : entries[f])
            if (e.wellFormed && ! e.isFolder && (withHidden || ! hidden (e)) && takes (e.text))
                names.insert (e.text);
        return names;
    };
    const auto checkNames = [] (const std::multiset<juce::String>& listed, const std::multiset<juce::String>& expected, const char* what)
    {
        for (const auto& n : listed)
            VARN_FUZZ_CHECK (palix::platform::isOutsideTextUtf8 (n), juce::String (what) + " lists a name that is not UTF-8");
        const auto joined = [] (const std::multiset<juce::String>& names)
        {
            juce::StringArray all;
            for (const auto& n : names)
                all.add (n);
            return all.joinIntoString ("|");
        };
        VARN_FUZZ_CHECK (listed == expected, juce::String (what) + " lists " + joined (listed) + ", the folder holds " + joined (expected));
    };
    const auto audio = [] (const juce::String& n) { return varn::outsidenames::hasExtension (n, "wav;aif;aiff;flac"); };

    // Every folder's own count of what its listing leaves out.
    for (size_t f = 0; f < folders.size(); ++f)
        VARN_FUZZ_CHECK (varn::outsidenames::leftOutNamesIn (folders[f]) == leftOutMade (f),
                         juce::String ("the count of names left out in ") + folderNames[f]);

    // The patch library: top-level patch files and those of well-formed, visible folders.
    {
        std::multiset<juce::String> expected, listed;
        for (const auto& e : entries[0])
            if (e.wellFormed && ! hidden (e))
            {
                if (! e.isFolder && e.text.endsWithIgnoreCase (".varn"))
                    expected.insert (palix::platform::childOf (patches, e.text).getFullPathName());
                else if (e.isFolder)
                    expected.insert (palix::platform::childOf (patches, e.text + "/Inside.varn").getFullPathName());
            }
        const auto records = processor.getPatchInfoCache().listPatchLibrary();
        for (const auto& r : *records.getArray())
            listed.insert (r["file"].toString());
        checkNames (listed, expected, "the patch library");
    }

    // The IR menu's files.
    {
        std::multiset<juce::String> listed;
        for (const auto& file : varn::listIrFilesIn (folders[1]))
            listed.insert (file.getFileName());
        checkNames (listed, expectedFiles (1, false, audio), "the IR menu");
    }

    // The sample browser: hidden entries too, and the files of well-formed folders below.
    {
        int leftOut = 0;
        std::multiset<juce::String> listed;
        for (const auto& file : varn::listSampleFiles (folders[2], &leftOut))
            listed.insert (file.getRelativePathFrom (folders[2]));
        auto expected = expectedFiles (2, true, audio);
        for (const auto& e : entries[2])
            if (e.wellFormed && e.isFolder)
                expected.insert (e.text + "/Inside.wav");
        checkNames (listed, expected, "the sample browser");
        VARN_FUZZ_CHECK (leftOut == leftOutMade (2), "the sample browser's count of names left out");
    }

    // The user waves, by their stems.
    {
        std::multiset<juce::String> listed, expected;
        for (const auto& name : varn::userwave::listNames (folders[3]))
            listed.insert (name);
        for (const auto& n : expectedFiles (3, false, [] (const juce::String& t) { return t.endsWithIgnoreCase (".varnwt"); }))
            expected.insert (n.dropLastCharacters (7));
        checkNames (listed, expected, "the user waves");
    }

    // The JSON libraries.
    for (size_t f = 4; f <= 7; ++f)
    {
        std::multiset<juce::String> listed;
        for (const auto& file : varn::userlib::listJsonFiles (folders[f]))
            listed.insert (file.getFileName());
        checkNames (listed, expectedFiles (f, false, [] (const juce::String& t)
                                           {
                                               const int dot = t.lastIndexOfChar ('.');
                                               return dot > 0 && t.substring (dot).equalsIgnoreCase (".json");
                                           }),
                    folderNames[f]);
    }

    // The faceplates take only known unit names; whatever they take is well-formed.
    {
        varn::FaceplateStore store;
        store.rescanFolder (folders[8]);
        for (const auto& [key, entry] : store.entries())
            VARN_FUZZ_CHECK (palix::platform::isOutsideTextUtf8 (entry.path), "a faceplate path that is not UTF-8");
    }
#else
    (void) data;
    (void) size;
#endif
    return 0;
}

VARN_FUZZ_WARM_UP (folder_names)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_SEEDS (folder_names)
{
    // Entries: count, then per entry the folder, folder-or-file, a name chunk and an extension.
    const auto entry = [] (std::string& out, int folder, bool isFolder, const std::string& name, int extension)
    {
        out += (char) folder;
        out += (char) (isFolder ? 1 : 0);
        out += (char) name.size();
        out += name;
        out += (char) extension;
    };
    std::string latin1 (1, (char) 4);   // 1 + 4 entries
    entry (latin1, 0, true, "Caf\xe9", 0);        // Patches/Caf\xe9/Inside.varn
    entry (latin1, 0, false, "Na\xefve", 5);      // Patches/Na\xefve.varn
    entry (latin1, 2, false, "Caf\xe9", 1);       // Samples/Caf\xe9.wav
    entry (latin1, 3, false, "Bass", 3);          // Wavetables/Bass.varnwt
    entry (latin1, 4, false, "x\xc3", 4);         // Shapes/x\xc3.json
    std::string mixed (1, (char) 5);
    entry (mixed, 1, false, "Hall", 1);
    entry (mixed, 1, false, "\xc0\xaf", 2);
    entry (mixed, 2, true, "Drums", 0);
    entry (mixed, 2, true, "\xed\xa0\x80", 0);
    entry (mixed, 0, false, ".hidden", 5);
    entry (mixed, 8, false, "REVERB", 6);
    return { { "latin1", juce::MemoryBlock (latin1.data(), latin1.size()) },
             { "mixed", juce::MemoryBlock (mixed.data(), mixed.size()) } };
}
