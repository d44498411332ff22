#include "state/PatchPaths.h"
#include "ScratchPatchesFolder.h"

#include <cstring>
#include <string>

using namespace palix;

namespace
{
// A scratch folder with "VARN/Patches" below it (not made yet), the patches folder through the environment.
class PatchFolderTest : public varn::test::ScratchPatchesFolder
{
protected:
    PatchFolderTest() : ScratchPatchesFolder ("varn_paths_", "VARN/Patches", false) {}

    // A patch file the list shows (a JSON object; its name is the file's), or any file.
    static juce::File touch (const juce::File& f, const char* content = "{}")
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    static juce::StringArray names (const juce::Array<juce::File>& files, const juce::File& root)
    {
        juce::StringArray out;
        for (auto& f : files)
            out.add (f.getRelativePathFrom (root).replaceCharacter ('\\', '/'));
        return out;
    }
};

TEST_F (PatchFolderTest, EnvironmentChoosesAndCreatesTheFolder)
{
    EXPECT_FALSE (patches.exists());
    EXPECT_EQ (patchFolder(), patches);
    EXPECT_TRUE (patches.isDirectory());

    // Relative text: below the current working directory.
    auto oldCwd = juce::File::getCurrentWorkingDirectory();
    temp.setAsCurrentWorkingDirectory();
    setenv ("VARN_PATCHES_DIR", "rel/P", 1);
    EXPECT_EQ (patchFolder(), temp.getChildFile ("rel/P"));
    EXPECT_TRUE (temp.getChildFile ("rel/P").isDirectory());
    setenv ("VARN_PATCHES_DIR", "rel/../Q/", 1);
    EXPECT_EQ (patchFolder().getFullPathName(), temp.getChildFile ("Q").getFullPathName());
    oldCwd.setAsCurrentWorkingDirectory();

    // "~/x" is the user's own home folder; "~name" of a user that does not exist, which the
    // framework leaves as a relative text, is no folder at all.
    const juce::String home = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    setenv ("HOME", temp.getFullPathName().toRawUTF8(), 1);
    setenv ("VARN_PATCHES_DIR", "~/H/P", 1);
    EXPECT_EQ (patchFolder(), temp.getChildFile ("H/P"));
    setenv ("HOME", home.toRawUTF8(), 1);
    setenv ("VARN_PATCHES_DIR", ("~nosuchuser" + std::string (300, 'x') + "/P").c_str(), 1);
    EXPECT_EQ (patchFolder(), juce::File());
    EXPECT_FALSE (isInsideUserFolders (juce::File ("/x")));
    EXPECT_EQ (userSiblingFolder ("IRs"), juce::File());
}

TEST_F (PatchFolderTest, EmptyEnvironmentBehavesAsUnset)
{
    // Point HOME at the scratch folder so the default location does not touch the real one.
    const char* oldHome = std::getenv ("HOME");
    std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv ("HOME", temp.getFullPathName().toRawUTF8(), 1);
    setenv ("VARN_PATCHES_DIR", "", 1);

    auto expected = defaultPatchFolder();
    EXPECT_TRUE (expected.isAChildOf (temp));
    EXPECT_TRUE (expected.getFullPathName().endsWith ("VARN/Patches"));
    EXPECT_FALSE (expected.exists());   // the default location alone creates nothing
    EXPECT_EQ (patchFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());

    setenv ("HOME", savedHome.c_str(), 1);
}

TEST (PatchPaths, FileStem)
{
    struct Case { const char* name; const char* stem; };
    const Case cases[] = {
        { "  ?? ", "Untitled" },
        { "a/b:c", "abc" },
        { "Pad (2)", "Pad (2)" },
        { "  Lead+[1],x_y-z.v  ", "Lead+[1],x_y-z.v" },
        { "Bass *\"<>|", "Bass " },     // not trimmed again after dropping characters
        { "", "Untitled" },
        { ".Bass", "Bass" },            // no stem makes a hidden file
        { "../x", "x" },
        { ". .Pad.", "Pad." },
        { "...", "Untitled" },
        { "?.Lead", "Lead" },           // a dot that leads once the rest is dropped
    };

    for (auto& c : cases)
        EXPECT_EQ (patchFileStem (juce::CharPointer_UTF8 (c.name)), juce::String (c.stem)) << c.name;

    // Letters of other scripts stay; symbols and punctuation beyond ASCII go.
    EXPECT_EQ (patchFileStem (juce::CharPointer_UTF8 ("Ch\xc3\xb6r \xce\xb1\xd0\x96\xe9\x9f\xb3 1")),
               juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xb6r \xce\xb1\xd0\x96\xe9\x9f\xb3 1")));
    EXPECT_EQ (patchFileStem (juce::CharPointer_UTF8 ("Pad\xe2\x80\x94\xc2\xa9\xe2\x86\x92\xf0\x9f\x8e\xb9")), "Pad");
}

// A name from outside with bytes that are not UTF-8, held as they are (a chooser, an archive): no
// function reads past its end, and what each makes of it is UTF-8. The first one, cut off at its
// end, is the input the path fuzzer found.
TEST_F (PatchFolderTest, NamesThatAreNotUtf8AreReadWithinTheirBytes)
{
    const auto raw = [] (const std::string& bytes)
    { return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size())); };
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

