#include "ui/base/OutsideNames.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"

#include <cstring>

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

juce::String markControls (const juce::String& name)
{
    const auto isControl = [] (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029; };

    // A text that is not whole UTF-8 is not walked (its last sequence may run past its end).
    if (! palix::platform::isOwnTextUtf8 (name))
        return name;

    bool any = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty() && ! any; ++p)
        any = isControl (*p);
    if (! any)
        return name;

    juce::String shown;
    shown.preallocateBytes (std::strlen (name.toRawUTF8()) + 8);
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        shown += isControl (*p) ? controlMark : *p;
    return shown;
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
