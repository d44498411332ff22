#pragma once

// Names from outside the plug-in in the editor's lists, drops and file choosers: folder entries
// and dropped or chosen paths whose names are not well-formed UTF-8 (a Latin-1 name unpacked from
// an archive made on another system). The framework keeps such a name byte for byte and misreads
// it in its path functions, so no juce::File is made of it and no text function runs on it before
// it passed palix::platform::isOutsideTextUtf8: listings leave such entries out and say how many,
// drops and choosers refuse them with the reason. Message thread (the walk: any thread but the
// audio thread).

#include "platform/FolderListing.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace varn::outsidenames
{
// Why a name is refused, as a plain lower-case text for the alerts' messages; upper-cased by the
// places whose messages are upper case.
constexpr const char* notUtf8Reason = "name is not UTF-8: rename it";
constexpr const char* notUtf8ReasonPlural = "names are not UTF-8: rename them";

// The line a list shows for the entries it left out: "1 LEFT OUT · NAME THAT IS NOT UTF-8:
// RENAME IT", "3 LEFT OUT · NAMES THAT ARE NOT UTF-8: RENAME THEM"; empty for no entries.
juce::String leftOutLine (int count);

// The entries of the folder left out by the listing because their names are not UTF-8 (one
// directory read; 0 when the folder cannot be read).
int leftOutNamesIn (const juce::File& folder);

// Walks the folder and its sub-folders down to maxDepth levels below it, each folder's entries
// in the system's order, a folder's sub-folders after its own entries. Links are never followed;
// hidden sub-folders are entered only with enterHidden. visit (parent folder, entry) is called
// for every entry whose name is well-formed; the walk stops after maxEntries entries. Entries
// left out for their names are added to *leftOut (including those of folders that were entered).
void walkFolder (const juce::File& folder, int maxDepth, int maxEntries, bool enterHidden,
                 const std::function<void (const juce::File&, const palix::platform::FolderEntry&)>& visit,
                 int* leftOut = nullptr);

// Whether the path's last part ends in "." and one of the extensions (";"-separated, without dots,
// ASCII letters compared without regard to case), read from its bytes alone: safe on any text.
bool hasExtension (const juce::String& path, const char* extensions);

// A name as the editor draws it: every control character (U+0000 to U+001F, U+007F to U+009F),
// the line and paragraph separators (U+2028, U+2029) and every character that draws as nothing
// or reorders the text after it (isMarkedCharacter) shown as the mark "\u{B6}", which both of the
// editor's fonts hold. So "a\nb" reads "a\u{B6}b" on one line rather than "a" cut at the break,
// "a\u{200B}b" reads "a\u{B6}b" rather than "ab", and "RLO\u{202E}EMAN" reads "RLO\u{B6}EMAN"
// rather than "RLONAME"; the rest stays as it is. Only what is drawn changes: files, ids and
// comparisons keep the name itself.
juce::String markControls (const juce::String& name);

// The characters markControls marks: the controls and separators above; zero-width characters
// (U+200B to U+200D, U+2060 to U+2064, U+180E, U+FEFF), the direction marks (U+200E, U+200F,
// U+061C), embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), and the rest
// of what Unicode draws as nothing by default: the soft hyphen, the grapheme joiner, the Hangul
// fillers, variation selectors, tags and the other invisible format controls. Format characters
// that draw a sign of their own (the Arabic number signs U+0600 to U+0605) are not marked.
bool isMarkedCharacter (juce::juce_wchar c) noexcept;
constexpr juce::juce_wchar controlMark = 0xb6;

// The last part of a path for a message: bytes that are not UTF-8 shown as U+FFFD, control
// characters marked (markControls).
juce::String shownName (const juce::String& path);

// A drop or a choice split into the paths that may become files and the ones refused for their
// names; with `extensions`, only refused paths with one of them count (the others are ignored
// as the place ignores files of other kinds).
struct SplitPaths
{
    juce::StringArray usable, refused;
};
SplitPaths splitPaths (const juce::StringArray& paths, const char* extensions = nullptr);

// The same for a chooser's results.
SplitPaths splitPaths (const juce::Array<juce::File>& results);

// The message part for refused paths: "Caf\u{FFFD}.wav · name is not UTF-8: rename it", or for
// more than one "Caf\u{FFFD}.wav and 2 more · names are not UTF-8: rename them".
juce::String refusedText (const juce::StringArray& refused, const juce::String& separator);
} // namespace varn::outsidenames
