/*
 * Maps tempo-sync note lengths to beats, display names, table positions and back from typed text.
 * A division is a length index and a feel, and the table holds every pair sorted by duration, so a
 * position in it is not a length index. Typed text becomes a packed pair in parseSyncDivision, and
 * parseSyncDivisionIndex then looks up its position.
 */
#include "params/SyncDivisions.h"

#include "params/ValueFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace palix
{
namespace
{
const char* const lengthNames[numSyncLengths] = {
    "32 BAR", "16 BAR", "8 BAR", "4 BAR", "2 BAR", "1 BAR", "1/2",
    "1/4", "1/8", "1/16", "1/32", "1/64", "1/128", "1/256"
};

// Must keep the order of lengthNames, as the matching index is returned as the length. The keys
// have no spaces because parseSyncDivision strips them from the text first.
const char* const lengthKeys[numSyncLengths] = {
    "32BAR", "16BAR", "8BAR", "4BAR", "2BAR", "1BAR", "1/2",
    "1/4", "1/8", "1/16", "1/32", "1/64", "1/128", "1/256"
};

constexpr double feelFactors[numSyncFeels] = { 1.0, 1.5, 2.0 / 3.0 };

int clampLength (int length) { return std::clamp (length, 0, numSyncLengths - 1); }
int clampFeel (int feel) { return std::clamp (feel, 0, numSyncFeels - 1); }
int clampPosition (int position) { return std::clamp (position, 0, numSyncDivisions - 1); }

std::array<SyncDivision, numSyncDivisions> buildTable()
{
    std::array<SyncDivision, numSyncDivisions> table {};
    int n = 0;

    for (int length = 0; length < numSyncLengths; ++length)
        for (int feel = 0; feel < numSyncFeels; ++feel)
            table[(size_t) n++] = { length, feel };

    // No two divisions have the same length, so the order is total.
    std::sort (table.begin(), table.end(), [] (const SyncDivision& a, const SyncDivision& b)
    {
        // Reads only feelFactors, not the table: going through syncDivisionTable here would
        // re-enter the static that is still being built.
        return syncDivisionBeats (a.length, a.feel) > syncDivisionBeats (b.length, b.feel);
    });

    return table;
}
} // namespace

const std::array<SyncDivision, numSyncDivisions>& syncDivisionTable()
{
    static const std::array<SyncDivision, numSyncDivisions> table = buildTable();
    return table;
}

double syncDivisionBeats (int length, int feel)
{
    return 128.0 / std::ldexp (1.0, clampLength (length)) * feelFactors[clampFeel (feel)];
}

double syncDivisionBeatsAt (int position)
{
    const auto& d = syncDivisionTable()[(size_t) clampPosition (position)];
    return syncDivisionBeats (d.length, d.feel);
}

juce::String syncDivisionName (double x, int feel)
{
    // The position is scaled in single precision, as the rate parameters store it.
    const float scaled = 13.0f * (float) x;
    // A non-finite position becomes index 0, since its conversion to int is undefined. Example:
    // 0.7 scales to 9.1 and rounds to 9, "1/16".
    const int length = std::isfinite (scaled) ? clampLength ((int) std::round (scaled)) : 0;
    const juce::String name (lengthNames[length]);

    if (feel <= 0)
        return name;

    const bool isBar = name.endsWith (" BAR");

    if (std::min (feel, 2) == 1)
        return name + ".";

    return name + (isBar ? " T" : "T");
}

int syncDivisionIndex (int length, int feel)
{
    const int l = clampLength (length), f = clampFeel (feel);
    const auto& table = syncDivisionTable();

    for (int i = 0; i < numSyncDivisions; ++i)
        if (table[(size_t) i].length == l && table[(size_t) i].feel == f)
            return i;

    return 0;
}

juce::String syncDivisionNameAt (int position)
{
    const auto& d = syncDivisionTable()[(size_t) clampPosition (position)];
    return syncDivisionName ((double) d.length / 13.0, d.feel);
}

juce::String syncDivisionNameOfValue (double x)
{
    if (! std::isfinite (x))
        return syncDivisionNameAt (defaultSyncDivisionIndex());

    // Limited before the int conversion; syncDivisionNameAt then clamps the one step left over at
    // either end.
    const double r = std::round (std::clamp (x, -1.0, (double) numSyncDivisions));
    return syncDivisionNameAt ((int) r);
}

int defaultSyncDivisionIndex()
{
    return syncDivisionIndex (9, 0);
}

int64_t parseSyncDivision (const juce::String& text)
{
    auto t = normaliseValueText (text).toUpperCase().removeCharacters (" ");

    struct Suffix { const char* text; int feel; };
    // The first match wins, so longer words precede their endings: with "T" tested first, "1/8DOT"
    // would be taken for a triplet.
    static constexpr Suffix suffixes[] = {
        { "TRIPLET", 2 }, { "TRIP", 2 }, { "DOTTED", 1 }, { "DOT", 1 },
        { "T", 2 }, { "D", 1 }, { ".", 1 }
    };

    int feel = 0;

    for (const auto& s : suffixes)
    {
        if (t.endsWith (s.text))
        {
            feel = s.feel;
            t = t.dropLastCharacters ((int) std::strlen (s.text));
            break;
        }
    }

    // The feel goes in the upper 32 bits and is at most 2, so a valid result is never negative and
    // -1 is free to mean failure.
    for (int length = 0; length < numSyncLengths; ++length)
        if (t == lengthKeys[length])
            return (int64_t) length | ((int64_t) feel << 32);

    return -1;
}

double parseSyncDivisionIndex (const juce::String& text)
{
    const auto packed = parseSyncDivision (text);

    if (packed < 0)
        return (double) defaultSyncDivisionIndex();

    // "1/16T" unpacks to length 9, feel 2 and gives position 30: dotted 1/32 lies between it and
    // straight 1/16 at 28.
    return (double) syncDivisionIndex ((int) (packed & 0xffffffff), (int) (packed >> 32));
}
} // namespace palix
