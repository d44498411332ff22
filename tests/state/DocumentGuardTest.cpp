#include "RawStateChunk.h"
#include "state/JsonGuard.h"
#include "state/StateChunk.h"
#include "state/XmlGuard.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <vector>

using namespace palix;

namespace
{
using varn::test::rawStateChunk;

std::string repeat (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

double secondsOf (const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

xmlguard::Problem scanXml (const std::string& text, const xmlguard::Limits& limits = {})
{
    return xmlguard::scan (text.data(), text.size(), limits);
}

// Counts the levels of a parsed element, the element itself being level 1.
int depthOf (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

//==============================================================================
TEST (XmlGuard, RefusesWhatWouldHangOrOverflowTheParser)
{
    using P = xmlguard::Problem;
    const std::string deepChildren = repeat ("<P>", 100000);

    struct Case { const char* name; std::string text; P problem; const char* stateError; };
    const Case cases[] = {
        // The framework's parser loops for ever on an instruction followed by text.
        { "instruction before text", "<PALIXState><?pi?>x</PALIXState>", P::instruction,
          "state document holds a processing instruction" },
        { "instruction after the root", "<PALIXState/><?pi?>", P::instruction, "state document holds a processing instruction" },
        { "instruction before the root", "<!-- c --><?pi?><PALIXState/>", P::instruction, "state document holds a processing instruction" },
        // Read as one attribute by a scan that trusts any quote, as nested elements by the parser.
        { "unquoted value before quoted markup",
          "<PALIXState><A a=x\"" + deepChildren + "\"/></PALIXState>", P::malformed, "not a readable state chunk" },
        { "attribute without a value", "<PALIXState><A a " + deepChildren + "/></PALIXState>", P::malformed, "not a readable state chunk" },
        { "attribute glued to the name", "<PALIXState a=\"1\"b=\"2\"/>", P::malformed, "not a readable state chunk" },
        { "markup in a value", "<PALIXState a=\"<x>\"/>", P::malformed, "not a readable state chunk" },
        { "100000 levels", "<PALIXState>" + deepChildren, P::tooDeep, "state document nests too deeply" },
        { "doctype", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>", P::declaration,
          "state document declares a DOCTYPE or ENTITY" },
        { "declaration in content", "<r><!ELEMENT x ANY></r>", P::declaration, "state document declares a DOCTYPE or ENTITY" },
        { "unknown reference", "<r>&a;</r>", P::malformed, "not a readable state chunk" },
        { "reference to character 0", "<r a=\"&#0;\"/>", P::malformed, "not a readable state chunk" },
        { "reference beyond any character", "<r a=\"&#x400000;\"/>", P::malformed, "not a readable state chunk" },
        { "reference without digits", "<r a=\"&#x;\"/>", P::malformed, "not a readable state chunk" },
        { "mismatched close", "<r><a></b></r>", P::malformed, "not a readable state chunk" },
        { "gap after <", "<r>< a/></r>", P::malformed, "not a readable state chunk" },
        { "text after the root", "<r/>x", P::malformed, "not a readable state chunk" },
        { "unterminated comment", "<r><!-- </r>", P::malformed, "not a readable state chunk" },
        { "unterminated CDATA", "<r><![CDATA[ </r>", P::malformed, "not a readable state chunk" },
        { "second root", "<r/><r/>", P::malformed, "not a readable state chunk" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (scanXml (c.text), c.problem) << c.name;

        auto chunk = rawStateChunk (c.text);
        StateChunkRead read;
        const double seconds = secondsOf ([&] { read = readStateChunk (chunk.getData(), chunk.getSize()); });
        EXPECT_EQ (read.xml, nullptr) << c.name;
        EXPECT_EQ (read.error, juce::String (c.stateError)) << c.name;
        EXPECT_LT (seconds, 1.0) << c.name;
    }
}

TEST (XmlGuard, AcceptsWhatTheWriterAndOthersProduce)
{
    struct Case { const char* name; std::string text; const char* root; int depth; };
    const Case cases[] = {
        { "declaration and one line", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PALIXState a=\"1\"><PALIX/></PALIXState>", "PALIXState", 2 },
        { "line breaks and indents", "<?xml version=\"1.0\"?>\r\n<r>\r\n  <a x = 'y' />\n\t<b></b >\n</r>\n", "r", 2 },
        { "comments everywhere", "<!-- a --><r><!-- b --><c/><!-- <!DOCTYPE> --></r><!-- d -->", "r", 2 },
        { "CDATA with markup", "<r><![CDATA[<x><?pi?><!ENTITY>]]></r>", "r", 1 },
        { "references", "<r a=\"&amp;&LT;&gt;&quot;&apos;&#65;&#x1F600;\">&lt;x&gt; &#10;</r>", "r", 1 },
        { "markup characters in values", "<r a=\"/>\" b='>' c=\"'\" d='\"'/>", "r", 1 },
        { "names with digits, dots and colons", "<a.b-c:d _e=\"1\" f1.g=\"2\"/>", "a.b-c:d", 1 },
        { "32 levels", repeat ("<e>", 32) + repeat ("</e>", 32), "e", 32 },
        { "text of any bytes", "<r>\xc3\xa4 > ] ]]> \xe2\x82\xac</r>", "r", 1 },
    };

    for (const auto& c : cases)
    {
        auto parsed = xmlguard::parse (c.text.data(), c.text.size());
        ASSERT_NE (parsed.xml, nullptr) << c.name << ": " << xmlguard::describe (parsed.problem, "document");
        EXPECT_EQ (parsed.xml->getTagName(), c.root) << c.name;
        EXPECT_EQ (depthOf (*parsed.xml), c.depth) << c.name;
    }

    auto parsed = xmlguard::parse (juce::String ("<r a=\"&#x1F600;\"/>"));
    ASSERT_NE (parsed.xml, nullptr);
    EXPECT_EQ (parsed.xml->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80")));
}

TEST (XmlGuard, ScansWhatTheParserReads)
{
    // E0 80 BC is an overlong form of '<': the framework's parser decodes it as markup, a byte
    // scan sees text, and the framework's conversion miscounts it, cutting as many bytes off the
    // end (here made up by padding). Only strict UTF-8 is read, in XML and in JSON.
    const int n = 100000;
    const std::string overlongTags = "<r>" + repeat ("\xe0\x80\xbc" "a>", n) + "</r>" + std::string ((size_t) n * 2, ' ');
    xmlguard::Parsed parsed;
    EXPECT_LT (secondsOf ([&] { parsed = xmlguard::parse (overlongTags.data(), overlongTags.size()); }), 1.0);
    EXPECT_EQ (parsed.xml, nullptr);
    EXPECT_EQ (parsed.problem, xmlguard::Problem::malformed);

    auto chunk = rawStateChunk (overlongTags);
    EXPECT_EQ (readStateChunk (chunk.getData(), chunk.getSize()).error, "not a readable state chunk");

    // Refused: overlong forms, cut sequences, bytes that start no sequence.
    for (const char* bad : { "\xe0\x80\x80", "\xc0\xbc", "\xc1\xbf", "\xf0\x80\x80\xbc", "\xe2\x82", "\xf8\x88\x80",
                             "\xff", "\x80", "\xbc" })
    {
        EXPECT_EQ (scanXml (std::string ("<r a=\"") + bad + "\"/>"), xmlguard::Problem::malformed) << bad;
        const auto json = std::string ("[\"") + bad + "\"]";
        EXPECT_EQ (jsonguard::scan (json.data(), json.size(), 32), jsonguard::Problem::malformed) << bad;
    }

    const std::string overlongQuote = "[\"\xe0\x80\xa2,[[[[\"]";
    EXPECT_EQ (jsonguard::scan (overlongQuote.data(), overlongQuote.size(), 32), jsonguard::Problem::malformed);

    // A byte order mark is dropped, the text ends at its first 0 byte.
    const std::string marked = std::string ("\xef\xbb\xbf<r/>\0<x", 9);
    parsed = xmlguard::parse (marked.data(), marked.size());
    ASSERT_NE (parsed.xml, nullptr);
    EXPECT_EQ (parsed.xml->getTagName(), "r");

    EXPECT_EQ (xmlguard::parse (nullptr, 0).problem, xmlguard::Problem::malformed);
    EXPECT_EQ (xmlguard::parse (juce::String()).problem, xmlguard::Problem::malformed);
}

// A string of the sound can hold any character the framework's UTF-8 holds: a lone surrogate
// (from a file name), a value above U+10FFFF (from a damaged one), every control character. The
// framework's XML writer writes them as character numbers and its JSON writer as UTF-8; both
// guards take exactly that and the parsers give the string back.
TEST (DocumentGuard, WhatTheWritersWriteReadsBackUnchanged)
{
    const juce::String plain = juce::String (juce::CharPointer_UTF8 ("\"quoted\" & <tag> 'x' \xf0\x9f\x98\x80 \xc3\xa4\xe2\x82\xac \\ /"));
    juce::String controls;
    for (juce::juce_wchar c = 1; c < 32; ++c)
        controls += juce::String::charToString (c);
    controls += juce::String::charToString (127);

    const juce::juce_wchar odd[] = { 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff, 0x10ffff, 0x110000, 0x1fffff, 0x3fffff };
    juce::StringArray texts { plain, controls };
    for (auto c : odd)
    {
        texts.add (juce::String::charToString (c));
        texts.add ("a" + juce::String::charToString (c) + "b");
    }
    // A pair written as two characters stays two.
    texts.add (juce::String::charToString (0xd83d) + juce::String::charToString (0xde00));

    for (const auto& text : texts)
    {
        const auto shown = juce::String::toHexString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());

        // The state document keeps every text in attributes.
        juce::XmlElement e ("r");
        e.setAttribute ("a", text);
        auto xml = xmlguard::parse (e.toString());
        ASSERT_NE (xml.xml, nullptr) << shown << ": " << xmlguard::describe (xml.problem, "document");
        EXPECT_EQ (xml.xml->getStringAttribute ("a"), text) << shown;

        auto* o = new juce::DynamicObject();
        juce::var object (o);
        o->setProperty ("a", text);
        o->setProperty (text, juce::Array<juce::var> { text });
        jsonguard::Problem problem {};
        const auto json = jsonguard::parse (juce::JSON::toString (object), 4, &problem);
        ASSERT_EQ (problem, jsonguard::Problem::none) << shown;
        EXPECT_EQ (json["a"].toString(), text) << shown;
        EXPECT_EQ (json[juce::Identifier (text)][0].toString(), text) << shown;
    }
}

TEST (XmlGuard, LimitsAreTheCallersChoice)
{
    xmlguard::Limits limits;
    limits.maxDepth = 3;
    limits.maxElements = 4;
    limits.maxCdataBytes = 4;
    limits.maxBytes = 64;

    // An element at the limit is taken, one level below it is refused, empty or not: the scan
    // counts every level the parser builds.
    for (const char* text : { "<a><b><c/></b></a>", "<a><b><c></c></b></a>", "<a><b><c><d/></c></b></a>",
                              "<a><b><c><d></d></c></b></a>", "<a><b/><b><c/></b></a>", "<a><b><c>t<d/></c></b></a>" })
    {
        const auto parsed = xmlguard::parse (juce::String (text), {});
        ASSERT_NE (parsed.xml, nullptr) << text;
        const bool fits = depthOf (*parsed.xml) <= limits.maxDepth;
        EXPECT_EQ (scanXml (text, limits), fits ? xmlguard::Problem::none : xmlguard::Problem::tooDeep) << text;
    }
    EXPECT_EQ (scanXml ("<a><b><c><d/></c></b></a>", limits), xmlguard::Problem::tooDeep);
    EXPECT_EQ (scanXml ("<a><b/><b/><b/><b/></a>", limits), xmlguard::Problem::tooManyElements);
    EXPECT_EQ (scanXml ("<a><![CDATA[1234]]></a>", limits), xmlguard::Problem::none);
    EXPECT_EQ (scanXml ("<a><![CDATA[12345]]></a>", limits), xmlguard::Problem::tooLarge);
    EXPECT_EQ (scanXml ("<a>" + std::string (64, ' ') + "</a>", limits), xmlguard::Problem::tooLarge);

    EXPECT_EQ (xmlguard::describe (xmlguard::Problem::tooDeep, "preset"), "preset nests too deeply");
    EXPECT_EQ (xmlguard::describe (xmlguard::Problem::none, "preset"), "");
}

//==============================================================================
TEST (JsonGuard, RefusesWhatWouldOverflowTheParser)
{
    using P = jsonguard::Problem;
    struct Case { const char* name; std::string text; P problem; };
    const Case cases[] = {
        // The parser takes "-]" for a number, a scan of brackets for a close: nested to it, flat to the scan.
        { "minus before a bracket", "{\"a\":[" + repeat ("-],[", 100000) + "]}", P::malformed },
        { "100000 arrays", repeat ("[", 100000) + repeat ("]", 100000), P::tooDeep },
        { "100000 objects", repeat ("{\"a\":", 100000) + "1" + repeat ("}", 100000), P::tooDeep },
        { "19 integer digits", "[1234567890123456789]", P::malformed },
        { "19 integer digits before a fraction", "[1234567890123456789.5]", P::malformed },
        { "five exponent digits", "[1e10000]", P::malformed },
        { "single quotes", "{'a':1}", P::malformed },
        { "trailing comma", "[1,]", P::malformed },
        { "text after the top", "{}x", P::malformed },
        { "top-level number", "1", P::malformed },
        { "raw control character", "[\"a\tb\"]", P::malformed },
        { "escaped NUL", "[\"\\u0000\"]", P::malformed },
        { "lone low surrogate", "[\"\\udc00\"]", P::malformed },
        { "high surrogate alone", "[\"\\ud800x\"]", P::malformed },
        { "unknown escape", "[\"\\a\"]", P::malformed },
        { "empty key", "{\"\":1}", P::malformed },
        // The parser keeps the last of two equal keys, a reader that stops early the first.
        { "a key twice", "{\"a\":1,\"b\":2,\"a\":3}", P::malformed },
        { "a key twice, once escaped", "{\"na\\u006de\":1,\"name\":2}", P::malformed },
        { "a key twice, once with an escaped slash", "{\"a/b\":1,\"a\\/b\":2}", P::malformed },
        { "a key twice, escaped alike", "{\"\\ud83d\\ude00\":1,\"\xf0\x9f\x98\x80\":2}", P::malformed },
        { "a key twice in an inner object", "[{\"x\":{\"k\":1,\"k\":1}}]", P::malformed },
        { "number glued to a word", "[1true]", P::malformed },
        { "unterminated string", "[\"abc", P::malformed },
    };

    for (const auto& c : cases)
    {
        jsonguard::Problem problem {};
        juce::var parsed;
        const double seconds = secondsOf ([&] { parsed = jsonguard::parse (juce::String (c.text), 32, &problem); });
        EXPECT_EQ (problem, c.problem) << c.name;
        EXPECT_TRUE (parsed.isVoid()) << c.name;
        EXPECT_LT (seconds, 1.0) << c.name;
    }
}

TEST (JsonGuard, AcceptsStrictJson)
{
    const char* texts[] = {
        "{}", "[]", " { \"a\" : [ 1 , -2.5e-3 , 0.125E+2 , true , false , null ] } \r\n",
        "{\"name\":\"Ch\\u00f6r \\\"1\\\" \\/ \\\\ \\b\\f\\n\\r\\t\",\"e\":\"\\ud83d\\ude00\"}",
        "[123456789012345678, -123456789012345678, 1e0000009999]",
        "{\"\xc3\xa4\":\"\xe2\x82\xac\"}",
        // Equal keys in different objects, and keys that differ only in case or in one escape.
        "{\"k\":{\"k\":1},\"j\":{\"k\":2},\"K\":[{\"k\":3},{\"k\":4}],\"\\/\":0,\"/ \":0,\"\\n\":0,\"n\":0}",
    };

    for (auto* text : texts)
    {
        jsonguard::Problem problem {};
        auto parsed = jsonguard::parse (juce::String (juce::CharPointer_UTF8 (text)), 32, &problem);
        EXPECT_EQ (problem, jsonguard::Problem::none) << text;
        EXPECT_FALSE (parsed.isVoid()) << text;
    }

    auto parsed = jsonguard::parse ("{\"e\":\"\\ud83d\\ude00\",\"n\":[1,2.5]}", 2);
    EXPECT_EQ (parsed["e"].toString(), juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80")));
    EXPECT_EQ ((double) parsed["n"][1], 2.5);
    EXPECT_TRUE (jsonguard::parse ("[[[]]]", 2).isVoid());

    EXPECT_EQ (jsonguard::describe (jsonguard::Problem::tooDeep), "JSON nests too deeply");
    EXPECT_EQ (jsonguard::describe (jsonguard::Problem::malformed), "not JSON");
    EXPECT_EQ (jsonguard::describe (jsonguard::Problem::none), "");
}
//==============================================================================
// The text of a source file without its comments (string literals are left as they are).
juce::String withoutComments (const juce::String& code)
{
    juce::String out;
    auto p = code.getCharPointer();
    bool inString = false;

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (inString)
        {
            out << juce::String::charToString (c);
            ++p;
            if (c == '\\' && ! p.isEmpty())
                out << juce::String::charToString (p.getAndAdvance());
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '/' && p[1] == '/')
        {
            while (! p.isEmpty() && *p != '\n')
                ++p;
            continue;
        }

        if (c == '/' && p[1] == '*')
        {
            p += 2;
            while (! p.isEmpty() && ! (*p == '*' && p[1] == '/'))
                ++p;
            if (! p.isEmpty())
                p += 2;
            continue;
        }

        inString = c == '"';
        out << juce::String::charToString (c);
        ++p;
    }

    return out;
}

// Text and pictures from outside reach the framework's recursive parsers and its picture readers
// only through the gates: no other source file names a way into them, so a new reader cannot
// skip the pre-scan. Each way lists the files that may name it.
TEST (DocumentGuard, OnlyTheGuardsReachTheParsers)
{
    const auto src = juce::File (VARN_TEST_SOURCE_DIR).getSiblingFile ("src");
    ASSERT_TRUE (src.isDirectory());

    struct Way
    {
        const char* text;
        std::vector<const char*> allowed;
    };
    const Way waysIn[] = {
        { "JSON::parse", { "state/JsonGuard.cpp" } },
        { "JSON::fromString", { "state/JsonGuard.cpp" } },
        { "XmlDocument", { "state/XmlGuard.cpp" } },
        { "parseXML", { "state/XmlGuard.cpp" } },
        { "getXmlFromBinary", {} },
        { "PropertiesFile", {} },
        // The string form parses; the state reader hands it the element xmlguard::parse made.
        { "fromXml", { "processor/StateReader.cpp" } },
        // The binary value-tree and var readers recurse as deep as the data says.
        { "readFromStream", {} },
        { "readFromData", {} },
        { "readFromGZIPData", {} },
        // Pictures: the decoder whose every error is a refusal, and the logo built into the plug-in.
        { "decodeImage", { "ui/base/PngDecode.cpp" } },
        { "ImageFileFormat::loadFrom", {} },
        { "ImageCache::getFrom", {} },
        { "createFromImageFile", {} },
        { "createFromSVGFile", {} },
        { "createFromImageData", { "ui/base/TextPaint.cpp" } },
    };
    int files = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (src, true, "*.cpp;*.h", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        const auto relative = file.getRelativePathFrom (src).replaceCharacter ('\\', '/');
        const auto code = withoutComments (file.loadFileAsString());
        ++files;

        for (const auto& way : waysIn)
            if (std::none_of (way.allowed.begin(), way.allowed.end(), [&] (const char* a) { return relative == a; }))
            {
                EXPECT_FALSE (code.contains (way.text)) << relative << " reaches " << way.text
                                                        << " directly instead of through its gate";
            }
    }

    EXPECT_GT (files, 100); // the source tree was found
}
} // namespace
