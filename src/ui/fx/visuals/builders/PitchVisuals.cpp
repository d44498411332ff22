/*
 * Draws the pitch shifter as a small keyboard and the frequency shifter as a set of harmonics with
 * their shifted copies. Keys are counted in semitones from the root at 0. keyCentreUnits converts
 * them to white-key widths, and keyShape turns that into rectangles, which buildPitch uses for the
 * black keys, the root, the lit key and its neighbour. Both builders first give up a label strip
 * and then the level column, and only after that read the area they lay out in.
 */
#include "ui/fx/visuals/builders/PitchVisuals.h"

#include "engine/fx/units/PitchShifter.h"
#include "ui/fx/visuals/builders/VisualMaths.h"
#include "ui/fx/visuals/builders/UtilityVisual.h"

#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// The offset puts the root on class 2, a white key with a black one on either side. C++ remainders
// keep the sign of the dividend, so 12 is added for keys far below: -3 gives -1 and then 11.
int pitchClassOf (int k) noexcept { return ((k + 2) % 12 + 12) % 12; }

bool hasArea (Rect r) noexcept { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

// Takes the top min(h, 12) px off the builder's area for the labels.
void leaveLabelStrip (SceneBuilder& b)
{
    const float strip = std::min (b.area.getHeight(), 12.0f);
    b.area = { b.area.getX(), b.area.getY() + strip, b.area.getWidth(), b.area.getHeight() - strip };
    b.scene.plot = b.area;
}
} // namespace