    struct Case { std::string name; const char* stem; };
    const Case cases[] = {
        { "Bass\xe4\xb8", "Bass" },
        { "Caf\xe9 Pad", "Caf Pad" },
        { "\xe2\x82", "Untitled" },
        { " Lead \xf0\x9f", "Lead " },
        { "\xed\xa0\x80Pad", "Pad" },   // a lone surrogate names no file either
    };
    for (const auto& c : cases)
    {
        const auto name = raw (c.name);
        ASSERT_EQ (std::strlen (name.toRawUTF8()), c.name.size()) << c.name;
        EXPECT_EQ (patchFileStem (name), juce::String (c.stem)) << c.name;
        EXPECT_EQ (patchFileFor (name), patches.getChildFile (juce::String (c.stem) + ".varn")) << c.name;
    }

    EXPECT_EQ (uniquePatchName (raw ("Bass\xe4\xb8")), u8 ("Bass\xef\xbf\xbd\xef\xbf\xbd 2"));
    EXPECT_EQ (folderOfRelativePath (raw ("A/b\xe4")), "");
    EXPECT_EQ (folderOfRelativePath ("A/b"), "A");
}

TEST (PatchPaths, SanitiseRelativePath)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "Bass\\Mono/./Deep/", "Bass/Mono/Deep" },
        { "./a", "a" },
        { "  a//b  ", "a/b" },
        { "../x", "" },
        { "a/../x", "" },
        { "/x", "" },
        { "\\x", "" },
        { "C:/x", "" },
        { "c:x", "" },
        { "Bass/.hidden/x", "" },
        { ".hidden", "" },
        { "", "" },
        { "   ", "" },
        { "./", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (sanitiseRelativePath (c.in), juce::String (c.out)) << c.in;
}

TEST_F (PatchFolderTest, ResolvingStaysInsideTheRoot)
{
    auto root = patchFolder();

    EXPECT_EQ (resolveInsideRoot (root, "A/b.varn"), root.getChildFile ("A/b.varn"));
    EXPECT_EQ (resolveInsideRoot (root, ""), juce::File());
    EXPECT_EQ (resolveInsideRoot (root, "."), juce::File());
    EXPECT_EQ (resolveInsideRoot (root, "../Patches2/x"), juce::File());
    EXPECT_EQ (resolveInsideRoot (juce::File(), "a"), juce::File());

    // resolvePatchFile wants an existing file.
    EXPECT_EQ (resolvePatchFile ("A/b.varn"), juce::File());
    touch (root.getChildFile ("A/b.varn"));
    EXPECT_EQ (resolvePatchFile ("A\\b.varn"), root.getChildFile ("A/b.varn"));
    EXPECT_EQ (resolvePatchFile ("A"), juce::File());   // a folder is not a patch file

    EXPECT_EQ (relativePatchPathOf (root, root.getChildFile ("A/b.varn")), "A/b.varn");
    EXPECT_EQ (relativePatchPathOf (root, root), "");
    EXPECT_EQ (relativePatchPathOf (root, temp.getChildFile ("x.varn")), "");
    EXPECT_EQ (patchRelativePath (root.getChildFile ("A/b.varn")), "A/b.varn");
    EXPECT_EQ (patchRelativePath (juce::File()), "");

    EXPECT_EQ (folderOfRelativePath ("A/B/c.varn"), "A/B");
    EXPECT_EQ (folderOfRelativePath ("c.varn"), "");

    EXPECT_EQ (patchFileFor ("a/b:c"), root.getChildFile ("abc.varn"));
    EXPECT_EQ (patchFileIn ("Leads/Soft", "Pad"), root.getChildFile ("Leads/Soft/Pad.varn"));
    EXPECT_EQ (patchFileIn ("../Out", "Pad"), root.getChildFile ("Pad.varn"));
    EXPECT_EQ (patchFileIn ("", "Pad"), root.getChildFile ("Pad.varn"));
}

