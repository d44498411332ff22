// The on-screen keys: five octaves and a top C drawn in the bar's own style, with the scale
// shown on them (keys outside it dimmed, the root marked) and alt-click editing the scale.
#include "ui/keys/KeyboardBar.h"

#include "ui/base/DrawKit.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour keyBed { 0xff101010 };
const juce::Colour whiteBody { 0xff414040 };
const juce::Colour whiteLip { 0xff333232 };
// The white body brought a sixth of the way to white, channel by channel.
const juce::Colour whiteHighlight { 0xff605f5f };
const juce::Colour blackBody { 0xff121212 };
const juce::Colour inScaleGrey { 0xffa59e98 };

bool isBlack (int note) noexcept
{
    // Expects a note of zero or more, since a negative one would leave a negative remainder and
    // count as white.
    switch (note % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// The remainder of a negative number is negative in C++, hence the second step: note 0 with root 5
// gives -5, then 7.
int pitchClassFrom (int note, int root) noexcept { return (((note - root) % 12) + 12) % 12; }

// Edges of black keys land on whole device pixels, so that neighbouring keys look equally wide
// at any scale.
struct PixelSnap
{
    // Device pixels per unit of the keys, and where the keys' origin falls in device pixels. An
    // edge is taken to device pixels, rounded there and brought back: at scale 1.5 and offset
    // 0.25, an edge at 10.3 becomes 15.7, rounds to 16 and returns as 10.5.
    float scale = 1.0f;
    juce::Point<float> offset;

    float x (float e) const { return (std::round (e * scale + offset.x) - offset.x) / scale; }
    float y (float e) const { return (std::round (e * scale + offset.y) - offset.y) / scale; }
};

PixelSnap pixelSnapFor (const juce::Component& keys, juce::Graphics& g)
{
    PixelSnap snap;
    // PixelSnap divides by the scale, so it must never be zero.
    snap.scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (keys.getParentComponent() == nullptr)
        return snap;
    const auto* top = keys.getTopLevelComponent();
    // The origin is measured in the top component's units, and unit says how many of those one
    // unit of the keys spans. With scale 3 and unit 1.5 there are 2 pixels to a top unit, so an
    // origin at 10 gives an offset of 20. A unit of zero or less is not divided by and leaves the
    // offset at zero.
    const auto origin = top->getLocalPoint (&keys, juce::Point<float> {});
    const auto unit = top->getLocalPoint (&keys, juce::Point<float> (1.0f, 0.0f)).x - origin.x;
    if (unit > 0.0f)
        snap.offset = origin * (snap.scale / unit);
    return snap;
}
} // namespace

KeyboardBar::V2Keys::V2Keys (juce::MidiKeyboardState& keyState)
    : juce::MidiKeyboardComponent (keyState, juce::KeyboardComponentBase::horizontalKeyboard)
{
}

KeyboardBar::V2Keys::~V2Keys()
{
    getKeysTip = nullptr;
    altClickHandler = nullptr;
}

// Positions count from note 0, not from the first key shown. With w at 20 and black keys 0.7 as
// wide, note 61 starts at 5 * 7 * 20 + 20 - 7 + 0.5 = 713.5, and the white note 64 covers 740 to
// 760.
juce::Range<float> KeyboardBar::V2Keys::getKeyPosition (int note, float w) const
{
    const float octave = (float) (note / 12) * 7.0f * w;
    const int k = note % 12;
    if (isBlack (note))
    {
        // For a black key, the number of white keys to its left within the octave, which is the
        // line it is centred on. The zeros at white keys are never read.
        static constexpr int boundary[12] = { 0, 1, 0, 2, 0, 0, 4, 0, 5, 0, 6, 0 };
        const float bw = w * getBlackNoteWidthProportion();
        const float start = octave + (float) boundary[k] * w - bw / 2.0f + 0.5f;
        return { start, juce::jmax (start + bw, start) };
    }
    static constexpr int whiteIndex[12] = { 0, 0, 1, 0, 2, 3, 0, 4, 0, 5, 0, 6 };
    const float start = octave + (float) whiteIndex[k] * w;
    return { start, juce::jmax (start + w, start) };
}

bool KeyboardBar::V2Keys::isOutOfScale (int note) const noexcept
{
    // An empty mask dims nothing, rather than every key. Bits above the twelfth are ignored here.
    if (! scaleView.on || (scaleView.activeMask & 0x0fff) == 0)
        return false;
    // Bit 0 of the mask is the root, not C. A major scale is 0xab5, so with root 2 the note 66 is
    // 4 steps up, finds bit 4 set and is in the scale.
    return ((scaleView.activeMask >> pitchClassFrom (note, scaleView.root)) & 1u) == 0;
}

bool KeyboardBar::V2Keys::isRoot (int note) const noexcept
{
    return scaleView.on && pitchClassFrom (note, scaleView.root) == 0;
}

// Covers what a key paints beyond its own bounds: the glow or shadow of a black key, and the
// closing line that the last white key draws one pixel to its right. A note outside the range
// gives an empty area, which repaintKey skips.
juce::Rectangle<int> KeyboardBar::V2Keys::keyRepaintArea (int note) const
{
    if (note < getRangeStart() || note > getRangeEnd())
        return {};
    auto r = getRectangleForKey (note).getSmallestIntegerContainer();
    return isBlack (note) ? r.expanded (6) : r.withWidth (r.getWidth() + 1);
}

void KeyboardBar::V2Keys::repaintKey (int note)
{
    const auto r = keyRepaintArea (note);
    if (! r.isEmpty())
        repaint (r);
}

void KeyboardBar::V2Keys::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour, juce::Colour)
{
    // Both edges are rounded and the width is taken from them, so neighbours meet without a gap. A
    // key from 23.4 to 46.8 is drawn from 23 to 47, and the next starts at 47. Rounding the width
    // by itself would lose that.
    const int x1 = juce::roundToInt (area.getX());
    const int w = juce::roundToInt (area.getRight()) - x1;
    const float xf = (float) x1, wf = (float) w, y = area.getY(), h = area.getHeight();
    const bool out = isOutOfScale (note);

    // A pressed key ignores both the dimming and the hover tint. Otherwise the dimming comes
    // first, so a key outside the scale still answers to the mouse.
    auto body = isDown ? keyLitPale : whiteBody;
    if (out && ! isDown)
        body = body.interpolatedWith (keyBed, 0.42f);
    if (isOver && ! isDown)
        body = body.interpolatedWith (keyLitPale, 0.35f);
    g.setColour (body);
    g.fillRect (juce::Rectangle<float> (xf, y, wf, h));

    auto lip = isDown ? keyLitDeep : (out ? whiteLip.interpolatedWith (keyBed, 0.42f) : whiteLip);
    g.setColour (lip);
    g.fillRect (juce::Rectangle<float> (xf + 1.0f, y + h - 4.0f, wf - 1.0f, 3.0f));

    g.setColour (isDown ? juce::Colour (0xffffe9de) : whiteHighlight.withAlpha ((juce::uint8) (out ? 89 : 255)));
    g.fillRect (juce::Rectangle<float> (xf + 1.0f, y + 1.0f, 1.0f, h - 2.0f));

    g.setColour (juce::Colours::black);
    g.fillRect (juce::Rectangle<float> (xf, y, 1.0f, h));
    g.fillRect (juce::Rectangle<float> (xf, y, wf, 1.0f));
    g.fillRect (juce::Rectangle<float> (xf, y + h - 1.0f, wf, 1.0f));
    // Each key draws only its left border and relies on the next key for the right one; the last
    // key has no neighbour and closes itself.
    if (note == getRangeEnd())
        g.fillRect (juce::Rectangle<float> (xf + wf, y, 1.0f, h));

    if (isDown)
    {
        g.setColour (accent);
        g.fillRect (juce::Rectangle<float> (xf + 4.0f, y + h - 6.0f, wf - 7.0f, 2.0f));
    }
    if (isRoot (note))
    {
        g.setColour (isDown ? accentDeep : accent);
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (xf + wf / 2.0f - 3.0f), y + h - 25.0f, 6.0f, 3.0f));
    }
    // Only the C keys are labelled, with note 60 as C4. The text stands between the root mark
    // above it and the lip below.
    if (note % 12 == 0)
    {
        g.setColour (isDown ? onAccentText : keyCaption);
        g.setFont (cachedFont (fontKind::tabular, 8.0f, true));
        g.drawText ("C" + juce::String (note / 12 - 1), juce::Rectangle<float> (xf + 1.0f, y + h - 16.0f, wf - 1.0f, 8.0f),
                    juce::Justification::centred, false);
    }
}

