#include "ui/base/UserLibraryFiles.h"

#include "state/JsonGuard.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "platform/TextRules.h"
#include "state/PatchPaths.h"
#include "state/TextScan.h"

#include <cmath>

namespace varn
{
juce::String safeFileName (const juce::String& typedName)
{
    // Only characters that UTF-8 can spell: a name with a surrogate or a value above U+10FFFF in
    // it would be left out of every listing, so the file written could never be read back.
    juce::String spellable;
    for (auto p = typedName.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c <= 0x10ffff && (c < 0xd800 || c > 0xdfff))
            spellable += juce::String::charToString (c);

    auto stem = juce::File::createLegalFileName (spellable.trim()).trim();

    if (stem.startsWithChar ('.') || palix::isNetworkOrDevicePath (stem))
        return {};

    return stem;
}

namespace userlib
{
namespace
{
bool isListable (const juce::File& f)
{
    return ! f.isHidden() && ! f.getFileName().startsWithChar ('.') && ! f.isSymbolicLink();
}

// Reads a regular file of at most maxBytes into `data` and points `text` and `length` at its UTF-8
// text (a leading byte order mark skipped). Empty when read, else the reason.
juce::String readTextBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                            const char*& text, size_t& length)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.isSymbolicLink())
        return "not a regular file";

    // Pipes and devices report no size: a file without bytes is never opened (an open of a pipe
    // would wait for a writer), and it could not hold an object anyway.
    const auto size = file.getSize();

    if (size <= 0)
        return "empty file";

    if (size > maxBytes)
        return "file too large";

    // Opened as a regular file only and bounded again while reading: the name may have been
    // replaced by a pipe, or the file may have grown, since its size was asked.
    juce::String refusal;

    if (! palix::platform::readRegularFile (file, maxBytes, data, &refusal))
        return refusal == palix::platform::fileRefusal::tooLarge ? "file too large"
             : refusal == palix::platform::fileRefusal::notRegular ? "not a regular file"
                                                                    : "not readable";

    if (data.getSize() == 0)
        return "empty file";

    text = static_cast<const char*> (data.getData());
    length = data.getSize();

    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        length -= 3;
    }

    // Every character the libraries' writers write reads back (the framework writes what its
    // strings hold, up to 0x3FFFFF, as four bytes whatever their lead); no 0 byte, no overlong form.
    if (! palix::platform::isOwnTextUtf8 (text, length))
        return "not UTF-8 text";

    return {};
}

// Walks the members of the top-level object of a text that the JSON guard has accepted, so every
// string, container and number is known to be closed and well formed.
class MemberWalk : palix::textscan::Cursor
{
public:
    using Cursor::Cursor;

    struct Span
    {
        size_t from = 0, to = 0;
        bool found = false;
    };

    // For each name, the text of the last member of that name (as the parser keeps the last of
    // repeated keys). False when the top level is not an object.
    bool run (const juce::StringArray& names, std::vector<Span>& spans)
    {
        spans.assign ((size_t) names.size(), {});
        skipSpace();
        if (at >= length || text[at] != '{')
            return false;
        ++at;
        skipSpace();

        while (at < length && text[at] == '"')
        {
            const auto keyFrom = at;
            skipString();
            const auto keyTo = at;
            skipSpace();
            ++at; // the colon
            skipSpace();
            const auto valueFrom = at;
            skipValue();

            for (int i = 0; i < names.size(); ++i)
                if (keyIs (keyFrom, keyTo, names[i]))
                    spans[(size_t) i] = { valueFrom, at, true };

            skipSpace();
            if (at < length && text[at] == ',')
            {
                ++at;
                skipSpace();
            }
        }
        return true;
    }

    juce::String textOf (const Span& span) const
    {
        return juce::String::fromUTF8 (text + span.from, (int) (span.to - span.from));
    }

private:
    void skipString() noexcept
    {
        for (++at; at < length && text[at] != '"'; ++at)
            if (text[at] == '\\')
                ++at; // the escaped character; the digits of \uXXXX are plain characters
        ++at;
    }

