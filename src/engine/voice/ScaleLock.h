#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace palix
{
// Pitch-class helpers. The mask holds 12 bits, bit k = the note k semitones above the
// root belongs to the scale; a mask without any of those bits lets every note through.
bool isNoteInScale (int note, int root, int mask) noexcept;

// The nearest in-scale note: the note itself, then one below, one above, two below ...
// up to twelve either way (the lower note wins at equal distance); candidates outside
// 0..127 are skipped; the note itself when nothing fits.
int nearestNoteInScale (int note, int root, int mask) noexcept;

inline constexpr int numScaleTypes = 15;
inline constexpr int customScaleType = 14;
inline constexpr int scaleModeSnap = 0, scaleModeDrop = 1, scaleModeShade = 2;

// Mask of a built-in scale type 0..13 (clamped); CUSTOM (14) has no fixed mask and gives 0.
int scaleTypeMask (int type) noexcept;

// The scale lock as the note chain applies it, rebuilt from the parameters every block.
struct ScaleLock
{
    uint8_t on = 0;
    uint8_t drop = 0;
    int32_t root = 0;
    int32_t mask = 0xFFF;

    // The note to play, or -1 to drop it.
    int mapNote (int note) const noexcept;

    // Builds the lock from the plain parameter values "scale.on", "scale.root",
    // "scale.type", "scale.mode" and the twelve "scale.n0".."scale.n11" (custom may be
    // null: then the custom scale is empty and lets every note through).
    static ScaleLock fromParameters (float on, float root, float type, float mode,
                                     const float* custom) noexcept;
};

// The scale stage's key bookkeeping: which note each down key plays, and how many down
// keys play each note, so that two keys snapped onto one note sound it once.
struct NoteRemap
{
    static constexpr uint8_t notDown = 255;
    static constexpr uint8_t blocked = 254;

    uint8_t map[16][128];
    uint8_t use[16][128];
    int32_t mapped = 0;
    int32_t remapped = 0;

    NoteRemap() noexcept { clearAll(); }

    // A note-on with non-zero velocity of key (channel 0..15); writes the mapped note-on
    // into out (when given) unless the key is blocked or its note already sounds.
    void noteEvent (int channel, int key, const uint8_t* message, int size, int samplePosition,
                    juce::MidiBuffer* out, const ScaleLock& lock) noexcept;

    void clearChannel (int channel) noexcept;
    void clearAll() noexcept;

    // The scale stage over one block. Returns true when the stage's output is `out`
    // (cleared first), false when the input passes on unchanged (bookkeeping only).
    bool process (const juce::MidiBuffer& in, juce::MidiBuffer& out, const ScaleLock& lock) noexcept;

private:
    // Forgets the key's entry; returns the note it played (or notDown / blocked).
    uint8_t releaseEntry (int channel, int key) noexcept;
    // Note-off of a key: returns the note whose note-off should be written, or -1.
    int noteOff (int channel, int key) noexcept;
};
} // namespace palix
