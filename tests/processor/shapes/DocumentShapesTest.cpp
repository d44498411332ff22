#include "../harden/HardenTestKit.h"

#include "state/JsonGuard.h"
#include "state/OperatorPreset.h"
#include "state/PatchPaths.h"
#include "state/XmlGuard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Documents whose shape, not their text, made the framework's readers slow or large: many
// distinct attribute names (interned one by one, a name that sorts first moving all before it),
// many members in one JSON object (each looked up among those before it), dense attributes
// (nodes many times their bytes). Each shape reads within a small factor of a plain document of
// the same size, or is refused at once with its reason and changes nothing; the real documents
// (the Init state, the factory patches) hold far less than the bounds.
namespace
{
using harden::secondsOf;

// The framework keeps the names it has interned for a while: each shape takes names of its own
// (a letter of its own before the number), so that none finds its names there already.
char nextPrefix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    static int next = 0;
    return letters[next++ % 52];
}

std::string nameOf (int i, char prefix)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%c%07d", prefix, i);
    return text;
}

// `count` distinct names, `perElement` to an element <J ...>, in ascending or descending order.
std::string spreadNames (int count, int perElement, bool descending)
{
    const char prefix = nextPrefix();
    std::string out;
    for (int i = 0; i < count; ++i)
    {
        if (i % perElement == 0)
            out += i == 0 ? "<J" : "/><J";
        out += " " + nameOf (descending ? count - 1 - i : i, prefix) + "=\"\"";
    }
    return out + "/>";
}

// A plain element of `bytes` bytes: one attribute with a long value.
std::string plainOfSize (size_t bytes) { return "<J v=\"" + std::string (bytes > 9 ? bytes - 9 : 0, 'x') + "\"/>"; }

std::string withChild (const std::string& document, const std::string& child)
{
    const auto at = document.rfind ("</PALIXState>");
    return document.substr (0, at) + child + document.substr (at);
}

std::string withRootAttributes (const std::string& document, const std::string& attributes)
{
    const auto at = document.find ("<PALIXState") + std::string ("<PALIXState").size();
    return document.substr (0, at) + attributes + document.substr (at);
}

std::string attributesOnly (const std::string& element) { return element.substr (2, element.size() - 4); }

// The fastest of three readings: what a busy machine adds to a reading is left out of it.
double fastestSeconds (const std::function<void()>& fn)
{
    double t[3];
    for (auto& x : t)
        x = secondsOf (fn);
    return *std::min_element (std::begin (t), std::end (t));
}

// Within a small factor of the plain document's time (and some milliseconds of slack for a
// busy machine): the quadratic readings took 40 to 100 times as long at these sizes.
void expectNearPlain (double shaped, double plain, const char* what)
{
    EXPECT_LT (shaped, 8.0 * plain + 0.1) << what << ": " << shaped << " s against " << plain << " s";
}

TEST (DocumentShapes, HostStatesReadInTimeOfTheirSizeOrAreRefusedAtOnce)
{
    PALIXAudioProcessor p;
    const auto init = harden::textOf (harden::hostState (p));

    struct Case
    {
        const char* name;
        std::string document;
        const char* reason; // empty: read
    };
    const Case cases[] = {
        { "60,000 names ascending, 200 to an element", withChild (init, spreadNames (60000, 200, false)), "" },
        { "60,000 names descending, 200 to an element", withChild (init, spreadNames (60000, 200, true)), "" },
        { "150 names descending on the root", withRootAttributes (init, attributesOnly (spreadNames (150, 150, true))), "" },
        { "87,000 names descending on one element", withChild (init, spreadNames (87000, 87000, true)),
          "state document has too many attributes" },
        { "87,000 names descending on the root", withRootAttributes (init, attributesOnly (spreadNames (87000, 87000, true))),
          "state document has too many attributes" },
        { "87,000 names descending, 5 to an element", withChild (init, spreadNames (87000, 5, true)),
          "state document has too many attributes" },
        { "3.4 million one-letter attributes, 200 to an element",
          withChild (init, harden::repeat ("<J" + harden::repeat (" a=\"\"", 200) + "/>", 17000)),
          "state document has too many attributes" },
    };

    p.setParameterPlain ("master.vol", 0.25f);
    const auto before = harden::hostState (p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto chunk = harden::chunkOfText (c.document);
        if (*c.reason != 0)
        {
            EXPECT_LT (secondsOf ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }), 0.5);
            EXPECT_EQ (p.getLastStateRejection(), "state rejected: " + juce::String (c.reason));
            EXPECT_EQ (harden::hostState (p), before); // nothing of the sound changed
            continue;
        }
        const auto plain = harden::chunkOfText (withChild (init, plainOfSize (c.document.size() - init.size())));
        ASSERT_EQ (plain.getSize(), chunk.getSize());
        const auto plainTime = fastestSeconds ([&] { p.setStateInformation (plain.getData(), (int) plain.getSize()); });
        const auto shapedTime = secondsOf ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
        EXPECT_TRUE (p.getLastStateRejection().isEmpty()) << p.getLastStateRejection();
        expectNearPlain (shapedTime, plainTime, c.name);
        p.setStateInformation (before.getData(), (int) before.getSize());
    }
}