TEST_F (PatchFolderTest, ListingIsNaturalAndSkipsForeignEntries)
{
    auto leads = patchFolder().getChildFile ("Leads");
    for (auto* n : { "Lead 10.varn", "lead 2.varn", "Lead 1.varn", "lead 3.varn", "Lead 3.varn", "UP.VARN",
                     ".dot.varn", "notes.txt", "x.varnish" })
        touch (leads.getChildFile (n));
    touch (leads.getChildFile ("Sub 10/a.varn"));
    touch (leads.getChildFile ("sub 9/a.varn"));
    touch (leads.getChildFile (".git/a.varn"));

    juce::Array<juce::File> files, folders;
    listPatchDirEntries (leads, false, files);
    listPatchDirEntries (leads, true, folders);

    // "Lead 3" and "lead 3" compare equal by natural order; the plain comparison puts "L" first.
    EXPECT_EQ (names (files, leads).joinIntoString ("|"), "Lead 1.varn|lead 2.varn|Lead 3.varn|lead 3.varn|Lead 10.varn|UP.VARN");
    EXPECT_EQ (names (folders, leads).joinIntoString ("|"), "sub 9|Sub 10");
}

TEST_F (PatchFolderTest, ScansPutSubFoldersFirstAndFollowNoLinks)
{
    auto root = patchFolder();
    touch (root.getChildFile ("z.varn"));
    touch (root.getChildFile ("B/b2.varn"));
    touch (root.getChildFile ("B/Deep/d.varn"));
    touch (root.getChildFile ("A/a.varn"));
    touch (root.getChildFile (".hidden/h.varn"));

    auto outside = temp.getChildFile ("Elsewhere");
    touch (outside.getChildFile ("far.varn"));
    ASSERT_TRUE (outside.createSymbolicLink (root.getChildFile ("Link"), true));
    ASSERT_TRUE (outside.getChildFile ("far.varn").createSymbolicLink (root.getChildFile ("linked.varn"), true));

    EXPECT_EQ (names (findAllPatchFiles (root), root).joinIntoString ("|"), "A/a.varn|B/Deep/d.varn|B/b2.varn|z.varn");
    EXPECT_EQ (listPatchFolders().joinIntoString ("|"), "A|B|B/Deep");
    EXPECT_TRUE (findAllPatchFiles (root.getChildFile ("z.varn")).isEmpty());
}

TEST_F (PatchFolderTest, ScansStopAtTheirDepthLimits)
{
    auto root = patchFolder();
    auto f = root;
    juce::StringArray expectedFolders;
    juce::String rel;

    for (int level = 1; level <= 10; ++level)
    {
        f = f.getChildFile ("L" + juce::String (level));
        rel += (level > 1 ? "/" : "") + f.getFileName();
        touch (f.getChildFile ("p" + juce::String (level) + ".varn"));
        if (level <= 8)
            expectedFolders.add (rel);
    }

    // Files down to 8 levels below the scanned folder.
    juce::StringArray found;
    for (auto& file : findAllPatchFiles (root))
        found.add (file.getFileName());
    EXPECT_EQ (found.joinIntoString ("|"), "p8.varn|p7.varn|p6.varn|p5.varn|p4.varn|p3.varn|p2.varn|p1.varn");

    EXPECT_EQ (listPatchFolders(), expectedFolders);

    // The scan tells that it left folders out, and only then.
    auto scanCut = [&root]
    {
        PatchScanCut cut;
        juce::Array<juce::File> files;
        collectPatchFiles (root, 0, files, &cut);
        return cut;
    };
    EXPECT_TRUE (scanCut().folders);
    EXPECT_FALSE (scanCut().files);
    ASSERT_TRUE (root.getChildFile ("L1/L2/L3/L4/L5/L6/L7/L8/L9").deleteRecursively());
    EXPECT_FALSE (scanCut().any());
}

