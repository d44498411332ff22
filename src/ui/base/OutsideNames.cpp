#include "ui/base/OutsideNames.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"

#include <cstring>
#include <string>

namespace varn::outsidenames
{
namespace
{
using palix::platform::isOutsideTextUtf8;

// The bytes of the path's last part (after its last '/' or '\').
const char* lastPart (const char* raw) noexcept
{
    const char* part = raw;
    for (const char* p = raw; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            part = p + 1;
    return part;
}

char lowerAscii (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

void walk (const juce::File& folder, int depth, int maxDepth, int& budget, bool enterHidden,
           const std::function<void (const juce::File&, const palix::platform::FolderEntry&)>& visit, int* leftOut)
{
    using Kind = palix::platform::FolderEntry::Kind;
    juce::Array<juce::File> folders;

    for (const auto& entry : palix::platform::listFolder (folder, leftOut))
    {
        if (budget <= 0)
            return;
        --budget;
        if (visit)
            visit (folder, entry);
        if (entry.kind == Kind::folder && depth < maxDepth && (enterHidden || ! entry.hidden))
            folders.add (palix::platform::childOf (folder, entry.name));
    }

    for (const auto& sub : folders)
        if (sub != juce::File())
            walk (sub, depth + 1, maxDepth, budget, enterHidden, visit, leftOut);
}
} // namespace

juce::String leftOutLine (int count)
{
    if (count <= 0)
        return {};
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    return juce::String (count) + " LEFT OUT" + dot
           + (count == 1 ? "NAME THAT IS NOT UTF-8: RENAME IT" : "NAMES THAT ARE NOT UTF-8: RENAME THEM");
}

int leftOutNamesIn (const juce::File& folder)
{
    int count = 0;
    if (folder.getFullPathName().isNotEmpty())
        palix::platform::listFolder (folder, &count);
    return count;
}

void walkFolder (const juce::File& folder, int maxDepth, int maxEntries, bool enterHidden,
                 const std::function<void (const juce::File&, const palix::platform::FolderEntry&)>& visit, int* leftOut)
{
    if (folder.getFullPathName().isEmpty())
        return;
    int budget = maxEntries;
    walk (folder, 0, maxDepth, budget, enterHidden, visit, leftOut);
}

bool hasExtension (const juce::String& path, const char* extensions)
{
    const char* name = lastPart (path.toRawUTF8());
    const char* dot = std::strrchr (name, '.');
    if (dot == nullptr || extensions == nullptr)
        return false;
    const char* ext = dot + 1;
    const auto extLength = std::strlen (ext);

    for (const char* wanted = extensions; *wanted != 0;)
    {
        const char* end = std::strchr (wanted, ';');
        const auto length = end != nullptr ? static_cast<size_t> (end - wanted) : std::strlen (wanted);
        bool same = length == extLength && length > 0;
        for (size_t i = 0; same && i < length; ++i)
            same = lowerAscii (ext[i]) == lowerAscii (wanted[i]);
        if (same)
            return true;
        wanted += length;
        if (*wanted == ';')
            ++wanted;
    }
    return false;
}

bool isMarkedCharacter (juce::juce_wchar c) noexcept
{
    // The controls, and the line and paragraph separators, which break a line.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
        return true;

    // The characters that draw as nothing or reorder what follows them: the format characters
    // and the rest of what is ignorable by default. Two names that differ only in them look the
    // same, and an override draws "RLO\u{202E}EMAN" as "RLONAME". None of them draws a sign of
    // its own in the editor's fonts (neither holds emoji or the scripts that shape with them).
    struct Range { juce::juce_wchar first, last; };
    static constexpr Range invisible[] = {
        { 0x00ad, 0x00ad },   // soft hyphen
        { 0x034f, 0x034f },   // combining grapheme joiner
        { 0x061c, 0x061c },   // Arabic letter mark
        { 0x115f, 0x1160 },   // Hangul fillers
        { 0x17b4, 0x17b5 },   // Khmer inherent vowels
        { 0x180b, 0x180f },   // Mongolian variation selectors and vowel separator
        { 0x200b, 0x200f },   // zero-width space, non-joiner and joiner, direction marks
        { 0x202a, 0x202e },   // embeddings and overrides
        { 0x2060, 0x206f },   // word joiner, invisible operators, isolates, deprecated formats
        { 0x3164, 0x3164 },   // Hangul filler
        { 0xfe00, 0xfe0f },   // variation selectors
        { 0xfeff, 0xfeff },   // byte order mark, zero-width no-break space
        { 0xffa0, 0xffa0 },   // halfwidth Hangul filler
        { 0xfff0, 0xfffb },   // unassigned, and the interlinear annotation marks
        { 0x13430, 0x1343f }, // Egyptian hieroglyph format controls
        { 0x1bca0, 0x1bca3 }, // shorthand format controls
        { 0x1d173, 0x1d17a }, // musical beam and phrase formats
        { 0xe0000, 0xe0fff }, // tags (text that is never drawn) and the variation selectors beyond
    };
    for (const auto& r : invisible)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

juce::String markControls (const juce::String& name)
{
    // A text that is not whole UTF-8 is not walked (its last sequence may run past its end).
    if (! palix::platform::isOwnTextUtf8 (name))
        return name;

    bool any = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty() && ! any; ++p)
        any = isMarkedCharacter (*p);
    if (! any)
        return name;

    // Built as bytes and made a String once: appending to a String finds its end each time.
    // A marked character's bytes give way to the mark's, the others are copied as they are.
    static constexpr char markUtf8[] = "\xc2\xb6";
    static_assert (controlMark == 0xb6);
    std::string shown;
    shown.reserve (name.getNumBytesAsUTF8() + 8);
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto* start = p.getAddress();
        const bool marked = isMarkedCharacter (p.getAndAdvance());
        if (marked)
            shown.append (markUtf8, 2);
        else
            shown.append (start, (size_t) (p.getAddress() - start));
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

juce::String shownName (const juce::String& path)
{
    const char* name = lastPart (path.toRawUTF8());
    return markControls (palix::platform::outsideTextShown (name, std::strlen (name)));
}

SplitPaths splitPaths (const juce::StringArray& paths, const char* extensions)
{
    SplitPaths split;
    for (const auto& path : paths)
    {
        if (isOutsideTextUtf8 (path))
            split.usable.add (path);
        else if (extensions == nullptr || hasExtension (path, extensions))
            split.refused.add (path);
    }
    return split;
}

SplitPaths splitPaths (const juce::Array<juce::File>& results)
{
    juce::StringArray paths;
    for (const auto& f : results)
        paths.add (f.getFullPathName());
    return splitPaths (paths);
}

juce::String refusedText (const juce::StringArray& refused, const juce::String& separator)
{
    if (refused.isEmpty())
        return {};
    auto text = shownName (refused[0]);
    if (refused.size() > 1)
        text << " and " << juce::String (refused.size() - 1) << " more";
    return text + separator + (refused.size() > 1 ? notUtf8ReasonPlural : notUtf8Reason);
}
} // namespace varn::outsidenames
