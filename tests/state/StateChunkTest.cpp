/*
 * Checks the binary form of a saved state from both ends. The writing tests give a document to
 * writeStateChunk, take its bytes apart or hold them against what the framework's copyXmlToBinary
 * makes of the same document, and read them back. The reading tests build chunks by hand with
 * rawStateChunk and expect readStateChunk to return either a parsed document or no document and a
 * stated error. Depth and element count are tested in pairs, one value just inside the limit and
 * one just outside. The tests share no state and can run in any order.
 */
#include "RawStateChunk.h"
#include "state/StateChunk.h"
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

using namespace palix;

namespace
{
using varn::test::rawStateChunk;

// The root counts towards the depth, so nested (2) gives "<e><e></e></e>". The tests below use 32,
// which must be read, and 33, which must be refused.
std::string nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<e>";
    for (int i = 0; i < depth; ++i)
        s += "</e>";
    return s;
}

// The count includes the root, hence one child fewer: manyElements (20001) is <r> around 20000 <P>
// elements. The tree stays two levels deep, so the depth limit cannot be what refuses it.
std::string manyElements (int count)
{
    std::string s = "<r>";
    for (int i = 0; i < count - 1; ++i)
        s += "<P id=\"x\"/>";
    return s + "</r>";
}

TEST (StateChunk, WritesTheFrameworkLayout)
{
    juce::XmlElement xml ("PALIXState");
    xml.setAttribute ("schema", 1);
    xml.setAttribute ("patchName", juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xb6r > \"1\"")));
    xml.createNewChildElement ("PALIX")->createNewChildElement ("PARAM")->setAttribute ("id", "master.vol");

    juce::MemoryBlock mine ("leftover", 8);   // the writer replaces what the block held
    writeStateChunk (xml, mine);

    auto* b = static_cast<const juce::uint8*> (mine.getData());
    // Eight header bytes and the closing 0 make nine, so a chunk with any text is longer. The
    // assertion stops the test before the indexing and the "size minus 9" below could go wrong on
    // a short block.
    ASSERT_GT (mine.getSize(), 9u);
    EXPECT_EQ (b[0], 0x56); EXPECT_EQ (b[1], 0x43); EXPECT_EQ (b[2], 0x32); EXPECT_EQ (b[3], 0x21);

    // Built up from single bytes, lowest first, so the check does not depend on the byte order of
    // the machine. The length covers the text alone, neither the header nor the closing 0.
    const juce::uint32 n = (juce::uint32) b[4] | ((juce::uint32) b[5] << 8) | ((juce::uint32) b[6] << 16) | ((juce::uint32) b[7] << 24);
    EXPECT_EQ ((size_t) n, mine.getSize() - 9);
    EXPECT_EQ (b[mine.getSize() - 1], 0);

    std::string text (reinterpret_cast<const char*> (b + 8), n);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    // Byte for byte what the framework writes, and readable by it.
    juce::MemoryBlock theirs;
    // The same document goes through the framework's writer, and the framework's reader then takes
    // our bytes. The false passed to isEquivalentTo means that the order of attributes counts too.
    juce::AudioProcessor::copyXmlToBinary (xml, theirs);
    EXPECT_EQ (mine, theirs);
    auto back = juce::AudioProcessor::getXmlFromBinary (mine.getData(), (int) mine.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&xml, false));

    auto read = readStateChunk (mine.getData(), mine.getSize());
    ASSERT_NE (read.xml, nullptr) << read.error;
    EXPECT_TRUE (read.error.isEmpty());
    EXPECT_TRUE (read.xml->isEquivalentTo (&xml, false));
    EXPECT_EQ (read.xml->getStringAttribute ("patchName"), xml.getStringAttribute ("patchName"));
}

TEST (StateChunk, ValueTreeRoundTrip)
{
    juce::ValueTree root ("PALIXState");
    root.setProperty ("fxResV", 5, nullptr);
    juce::ValueTree p ("PARAM");
    p.setProperty ("id", "fx.0.p1", nullptr);
    p.setProperty ("value", 0.25, nullptr);
    root.appendChild (juce::ValueTree ("PALIX").getOrCreateChildWithName ("PALIX", nullptr), nullptr);
    root.getChild (0).appendChild (p, nullptr);

    juce::MemoryBlock mb;
    writeStateChunk (root, mb);
    auto read = readStateChunk (mb.getData(), mb.getSize());
    ASSERT_NE (read.xml, nullptr);
    // fromXml keeps attribute values as strings, so the casts below convert "5" and "0.25" back to
    // numbers.
    auto back = juce::ValueTree::fromXml (*read.xml);
    EXPECT_EQ ((int) back["fxResV"], 5);
    EXPECT_DOUBLE_EQ ((double) back.getChild (0).getChild (0)["value"], 0.25);
    EXPECT_TRUE (isOwnStateChunk (mb.getData(), mb.getSize()));
}