// The same shapes where a document carries another: an A/B slot's blob, a version-1 patch file's
// XML text, and an Operator preset (whose 2 MiB of text bound its nodes; only its own refusals
// apply).
TEST (DocumentShapes, EmbeddedAndImportedDocumentsReadInTimeOfTheirSize)
{
    PALIXAudioProcessor p;
    const auto init = harden::textOf (harden::hostState (p));
    juce::MemoryBlock patchDocument;
    p.writeState (patchDocument, false);
    const auto patchText = harden::textOf (patchDocument);
    const auto shaped = spreadNames (60000, 200, true);
    const auto plain = plainOfSize (shaped.size());

    // An A/B slot: the inner document is tested when the host state is read.
    const auto withSlot = [&] (const std::string& child)
    {
        const auto inner = harden::chunkOfText (withChild (patchText, child));
        return harden::chunkOfText (withRootAttributes (init, " abActive=\"1\" abBlob=\""
                                                                 + palix::encodeStateBase64 (inner).toStdString() + "\""));
    };
    {
        const auto shapedSlot = withSlot (shaped), plainSlot = withSlot (plain);
        const auto plainTime = fastestSeconds ([&] { p.setStateInformation (plainSlot.getData(), (int) plainSlot.getSize()); });
        const auto shapedTime = secondsOf ([&] { p.setStateInformation (shapedSlot.getData(), (int) shapedSlot.getSize()); });
        EXPECT_TRUE (p.getAbSlots().entries[0].filled);
        expectNearPlain (shapedTime, plainTime, "A/B slot");
        const auto refused = withSlot (spreadNames (87000, 87000, true));
        EXPECT_LT (secondsOf ([&] { p.setStateInformation (refused.getData(), (int) refused.getSize()); }), 0.5);
        EXPECT_FALSE (p.getAbSlots().entries[0].filled);
    }

    // A version-1 patch file: the state document as XML text.
    {
        harden::TempFolder folder;
        const auto v1 = [&] (const std::string& child, const char* file)
        {
            std::string xml;
            for (const char ch : withChild (patchText, child))
                xml += ch == '"' ? std::string ("\\\"") : std::string (1, ch);
            return harden::writeText (folder.file (file), "{\"name\":\"v1\",\"version\":1,\"state\":\"" + xml + "\"}");
        };
        const auto shapedFile = v1 (shaped, "shaped.varn"), plainFile = v1 (plain, "plain.varn");
        const auto plainTime = fastestSeconds ([&] { p.loadPresetFile (plainFile, {}); });
        juce::var loaded;
        const auto shapedTime = secondsOf ([&] { loaded = p.loadPresetFile (shapedFile, {}); });
        EXPECT_FALSE (loaded.isVoid()) << p.getLastPatchReport();
        expectNearPlain (shapedTime, plainTime, "version-1 patch");
        const auto refused = v1 (spreadNames (87000, 87000, true), "refused.varn");
        EXPECT_LT (secondsOf ([&] { loaded = p.loadPresetFile (refused, {}); }), 0.5);
        EXPECT_TRUE (loaded.isVoid());
        EXPECT_EQ (p.getLastPatchReport(), "patch_load_failed: preset not loaded: v1 state is not XML");
    }

    // An Operator preset of 1 MB: 87,000 names descending on one element.
    {
        const auto preset = [] (const std::string& child)
        {
            return "<?xml version=\"1.0\"?><Ableton><Operator><UserName Value=\"Shape\"/><Globals/>" + child
                   + "</Operator></Ableton>";
        };
        const auto shapedPreset = preset (spreadNames (87000, 87000, true));
        const auto plainPreset = preset (plainOfSize (shapedPreset.size() - preset ({}).size()));
        ASSERT_LT (shapedPreset.size(), (size_t) varn::operatorLimits::maxInflatedBytes);
        const auto plainTime = fastestSeconds ([&] { varn::parseOperatorPreset (plainPreset.data(), plainPreset.size(), "p"); });
        varn::OperatorReadResult read;
        const auto shapedTime = secondsOf ([&] { read = varn::parseOperatorPreset (shapedPreset.data(), shapedPreset.size(), "p"); });
        EXPECT_TRUE (read.ok) << read.error;
        EXPECT_EQ (read.preset.name, "Shape");
        expectNearPlain (shapedTime, plainTime, "Operator preset");
    }
}

