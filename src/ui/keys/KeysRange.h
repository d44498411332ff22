#pragma once

// Which notes the on-screen keys show. The keys show 61 notes from one of seven fixed
// starting notes; when notes arrive outside the view the bar picks the start nearest the
// current one that shows them (and, when they fit, the notes still sounding or heard lately).
// Note sets are 128 bits, one per MIDI note, in two 64-bit words (0..63 in the first).

#include <array>
#include <cstddef>
#include <cstdint>

namespace varn
{
using NoteSet = std::array<std::uint64_t, 2>;

inline constexpr std::array<int, 7> keysStartNotes { 0, 12, 24, 36, 48, 60, 67 };

inline bool noteSetHas (const NoteSet& s, int note) noexcept
{
    return note >= 0 && note < 128 && ((s[(std::size_t) (note >> 6)] >> (note & 63)) & 1u) != 0;
}
inline void noteSetAdd (NoteSet& s, int note) noexcept
{
    if (note >= 0 && note < 128)
        s[(std::size_t) (note >> 6)] |= std::uint64_t { 1 } << (note & 63);
}
inline bool noteSetEmpty (const NoteSet& s) noexcept { return (s[0] | s[1]) == 0; }
inline NoteSet noteSetUnion (const NoteSet& a, const NoteSet& b) noexcept { return { a[0] | b[0], a[1] | b[1] }; }
// The lowest and highest notes; -1 for an empty set.
int lowestNote (const NoteSet& s) noexcept;
int highestNote (const NoteSet& s) noexcept;
int noteSetCount (const NoteSet& s) noexcept;

// The starting note for the notes of a (that must be shown) and b (shown too when they fit):
// the start nearest `current` that shows a and b, else a alone, else the lowest note of a;
// `current` when a is empty. Ties keep the lower start.
int chooseKeysStart (int current, const NoteSet& a, const NoteSet& b) noexcept;
} // namespace varn