    void skipValue() noexcept
    {
        if (at >= length)
            return;
        if (text[at] == '"')
            return skipString();
        if (text[at] != '{' && text[at] != '[')
        {
            while (at < length && ! palix::textscan::isSpace (text[at]) && text[at] != ',' && text[at] != '}'
                   && text[at] != ']')
                ++at;
            return;
        }
        for (int depth = 0; at < length;)
        {
            const char c = text[at];
            if (c == '"')
            {
                skipString();
                continue;
            }
            ++at;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return;
        }
    }

    // The key's text between its quotes is the name; a key with escapes is decoded first (only
    // when it is short enough to spell a name: an escape stands for one character).
    bool keyIs (size_t from, size_t to, const juce::String& name) const
    {
        const auto raw = juce::String::fromUTF8 (text + from + 1, (int) (to - from - 2));
        if (! raw.containsChar ('\\'))
            return raw == name;
        if (raw.getNumBytesAsUTF8() > (size_t) name.length() * 12)
            return false;
        const auto decoded = palix::jsonguard::parse ("[" + juce::String::fromUTF8 (text + from, (int) (to - from)) + "]", 1);
        return decoded.isArray() && decoded[0].toString() == name;
    }
};
} // namespace

juce::File folderNamed (const char* name)
{
    return palix::userSiblingFolder (name);
}

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    if (folder.getFullPathName().isEmpty() || name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};

    // Joined as text: getChildFile would take a leading "~" for a home folder.
    return palix::platform::childOf (folder, name);
}

juce::File fileForTypedName (const juce::File& folder, const juce::String& typedName)
{
    const auto stem = safeFileName (typedName);

    if (stem.isEmpty() || folder.getFullPathName().isEmpty())
        return {};

    return childFile (folder, stem + ".json");
}

std::vector<juce::File> listFilesWithExtension (const juce::File& folder, const juce::String& extension, bool anyCase)
{
    std::vector<juce::File> files;

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return files;

    int walked = 0;

    // Links are neither followed nor listed, and names that are not UTF-8 never become files.
    // The walk is bounded twice: by the library files it takes and, so that a folder flooded
    // with other files cannot hold the editor up, by the entries it looks at. It compares the
    // extension itself: the framework's pattern would follow this system's letter case either way.
    for (const auto& entry : palix::platform::listFolder (folder))
    {
        if (++walked > maxWalkedEntries || (int) files.size() >= maxScannedFiles)
            break;

        if (entry.kind != palix::platform::FolderEntry::Kind::file || entry.hidden)
            continue;

        const auto dot = entry.name.lastIndexOfChar ('.');
        const auto ext = dot > 0 ? entry.name.substring (dot) : juce::String();

        if (anyCase ? ext.equalsIgnoreCase (extension) : ext == extension)
            files.push_back (childFile (folder, entry.name));
    }

    return files;
}

std::vector<juce::File> listJsonFiles (const juce::File& folder)
{
    return listFilesWithExtension (folder, ".json", true);
}

juce::String readJsonObject (const juce::File& file, juce::var& out, juce::int64 maxBytes)
{
    juce::MemoryBlock data;
    const char* text = nullptr;
    size_t length = 0;

    if (auto problem = readTextBytes (file, maxBytes, data, text, length); problem.isNotEmpty())
        return problem;

    auto problem = palix::jsonguard::Problem::none;
    const auto parsed = palix::jsonguard::parse (juce::String::fromUTF8 (text, (int) length), maxJsonDepth, &problem);

    if (problem != palix::jsonguard::Problem::none)
        return palix::jsonguard::describe (problem);

    if (! parsed.isObject() || parsed.getDynamicObject() == nullptr)
        return "not a JSON object";

    out = parsed;
    return {};
}