// Works for keys beyond the drawn range too, since the class repeats every twelve semitones.
bool isBlackKey (int k) noexcept
{
    switch (pitchClassOf (k))
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

float keyCentreUnits (int k) noexcept
{
    static constexpr int whiteIndex[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    const int n = k + 50;
    // Floor division, so that a negative n falls into the octave below instead of rounding toward
    // zero: -1 gives -1.
    const int octave = n >= 0 ? n / 12 : -((11 - n) / 12);
    // White keys are centred in their slot and black ones on the border to the next. The constant
    // makes the root 0: key 1 lies at 0.5, key 2 at 1 and key 12 at 7.
    return (float) (octave * 7 + whiteIndex[((n % 12) + 12) % 12]) + (isBlackKey (k) ? 1.0f : 0.5f) - 29.5f;
}

// A black key is one rectangle in lower and leaves upper empty. A white key is a full-width foot
// plus an upper part narrowed by 0.29 key widths beside each black neighbour. The margin m insets
// the sides, and both parts shift down by it, so they still meet without a gap.
KeyShape PitchKeyboard::keyShape (int k, float m) const noexcept
{
    const float cx = x + w / 2 + keyCentreUnits (k) * keyWidth;
    KeyShape shape;
    if (isBlackKey (k))
    {
        shape.lower = { cx - 0.29f * keyWidth + m, y + m, std::max (0.0f, 0.58f * keyWidth - 2 * m),
                        std::max (0.0f, 0.6f * h - 2 * m) };
        return shape;
    }
    const float left = cx - keyWidth / 2;
    const float leftNotch = k > -14 && isBlackKey (k - 1) ? 0.29f * keyWidth : 0.0f;
    const float rightNotch = k < 14 && isBlackKey (k + 1) ? 0.29f * keyWidth : 0.0f;
    shape.lower = { left + m, y + 0.6f * h + m, std::max (0.0f, keyWidth - 2 * m), std::max (0.0f, 0.4f * h - 2 * m) };
    shape.upper = { left + leftNotch + m, y + m, std::max (0.0f, keyWidth - leftNotch - rightNotch - 2 * m), 0.6f * h };
    return shape;
}

void addKeyShape (juce::Path& path, const KeyShape& shape)
{
    for (const auto& r : { shape.lower, shape.upper })
        if (hasArea (r))
            path.addRectangle (r);
}

//==============================================================================
void buildPitch (SceneBuilder& b, const UnitSnapshot& s)
{
    const int S = roundAway ((2.0f * unit (s.p0) - 1.0f) * 12.0f);
    const float C = (2.0f * unit (s.p1) - 1.0f) * 100.0f;
    // Judged by the combined ratio, so coarse and fine settings that cancel in it count as unison
    // even though S and C are not zero. The tolerance is well under one cent.
    const bool unison = std::abs (palix::fx::pitchRatio (s.p0, s.p1) - 1.0f) < 0.0001f;
    const float W = unit (s.p2) * 0.095f + 0.025f;
    const float F = unit (s.p3) * 0.6f;
    const float L = unit (s.mix) * 0.65f + 0.35f;

    leaveLabelStrip (b);
    b.addLevelColumn (unit (s.mix), false);
    const Rect area = b.area;
    PitchKeyboard kb;
    kb.x = area.getX();
    kb.y = area.getY() + 0.4f * area.getHeight();
    kb.w = area.getWidth();
    kb.h = std::max (0.0f, area.getBottom() - kb.y);
    // Keys -14 to 14 contain 17 white ones, two octaves and three more.
    kb.keyWidth = area.getWidth() / 17.0f;
    const float cX = kb.x + kb.w / 2;

    // Frame and the separators between white keys (below the black keys where one sits).
    auto& frame = b.addItem (InkShade);
    frame.opacity = 0.75f;
    const float c0 = std::round (kb.x), c1 = std::round (kb.x + kb.w);
    frame.path.addRectangle (c0, kb.y, c1 - c0, 1);
    frame.path.addRectangle (c0, kb.y + kb.h - 1, c1 - c0, 1);
    frame.path.addRectangle (c0, kb.y, 1, kb.h);
    frame.path.addRectangle (c1 - 1, kb.y, 1, kb.h);
    // Each white key draws the line on its right. The last one, 14, is left out because the frame
    // closes it.
    for (int k = -14; k <= 13; ++k)
    {
        if (isBlackKey (k))
            continue;
        const float sx = std::round ((keyCentreUnits (k) + 0.5f) * kb.keyWidth + cX);
        const float top = isBlackKey (k + 1) ? kb.y + 0.6f * kb.h : kb.y;
        frame.path.addRectangle (sx - 0.5f, top, 1, kb.y + kb.h - top);
    }

    auto& blacks = b.addItem (InkShade);
    blacks.opacity = 0.85f;
    for (int k = -13; k <= 13; ++k)
        if (isBlackKey (k))
            addKeyShape (blacks.path, kb.keyShape (k, 0));

    // The root key's outline, stroked 1 px.
    const auto root = kb.keyShape (0, 0.5f);
    juce::Path outline;
    if (! hasArea (root.upper))
        outline.addRectangle (root.lower);
    else
    {
        const auto& u = root.upper;
        const auto& l = root.lower;
        outline.startNewSubPath (u.getX(), u.getY());
        outline.lineTo (u.getRight(), u.getY());
        outline.lineTo (u.getRight(), l.getY());
        outline.lineTo (l.getRight(), l.getY());
        outline.lineTo (l.getRight(), l.getBottom());
        outline.lineTo (l.getX(), l.getBottom());
        outline.lineTo (l.getX(), l.getY());
        outline.lineTo (u.getX(), l.getY());
        outline.closeSubPath();
    }
    auto& rootItem = b.addItem (InkShade);
    // Converts the stroke to an outline that can be filled, as the other shapes of this item kind
    // are plain filled areas.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (rootItem.path, outline);

    const float rX = std::round (kb.w * 0.5f + kb.x);
    b.addItem (GridLine).path.addRectangle (rX - 0.5f, area.getY() + 1, 1, kb.y - area.getY() - 3);
    const Rect A = b.scene.area;
    b.setLabel (2, "ROOT", (rX - A.getX()) / std::max (A.getWidth(), 1.0f), 0.07f, 0, 0);

    // In unison the root is lit whatever the rounded semitones say, to agree with the label.
    const int D = unison ? 0 : S;
    auto& lit = b.addItem (AccentFill);
    addKeyShape (lit.path, kb.keyShape (D, 1));
    lit.opacity = L;

    // The fine shift bleeds into the neighbour key, fading away from the lit key.
    const float g = unison ? 0.0f : unit (std::abs (C) / 100.0f);
    const int dir = C >= 0.0f ? 1 : -1;
    const int N = D + dir;
    // Under 0.4 cents the strip would be too thin to show, so no slices are added.
    if (g > 0.004f && std::abs (N) <= 14)
    {
        const auto shape = kb.keyShape (N, 1);
        Rect box;
        for (const auto& r : { shape.lower, shape.upper })
            if (hasArea (r))
                box = box.isEmpty() ? r : box.getUnion (r);
        // Starts at the edge facing the lit key: the left edge for a sharp shift, the right edge
        // for a flat one. The six slices together cover the fraction g, so +50 cents fills half of
        // the neighbour's width.
        const float x0 = dir > 0 ? box.getX() : box.getRight();
        for (int k = 0; k < 6; ++k)
        {
            const float xa = x0 + (float) dir * box.getWidth() * g * (float) k / 6.0f;
            const float xb = x0 + (float) dir * box.getWidth() * g * (float) (k + 1) / 6.0f;
            const Rect strip { std::min (xa, xb), box.getY(), std::abs (xb - xa), box.getHeight() };
            auto& slice = b.addItem (AccentFill);
            for (const auto& r : { shape.lower, shape.upper })
            {
                // Cuts the slice to the two parts of the key, so the colour does not spill over
                // the black keys in its notches.
                const auto part = strip.getIntersection (r);
                if (hasArea (r) && hasArea (part))
                    slice.path.addRectangle (part);
            }
            // Falls from 0.8 to 0.15 over the six slices, so it stays positive.
            slice.opacity = (0.8f - (float) k * 0.13f) * L;
        }
    }

    // Feedback: dots from the played pitch toward the root, each F times the last.
    if (! unison)
    {
        // Interpolates between the two key centres, which lie half or a whole key width apart.
        const float pX = ((keyCentreUnits (N) - keyCentreUnits (D)) * g + keyCentreUnits (D)) * kb.keyWidth + cX;
        // Within half a pixel of the root there is no side to head for, so the dots run against
        // the fine shift.
        const float M = pX > cX + 0.5f ? -1.0f : (pX < cX - 0.5f ? 1.0f : (float) -dir);
        // The window of 25..120 ms sets a spacing of 6..22 px.
        const float spacing = (W - 0.025f) * 16.0f / 0.095f + 6.0f;
        float a = 1.0f;
        // At the largest feedback, 0.6, six dots are drawn, since the seventh would be at 0.047.
        // Without feedback the first dot stands alone.
        for (int n = 0; a >= 0.05f && n < 16; ++n, a *= F)
        {
            auto& dot = b.addItem (AccentFillB);
            dot.path.addEllipse (spacing * M * (float) n + pX - 2, area.getY() + 0.19f * area.getHeight() - 2, 4, 4);
            dot.opacity = a * L;
        }
    }

    juce::String shift;
    if (unison)
        shift = "UNISON";
    else
    {
        shift << (S > 0 ? "+" : "") << S << " st";
        const int R = roundEven (C);
        // The cents are left out when they round to zero; a pure fine shift still shows its 0 st.
        if (R != 0)
            shift << (R > 0 ? " +" : " ") << R << " ct";
    }
    b.setLabel (0, shift, 1.0f, 0.07f, 1, 0);
    b.setLabel (1, juce::String (W * 1000.0f, 1) + " ms", 1.0f, 0.22f, 1, 0);
}

//==============================================================================
void buildFreqShift (SceneBuilder& b, const UnitSnapshot& s)
{
    const float coarse = 2.0f * unit (s.p0) - 1.0f;
    // The signed square gives fine control near the middle: a coarse value of 0.5 means 250 Hz,
    // the ends 1000 Hz either way. The second control adds up to 20 Hz.
    const float H = std::abs (coarse) * coarse * 1000.0f + (2.0f * unit (s.p1) - 1.0f) * 20.0f;
    const float r = unit (s.p2) * 0.7f;
    const float v = unit (s.p3);

    leaveLabelStrip (b);
    b.addLevelColumn (unit (s.mix), false);
    const Rect area = b.area;
    const float side = std::min (area.getWidth(), std::floor (area.getHeight()));
    const Rect square { area.getRight() - side, area.getY(), side, area.getHeight() };
    // Reserves the dial's square and a gap of up to 6 px. The gap shrinks with the space left, so
    // the width cannot turn negative.
    b.area.setWidth (area.getWidth() - side - std::min (area.getWidth() - side, 6.0f));
    b.scene.plot = b.area;

    juce::Path reference, shifted;
    for (int i = 1; i <= 4; ++i)
    {
        const float harmonic = 400.0f * (float) i;
        if (const auto bar = b.barRect (harmonic / 2400.0f, 0.12f, 5, 0); ! bar.isEmpty())
            reference.addRectangle (bar);
        float a = 1.0f;
        // Each pass through the feedback shifts the harmonic by H again and scales it by r. The
        // maximum of 0.7 still yields all eight copies, and no feedback yields one.
        for (int j = 1; a >= 0.05f && j <= 8; ++j, a *= r)
        {
            // A copy pushed below 0 Hz folds back as a positive frequency: 400 Hz shifted by -500
            // appears at 100, and its next copy at 600.
            const float f = std::abs ((float) j * H + harmonic);
            if (f > 2400.0f)
                continue;
            // A full-level copy uses the same 0.12 as the reference bars, and weaker ones move
            // toward 1.
            if (const auto bar = b.barRect (f / 2400.0f, 1.0f - 0.88f * a, 3, 0); ! bar.isEmpty())
                shifted.addRectangle (bar);
        }
    }
    b.addItem (InkShade).path = std::move (reference);
    b.addItem (AccentFill).path = std::move (shifted);
    addWidthDial (b, square, v * 0.5f, true);

    const float magnitude = std::abs (H);
    const juce::String number = magnitude < 10.0f ? formatTrimmed (magnitude) : juce::String (roundEven (magnitude));
    juce::String text;
    // A shift that prints as 0 gets no sign.
    if (number != "0")
        text << (H > 0.0f ? "+" : "-");
    const int Q = roundEven ((1.0f - v) * 100.0f);
    // The second share is taken from the rounded first, so the two add up to 100.
    text << number << " HZ  R " << Q << "/" << (100 - Q);
    b.setLabel (0, text, 1.0f, 0.07f, 1, 0);
}
} // namespace varn::fxfeed
