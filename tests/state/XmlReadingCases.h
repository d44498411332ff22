#pragma once

// Documents that exercise the framework's XML reader where values and text carry references:
// the five named ones in any case, character numbers (decimal and hexadecimal, at the edges of
// what a string holds), references that are broken or unknown, entities a DOCTYPE declares,
// CDATA, line ends, and texts that end inside a value or a reference. readingOf gives what the
// reader makes of one: the tree with every attribute value and text byte for byte, and the error
// it reports.
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace varn::test
{
struct XmlReadingCase
{
    const char* name;
    std::string text;
};

inline std::vector<XmlReadingCase> xmlReadingCases()
{
    const std::string utf8 = "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80";
    return {
        { "line ends as references", "<r a=\"x&#10;y&#13;&#10;z&#xD;&#xa;\"/>" },
        { "named references in any case", "<r a=\"&amp;&lt;&gt;&quot;&apos;&AMP;&Lt;&gT;&QUOT;&Apos;\"/>" },
        { "character numbers", "<r a='&#65;&#x42;&#X43;&#x1F600;&#1114111;&#x10FFFF;&#xD800;&#x1FFFFF;&#x3FFFFF;'/>" },
        { "character numbers beyond a character", "<r a=\"&#xFFFFFFFF;&#x80000000;&#4294967296;&#999999999999;\"/>" },
        { "character zero", "<r a=\"a&#0;b&#x0;c\"/>" },
        { "references between UTF-8", "<r a=\"" + utf8 + "&#10;" + utf8 + "&amp;" + utf8 + "\" b='" + utf8 + "'/>" },
        { "only references", "<r a=\"&#10;\" b=\"&amp;&amp;\" c=\"\" d=''/>" },
        { "quotes inside values", "<r a='\"&apos;\"' b=\"'&quot;'\"/>" },
        { "hexadecimal without digits", "<r a=\"x&#x;y\"/>" },
        { "hexadecimal with a bad digit", "<r a=\"x&#x4G;y\"/>" },
        { "hexadecimal of nine digits", "<r a=\"x&#x123456789;y\"/>" },
        { "decimal with a letter", "<r a=\"x&#12a;y\"/>" },
        { "decimal of thirteen digits", "<r a=\"x&#1234567890123;y\"/>" },
        { "number sign alone", "<r a=\"x&#;y\"/>" },
        { "ampersand and blank", "<r a=\"x& y;z\"/>" },
        { "unknown entity", "<r a=\"x&foo;y\"/>" },
        { "unknown entity in text", "<r>x&foo;y</r>" },
        { "no semicolon anywhere", "<r a=\"x&foo\"/>" },
        { "hexadecimal eats the quote", "<r a=\"x&#x41\" b=\"2\"/>" },
        { "ends inside a value", "<r a=\"abc" },
        { "ends after a reference", "<r a=\"ab&amp;" },
        { "ends inside a decimal", "<r a=\"x&#65" },
        { "ends after a hexadecimal sign", "<r a=\"x&#x\"" },
        { "ends after an ampersand", "<r a=\"x&" },
        { "text with references", "<r>a&#10;b&amp;c&lt;d/&gt;&#x1F600;</r>" },
        { "text of markup characters", "<r>&#60;b/&#62;&lt;c/&gt;</r>" },
        { "text with line ends", "<r>a\r\nb\rc\n\r\nd&#13;e</r>" },
        { "blank text and a reference to a blank", "<r> <a/> &#32; <b/>&#10;</r>" },
        { "text ending in a reference", "<r>x&#65" },
        { "CDATA beside references", "<r><![CDATA[a&amp;b&#10;]]>&#10;<![CDATA[]]></r>" },
        { "CDATA unterminated", "<r><![CDATA[a&amp;" },
        { "declared entities",
          "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v&amp;w\"><!ENTITY m \"<b x='1'/>\">]>"
          "<r a=\"&e;\" b=\"[&e;&m;]\">&e;&m;</r>" },
        { "comment and declaration", "<?xml version=\"1.0\"?><!-- c --><r a=\"&#10;\"><!-- &amp; --></r>" },
        { "attribute without a value", "<r a=\"&#10;\" b/>" },
        { "unmatched tags", "<r a=\"&#10;\"><a></r>" },
        { "nested values", "<r><a v=\"1&#10;2\"><b v='3&amp;4'/>t&#10;</a><a v=\"&lt;\"/></r>" },
    };
}

namespace xmlreading
{
inline std::string escaped (const juce::String& s)
{
    std::string out;
    const auto* bytes = s.toRawUTF8();
    for (size_t i = 0, n = s.getNumBytesAsUTF8(); i < n; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"')
        {
            out += (char) c;
        }
        else
        {
            static const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

inline std::string treeOf (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return "\"" + escaped (e.getText()) + "\"";
    std::string out = "<" + escaped (e.getTagName());
    for (int i = 0; i < e.getNumAttributes(); ++i)
        out += " " + escaped (e.getAttributeName (i)) + "=\"" + escaped (e.getAttributeValue (i)) + "\"";
    out += ">";
    for (auto* child : e.getChildIterator())
        out += treeOf (*child);
    return out + "</>";
}
} // namespace xmlreading

// The tree the reader makes of the text (or "null") and the error it reports.
inline std::string readingOf (const std::string& text)
{
    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
    const auto xml = document.getDocumentElement();
    return (xml != nullptr ? xmlreading::treeOf (*xml) : std::string ("null")) + " | " + xmlreading::escaped (document.getLastParseError());
}
} // namespace varn::test