// Long values (embedded samples and wavetables in their base64 forms) are copied into the text
// in one piece rather than a character at a time: the chunk is still byte for byte the
// framework's, whatever else the document holds around them.
TEST (StateChunk, LongValuesAreWrittenAsTheFrameworkWritesThem)
{
    // The fixed seed gives the same bytes on every run. Each pass appends the first one to three
    // bytes of i, so the block ends up between 30000 and 90000 bytes long, without being one
    // repeated pattern.
    juce::Random random (7);
    juce::MemoryBlock bytes;
    for (int i = 0; i < 30000; ++i)
        bytes.append (&i, 1 + (size_t) random.nextInt (3));

    juce::ValueTree root ("PALIXState");
    root.setProperty ("patchName", juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xb6r > \"1\" & more")), nullptr);
    root.setProperty ("abBlob", bytes.toBase64Encoding(), nullptr);
    juce::ValueTree samples ("OpSamples");
    for (int op = 0; op < 3; ++op)
    {
        juce::ValueTree s ("S");
        s.setProperty ("op", op, nullptr);
        // Both base64 forms are covered: op 1 gets the standard alphabet with its padding, the
        // others the memory block's own form, which starts with the byte count and a dot.
        s.setProperty ("flac", op == 1 ? juce::Base64::toBase64 (bytes.getData(), bytes.getSize()) : bytes.toBase64Encoding(), nullptr);
        s.setProperty ("rate", 48000.0, nullptr);
        samples.appendChild (s, nullptr);
    }
    root.appendChild (samples, nullptr);
    // Long, but with characters the framework escapes: written its way.
    root.setProperty ("routeNodes", juce::String::repeatedString ("0.5000,<1> ", 800), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);

    juce::MemoryBlock mine ("leftover", 8);
    writeStateChunk (root, mine);
    juce::MemoryBlock theirs;
    juce::AudioProcessor::copyXmlToBinary (*root.createXml(), theirs);
    // A difference in size ends the test here; the comparison of contents only follows for blocks
    // of equal length.
    ASSERT_EQ (mine.getSize(), theirs.getSize());
    EXPECT_TRUE (mine == theirs);

    auto read = readStateChunk (mine.getData(), mine.getSize());
    ASSERT_NE (read.xml, nullptr) << read.error;
    // The tree read back holds strings where root holds numbers, such as op and rate. The
    // comparison still works because a var compares a number with a string by its text.
    EXPECT_TRUE (juce::ValueTree::fromXml (*read.xml).isEquivalentTo (root));
}