juce::String readJsonMembers (const juce::File& file, const juce::StringArray& members, juce::var& out,
                              juce::int64 maxBytes, juce::int64 maxMemberBytes)
{
    juce::MemoryBlock data;
    const char* text = nullptr;
    size_t length = 0;

    if (auto problem = readTextBytes (file, maxBytes, data, text, length); problem.isNotEmpty())
        return problem;

    // The whole text must be JSON; only the members asked for are made into values.
    if (const auto problem = palix::jsonguard::scan (text, length, maxJsonDepth); problem != palix::jsonguard::Problem::none)
        return palix::jsonguard::describe (problem);

    MemberWalk walk (text, length);
    std::vector<MemberWalk::Span> spans;

    if (! walk.run (members, spans))
        return "not a JSON object";

    juce::String kept ("{");

    for (int i = 0; i < members.size(); ++i)
    {
        const auto& span = spans[(size_t) i];
        if (! span.found)
            continue;
        if ((juce::int64) (span.to - span.from) > maxMemberBytes)
            return "\"" + members[i] + "\" too large";
        if (kept.length() > 1)
            kept << ",";
        kept << juce::JSON::toString (members[i]) << ":" << walk.textOf (span);
    }
    kept << "}";

    auto problem = palix::jsonguard::Problem::none;
    const auto parsed = palix::jsonguard::parse (kept, maxJsonDepth, &problem);

    if (problem != palix::jsonguard::Problem::none || ! parsed.isObject() || parsed.getDynamicObject() == nullptr)
        return "not JSON";

    out = parsed;
    return {};
}

bool wholeNumber (const juce::var& value, double& out)
{
    if (value.isBool() || ! (value.isInt() || value.isInt64() || value.isDouble()))
        return false;

    const double d = (double) value;

    if (! std::isfinite (d) || std::trunc (d) < d || std::trunc (d) > d)
        return false;

    out = d;
    return true;
}

juce::String skipLine (const juce::File& file, const juce::String& reason)
{
    return file.getFileName() + ": " + reason;
}

juce::String stemOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

bool isDirectlyIn (const juce::File& file, const juce::File& folder)
{
    if (file.getFullPathName().isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    return file.getParentDirectory() == folder && isListable (file) && ! file.isDirectory();
}

juce::File freeNumberedFile (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    if (stem.isEmpty() || folder.getFullPathName().isEmpty())
        return {};

    auto candidate = childFile (folder, stem + extension);

    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
    {
        if (n > lastNumberedName)
            return {};

        candidate = childFile (folder, stem + " " + juce::String (n) + extension);
    }

    return candidate;
}

bool writeJsonObject (const juce::File& target, const juce::var& object, juce::String* refusal)
{
    // The framework's writer ends its lines with the stream's new-line text, CR LF; writing it
    // through writeText makes that so whatever the writer does.
    juce::MemoryOutputStream bytes;
    bytes.writeText (juce::JSON::toString (object, false), false, false, "\r\n");

    return replaceFileWith (target, bytes.getData(), bytes.getDataSize(), refusal);
}

juce::String couldNotWriteText (const juce::String& name, const juce::String& refusal)
{
    return "Couldn't write " + name + (refusal.isNotEmpty() ? ": " + refusal : juce::String()) + ".";
}

bool replaceFileWith (const juce::File& target, const void* data, size_t numBytes, juce::String* refusal)
{
    // Asked before the folder is made: a link on the way would take the new folder elsewhere too.
    const auto why = target.getFullPathName().isEmpty() ? juce::String() : palix::refusalToWriteUserFile (target);
    if (refusal != nullptr)
        *refusal = why;
    if (why.isNotEmpty())
        return false;

    if (target.getFullPathName().isEmpty() || target.isDirectory()
        || target.getParentDirectory().createDirectory().failed())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool written = false;

    {
        juce::FileOutputStream out (temp.getFile());
        written = out.openedOk() && (numBytes == 0 || out.write (data, numBytes));
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    // A short write at the final flush is not reported by the stream: the size on disk decides.
    written = written && temp.getFile().getSize() == (juce::int64) numBytes;

    return written && temp.overwriteTargetFileWithTemporary();
}
} // namespace userlib
} // namespace varn
