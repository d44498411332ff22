// The framework's XML reader on values and text that carry references. What it makes of each
// document of a table (the tree, byte for byte, and the error it reports) is what it has always
// made of it: the expected readings were taken from the reader as it first came with the
// framework, before its values were collected as they are now. And a long value is read in one
// pass: its pieces between references do not each cost the value so far.
#include "XmlReadingCases.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// The framework's first readings of varn::test::xmlReadingCases().
const std::map<std::string, std::string>& firstReadings()
{
    static const std::map<std::string, std::string> readings {
        { "line ends as references",
          "<r a=\"x\\x0ay\\x0d\\x0az\\x0d\\x0a\"></> | " },
        { "named references in any case",
          "<r a=\"&<>\\x22'&<>\\x22'\"></> | " },
        { "character numbers",
          "<r a=\"ABC\\xf0\\x9f\\x98\\x80\\xf4\\x8f\\xbf\\xbf\\xf4\\x8f\\xbf\\xbf\\xed\\xa0\\x80\\xf7\\xbf\\xbf\\xbf\\xff\\xbf\\xbf\\xbf\"></> | " },
        { "character numbers beyond a character",
          "<r a=\"\\xff\\xbf\\xbf\\xbf\"></> | " },
        { "character zero",
          "<r a=\"abc\"></> | " },
        { "references between UTF-8",
          "<r a=\"\\xc3\\xa4\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80\\x0a\\xc3\\xa4\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80&\\xc3\\xa4\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80\" b=\"\\xc3\\xa4\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80\"></> | " },
        { "only references",
          "<r a=\"\\x0a\" b=\"&&\" c=\"\" d=\"\"></> | " },
        { "quotes inside values",
          "<r a=\"\\x22'\\x22\" b=\"'\\x22'\"></> | " },
        { "hexadecimal without digits",
          "<r a=\"xy\"></> | " },
        { "hexadecimal with a bad digit",
          "<r a=\"x\\x04;y\"></> | illegal escape sequence" },
        { "hexadecimal of nine digits",
          "<r a=\"x\\xfd\\x85\\x99\\xb8;y\"></> | illegal escape sequence" },
        { "decimal with a letter",
          "<r a=\"x\\xc2\\xa9y\"></> | " },
        { "decimal of thirteen digits",
          "<r a=\"x\\xf6\\x91\\xa8\\x94;y\"></> | illegal escape sequence" },
        { "number sign alone",
          "<r a=\"x&;y\"></> | illegal escape sequence" },
        { "ampersand and blank",
          "<r a=\"x yz\"></> | unknown entity" },
        { "unknown entity",
          "<r a=\"xfooy\"></> | unknown entity" },
        { "unknown entity in text",
          "<r>\"xfooy\"</> | unknown entity" },
        { "no semicolon anywhere",
          "null | expected '=' after attribute 'foo'" },
        { "hexadecimal eats the quote",
          "null | expected '=' after attribute '2'" },
        { "ends inside a value",
          "null | unmatched quotes" },
        { "ends after a reference",
          "null | unmatched quotes" },
        { "ends inside a decimal",
          "null | unmatched quotes" },
        { "ends after a hexadecimal sign",
          "<r a=\"x\"></> | illegal escape sequence" },
        { "ends after an ampersand",
          "<r a=\"x&\"></> | " },
        { "text with references",
          "<r>\"a\\x0ab&c<d/>\\xf0\\x9f\\x98\\x80\"</> | " },
        { "text of markup characters",
          "<r>\"<b/><c/>\"</> | " },
        { "text with line ends",
          "<r>\"a\\x0ab\\x0ac\\x0a\\x0ad\\x0de\"</> | " },
        { "blank text and a reference to a blank",
          "<r><a></><b></></> | " },
        { "text ending in a reference",
          "null | unmatched tags" },
        { "CDATA beside references",
          "<r>\"a&amp;b&#10;\"\"\"</> | " },
        { "CDATA unterminated",
          "null | unmatched tags" },
        { "declared entities",
          "<r a=\"v&w\\x22><!ENTITY\" b=\"[v&w\\x22><!ENTITYm]\">\"v&w\\x22><!ENTITYm\"</> | unknown entity" },
        { "comment and declaration",
          "<r a=\"\\x0a\"></> | " },
        { "attribute without a value",
          "null | expected '=' after attribute 'b'" },
        { "unmatched tags",
          "null | unmatched tags" },
        { "nested values",
          "<r><a v=\"1\\x0a2\"><b v=\"3&4\"></>\"t\\x0a\"</><a v=\"<\"></></> | " },
    };
    return readings;
}

TEST (XmlReading, EveryDocumentReadsAsTheFrameworkFirstReadIt)
{
    const auto cases = varn::test::xmlReadingCases();
    ASSERT_EQ (cases.size(), firstReadings().size());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = firstReadings().find (c.name);
        ASSERT_NE (expected, firstReadings().end());
        EXPECT_EQ (varn::test::readingOf (c.text), expected->second);
    }
}

// A value of 20,000 lines, each ended by a reference, as an XML library writes a text with line
// breaks into an attribute: read with a handful of allocations, not a few for every reference
// (each of which copied the value read so far), and to the text it stands for.
TEST (XmlReading, ALongValueIsReadInOnePass)
{
    constexpr int lines = 20000;
    for (const char* lineEnd : { "&#13;&#10;", "&#10;", "&amp;" })
    {
        SCOPED_TRACE (lineEnd);
        std::string value, expected;
        for (int i = 0; i < lines; ++i)
        {
            const std::string line (1 + (size_t) i % 76, (char) ('A' + i % 26));
            value += line + lineEnd;
            expected += line + (lineEnd[1] == 'a' ? "&" : lineEnd[2] == '1' && lineEnd[3] == '3' ? "\r\n" : "\n");
        }
        juce::XmlDocument document (juce::String ("<r a=\"") + juce::String (value) + "\"/>");
        std::unique_ptr<juce::XmlElement> xml;
        std::size_t allocations = 0;
        {
            varn::test::AllocationScope scope;
            xml = document.getDocumentElement();
            allocations = scope.count() + scope.mallocs();
        }
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (document.getLastParseError().isEmpty());
        EXPECT_EQ (xml->getStringAttribute ("a").toStdString(), expected);
        EXPECT_LT (allocations, 100u);
    }
}
} // namespace
