/*
 * Makes a copy of an OpenType font whose characters map straight to the glyphs its "tnum" feature
 * would substitute, so text shows them without the feature being switched on.
 * makeTabularFigureFont checks the table directory, reads the character map and the substitutions,
 * applies the second to the first and appends the rewritten map to the copy. The parsing helpers
 * read through Reader and report data they cannot use as an empty optional or false. The caller
 * then gets an empty block, as it also does when the font has nothing to substitute.
 */
#include "ui/base/TabularFigures.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace varn
{
namespace
{
// Big-endian reads that never leave the file: a read past the end fails the whole copy.
class Reader
{
public:
    Reader (const std::uint8_t* d, size_t n) noexcept : bytes (d), size (n) {}

    // Comparing with the bytes left avoids a sum that could overflow, and the first test keeps the
    // subtraction from wrapping. With size 100, offset 98 has room for 2 bytes but not 4.
    bool has (size_t offset, size_t length) const noexcept { return offset <= size && length <= size - offset; }

    std::optional<std::uint16_t> u16 (size_t offset) const noexcept
    {
        if (! has (offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t> ((bytes[offset] << 8) | bytes[offset + 1]);
    }

    std::optional<std::uint32_t> u32 (size_t offset) const noexcept
    {
        const auto hi = u16 (offset), lo = u16 (offset + 2);
        if (! hi || ! lo)
            return std::nullopt;
        return (static_cast<std::uint32_t> (*hi) << 16) | *lo;
    }

private:
    const std::uint8_t* bytes;
    size_t size;
};

// A directory entry's contents plus its own position, which is needed later to patch that entry in
// the copy.
struct TableRecord
{
    size_t recordOffset = 0; // where the record sits in the table directory
    std::uint32_t offset = 0, length = 0;
};

// True when every table the directory lists lies inside the file.
bool tablesInside (const Reader& r)
{
    const auto numTables = r.u16 (4);
    if (! numTables || *numTables == 0)
        return false;
    for (size_t i = 0; i < *numTables; ++i)
    {
        // Records start at byte 12 and take 16 bytes each: tag, checksum, offset, length. Record 2
        // starts at 44, so its offset is at 52 and its length at 56.
        const auto off = r.u32 (12 + 16 * i + 8), len = r.u32 (12 + 16 * i + 12);
        if (! off || ! len || ! r.has (*off, *len))
            return false;
    }
    return true;
}

// Returns the first record with the tag. An absent table and an unreadable one both give nullopt.
std::optional<TableRecord> findTable (const Reader& r, std::uint32_t tag)
{
    const auto numTables = r.u16 (4);
    if (! numTables)
        return std::nullopt;
    for (size_t i = 0; i < *numTables; ++i)
    {
        const size_t rec = 12 + 16 * i;
        const auto t = r.u32 (rec), off = r.u32 (rec + 8), len = r.u32 (rec + 12);
        if (! t || ! off || ! len)
            return std::nullopt;
        if (*t == tag)
        {
            if (! r.has (*off, *len))
                return std::nullopt;
            return TableRecord { rec, *off, *len };
        }
    }
    return std::nullopt;
}

// Packs the characters in file order so that the result equals a big-endian read of the same tag:
// "cmap" gives 0x636d6170. The inner casts keep a negative char from spreading its sign into the
// higher bytes.
constexpr std::uint32_t tagOf (const char (&s)[5]) noexcept
{
    return (static_cast<std::uint32_t> (static_cast<std::uint8_t> (s[0])) << 24)
           | (static_cast<std::uint32_t> (static_cast<std::uint8_t> (s[1])) << 16)
           | (static_cast<std::uint32_t> (static_cast<std::uint8_t> (s[2])) << 8)
           | static_cast<std::uint32_t> (static_cast<std::uint8_t> (s[3]));
}

using CharMap = std::map<std::uint32_t, std::uint16_t>;

// The Unicode BMP map of the font (the Windows Unicode or the Unicode BMP subtable, format 4).
std::optional<CharMap> readCharMap (const Reader& r, size_t cmap)
{
    // Encoding records take 8 bytes each from cmap + 4. The first one that fits decides the
    // result; later ones are not looked at.
    const auto count = r.u16 (cmap + 2);
    if (! count)
        return std::nullopt;

    for (size_t i = 0; i < *count; ++i)
    {
        const auto platform = r.u16 (cmap + 4 + 8 * i), encoding = r.u16 (cmap + 6 + 8 * i);
        const auto offset = r.u32 (cmap + 8 + 8 * i);
        if (! platform || ! encoding || ! offset)
            return std::nullopt;
        const bool unicodeBmp = (*platform == 3 && *encoding == 1) || (*platform == 0 && *encoding <= 3);
        const size_t sub = cmap + *offset;
        // An unreadable format field also compares unequal to 4, so such a subtable is skipped and
        // does not fail the font.
        if (! unicodeBmp || r.u16 (sub) != std::optional<std::uint16_t> { 4 })
            continue;

        const auto segX2 = r.u16 (sub + 6);
        if (! segX2)
            return std::nullopt;
        const size_t segs = *segX2 / 2;
        // Four parallel arrays of 16-bit values, with 2 bytes of padding after the end codes. For
        // three segments they start at 14, 22, 28 and 34 from sub.
        const size_t ends = sub + 14, starts = ends + *segX2 + 2, deltas = starts + *segX2, ranges = deltas + *segX2;

        CharMap map;
        for (size_t s = 0; s < segs; ++s)
        {
            const auto end = r.u16 (ends + 2 * s), start = r.u16 (starts + 2 * s);
            const auto delta = r.u16 (deltas + 2 * s), rangeOffset = r.u16 (ranges + 2 * s);
            if (! end || ! start || ! delta || ! rangeOffset)
                return std::nullopt;
            // The counter is 32 bits wide so that it can pass an end of 0xffff without wrapping.
            // The code 0xffff itself belongs to the closing segment and is left out.
            for (std::uint32_t c = *start; c <= *end && c != 0xffff; ++c)
            {
                std::uint16_t glyph = 0;
                // The sum is meant to wrap at 65536: character 100 with delta 65500 gives glyph
                // 64.
                if (*rangeOffset == 0)
                    glyph = static_cast<std::uint16_t> (c + *delta);
                else
                {
                    // The range offset counts bytes from its own entry in the array, which is why
                    // the address starts at ranges + 2 * s.
                    const auto g = r.u16 (ranges + 2 * s + *rangeOffset + 2 * (c - *start));
                    if (! g)
                        return std::nullopt;
                    // A stored 0 means that the character has no glyph, so delta must not be added
                    // to it.
                    glyph = *g == 0 ? 0 : static_cast<std::uint16_t> (*g + *delta);
                }
                if (glyph != 0)
                    map[c] = glyph;
            }
        }
        return map;
    }
    return std::nullopt;
}

// The glyphs a coverage table lists, in coverage order.
std::optional<std::vector<std::uint16_t>> readCoverage (const Reader& r, size_t at)
{
    const auto format = r.u16 (at), count = r.u16 (at + 2);
    if (! format || ! count)
        return std::nullopt;
    std::vector<std::uint16_t> glyphs;
    if (*format == 1)
    {
        for (size_t i = 0; i < *count; ++i)
        {
            const auto g = r.u16 (at + 4 + 2 * i);
            if (! g)
                return std::nullopt;
            glyphs.push_back (*g);
        }
        return glyphs;
    }
    // Format 2 lists ranges in 6-byte records: first glyph, last glyph and a start index, which is
    // not read because the order of the records is used.
    if (*format == 2)
    {
        for (size_t i = 0; i < *count; ++i)
        {
            const auto first = r.u16 (at + 4 + 6 * i), last = r.u16 (at + 6 + 6 * i);
            if (! first || ! last || *last < *first)
                return std::nullopt;
            // A 32-bit counter, so a range ending at 0xffff still ends the loop.
            for (std::uint32_t g = *first; g <= *last; ++g)
                glyphs.push_back (static_cast<std::uint16_t> (g));
        }
        return glyphs;
    }
    return std::nullopt;
}

// One single-substitution subtable into the map; other kinds are left alone.
bool readSingleSubstitution (const Reader& r, size_t sub, std::map<std::uint16_t, std::uint16_t>& out)
{
    const auto format = r.u16 (sub), coverageOffset = r.u16 (sub + 2);
    if (! format || ! coverageOffset)
        return false;
    const auto covered = readCoverage (r, sub + *coverageOffset);
    if (! covered)
        return false;

    if (*format == 1)
    {
        // One delta serves all covered glyphs, again wrapping at 65536.
        const auto delta = r.u16 (sub + 4);
        if (! delta)
            return false;
        for (auto g : *covered)
            out[g] = static_cast<std::uint16_t> (g + *delta);
        return true;
    }
    if (*format == 2)
    {
        const auto count = r.u16 (sub + 4);
        // Substitutes pair with covered glyphs by position, so differing counts make the subtable
        // unusable.
        if (! count || *count != covered->size())
            return false;
        for (size_t i = 0; i < covered->size(); ++i)
        {
            const auto g = r.u16 (sub + 6 + 2 * i);
            if (! g)
                return false;
            out[(*covered)[i]] = *g;
        }
        return true;
    }
    // An unknown format adds nothing and is not treated as a failure.
    return true;
}

// Every glyph-for-glyph substitution of the font's "tnum" features.
std::optional<std::map<std::uint16_t, std::uint16_t>> readTabularSubstitutions (const Reader& r, size_t gsub)
{
    const auto featureListOffset = r.u16 (gsub + 6), lookupListOffset = r.u16 (gsub + 8);
    if (! featureListOffset || ! lookupListOffset)
        return std::nullopt;
    const size_t featureList = gsub + *featureListOffset, lookupList = gsub + *lookupListOffset;

    // A font may list "tnum" once for each script or language, often with the same lookups; the
    // set has each lookup read once.
    std::set<std::uint16_t> lookups;
    const auto featureCount = r.u16 (featureList);
    if (! featureCount)
        return std::nullopt;
    for (size_t i = 0; i < *featureCount; ++i)
    {
        const auto tag = r.u32 (featureList + 2 + 6 * i);
        const auto offset = r.u16 (featureList + 6 + 6 * i);
        if (! tag || ! offset)
            return std::nullopt;
        if (*tag != tagOf ("tnum"))
            continue;
        const size_t feature = featureList + *offset;
        const auto count = r.u16 (feature + 2);
        if (! count)
            return std::nullopt;
        for (size_t k = 0; k < *count; ++k)
            if (const auto index = r.u16 (feature + 4 + 2 * k))
                lookups.insert (*index);
    }

    std::map<std::uint16_t, std::uint16_t> subs;
    const auto lookupCount = r.u16 (lookupList);
    if (! lookupCount)
        return std::nullopt;
    for (auto index : lookups)
    {
        // An index beyond the lookup list is passed over and does not fail the font.
        if (index >= *lookupCount)
            continue;
        const auto offset = r.u16 (lookupList + 2 + 2 * index);
        if (! offset)
            return std::nullopt;
        const size_t lookup = lookupList + *offset;
        const auto type = r.u16 (lookup), subCount = r.u16 (lookup + 4);
        if (! type || ! subCount)
            return std::nullopt;
        for (size_t k = 0; k < *subCount; ++k)
        {
            const auto subOffset = r.u16 (lookup + 6 + 2 * k);
            if (! subOffset)
                return std::nullopt;
            size_t sub = lookup + *subOffset;
            auto subType = *type;
            if (subType == 7) // extension: the real subtable sits behind a 32-bit offset
            {
                // The 32-bit offset counts from the extension subtable itself, so both fields must
                // be read before sub moves on.
                const auto extType = r.u16 (sub + 2);
                const auto extOffset = r.u32 (sub + 4);
                if (! extType || ! extOffset)
                    return std::nullopt;
                subType = *extType;
                sub += *extOffset;
            }
            // Type 1 swaps one glyph for one glyph. A character map holds a single glyph for a
            // character, so lookups of other types are left out.
            if (subType == 1 && ! readSingleSubstitution (r, sub, subs))
                return std::nullopt;
        }
    }
    return subs;
}

// Writes only the low 16 bits, high byte first; larger values must be kept out by the caller, as
// writeCharMap does with its length test.
void putU16 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back (static_cast<std::uint8_t> ((v >> 8) & 0xff));
    out.push_back (static_cast<std::uint8_t> (v & 0xff));
}

void setU32 (std::uint8_t* at, std::uint32_t v) noexcept
{
    at[0] = static_cast<std::uint8_t> (v >> 24);
    at[1] = static_cast<std::uint8_t> (v >> 16);
    at[2] = static_cast<std::uint8_t> (v >> 8);
    at[3] = static_cast<std::uint8_t> (v);
}

// A cmap table with one format-4 subtable, shared by the Unicode BMP and Windows Unicode
// records: runs of characters whose glyphs follow them one for one become one segment.
std::optional<std::vector<std::uint8_t>> writeCharMap (const CharMap& map)
{
    struct Segment
    {
        std::uint32_t start, end;
        std::uint16_t delta;
    };
    std::vector<Segment> segments;
    for (const auto& [c, g] : map)
    {
        if (c >= 0xffff)
            break;
        // Characters and glyphs that rise together share one delta: 48 to 57 on glyphs 500 to 509
        // all give 452 and become one segment. A glyph number below its character wraps, and a
        // reader's 16-bit addition undoes that.
        const auto delta = static_cast<std::uint16_t> (g - c);
        if (! segments.empty() && segments.back().end + 1 == c && segments.back().delta == delta)
            segments.back().end = c;
        else
            segments.push_back ({ c, c, delta });
    }
    // Format 4 requires a last segment that ends at 0xffff. Its delta of 1 wraps that code to
    // glyph 0, the missing glyph.
    segments.push_back ({ 0xffff, 0xffff, 1 });

    const size_t segCount = segments.size();
    // 16 bytes of fixed fields, padding included, and four 2-byte values for each segment: 3
    // segments take 40 bytes. The length field has 16 bits, so more than 8189 segments are
    // refused.
    const size_t length = 16 + 8 * segCount;
    if (length > 0xffff)
        return std::nullopt;

    // searchRange becomes twice the largest power of two that is not above segCount, and
    // entrySelector that power's exponent. Five segments give 8 and 2, and the value written after
    // them is 10 - 8 = 2.
    size_t searchRange = 2, entrySelector = 0;
    while (searchRange * 2 <= 2 * segCount)
    {
        searchRange *= 2;
        ++entrySelector;
    }

    std::vector<std::uint8_t> out;
    putU16 (out, 0); // version
    putU16 (out, 2); // two encoding records, both to the one subtable
    // Each record is platform, encoding and a 32-bit offset written as two halves. The offset 20
    // is the 4-byte header plus two 8-byte records.
    putU16 (out, 0), putU16 (out, 3), putU16 (out, 0), putU16 (out, 20);
    putU16 (out, 3), putU16 (out, 1), putU16 (out, 0), putU16 (out, 20);

    putU16 (out, 4);
    putU16 (out, static_cast<std::uint32_t> (length));
    putU16 (out, 0); // language
    putU16 (out, static_cast<std::uint32_t> (2 * segCount));
    putU16 (out, static_cast<std::uint32_t> (searchRange));
    putU16 (out, static_cast<std::uint32_t> (entrySelector));
    putU16 (out, static_cast<std::uint32_t> (2 * segCount - searchRange));
    for (const auto& s : segments)
        putU16 (out, s.end);
    putU16 (out, 0); // reserved pad
    for (const auto& s : segments)
        putU16 (out, s.start);
    for (const auto& s : segments)
        putU16 (out, s.delta);
    // A range offset of 0 makes the glyph the character plus delta, the same simple case that
    // readCharMap handles.
    for (size_t i = 0; i < segCount; ++i)
        putU16 (out, 0); // no glyph index arrays
    return out;
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. Bytes missing from the last
// word count as 0, which agrees with the zero padding in the copy: the bytes 0, 0, 0, 1, 2 give
// 0x02000001.
std::uint32_t tableChecksum (const std::uint8_t* d, size_t n) noexcept
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i < n; i += 4)
    {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < n ? d[i + k] : 0u);
        sum += word;
    }
    return sum;
}
} // namespace

