/*
 * Finds the ends and size of a note set by counting bits, and picks the view's start by asking for
 * less each time nothing fits, with nearestStart making the choice at each stage.
 */
#include "ui/keys/KeysRange.h"

#include <bit>
#include <cstdlib>

namespace varn
{
int lowestNote (const NoteSet& s) noexcept
{
    if (s[0] != 0)
        return std::countr_zero (s[0]);
    if (s[1] != 0)
        return 64 + std::countr_zero (s[1]);
    return -1;
}

int highestNote (const NoteSet& s) noexcept
{
    // Note 72 is bit 8 of the second word; 55 zeros lead it, and 127 - 55 gives 72.
    if (s[1] != 0)
        return 127 - std::countl_zero (s[1]);
    if (s[0] != 0)
        return 63 - std::countl_zero (s[0]);
    return -1;
}

int noteSetCount (const NoteSet& s) noexcept { return std::popcount (s[0]) + std::popcount (s[1]); }

namespace
{
// The qualifying start nearest `current`; -1 when none qualifies.
template <typename Qualifies>
int nearestStart (int current, Qualifies qualifies)
{
    int best = -1;
    // The starts ascend and the comparison is strict, so from 30 the tie between 24 and 36 stays
    // with 24.
    for (const int s : keysStartNotes)
        if (qualifies (s) && (best < 0 || std::abs (s - current) < std::abs (best - current)))
            best = s;
    return best;
}
} // namespace

int chooseKeysStart (int current, const NoteSet& a, const NoteSet& b) noexcept
{
    const auto both = noteSetUnion (a, b);
    const auto fits = [] (const NoteSet& notes)
    {
        const int lo = lowestNote (notes), hi = highestNote (notes);
        return [lo, hi] (int s) { return lo >= 0 && lo >= s && s + 60 >= hi; };
    };
    if (const int s = nearestStart (current, fits (both)); s >= 0)
        return s;
    // With a holding 100 and b holding 30, no view spans both; from 36, a alone gives 48.
    if (const int s = nearestStart (current, fits (a)); s >= 0)
        return s;
    const int lowest = lowestNote (a);
    if (lowest < 0)
        return current;
    if (const int s = nearestStart (current, [lowest] (int start) { return start <= lowest && lowest <= start + 60; }); s >= 0)
        return s;
    return current;
}
} // namespace varn