void KeyboardBar::V2Keys::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                         bool isOver, juce::Colour)
{
    // White keys settle for whole units, but a black key's edges are fractional, so they are
    // snapped to the device's pixels. Width and height come from the snapped edges and so are
    // whole pixels too.
    const auto snap = pixelSnapFor (*this, g);
    const float X = snap.x (area.getX()), Y = snap.y (area.getY());
    const float W = snap.x (area.getRight()) - X, B = snap.y (area.getBottom());
    const float H = B - Y;
    const juce::Rectangle<float> key (X, Y, W, H);
    const bool out = isOutOfScale (note);
    // Both paths call this last, because the body fill would otherwise cover the mark.
    const auto rootBar = [&] (juce::Colour c)
    {
        if (! isRoot (note))
            return;
        g.setColour (c);
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (X + W / 2.0f - 3.0f), B - 9.0f, 6.0f, 2.0f));
    };

    if (isDown)
    {
        // The glow goes down before the key, which then covers its inner part. A pressed key
        // returns early and casts no shadow.
        paintGlowAround (g, key, 8.0f, 0.55f, accent);
        g.setColour (accent);
        g.fillRect (key);
        g.setColour (accentDeep);
        g.fillRect (juce::Rectangle<float> (X + 1.0f, B - 4.0f, W - 2.0f, 3.0f));
        g.setColour (juce::Colours::black);
        g.drawRect (key, 1.0f);
        rootBar (juce::Colours::white);
        return;
    }

    static constexpr juce::uint8 shadowAlpha[3] = { 106, 64, 21 };
    for (int i = 0; i < 3; ++i)
    {
        // Each row ends on the snapped edge where the next begins, so the see-through rows neither
        // overlap nor leave gaps. At scale 1.5 with B at 100 and no offset, they are 2, 1 and 2
        // device pixels high.
        const float top = snap.y (B + (float) i), bottom = snap.y (B + (float) i + 1.0f);
        g.setColour (juce::Colours::black.withAlpha (shadowAlpha[i]));
        g.fillRect (juce::Rectangle<float> (X + 1.0f, top, W - 2.0f, bottom - top));
    }

    auto body = blackBody;
    // Black keys are too dark for dimming alone to show, so with the scale on those inside it are
    // also lightened halfway to grey.
    if (scaleView.on)
        body = out ? body.interpolatedWith (keyBed, 0.7f) : body.interpolatedWith (inScaleGrey, 0.5f);
    if (isOver)
        body = body.interpolatedWith (accent, 0.18f);
    g.setColour (body);
    g.fillRect (key);
    g.setColour (juce::Colour (0xff1f1f1f));
    g.fillRect (juce::Rectangle<float> (X, B - 3.0f, W, 3.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (out ? 5 : 15)));
    g.fillRect (juce::Rectangle<float> (X, Y, 1.0f, H - 3.0f));
    rootBar (accent);
}

bool KeyboardBar::V2Keys::mouseDownOnKey (int note, const juce::MouseEvent& e)
{
    // The handler decides whether an alt press is taken; if it declines, the note plays as usual.
    // Returning false keeps the base class from sounding the key, and swallowedPress makes
    // mouseDraggedToKey refuse the rest of that press, so sliding onto other keys stays silent.
    if (e.mods.isAltDown() && altClickHandler && altClickHandler (note))
    {
        swallowedPress = true;
        return false;
    }
    // Cleared here as well as on release, so a flag left over from an earlier press cannot block
    // this one's drags.
    swallowedPress = false;
    return true;
}

bool KeyboardBar::V2Keys::mouseDraggedToKey (int, const juce::MouseEvent&) { return ! swallowedPress; }

void KeyboardBar::V2Keys::mouseUpOnKey (int, const juce::MouseEvent&) { swallowedPress = false; }

juce::String KeyboardBar::V2Keys::getTooltip() { return getKeysTip ? getKeysTip() : juce::String(); }
} // namespace varn