// Patch files: members in one object beyond the guard's bound are refused at once; as many
// distinct names spread over objects within it read in time of their size.
TEST (DocumentShapes, PatchFilesReadInTimeOfTheirSizeOrAreRefusedAtOnce)
{
    harden::TempFolder folder;
    PALIXAudioProcessor p;
    const auto seedFile = folder.file ("seed.varn");
    ASSERT_TRUE (p.savePatch ("Seed", "Pads", {}, "User", seedFile));
    const auto seed = seedFile.loadFileAsString().toStdString();
    // After the members the file has: the preset list reads its four up to there and stops.
    const auto withMembers = [&] (const std::string& members)
    {
        const auto close = seed.rfind ('}');
        return seed.substr (0, close) + "," + members + seed.substr (close);
    };

    const auto members = [] (int count, bool descending, int from = 0, char prefix = nextPrefix())
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += (i == 0 ? "\"" : ",\"") + nameOf (from + (descending ? count - 1 - i : i), prefix) + "\":0";
        return out;
    };
    // `objects` objects of `each` members, names distinct over all of them, descending.
    const auto spread = [&] (int objects, int each)
    {
        const char prefix = nextPrefix();
        std::string out = "\"x\":[";
        for (int o = 0; o < objects; ++o)
            out += (o == 0 ? "{" : ",{") + members (each, true, (objects - 1 - o) * each, prefix) + "}";
        return out + "]";
    };

    struct Case
    {
        const char* name;
        std::string json;
        const char* reason; // empty: loads
    };
    const Case cases[] = {
        { "79,000 members ascending in the top object", withMembers (members (79000, false)), "JSON object has too many members" },
        { "79,000 members descending in the top object", withMembers (members (79000, true)), "JSON object has too many members" },
        { "79,000 members descending in a nested object", withMembers ("\"x\":{\"y\":{" + members (79000, true) + "}}"),
          "JSON object has too many members" },
        { "256 members in the top object", withMembers (members (256 - 6, true)), "" },
        { "75,000 names descending, 250 to an object", withMembers (spread (300, 250)), "" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = harden::writeText (folder.file (("p" + std::to_string (n++) + ".varn").c_str()), c.json);
        juce::var loaded;
        if (*c.reason != 0)
        {
            EXPECT_LT (secondsOf ([&] { loaded = p.loadPresetFile (file, {}); }), 0.5);
            EXPECT_TRUE (loaded.isVoid());
            EXPECT_EQ (p.getLastPatchReport(), "patch_load_failed: preset not loaded: " + juce::String (c.reason));
            continue;
        }
        const auto plainFile = harden::writeText (folder.file ("plain.varn"),
                                                  withMembers ("\"x\":\"" + std::string (c.json.size() - seed.size() - 7, 'x') + "\""));
        const auto plainTime = fastestSeconds ([&] { p.loadPresetFile (plainFile, {}); });
        const auto shapedTime = secondsOf ([&] { loaded = p.loadPresetFile (file, {}); });
        EXPECT_FALSE (loaded.isVoid()) << p.getLastPatchReport();
        expectNearPlain (shapedTime, plainTime, c.name);
    }
}

