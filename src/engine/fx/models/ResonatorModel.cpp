/*
 * Brings a resonator's note set into one canonical order and converts it to and from a state text
 * and a packed form of three 64-bit words. Text and packed words both come back through cleanUp,
 * which limits the fields, sorts the notes and makes them relative to the lowest, so code that
 * receives a model from either can rely on that form. Shape presets pass through the same sorting,
 * which is what lets matchShape compare them note by note. ResonatorFeed hands the packed words
 * from the writing threads to the audio thread, using a sequence number to reject a mixed read.
 */
#include "engine/fx/models/ResonatorModel.h"

#include "engine/fx/models/ModelText.h"
#include "engine/fx/models/ResonatorShapes.h"

#include <algorithm>
#include <limits>

namespace palix
{
namespace
{
constexpr int32_t intMin = std::numeric_limits<int32_t>::min();
constexpr int32_t intMax = std::numeric_limits<int32_t>::max();

// Uses 22 bits: offset in 0 to 5, fine in 6 to 12, gain in 13 to 19, side in 20 and 21. Adding 64
// makes the signed values positive, so fine becomes 14..114 and gain 16..76, each within 7 bits. A
// negative offset is stored as 0, so a model has to be normalised first to survive packing.
uint64_t packNote (const ResonatorNote& n)
{
    const auto offset = (uint64_t) std::clamp (n.offset, 0, 63);
    const auto fine = (uint64_t) (std::clamp (n.fine, -50, 50) + 64);
    const auto gain = (uint64_t) (std::clamp (n.gain, -48, 12) + 64);
    const auto side = (uint64_t) std::clamp (n.side, 0, 2);
    return offset | (fine << 6) | (gain << 13) | (side << 20);
}

// The bit fields can hold more than the valid ranges, such as side 3 or fine -64, so unpack() runs
// cleanUp() on the result.
ResonatorNote unpackNote (uint64_t g)
{
    ResonatorNote n;
    n.offset = (int32_t) (g & 63u);
    n.fine = (int32_t) ((g >> 6) & 127u) - 64;
    n.gain = (int32_t) ((g >> 13) & 127u) - 64;
    n.side = (int32_t) ((g >> 20) & 3u);
    return n;
}

constexpr uint64_t noteMask = (1u << 22) - 1u;
// All 13 bits set, which no real position reaches because the largest is 6912.
constexpr uint64_t noParkedPosition = 8191;
} // namespace

void ResonatorModel::sanitise()
{
    source = std::clamp (source, 0, 2);
    filterType = std::clamp (filterType, 0, 3);
    // pack() stores shape + 1 in six bits, so -1 becomes 0 and 31 becomes 32; a wider range must
    // still fit there.
    shape = std::clamp (shape, -1, 31);
    count = std::clamp (count, 1, maxNotes);

    for (auto& n : notes)
    {
        n.offset = std::clamp (n.offset, -48, 48);
        n.fine = std::clamp (n.fine, -50, 50);
        n.gain = std::clamp (n.gain, -48, 12);
        n.side = std::clamp (n.side, 0, 2);
    }

    stack = std::clamp (stack, 1, 4);
    glide = std::clamp (glide, 0, 4);
    reservedC = std::clamp (reservedC, 0, 3);
    parkedPosition = parkedPosition < 0 ? -1 : std::min (parkedPosition, maxParkedPosition);
}

int32_t ResonatorModel::normalise()
{
    // At least one note has to remain, since notes[0] is read below as the lowest.
    count = std::clamp (count, 1, maxNotes);

    // Insertion sort: entries equal in offset and fine keep their order.
    for (int i = 1; i < count; ++i)
    {
        const auto item = notes[(size_t) i];
        int j = i - 1;
        while (j >= 0
               && (notes[(size_t) j].offset > item.offset
                   || (notes[(size_t) j].offset == item.offset && notes[(size_t) j].fine > item.fine)))
        {
            notes[(size_t) j + 1] = notes[(size_t) j];
            --j;
        }
        notes[(size_t) j + 1] = item;
    }

    // After sorting, the first entry is the lowest. Offsets 0, -5, 7 are now -5, 0, 7 and become
    // 0, 5, 12, with -5 returned.
    const int32_t lowest = notes[0].offset;
    for (int i = 0; i < count; ++i)
        notes[(size_t) i].offset -= lowest;

    // pack() includes all five entries, so leftovers beyond count would make two otherwise equal
    // models compare as different.
    for (int i = count; i < maxNotes; ++i)
        notes[(size_t) i] = {};

    return lowest;
}

int32_t ResonatorModel::cleanUp()
{
    sanitise();
    const auto removed = normalise();
    // Sanitised offsets can lie 96 apart, so relative ones may pass 48: -48 and 48 become 0 and
    // 96, then 0 and 48.
    for (int i = 0; i < count; ++i)
        notes[(size_t) i].offset = std::min (notes[(size_t) i].offset, 48);
    return removed;
}

ResonatorModel::Packed ResonatorModel::pack() const
{
    auto m = *this;
    // Working on a limited copy keeps an out-of-range field from spilling into its neighbours'
    // bits. The shifts below must match those in unpack().
    m.sanitise();

    const uint64_t parked = m.parkedPosition < 0 ? noParkedPosition : (uint64_t) m.parkedPosition;

    uint64_t w0 = 0;
    w0 |= (uint64_t) (m.stack - 1);
    w0 |= (uint64_t) (m.followMidi ? 1 : 0) << 2;
    w0 |= (uint64_t) m.glide << 3;
    w0 |= (uint64_t) (m.reservedA ? 1 : 0) << 6;
    w0 |= (uint64_t) (m.reservedB ? 1 : 0) << 7;
    w0 |= (uint64_t) m.reservedC << 8;
    w0 |= (uint64_t) (m.afterChain ? 1 : 0) << 10;
    w0 |= parked << 11;
    w0 |= (uint64_t) m.source << 24;
    w0 |= (uint64_t) (m.constDecay ? 1 : 0) << 26;
    w0 |= (uint64_t) (m.filterOn ? 1 : 0) << 27;
    w0 |= (uint64_t) m.filterType << 28;
    w0 |= (uint64_t) (m.shape + 1) << 30;
    w0 |= (uint64_t) m.count << 36;
    // Two notes fill 44 bits of w1 and of w2, so the fifth goes into bits 39 to 60 of this word.
    w0 |= packNote (m.notes[4]) << 39;

    const uint64_t w1 = packNote (m.notes[0]) | (packNote (m.notes[1]) << 22);
    const uint64_t w2 = packNote (m.notes[2]) | (packNote (m.notes[3]) << 22);
    return { w0, w1, w2 };
}

ResonatorModel ResonatorModel::unpack (const Packed& words)
{
    const auto w0 = words[0];

    ResonatorModel m;
    m.stack = (int32_t) (w0 & 3u) + 1;
    m.followMidi = ((w0 >> 2) & 1u) != 0;
    m.glide = (int32_t) ((w0 >> 3) & 7u);
    m.reservedA = ((w0 >> 6) & 1u) != 0;
    m.reservedB = ((w0 >> 7) & 1u) != 0;
    m.reservedC = (int32_t) ((w0 >> 8) & 3u);
    m.afterChain = ((w0 >> 10) & 1u) != 0;
    const auto parked = (w0 >> 11) & 8191u;
    m.parkedPosition = parked == noParkedPosition ? -1 : (int32_t) parked;
    m.source = (int32_t) ((w0 >> 24) & 3u);
    m.constDecay = ((w0 >> 26) & 1u) != 0;
    m.filterOn = ((w0 >> 27) & 1u) != 0;
    m.filterType = (int32_t) ((w0 >> 28) & 3u);
    m.shape = (int32_t) ((w0 >> 30) & 63u) - 1;
    m.count = (int32_t) ((w0 >> 36) & 7u);
    m.notes[4] = unpackNote ((w0 >> 39) & noteMask);
    m.notes[0] = unpackNote (words[1] & noteMask);
    m.notes[1] = unpackNote ((words[1] >> 22) & noteMask);
    m.notes[2] = unpackNote (words[2] & noteMask);
    m.notes[3] = unpackNote ((words[2] >> 22) & noteMask);

    // Three bits can give a count of 0 or 5 to 7 and a glide up to 7; this brings such values into
    // range before the model is used.
    m.cleanUp();
    return m;
}

int32_t ResonatorModel::applyShape (int n)
{
    const bool degreeMode = source == 2;
    const int index = std::clamp (n, 0, resonator::shapeCount (degreeMode) - 1);
    const auto& preset = resonator::shapePreset (degreeMode, index);

    // Gains are saved before the notes are overwritten. When the preset has more notes than the
    // model had, the additional ones get gain 0.
    const int used = std::clamp (count, 1, maxNotes);
    int32_t gains[maxNotes] = {};
    for (int i = 0; i < used; ++i)
        gains[i] = notes[(size_t) i].gain;

    count = preset.count;
    for (int i = 0; i < maxNotes; ++i)
    {
        auto& note = notes[(size_t) i];
        note = {};
        // The first note is implied at offset 0, so the preset's arrays begin with the second.
        if (i > 0 && i < count)
        {
            note.offset = preset.offsets[i - 1];
            note.fine = preset.fines[i - 1];
        }
    }

    // Sorting comes before gains and sides are assigned, so both go by final position: the lowest
    // note gets the first gain and side 0, even if the preset listed it later.
    const auto removed = normalise();

    for (int i = 0; i < count; ++i)
    {
        notes[(size_t) i].gain = gains[i];
        notes[(size_t) i].side = i == 0 ? 0 : ((i % 2) == 1 ? 1 : 2);
    }

    shape = index;
    return removed;
}

int32_t ResonatorModel::matchShape() const
{
    const bool degreeMode = source == 2;

    for (int n = 0; n < resonator::shapeCount (degreeMode); ++n)
    {
        // Each preset is applied to a copy, so it is sorted and shifted as a stored model would
        // be. The model itself must already be normalised, because notes are compared position by
        // position.
        auto candidate = *this;
        candidate.applyShape (n);

        if (candidate.count != count)
            continue;

        bool same = true;
        for (int i = 0; i < count && same; ++i)
            same = candidate.notes[(size_t) i].offset == notes[(size_t) i].offset
                && candidate.notes[(size_t) i].fine == notes[(size_t) i].fine;

        if (same)
            return n;
    }
    return -1;
}

juce::String ResonatorModel::toText() const
{
    const auto flag = [] (bool b) { return b ? "1" : "0"; };

    juce::String text;
    text.preallocateBytes (128);
    // Fields 2 and 3 only repeat what source says; fromText takes the source from field 12.
    text << "v7,0," << flag (source == 1) << "," << flag (source == 2) << ","
         << juce::String (stack) << "," << flag (followMidi) << "," << juce::String (glide) << ","
         << flag (reservedA) << "," << flag (reservedB) << "," << juce::String (reservedC) << ","
         << flag (afterChain) << "," << juce::String (parkedPosition) << "," << juce::String (source) << ","
         << flag (constDecay) << "," << flag (filterOn) << "," << juce::String (filterType) << ","
         << juce::String (shape);

    // Always writes five entries, 22 fields in total. The "-" of an unused entry has no four
    // parts, so fromText skips it.
    for (int i = 0; i < maxNotes; ++i)
    {
        const auto& n = notes[(size_t) i];
        if (i < count)
            text << "," << juce::String (n.offset) << ":" << juce::String (n.fine) << ":"
                 << juce::String (n.gain) << ":" << juce::String (n.side);
        else
            text << ",-";
    }
    return text;
}

ResonatorModel ResonatorModel::fromText (const juce::String& text)
{
    using namespace modeltext;

    const auto all = viewOf (text, 512);
    // Eighteen fields are the 17 settings plus one note entry; absent later entries stay empty
    // views and are skipped below.
    if (countFields (all, ',') < 18 || fieldAt (all, ',', 0) != "v7")
        return {};

    std::string_view f[22];
    {
        FieldSplitter split (all, ',');
        std::string_view field;
        for (size_t i = 0; i < 22 && split.next (field); ++i)
            f[i] = field;
    }

    const auto number = [] (std::string_view s) { return readInt (s, intMin, intMax); };

    ResonatorModel m;
    m.stack = number (f[4]);
    m.followMidi = number (f[5]) != 0;
    m.glide = number (f[6]);
    m.reservedA = number (f[7]) != 0;
    m.reservedB = number (f[8]) != 0;
    m.reservedC = number (f[9]);
    m.afterChain = number (f[10]) != 0;

    // The parked position counts only when it is a plain (signed) number.
    const bool plain = f[11].find_first_not_of ("-0123456789") == std::string_view::npos
                    && f[11].find_first_of ("0123456789") != std::string_view::npos;
    // Text such as "x" would read as 0, a valid position, so anything that is not plain means
    // none.
    m.parkedPosition = plain ? number (f[11]) : -1;

    m.source = number (f[12]);
    m.constDecay = number (f[13]) != 0;
    m.filterOn = number (f[14]) != 0;
    m.filterType = number (f[15]);
    m.shape = number (f[16]);

    int entries = 0;
    m.notes = {};
    for (size_t i = 17; i < 22; ++i)
    {
        if (countFields (f[i], ':') != 4)
            continue;

        FieldSplitter parts (f[i], ':');
        std::string_view part[4];
        for (auto& p : part)
            parts.next (p);

        // Valid entries are stored without gaps, so a skipped one in the middle does not leave a
        // hole.
        auto& n = m.notes[(size_t) entries++];
        n.offset = readInt (part[0], -1000, 1000);
        n.fine = readInt (part[1], -1000, 1000);
        n.gain = readInt (part[2], -1000, 1000);
        n.side = readInt (part[3], -1000, 1000);
    }
    // With no valid entry the model keeps one cleared note at offset 0.
    m.count = std::max (entries, 1);

    m.cleanUp();
    return m;
}

//==============================================================================
void ResonatorFeed::publish (const ResonatorModel& model)
{
    const auto words = model.pack();
    // Packing is done before the lock is taken, so writers wait only for the copy into the feed.
    const std::lock_guard<std::mutex> g (writerLock);
    feed.write (words);
}

bool ResonatorFeed::read (ResonatorModel& out, uint32_t& version) const noexcept
{
    const auto before = feed.sequence();
    if ((before & 1u) != 0)
        return false;

    ResonatorModel::Packed words {};
    // The second comparison ties the words to the sequence value taken at the start; a publication
    // in between would otherwise be reported under the older version. On failure neither out nor
    // version is touched, so the caller's previous model stays usable.
    if (! feed.read (words) || feed.sequence() != before)
        return false;

    out = ResonatorModel::unpack (words);
    version = before;
    return true;
}
} // namespace palix
