// The patch library's listing (listPatchLibrary, listPatchFolders) over a folder tree that the
// input describes: each operation makes a folder, a patch file (a real one, or bytes of the
// input), a file of another kind, a hidden entry, a link to a folder or a file inside or outside
// the tree, a FIFO with a patch file's name, or a deep chain of folders.
//
// Checks: the listing ends (a FIFO is never opened); every listed record names a regular ".varn"
// file strictly inside the patches folder, reached through no link and no hidden folder, with
// "rel" its path there, which loads that file again (also as the default patch); the folders
// listed are real folders inside it, their paths those a save writes into; the scan's bounds hold;
// a second listing of the unchanged tree gives the same records.
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "processor/PluginProcessor.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>

namespace
{
const char* const nameParts[] = { "Bass", "pad", " ", ".", "..", "~", "é", "雪", "a b", ".hidden", "x.varn", "CON",
                                  "-", "#", "%41", "\\", "Ünï", "...", "lead", "0" };

juce::String entryName (varn::fuzz::ByteSource& in)
{
    juce::String name;
    const int parts = in.inRange (1, 3);
    for (int i = 0; i < parts; ++i)
        name << nameParts[in.inRange (0, (int) std::size (nameParts) - 1)];
    return name;
}

juce::String patchText (const juce::String& name, varn::fuzz::ByteSource& in)
{
    switch (in.inRange (0, 3))
    {
        case 0: return "{\"name\": " + juce::JSON::toString (name) + ", \"category\": \"Fuzz\", \"tags\": [\"t\"], \"author\": \"User\", \"version\": 2, \"state\": \"3.ABCD\"}";
        case 1: return "{\"name\": 7, \"tags\": \"no\", \"state\": []}";
        case 2: return "[1, 2]";
        default: return in.text (200);
    }
}

// The entry of this name in the folder, whatever its first character (the framework reads a
// name that starts with "~" as a path from a home folder, which would build the tree outside).
juce::File childOf (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

bool isLinkOrHidden (const juce::File& f)
{
    return f.isSymbolicLink() || f.getFileName().startsWithChar ('.');
}

bool isRegularFile (const juce::File& f)
{
#if JUCE_LINUX || JUCE_MAC
    struct stat st {};
    return lstat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
#else
    return f.existsAsFile() && ! f.isSymbolicLink();
#endif
}

// The reason the path does not lie inside root as the listing may show it, empty when it does.
juce::String outsideReason (const juce::File& root, const juce::File& f)
{
    if (! f.isAChildOf (root))
        return "not below the patches folder";
    for (auto p = f; p != root; p = p.getParentDirectory())
        if (isLinkOrHidden (p))
            return "reached through a link or hidden entry: " + p.getFileName();
    return {};
}

void buildTree (const juce::File& root, const juce::File& outside, varn::fuzz::ByteSource& in)
{
    juce::Array<juce::File> folders { root };
    const auto outsidePatch = outside.getChildFile ("Outside.varn");
    outsidePatch.replaceWithText ("{\"name\": \"Outside\", \"version\": 2, \"state\": \"3.ABCD\"}");

    for (int op = 0; op < 64 && ! in.empty(); ++op)
    {
        const auto parent = folders[in.inRange (0, folders.size() - 1)];
        const int kind = in.inRange (0, 8);
        const auto name = entryName (in);
        auto target = childOf (parent, name);
        if (name == "." || name == ".." || name == "...") // not names of new entries
            continue;

        switch (kind)
        {
            case 0:
                if (target.createDirectory().wasOk())
                    folders.add (target);
                break;
            case 1:
            case 2:
                target = childOf (parent, name + (kind == 1 ? ".varn" : ".VARN"));
                target.replaceWithText (patchText (name, in));
                break;
            case 3:
                target = childOf (parent, name + (in.flag() ? ".json" : ".varn.bak"));
                target.replaceWithText ("{}");
                break;
            case 4:
            {
                const auto chain = in.inRange (2, 12);
                auto f = parent;
                for (int i = 0; i < chain; ++i)
                {
                    f = f.getChildFile ("d" + juce::String (i));
                    if (! f.createDirectory().wasOk())
                        break;
                    folders.add (f);
                }
                f.getChildFile ("Deep.varn").replaceWithText (patchText ("Deep", in));
                break;
            }
#if JUCE_LINUX || JUCE_MAC
            case 5:
            {
                const juce::File linkTargets[] = { root, parent, outside, folders.getLast() };
                (void) symlink (linkTargets[in.inRange (0, 3)].getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
                break;
            }
            case 6:
                target = childOf (parent, name + ".varn");
                (void) symlink (outsidePatch.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
                break;
            case 7:
                target = childOf (parent, name + ".varn");
                (void) mkfifo (target.getFullPathName().toRawUTF8(), 0600);
                break;
#endif
            default:
                target = childOf (parent, "." + name + ".varn");
                target.replaceWithText (patchText (name, in));
                break;
        }
    }
}
} // namespace

VARN_FUZZ_WARM_UP (patch_folder)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (patch_folder)
{
    auto& p = varn::fuzz::sharedProcessor();
    const auto base = varn::fuzz::freshFolder ("patch-folder");
    const auto root = base.getChildFile ("VARN/Patches");
    const auto outside = base.getChildFile ("Outside");
    root.createDirectory();
    outside.createDirectory();

    varn::fuzz::ByteSource in (data, size);
    buildTree (root, outside, in);

    const varn::fuzz::PatchesFolderScope scope (root);
    const auto records = p.listPatchLibrary();
    VARN_FUZZ_CHECK (records.isArray(), "the listing is not an array");
    VARN_FUZZ_CHECK (records.size() <= palix::maxPatchScanFiles, "the listing holds more files than the scan takes");

    for (const auto& record : *records.getArray())
    {
        const juce::File file (record["file"].toString());
        const auto reason = outsideReason (root, file);
        VARN_FUZZ_CHECK (reason.isEmpty(), file.getFullPathName() + ": " + reason);
        VARN_FUZZ_CHECK (isRegularFile (file) && file.hasFileExtension (".varn"), "listed but not a regular patch file: " + file.getFullPathName());
        const auto rel = record["rel"].toString();
        VARN_FUZZ_CHECK (rel == palix::relativePatchPathOf (root, file), "the record's relative path is not the file's");
        VARN_FUZZ_CHECK (palix::resolvePatchFile (rel) == file, "the record's relative path does not load its file: " + rel);
        VARN_FUZZ_CHECK (juce::StringArray::fromTokens (rel, "/", {}).size() <= palix::maxPatchScanDepth + 1,
                         "a file deeper than the scan goes is listed: " + rel);
    }

    // The first and the last patch listed, chosen as the default patch, are the one loaded.
    for (const int i : { 0, records.size() - 1 })
    {
        if (i < 0 || i >= records.size())
            continue;
        const auto rel = records[i]["rel"].toString();
        palix::setDefaultPatch (rel);
        VARN_FUZZ_CHECK (palix::defaultPatchPath() == rel, "the default patch reads back as " + palix::defaultPatchPath() + ", not " + rel);
        VARN_FUZZ_CHECK (palix::resolvePatchFile (palix::defaultPatchPath()).getFullPathName() == records[i]["file"].toString(),
                         "the default patch does not load the listed file: " + rel);
    }
    palix::setDefaultPatch ({});

    // A listed folder is the one a save into it writes to.
    for (const auto& rel : palix::listPatchFolders())
    {
        const auto folder = palix::resolveInsideRoot (root, rel);
        VARN_FUZZ_CHECK (folder.isDirectory() && outsideReason (root, folder).isEmpty(), "a listed folder is not a real folder inside: " + rel);
        VARN_FUZZ_CHECK (palix::relativePatchPathOf (root, folder) == rel, "a listed folder's path does not name it: " + rel);
        VARN_FUZZ_CHECK (palix::cleanRelativePathIn (root, rel) == rel, "a listed folder's path is changed on its way to a save: " + rel);
        VARN_FUZZ_CHECK (palix::patchFileIn (rel, "Fuzz").getParentDirectory() == folder, "a save into a listed folder goes elsewhere: " + rel);
    }

    const auto again = p.listPatchLibrary();
    VARN_FUZZ_CHECK (juce::JSON::toString (again, true) == juce::JSON::toString (records, true), "a second listing of the same tree differs");
    return 0;
}

VARN_FUZZ_SEEDS (patch_folder)
{
    // Operation bytes: parent, kind, name parts, then what the kind reads.
    std::vector<varn::fuzz::Seed> seeds;
    seeds.push_back ({ "folders-and-patches", juce::MemoryBlock ("\x00\x00\x01\x00" "\x01\x01\x01\x02\x00"
                                                                "\x00\x01\x01\x12\x01" "\x01\x03\x02\x01\x05", 19) });
    seeds.push_back ({ "links-and-fifo", juce::MemoryBlock ("\x00\x00\x01\x00" "\x01\x05\x01\x13\x00"
                                                           "\x01\x05\x01\x11\x02" "\x00\x06\x01\x0a" "\x01\x07\x01\x00", 22) });
    seeds.push_back ({ "deep-chain", juce::MemoryBlock ("\x00\x04\x01\x00\x0a\x00" "\x00\x08\x01\x09\x00", 11) });
    return seeds;
}