TEST (StateChunk, RejectsBadChunksBeforeParsing)
{
    struct Case { const char* name; juce::MemoryBlock chunk; const char* error; };
    const std::string ok = "<PALIXState/>";

    // Built as a good chunk, then only the first magic byte is changed, so nothing but the magic
    // can be the reason for the refusal.
    juce::MemoryBlock wrongMagic = rawStateChunk (ok);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Each chunk should fail for one reason, and the error tells which check caught it.
    // "<PALIXState/>" is 13 bytes and 14 with the closing 0, so a stated length of 15 is the first
    // that runs past the data. The huge length would be -16 if taken as a signed 32-bit number. A
    // stated length of 0 is written as given, since only negative values make rawStateChunk use
    // the text's own. The cut sequence holds two bytes of a three-byte character, and its stated
    // length includes both.
    const Case cases[] = {
        { "empty", juce::MemoryBlock(), "not a readable state chunk" },
        { "header only", juce::MemoryBlock (rawStateChunk ("").getData(), 8), "not a readable state chunk" },
        { "wrong magic", wrongMagic, "not a readable state chunk" },
        { "zero length", rawStateChunk (ok, 0), "not a readable state chunk" },
        { "length beyond the data", rawStateChunk (ok, (juce::int64) ok.size() + 2), "state chunk length does not fit its data" },
        { "huge length", rawStateChunk (ok, 0xfffffff0), "state chunk length does not fit its data" },
        { "bad UTF-8", rawStateChunk ("<PALIXState a=\"\xc0\"/>"), "not valid UTF-8" },
        { "cut sequence at the end", rawStateChunk ("<PALIXState/>\xe2\x82", (juce::int64) ok.size() + 2), "not valid UTF-8" },
        { "doctype", rawStateChunk ("<?xml version=\"1.0\"?><!DOCTYPE PALIXState [<!ENTITY a \"aaaa\">]><PALIXState x=\"&a;\"/>"),
          "state document declares a DOCTYPE or ENTITY" },
        { "entity alone", rawStateChunk ("<!ENTITY a SYSTEM \"file:///etc/passwd\"><PALIXState/>"), "state document declares a DOCTYPE or ENTITY" },
        { "too deep", rawStateChunk (nested (33)), "state document nests too deeply" },
        { "too many elements", rawStateChunk (manyElements (20001)), "state document has too many elements" },
        { "not XML", rawStateChunk ("<PALIXState"), "not a readable state chunk" },
        { "text cut short", rawStateChunk ("<PALIXState><PALIX><PARAM id=\"a\" value=\"1\"/>"), "not a readable state chunk" },
        { "bad escape", rawStateChunk ("<PALIXState a=\"&bogus;\"/>"), "not a readable state chunk" },
        { "no element", rawStateChunk ("just text"), "not a readable state chunk" },
        // Overlong forms pass the UTF-8 check but not the XML guard: the parser would read
        // this one as a 0 and cut the document there.
        { "overlong UTF-8", rawStateChunk ("<r a=\"\xe0\x80\x80\"/>"), "not a readable state chunk" },
        { "processing instruction", rawStateChunk ("<PALIXState><?pi?>x</PALIXState>"), "state document holds a processing instruction" },
    };

    for (auto& c : cases)
    {
        auto read = readStateChunk (c.chunk.getData(), c.chunk.getSize());
        EXPECT_EQ (read.xml, nullptr) << c.name;
        EXPECT_EQ (read.error, juce::String (c.error)) << c.name;
    }

    // The size claims 100 bytes, so a check on the size alone would let the null pointer through
    // to be read.
    EXPECT_EQ (readStateChunk (nullptr, 100).error, "not a readable state chunk");
}

TEST (StateChunk, AcceptsWhatTheBoundsAllow)
{
    struct Case { const char* name; juce::MemoryBlock chunk; const char* root; };
    // The limits themselves are still allowed. Markup inside quotes, comments or CDATA must not be
    // taken for tags or declarations. In the last case the string needs its explicit length of 11,
    // 8 for the element and 3 for "\0zz", or it would end at the 0; the chunk states all 11 bytes,
    // yet the document ends at the 0.
    const Case cases[] = {
        { "depth 32", rawStateChunk (nested (32)), "e" },
        { "20000 elements", rawStateChunk (manyElements (20000)), "r" },
        { "padding after the text", rawStateChunk ("<PALIX/>", -1, 5), "PALIX" },
        { "quoted markup in attributes", rawStateChunk ("<PALIXState a=\"/>\" b='>'><c/></PALIXState>"), "PALIXState" },
        { "declarations inside comments and CDATA", rawStateChunk ("<!-- <!DOCTYPE x> --><r><![CDATA[<!ENTITY y>]]></r>"), "r" },
        { "a 0 byte before the stated end", rawStateChunk (std::string ("<PALIX/>\0zz", 11)), "PALIX" },
    };

    for (auto& c : cases)
    {
        auto read = readStateChunk (c.chunk.getData(), c.chunk.getSize());
        ASSERT_NE (read.xml, nullptr) << c.name << ": " << read.error;
        EXPECT_EQ (read.xml->getTagName(), c.root) << c.name;
    }
}

TEST (StateChunk, OwnRoots)
{
    // Exact names, as the state reader takes them: a root in another case is no state of ours.
    for (auto [text, own] : { std::pair { "<PALIXState/>", true }, { "<PALIX/>", true }, { "<palixstate/>", false },
                              { "<Palix/>", false }, { "<Other/>", false }, { "<PALIXStateX/>", false } })
    {
        // "<PALIXStateX/>" begins with one of our names, so comparing only the start of the root's
        // name would wrongly accept it.
        auto mb = rawStateChunk (text);
        EXPECT_EQ (isOwnStateChunk (mb.getData(), mb.getSize()), own) << text;
    }
}
} // namespace
