#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one gate every XML document from outside passes before the framework's parser sees it
// (state chunks, older patch files, imported presets): parse() below is the only caller of that
// parser.
//
// The framework's parser is recursive, carries on over many faults, and skips some constructs
// in ways a simple scan does not follow (a processing instruction inside an element makes it
// loop for ever; an attribute without quotes ends the tag early, so what follows is read as
// nested elements). The guard therefore accepts only a strict subset of XML, read exactly as
// the parser reads it:
//
//   document := ws? declaration? misc* element misc*        misc := ws | comment
//   declaration := "<?xml" (ws | "?") ... "?>"               (only first, before anything else)
//   element := "<" name (ws+ name ws? "=" ws? quoted)* ws? ("/>" | ">" content "</" name ws? ">")
//   content := (text | element | comment | "<![CDATA[" ... "]]>")*
//   name := [A-Za-z0-9_:.-]+    ws := [ \t\r\n]
//   quoted := '"' [^"<]* '"' | "'" [^'<]* "'"              text := [^<]*
//   references in text and values: &amp; &lt; &gt; &quot; &apos; (any case), &#digits; &#xhex;
//   (a number from 1 to 0x3FFFFF: every character a string can hold, as the writer writes it)
//   text: UTF-8 in its shortest forms (platform::isOwnTextUtf8), so no overlong form can pass for
//   markup
//
// Everything else is refused before parsing: DOCTYPE, ENTITY and every other "<!" declaration
// but comments and CDATA, processing instructions other than the leading declaration, other
// references, unquoted or broken attributes, a close tag that does not match, anything but
// white space and comments after the root. The scan also counts nesting (an empty element as
// much as an open one), elements and attributes, so a document it accepts never parses deeper
// than it counted nor into more nodes. The text is scanned as the parser
// will see it (after the framework's own UTF-8 conversion), so no byte sequence can read as
// markup to one and as text to the other.
namespace palix::xmlguard
{
struct Limits
{
    size_t maxBytes = (size_t) 1 << 30;   // of UTF-8 text
    int maxDepth = 32;                    // the root counts as level 1
    int maxElements = 20000;
    size_t maxCdataBytes = (size_t) 1 << 20;
    // Attributes: each becomes a node of the parsed element and an entry of the tree made from
    // it, many times the few bytes it takes in the text, so their count is what bounds the
    // memory a document of dense attributes takes. The state's root holds about 50 and its
    // whole document about 2,000 (a PARAM holds 2).
    int maxAttributesPerElement = 256;
    int maxAttributes = 65536;
};

enum class Problem
{
    none,
    tooLarge,          // more text than maxBytes
    declaration,       // DOCTYPE, ENTITY or another "<!" declaration
    instruction,       // a processing instruction after the declaration
    tooDeep,           // more than maxDepth levels
    tooManyElements,   // more than maxElements elements
    tooManyAttributes, // more than maxAttributesPerElement on one element, or maxAttributes in all
    malformed          // anything else outside the accepted form (or a parse that failed)
};

// The problem as a sentence about the document, "state document nests too deeply" for
// ("state document", tooDeep); empty for none. A caller may give malformed its own text.
juce::String describe (Problem problem, const juce::String& documentNoun);

// Scans UTF-8 text (as the framework's String holds it; no 0 byte inside) against the form.
Problem scan (const char* utf8, size_t length, const Limits& limits = {});

struct Parsed
{
    std::unique_ptr<juce::XmlElement> xml;   // null when refused
    Problem problem = Problem::none;
};

// Converts the bytes the way the framework does (a leading byte order mark is dropped, the text
// ends at its first 0 byte), scans them, and only then parses. A parse that reports any fault
// is refused as malformed, so a document never loads in part.
Parsed parse (const char* bytes, size_t length, const Limits& limits = {});
Parsed parse (const juce::String& text, const Limits& limits = {});
} // namespace palix::xmlguard