TEST_F (PatchFolderTest, FileScanStopsAtTheCountLimit)
{
    auto root = patchFolder();
    for (int i = 0; i < maxPatchScanFiles - 5; ++i)
        root.getChildFile ("p" + juce::String (i) + ".varn").create();
    for (int i = 0; i < 10; ++i)
        touch (root.getChildFile ("Sub/s" + juce::String (i) + ".varn"));

    auto all = findAllPatchFiles (root);
    ASSERT_EQ (all.size(), maxPatchScanFiles);
    EXPECT_EQ (all.getFirst().getFileName(), "s0.varn");   // sub-folder files come first

    // Told, the scan says it left files out; it takes the same files.
    auto scanCut = [&root] (juce::Array<juce::File>* taken = nullptr)
    {
        PatchScanCut cut;
        juce::Array<juce::File> files;
        collectPatchFiles (root, 0, files, &cut);
        if (taken != nullptr)
            *taken = files;
        return cut;
    };
    juce::Array<juce::File> taken;
    EXPECT_TRUE (scanCut (&taken).files);
    EXPECT_EQ (taken, all);

    // Exactly as many files as it takes: nothing is left out, whatever empty folders follow; a file
    // further down is.
    for (int i = 5; i < 10; ++i)
        ASSERT_TRUE (root.getChildFile ("Sub/s" + juce::String (i) + ".varn").deleteFile());
    ASSERT_TRUE (root.getChildFile ("Zed/Empty/Deeper").createDirectory());
    EXPECT_FALSE (scanCut().any());
    touch (root.getChildFile ("Zed/Empty/Deeper/late.varn"));
    EXPECT_TRUE (scanCut().files);
    EXPECT_FALSE (scanCut().folders);
}

TEST_F (PatchFolderTest, FindsPatchesByNameAndMakesUniqueNames)
{
    auto root = patchFolder();
    touch (root.getChildFile ("Pads/Soft/warm pad.varn"));
    EXPECT_EQ (findPatchFileByName ("Warm Pad"), root.getChildFile ("Pads/Soft/warm pad.varn"));
    EXPECT_EQ (findPatchFileByName ("Missing"), root.getChildFile ("Missing.varn"));
    touch (root.getChildFile ("Warm Pad.varn"));
    EXPECT_EQ (findPatchFileByName ("Warm Pad"), root.getChildFile ("Warm Pad.varn"));

    touch (root.getChildFile ("Bass.varn"));
    EXPECT_EQ (uniquePatchName ("Bass"), "Bass 2");
    touch (root.getChildFile ("Bass 2.varn"));
    EXPECT_EQ (uniquePatchName (" Bass "), "Bass 3");
    EXPECT_EQ (uniquePatchName ("Bass 7"), "Bass 8");
    EXPECT_EQ (uniquePatchName ("Bass   007"), "Bass 8");
    EXPECT_EQ (uniquePatchName ("Bass 123456789"), "Bass 123456789 2");
    EXPECT_EQ (uniquePatchName ("Solo"), "Solo 2");   // the name itself is never returned

    touch (root.getChildFile ("Keys/Bass 2.varn"));
    EXPECT_EQ (uniquePatchNameIn ("Bass", "Keys"), "Bass 3");
    EXPECT_EQ (uniquePatchNameIn ("Bass", "../Keys"), "Bass 3");   // refused folder: the patches folder
}