juce::MemoryBlock makeTabularFigureFont (const void* data, size_t size)
{
    // 12 bytes is the fixed header in front of the table records.
    if (data == nullptr || size < 12)
        return {};
    const Reader r (static_cast<const std::uint8_t*> (data), size);
    if (! tablesInside (r))
        return {};

    const auto cmap = findTable (r, tagOf ("cmap"));
    const auto gsub = findTable (r, tagOf ("GSUB"));
    if (! cmap || ! gsub)
        return {};

    auto map = readCharMap (r, cmap->offset);
    const auto subs = readTabularSubstitutions (r, gsub->offset);
    if (! map || ! subs || subs->empty())
        return {};

    bool changed = false;
    // Each glyph is looked up once, so a substitute that is itself a key is not replaced a second
    // time. Characters without a substitute keep their glyph.
    for (auto& entry : *map)
        if (const auto it = subs->find (entry.second); it != subs->end())
        {
            entry.second = it->second;
            changed = true;
        }
    if (! changed)
        return {};

    const auto table = writeCharMap (*map);
    if (! table)
        return {};

    // The copy keeps every table where it was and appends the new character map, 4-aligned.
    const size_t start = (size + 3) & ~size_t { 3 };
    // Sizes round up to a multiple of 4: 1001 becomes 1004. The block starts zeroed, so the gap
    // before the new table and the one after it are already padded.
    juce::MemoryBlock out (start + ((table->size() + 3) & ~size_t { 3 }), true);
    auto* bytes = static_cast<std::uint8_t*> (out.getData());
    std::memcpy (bytes, data, size);
    std::memcpy (bytes + start, table->data(), table->size());

    // Checksum, offset and length are replaced in the existing record while its tag stays, so the
    // directory keeps its order and size. The old map's bytes remain in the copy, but this record
    // no longer refers to them.
    setU32 (bytes + cmap->recordOffset + 4, tableChecksum (table->data(), table->size()));
    setU32 (bytes + cmap->recordOffset + 8, static_cast<std::uint32_t> (start));
    setU32 (bytes + cmap->recordOffset + 12, static_cast<std::uint32_t> (table->size()));
    return out;
}
} // namespace varn