// The host project's patch name is cut where it is read, as the A/B slot's is: 200 characters.
TEST (DocumentShapes, AHostProjectsPatchNameIsCutWhereItIsRead)
{
    PALIXAudioProcessor p;
    const auto init = harden::textOf (harden::hostState (p));
    const auto at = init.find ("patchName=\"");
    ASSERT_NE (at, std::string::npos);
    const auto end = init.find ('"', at + 11);
    for (const size_t length : { (size_t) 1 << 20, (size_t) 201, (size_t) 200, (size_t) 5 })
    {
        SCOPED_TRACE (length);
        std::string name;
        for (size_t i = 0; i < length; ++i)
            name += (char) ('A' + i % 26);
        const auto chunk = harden::chunkOfText (init.substr (0, at + 11) + name + init.substr (end));
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (p.getLastStateRejection().isEmpty()) << p.getLastStateRejection();
        EXPECT_EQ (p.getPatchName().toStdString(), name.substr (0, 200));
    }
}

// What the real documents hold, against the bounds: the Init host state and every factory patch
// file, in attributes on one element and in all, and in members of one JSON object.
TEST (DocumentShapes, RealDocumentsHoldFarLessThanTheBounds)
{
    struct Counts
    {
        int mostOnOne = 0, attributes = 0, mostMembers = 0;
    };
    const auto countXml = [] (const juce::XmlElement& root, Counts& counts)
    {
        std::vector<const juce::XmlElement*> open { &root };
        while (! open.empty())
        {
            const auto* e = open.back();
            open.pop_back();
            counts.mostOnOne = std::max (counts.mostOnOne, e->getNumAttributes());
            counts.attributes += e->getNumAttributes();
            for (auto* child : e->getChildIterator())
                open.push_back (child);
        }
    };
    const auto countChunk = [&] (const juce::MemoryBlock& chunk, Counts& counts)
    {
        auto read = palix::readStateChunk (chunk.getData(), chunk.getSize());
        ASSERT_NE (read.xml, nullptr) << read.error;
        Counts one;
        countXml (*read.xml, one);
        counts.mostOnOne = std::max (counts.mostOnOne, one.mostOnOne);
        counts.attributes = std::max (counts.attributes, one.attributes);
    };

    Counts host, patches;
    {
        PALIXAudioProcessor p;
        countChunk (harden::hostState (p), host);
    }

    harden::TempFolder patchesRoot;
    const char* old = std::getenv ("VARN_PATCHES_DIR");
    const std::string kept = old != nullptr ? old : "";
    setenv ("VARN_PATCHES_DIR", patchesRoot.root.getFullPathName().toRawUTF8(), 1);
    {
        PALIXAudioProcessor installer; // installs the factory patches once
        const auto files = palix::findAllPatchFiles (palix::patchFolder());
        EXPECT_GT (files.size(), 40);
        for (const auto& file : files)
        {
            const auto json = palix::readPatchJson (file);
            ASSERT_TRUE (json.error.isEmpty()) << json.error;
            patches.mostMembers = std::max (patches.mostMembers, json.object.getDynamicObject()->getProperties().size());
            juce::MemoryBlock chunk;
            ASSERT_TRUE (palix::decodeStateBase64 (json.object["state"].toString(), chunk));
            countChunk (chunk, patches);
        }
    }
    if (old != nullptr)
        setenv ("VARN_PATCHES_DIR", kept.c_str(), 1);
    else
        unsetenv ("VARN_PATCHES_DIR");

    const palix::xmlguard::Limits limits;
    std::printf ("host state: %d attributes, %d on one element; factory patches: at most %d attributes, %d on one "
                 "element, %d members in one object\n",
                 host.attributes, host.mostOnOne, patches.attributes, patches.mostOnOne, patches.mostMembers);
    EXPECT_LE (std::max (host.mostOnOne, patches.mostOnOne) * 4, limits.maxAttributesPerElement);
    EXPECT_LE (std::max (host.attributes, patches.attributes) * 16, limits.maxAttributes);
    EXPECT_LE (patches.mostMembers * 16, palix::jsonguard::maxObjectMembers);
}
} // namespace