TEST_F (PatchFolderTest, ReferencedFilesStayInsideTheUserFolders)
{
    auto samples = userSiblingFolder ("Samples");
    EXPECT_EQ (samples, patches.getParentDirectory().getChildFile ("Samples"));

    auto kick = touch (samples.getChildFile ("Drums/kick.wav"), "1234");
    auto outside = touch (temp.getChildFile ("Outside/kick.wav"), "1234");
    auto other = touch (temp.getChildFile ("Outside/snare.wav"));

    // The relative name inside its own folder.
    EXPECT_EQ (locateReferencedFile (samples, {}, "Drums/kick.wav", 0), kick);
    // An absolute path inside the user's folders is taken.
    EXPECT_EQ (locateReferencedFile (samples, kick.getFullPathName(), {}, 0), kick);
    // An absolute path elsewhere is not: the file is searched by name in its own folder.
    EXPECT_EQ (locateReferencedFile (samples, outside.getFullPathName(), {}, 0), kick);
    EXPECT_EQ (locateReferencedFile (samples, other.getFullPathName(), {}, 0), juce::File());
    EXPECT_EQ (locateReferencedFile (samples, samples.getFullPathName() + "/../Outside/snare.wav", {}, 0), juce::File());
    // A relative path that leaves the folder is refused; the name is searched instead.
    EXPECT_EQ (locateReferencedFile (samples, {}, "../Outside/snare.wav", 0), juce::File());
    EXPECT_EQ (locateReferencedFile (samples, {}, "../Outside/kick.wav", 0), kick);
    // Network and device paths count as missing.
    EXPECT_EQ (locateReferencedFile (samples, "\\\\server\\share\\kick.wav", {}, 0), kick);
    EXPECT_EQ (locateReferencedFile (samples, "\\\\server\\share\\snare.wav", {}, 0), juce::File());
    // The size narrows the search.
    EXPECT_EQ (locateReferencedFile (samples, {}, "kick.wav", 4), kick);
    EXPECT_EQ (locateReferencedFile (samples, {}, "kick.wav", 5), juce::File());

    // A full path only in its plain form: "~name" of no user (the framework's parent of it is the
    // text itself) and texts the framework would fold name nothing; the name is searched instead.
    const juce::String tilde = "~nosuchuser" + juce::String::repeatedString ("x", 300);
    EXPECT_EQ (locateReferencedFile (samples, tilde, {}, 0), juce::File());
    EXPECT_EQ (locateReferencedFile (samples, tilde + "/Drums/kick.wav", {}, 0), kick);
    EXPECT_EQ (locateReferencedFile (samples, samples.getFullPathName() + "/./Drums/kick.wav", {}, 0), kick);
    EXPECT_FALSE (isInsideUserFolders (juce::File (tilde)));
    EXPECT_FALSE (isInsideUserFolders (juce::File (tilde + "/a")));
    EXPECT_EQ (patchRelativePath (juce::File (tilde)), "");
    EXPECT_EQ (listedPatchFileAt (tilde), juce::File());
    EXPECT_EQ (resolvePatchFile (tilde), juce::File());

    // A folder that Windows would take for a device is a folder here.
    const auto aux = touch (samples.getChildFile ("aux/pad.wav"));
    EXPECT_EQ (locateReferencedFile (samples, aux.getFullPathName(), {}, 0), aux);
    EXPECT_EQ (isInsideUserFolders (aux), true);

    // A link inside the user's folders that points outside is not followed.
    ASSERT_TRUE (temp.getChildFile ("Outside").createSymbolicLink (samples.getChildFile ("Out"), true));
    EXPECT_EQ (locateReferencedFile (samples, {}, "Out/snare.wav", 0), juce::File());
    EXPECT_EQ (locateReferencedFile (samples, samples.getChildFile ("Out/snare.wav").getFullPathName(), {}, 0), juce::File());
}

#if JUCE_WINDOWS
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

