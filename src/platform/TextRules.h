#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The byte-level rules for UTF-8 text, checked on the bytes before any text function of the
// framework walks them: its decoding trusts a lead byte's count of continuation bytes and runs
// past a sequence cut off at the end, and it takes overlong forms for the characters they spell.
// Each rule is for one kind of text; every reader of that kind asks the same rule.
namespace palix::platform
{
// Text from outside: names and paths from folders, drops, choosers, settings files and the
// environment, and documents that other programs wrote. UTF-8 as the standard defines it: every
// sequence complete and in its shortest form, no surrogates, nothing above U+10FFFF, no 0 byte.
// Only such a text may become a juce::File. It decodes to the same characters however it is
// read, so no sequence can stand for markup to one reader and for text to another (the framework
// decodes an overlong E0 80 BC as '<').
bool isOutsideTextUtf8 (const void* bytes, size_t length) noexcept;
bool isOutsideTextUtf8 (const juce::String& text) noexcept;

// Text that this system or the framework made: the strings it keeps and the documents it writes.
// Every sequence complete and in the shortest form for its value, no 0 byte; surrogates and values
// above U+10FFFF are taken, since a string can hold them (a lone surrogate from a file name) and
// the framework writes values up to 0x3FFFFF as four bytes whatever their lead. Every such
// sequence still decodes to one character that is not markup, the framework's text functions
// read it without running past its end, and every text its writers produce passes. The bytes of
// another code page ("Caf\xe9") do not.
bool isOwnTextUtf8 (const void* bytes, size_t length) noexcept;
bool isOwnTextUtf8 (const juce::String& text) noexcept;

// The state chunk's first gate, before its document is parsed: every lead byte (C2 to F4) is
// followed by the continuation bytes it announces; overlong three- and four-byte forms and
// encoded surrogates pass, and a 0 byte ends the check. The parser's own guard is stricter.
bool isStateChunkUtf8 (const void* bytes, size_t length) noexcept;

// The text of outside bytes as far as they are UTF-8 by isOutsideTextUtf8's rule: every byte that
// begins no well-formed sequence becomes U+FFFD, the rest is kept as it is. Safe on any bytes; a
// text that passes the rule comes back unchanged; a 0 byte ends the bytes.
juce::String outsideTextShown (const char* bytes, size_t length);
juce::String outsideTextShown (const juce::String& text);
} // namespace palix::platform
