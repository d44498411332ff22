/*
 * Builds a few malformed or extremely nested texts once and passes them to the processor as a
 * state chunk, a base64 slot, a JSON string or a plain file. The calls that read them are timed,
 * and then the returned value and the last report are compared. The report keeps only the latest
 * outcome, so it is read before the next document goes in. The same text gives different reasons
 * by route, which shows the layer that refused it.
 */
#include "HardenTestKit.h"

// Documents that would hang the framework's parser or overflow its stack, through every entry
// point that reads XML or JSON from outside: the host's state, the A/B slot inside it, patch
// files of both versions and the library listing. Each is refused at once with its reason.
namespace
{
using harden::repeat;
using harden::secondsOf;

constexpr int deep = 100000;

const std::string piInText = "<PALIXState><?pi?>x</PALIXState>";
// The value starts with x instead of a quote, so the run of elements between the two quote marks
// can pass for quoted text or for 100000 open elements, depending on how a reader treats the
// quotes.
const std::string brokenQuoting = "<PALIXState><PALIX><P v=x\"" + repeat ("<P>", deep) + "\"/></PALIX></PALIXState>";
const std::string deepXml = "<PALIXState>" + repeat ("<P>", deep) + repeat ("</P>", deep) + "</PALIXState>";

TEST (DocumentEntryPoints, HostStatesThatWouldHangOrOverflow)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("master.vol", 0.25f);
    const auto before = harden::hostState (p);

    struct Case { const char* name; std::string text; const char* reason; };
    const Case cases[] = {
        { "instruction before text (32 bytes)", piInText, "state document holds a processing instruction" },
        { "quoting the parser reads as nesting", brokenQuoting, "not a readable state chunk" },
        { "100000 levels", deepXml, "state document nests too deeply" },
    };

    for (const auto& c : cases)
    {
        const auto chunk = harden::chunkOfText (c.text);
        // The limit catches slow reading. A true hang would never reach the comparison, and a
        // stack overflow would end the whole test process.
        EXPECT_LT (secondsOf ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }), 1.0) << c.name;
        EXPECT_EQ (p.getLastStateRejection(), "state rejected: " + juce::String (c.reason)) << c.name;
    }

    EXPECT_EQ (harden::hostState (p), before); // nothing of the sound changed
    // The chunk adds 9 bytes to the text: two 4-byte integers in front and one zero byte behind.
    EXPECT_EQ (harden::chunkOfText (piInText).getSize(), 32u + 9u);
}

TEST (DocumentEntryPoints, AnAbSlotHoldingADeepDocumentStaysEmpty)
{
    PALIXAudioProcessor p;
    auto xml = palix::readStateChunk (harden::hostState (p).getData(), harden::hostState (p).getSize()).xml;
    ASSERT_NE (xml, nullptr);
    const auto inner = harden::chunkOfText (deepXml);
    // The deep document is only attribute text to the outer one, so the outer nesting stays
    // shallow and the depth has to be noticed when the slot is decoded.
    xml->setAttribute ("abBlob", palix::encodeStateBase64 (inner));
    xml->setAttribute ("abActive", 1);
    juce::MemoryBlock chunk;
    palix::writeStateChunk (*xml, chunk);

    EXPECT_LT (secondsOf ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); }), 1.0);
    EXPECT_TRUE (p.getLastStateRejection().isEmpty()) << p.getLastStateRejection();
    const auto slots = p.getAbSlots();
    EXPECT_FALSE (slots.entries[0].filled);
    EXPECT_FALSE (slots.entries[1].filled);
    // The active slot is still taken from the document, although the contents of both slots were
    // dropped.
    EXPECT_EQ (slots.active, 1);
}

TEST (DocumentEntryPoints, PatchFilesAndTheLibraryThatWouldOverflow)
{
    harden::TempFolder folder;
    PALIXAudioProcessor p;

    // Wraps the state as a JSON string. Escaping the quotes alone is enough because none of the
    // texts used here holds a backslash or a control character.
    const auto v1 = [] (const std::string& state)
    {
        return "{\"name\":\"x\",\"state\":\"" + juce::String (state).replace ("\"", "\\\"").toStdString() + "\"}";
    };

    struct Case { const char* name; std::string json; const char* reason; };
    // In the second case every bracket closes before the next opens, as in [-],[-],[, so counting
    // brackets finds no depth. The text is therefore refused as not being an object instead of as
    // nesting too deeply.
    const Case cases[] = {
        { "JSON 100000 levels", "{\"name\":\"x\",\"tags\":" + repeat ("[", deep) + repeat ("]", deep) + "}", "JSON nests too deeply" },
        { "JSON the parser reads as nesting", "{\"name\":\"x\",\"tags\":[" + repeat ("-],[", deep) + "]}", "not a JSON object" },
        { "version 1, XML 100000 levels", v1 (deepXml), "v1 state is not XML" },
        { "version 1, instruction before text", v1 (piInText), "v1 state is not XML" },
        { "version 1, quoting the parser reads as nesting", v1 (brokenQuoting), "v1 state is not XML" },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        const auto file = harden::writeText (folder.root.getChildFile ("p" + juce::String (n++) + ".varn"), c.json);
        juce::var loaded;
        EXPECT_LT (secondsOf ([&] { loaded = p.loadPresetFile (file, {}); }), 1.0) << c.name;
        EXPECT_TRUE (loaded.isVoid()) << c.name;
        EXPECT_EQ (p.getLastPatchReport(), "patch_load_failed: preset not loaded: " + juce::String (c.reason)) << c.name;
        // The information record reads the JSON only: a version 1 file whose state is bad still has one.
        juce::var info;
        EXPECT_LT (secondsOf ([&] { info = p.readPatchInfo (file); }), 1.0) << c.name;
        // The case names decide the expectation: one that starts with "JSON" must give no record,
        // the others must give one. Renaming a case can turn this check round.
        EXPECT_EQ (info.isVoid(), juce::String (c.name).startsWith ("JSON")) << c.name;
    }

    // The listing reads every file of the folder: the hostile ones are left out, the rest listed.
    EXPECT_TRUE (p.savePatch ("Plain", "Pads", {}, "User", palix::patchFolder().getChildFile ("hardening-plain.varn")));
    const auto hostile = harden::writeText (palix::patchFolder().getChildFile ("hardening-deep.varn"),
                                            "{\"name\":\"deep\",\"tags\":" + repeat ("[", deep) + repeat ("]", deep) + "}");
    juce::var listing;
    // A wider limit than for single files, since the time depends on whatever else the patch
    // folder holds.
    EXPECT_LT (secondsOf ([&] { listing = p.listPatchLibrary(); }), 5.0);
    bool plainListed = false;
    for (const auto& entry : *listing.getArray())
    {
        EXPECT_NE (entry["name"].toString(), "deep");
        plainListed = plainListed || entry["name"].toString() == "Plain";
    }
    EXPECT_TRUE (plainListed);
    // These files lie in the real patch folder, not in a temporary one. The checks above are
    // EXPECTs, which carry on after a failure, so the clean-up is still reached.
    palix::patchFolder().getChildFile ("hardening-plain.varn").deleteFile();
    hostile.deleteFile();
}
} // namespace