TEST (PatchPaths, NetworkAndDevicePaths)
{
    struct Case { const char* path; bool foreign; };
    const Case cases[] = {
        { "\\\\server\\share\\a.wav", true },
        { "//server/share/a.wav", true },
        { "\\\\?\\C:\\a.wav", true },
        { "\\\\.\\PhysicalDrive0", true },
        { "C:\\Users\\me\\NUL", onWindows },   // a device on Windows alone
        { "C:/x/com1.wav", onWindows },
        { "/home/me/aux/pad.wav", onWindows },
        { "C:\\Users\\me\\a.wav", false },
        { "/home/me/Samples/console.wav", false },
        { "/home/me/Samples/com10.wav", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (isNetworkOrDevicePath (c.path), c.foreign) << c.path;
}
} // namespace

namespace
{
// A folder whose name starts with '~' is a folder of the library like any other: listed, its
// patches found by their relative paths, saved into, searched for referenced files. (The
// framework's getChildFile would read "~old" as the home folder of a user "old".)
TEST_F (PatchFolderTest, FoldersStartingWithATildeAreListedAndResolved)
{
    const auto root = patchFolder();
    const auto below = [&root] (const char* rel) { return juce::File (root.getFullPathName() + "/" + rel); };
    const auto pad = touch (below ("~old/Pad.varn"));
    const auto lead = touch (below ("~/Lead.varn"));
    const auto bass = touch (below ("~old/~deep/Bass.varn"));

    EXPECT_EQ (names (findAllPatchFiles (root), root), juce::StringArray ({ "~/Lead.varn", "~old/~deep/Bass.varn", "~old/Pad.varn" }));
    EXPECT_EQ (listPatchFolders(), juce::StringArray ({ "~", "~old", "~old/~deep" }));

    EXPECT_EQ (resolvePatchFile ("~old/Pad.varn"), pad);
    EXPECT_EQ (resolvePatchFile ("~/Lead.varn"), lead);
    EXPECT_EQ (resolvePatchFile ("~old\\~deep\\Bass.varn"), bass);
    EXPECT_EQ (patchRelativePath (pad), "~old/Pad.varn");
    EXPECT_EQ (findPatchFileByName ("Bass"), bass);

    EXPECT_EQ (patchFileIn ("~old", "Pad"), pad);
    EXPECT_EQ (patchFileIn ("~", "Strings"), below ("~/Strings.varn"));
    EXPECT_EQ (uniquePatchNameIn ("Pad", "~old"), "Pad 2");

    const auto samples = userSiblingFolder ("Samples");
    const auto kick = touch (juce::File (samples.getFullPathName() + "/~kit/kick.wav"));
    EXPECT_EQ (locateReferencedFile (samples, {}, "~kit/kick.wav", 0), kick);
    EXPECT_EQ (resolveInsideRoot (samples, "~kit/kick.wav"), kick);
}
} // namespace

namespace
{
// The names a user's folder may hold that the sanitising of a typed path would change: blanks at
// a name's ends and, where '/' is the only separator, a backslash or a colon. The listing gives
// each path with the names as they are, and that path names the same entry again: it loads, it is
// saved into, it is no other entry's path. Windows holds no backslash or colon in a name and drops
// a blank at a name's end, so there only the leading blank is tried.
TEST_F (PatchFolderTest, NamesTheSanitisingWouldChangeAreListedAndResolvedAsTheyAre)
{
    const auto root = patchFolder();
    const auto below = [&root] (const juce::String& rel) { return juce::File (root.getFullPathName() + "/" + rel); };

    juce::StringArray folderNames { " Pads" };
   #if ! JUCE_WINDOWS
    folderNames.addArray ({ "Leads ", "  ", "Bass\\Mono", "\\", "Keys:Soft", "c:" });
   #endif

    // A folder of the plain name beside each, so that a path that loses what the name holds
    // finds another folder, not nothing.
    for (const auto& name : folderNames)
    {
        touch (below (name + "/Patch.varn"));
        touch (below (name + "/Patch 2.varn"));
        if (const auto plain = sanitiseRelativePath (name); plain.isNotEmpty() && plain != name)
            touch (below (plain + "/Other.varn"));
    }
    touch (below (" Warm.varn"));

    const auto folders = listPatchFolders();
    for (const auto& name : folderNames)
    {
        const auto folder = below (name);
        const auto patch = below (name + "/Patch.varn");
        const auto rel = name + "/Patch.varn";
        EXPECT_TRUE (folders.contains (name)) << name;
        EXPECT_EQ (relativePatchPathOf (root, patch), rel) << name;
        EXPECT_EQ (resolvePatchFile (rel), patch) << name;
        EXPECT_EQ (resolveInsideRoot (root, name), folder) << name;
        EXPECT_EQ (cleanRelativePathIn (root, name), name) << name;
        EXPECT_EQ (patchFileIn (name, "New"), below (name + "/New.varn")) << name;
        EXPECT_EQ (uniquePatchNameIn ("Patch", name), "Patch 3") << name;
    }
    EXPECT_EQ (relativePatchPathOf (root, below (" Warm.varn")), " Warm.varn");
    EXPECT_EQ (resolvePatchFile (" Warm.varn"), below (" Warm.varn"));

    // Text that names no entry as it is still reads as a typed path: sanitised, then resolved.
    touch (below ("Bass/Deep.varn"));
    EXPECT_EQ (resolvePatchFile ("Bass\\Deep.varn"), below ("Bass/Deep.varn"));
    EXPECT_EQ (resolvePatchFile ("  Bass/Deep.varn "), below ("Bass/Deep.varn"));
    EXPECT_EQ (cleanRelativePathIn (root, " Gone\\Deep.varn"), "Gone/Deep.varn");
    EXPECT_EQ (cleanRelativePathIn (root, "Bass\\Deep.varn"), "Bass/Deep.varn");

    // No text names anything outside the root or hidden, as it is or sanitised.
    touch (below (".hidden/Patch.varn"));
    touch (temp.getChildFile ("VARN/Outside.varn"));
    for (const auto* refused : { "../Outside.varn", ".hidden/Patch.varn", "/Patch.varn", ".", "..", "", " ", "Bass//Deep.varn/.." })
    {
        EXPECT_EQ (resolvePatchFile (refused), juce::File()) << refused;
        EXPECT_EQ (entryNamedExactly (root, refused), juce::File()) << refused;
    }
    EXPECT_EQ (entryNamedExactly (root, "Bass//Deep.varn"), juce::File());   // an empty part is no name
    EXPECT_EQ (resolvePatchFile ("Bass//Deep.varn"), below ("Bass/Deep.varn"));
}
} // namespace
