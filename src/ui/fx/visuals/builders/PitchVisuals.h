#pragma once

// The PITCH and FREQSHIFT pictures, drawn from the settings alone. PITCH: a small piano
// keyboard centred on its root D, the key the shift lands on lit, the fine shift bleeding
// into the neighbour key and the feedback as fading dots. FREQSHIFT: a linear spectrum of
// four reference harmonics with their shifted copies, and a stereo dial beside it.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildPitch (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildFreqShift (SceneBuilder& builder, const UnitSnapshot& snapshot);

// Keys are numbered by their semitone offset k from the root D; the keyboard shows the 17
// white keys from C (k = -14) to E (k = +14).
bool isBlackKey (int k) noexcept;
// The centre of key k in white-key widths from the keyboard centre (valid for k >= -50).
float keyCentreUnits (int k) noexcept;

// A key's outline as two rectangles, the lower and the upper part; a black key has only
// the first (the second is all zero).
struct KeyShape
{
    Rect lower, upper;
};

struct PitchKeyboard
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float keyWidth = 0.0f; // one white key

    // Key k's shape shrunk by the margin m on every side.
    KeyShape keyShape (int k, float m) const noexcept;
};

// Adds each rectangle of the shape that has both a width and a height.
void addKeyShape (juce::Path& path, const KeyShape& shape);
} // namespace varn::fxfeed
