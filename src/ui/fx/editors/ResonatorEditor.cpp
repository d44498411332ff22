/*
 * Draws no pixels of its own here: it holds the geometry, hit testing, mouse handling and drop
 * handling of an overlay with a 25-key piano, a filter handle, two tabs and a set of labelled hot
 * spots. setViewState() copies in the model, scrolls the piano if needed and rebuilds the hot
 * spots; the owner hears about edits through callbacks, and the view changes when it sends the
 * next state. Pointer positions become one region number in regionAt(), which hover, hit test and
 * presses share. A press is opened in mouseDown(), followed in mouseDrag() and settled in
 * mouseUp(), with separate state for spots, keys and the filter handle. In free mode the piano and
 * filter handle are off and a different spot list is built.
 */
#include "ui/fx/editors/ResonatorEditor.h"

#include "engine/fx/models/ResonatorShapes.h"
#include "engine/voice/ScaleLock.h"
#include "params/FxValueUnits.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModRing.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/fx/visuals/FeedScene.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
juce::Font chipFont() { return cachedFont (1, 8.0f, true, 0.03f); }
juce::Font tabFont() { return cachedFont (1, 7.5f, true, 0.06f); }

// Measures the laid-out glyphs with whitespace included, so a label's spaces count towards its
// chip or button width.
float textWidth (const juce::Font& f, const juce::String& s)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, s, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Indexed by the model's source number, 0 to 2, in the same order as the KEY, MIDI and SCALE
// labels in buildHotSpots(); reorder both together.
const char* const sourceHelp[3] = {
    "the lit keys are fixed notes: they ring whatever you play. Click a key = on / off (up to five), drag a lit key sideways to move it. Alt-click = RESET TO DEFAULT (KEY). One undo step",
    "the lit keys follow your playing: the piano is drawn as if you play C4 (YOUR NOTE), so with C4 lit the note you play rings, with G4 its fifth. Each new note you play moves all five. Alt-click = RESET TO DEFAULT (KEY). One undo step",
    "the lit keys are degrees of the SCALE bar's scale: keys outside it are dimmed, a clicked or dragged key snaps to the nearest note of the scale, and changing the bar's scale moves the notes with it. Alt-click = RESET TO DEFAULT (KEY). One undo step"
};
const char* const shapeHelpScale =
    "lights a stack of scale degrees over I in one go (TRIAD, SEVENTH, NINTH ...: the numbers are the degrees), GAIN kept. < and > step the list without opening it; the menu also has LEARN FROM KEYS (the next chord you play) and RESET PITCHES. A hand edit reads CUSTOM. One undo step";
const char* const shapeHelpOther =
    "lights a chord or a stack over I in one go (the numbers = semitones over I), GAIN kept: CHORDS OVER I on the left, STACKS OVER I on the right. < and > step the list without opening it; the menu also has LEARN FROM KEYS (the next chord you play) and RESET PITCHES. A hand edit reads CUSTOM. One undo step";
const char* const filterHelp =
    "the input filter: only what it lets through makes the resonators ring (the pale curve on the display; drag its white handle or turn FREQ). OFF = the whole input excites them. Alt-click = RESET TO DEFAULT (ON). One undo step";
const char* const filterTypeHelp =
    "the input filter's shape: LP = the lows and mids excite the resonators, BP = a band round FREQ, HP = the highs, NOTCH = everything but FREQ. Click for the list. Alt-click = RESET TO DEFAULT (LP). One undo step";
const char* const modeAHelp = "every harmonic rings, like a plucked or bowed string. Alt-click = RESET TO DEFAULT (A). One undo step";
const char* const modeBHelp =
    "only the odd harmonics ring, like a pipe closed at one end: hollower, woodier (the display shows every second line gone). Alt-click = RESET TO DEFAULT (A). One undo step";
const char* const constHelp =
    "ON = every note rings for the DECAY time, high or low; OFF = high notes die sooner, as real strings do. (Very high, dark notes may still end a little early.) Alt-click = RESET TO DEFAULT (OFF). One undo step";
const char* const stackHelp =
    "how many combs ring in series, 1 to 4, at x1 x2 x3 x4 of FREQ (the extra ones at half the feedback): the result stays on FREQ's harmonic series and some harmonics get louder, denser, nastier; 1 = one clean comb. Alt-click = RESET TO DEFAULT (1). One undo step";
const char* const followHelp =
    "ON tunes the comb to the last note you play (the FREQ knob then reads as an offset from A3; GLIDE in the display's right-click menu sets the slide); OFF leaves it on FREQ. One undo step";
// The index is the model's filterType; buildHotSpots() clamps to 0..3 before reading it.
const char* const filterNames[4] = { "LP", "BP", "HP", "NOTCH" };
} // namespace

FxSlotStrip::ResOverlay::ResOverlay()
{
    getProperties().set ("dragHint",
                         juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
}

FxSlotStrip::ResOverlay::~ResOverlay()
{
    disconnectModStoreClient (*this);
    // The call below closes every open popup menu, not just this one, so it is made only while
    // this overlay's own menu is still up.
    if (openMenu != nullptr && openMenu->isCurrentlyModal (false))
        juce::PopupMenu::dismissAllActiveMenus();
}

// Maps layout units to pixels: unit 0 sits 29 px from the left and unit 314 sits 57 px from the
// right edge. At a width of 400, one unit is exactly one pixel, so the piano runs from 107 to 325.
float FxSlotStrip::ResOverlay::ux (float u) const noexcept { return 29.0f + u * ((float) getWidth() - 86.0f) / 314.0f; }
float FxSlotStrip::ResOverlay::pianoLeft() const noexcept { return ux (78.0f); }
float FxSlotStrip::ResOverlay::pianoRight() const noexcept { return ux (296.0f); }

bool FxSlotStrip::ResOverlay::isBlackKey (int note) noexcept
{
    // The second modulo brings negative notes into 0..11: -2 gives -2, then 10, which is a black
    // key.
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Semitones above the scale's root for a zero-based degree, rounded because the helper works in
// floats.
int FxSlotStrip::ResOverlay::degreeSemis (int degree) const
{
    return (int) std::lround (palix::scaleDegreeToSemitone ((float) degree, view.scaleMask));
}

bool FxSlotStrip::ResOverlay::keyInScale (int note) const
{
    return palix::isNoteInScale (note, view.scaleRoot, view.scaleMask);
}

// ---- key mapping -------------------------------------------------------------------------
int FxSlotStrip::ResOverlay::rootKey() const
{
    switch (view.model.source)
    {
        case 1: return view.rootNote + 12;
        case 2: return degreeSemis (view.rootNote - 48) + view.scaleRoot + 48;
        default: return view.rootNote;
    }
}

// Turns a stored offset into an absolute key, or -1 for an index outside the lit notes. With
// source 1, root 48 and offset 7 this is 7 + 60 = 67. With source 2 the offset is in degrees, so
// it has to be added before the conversion to semitones; adding it to rootKey() would give a wrong
// key.
int FxSlotStrip::ResOverlay::keyOfResonator (int i) const
{
    if (i < 0 || i >= view.model.count || i >= palix::ResonatorModel::maxNotes)
        return -1;
    const int offset = view.model.notes[(size_t) i].offset;
    if (view.model.source == 2)
        return degreeSemis (view.rootNote + offset - 48) + view.scaleRoot + 48;
    return offset + rootKey();
}

// Inverse of keyOfResonator(), used when a dragged key is dropped. For source 1, key 67 with root
// 48 gives 67 - 12 - 48 = 7. For source 2 the key is first snapped to the scale, so an off-scale
// key returns the offset of its neighbour.
int FxSlotStrip::ResOverlay::offsetForKey (int key) const
{
    switch (view.model.source)
    {
        case 1: return key - 12 - view.rootNote;
        case 2:
        {
            const int s = palix::nearestNoteInScale (key, view.scaleRoot, view.scaleMask);
            // Degrees have no closed inverse for an arbitrary scale mask, so they are tried in
            // turn. In C major with root 48, key 64 needs 16 semitones, which is degree 9, so the
            // offset is 9. If no degree within 60 either way matches, the result is 0.
            for (int i = -60; i <= 60; ++i)
                if (degreeSemis (i) + view.scaleRoot + 48 == s)
                    return i + 48 - view.rootNote;
            return 0;
        }
        default: return key - view.rootNote;
    }
}

// viewKey counts from the left end of the visible piano, not from note 0. When several resonators
// share a key the lowest index wins; resonatorsOnKey() returns them all.
int FxSlotStrip::ResOverlay::noteOnKey (int viewKey) const
{
    const int n = std::clamp (view.model.count, 1, 5);
    for (int i = 0; i < n; ++i)
        if (keyOfResonator (i) == viewStart + viewKey)
            return i;
    return -1;
}

std::vector<int> FxSlotStrip::ResOverlay::resonatorsOnKey (int viewKey) const
{
    std::vector<int> list;
    const int n = std::clamp (view.model.count, 1, 5);
    for (int i = 0; i < n; ++i)
        if (keyOfResonator (i) == viewStart + viewKey)
            list.push_back (i);
    return list;
}

// Scrolls only when a lit note is outside the 25 visible keys, so an octave the user chose stays
// put while everything lit is still in view. Needs the new view to be stored first, as the keys
// are worked out from it.
void FxSlotStrip::ResOverlay::fitView()
{
    int lo = 1000, hi = -1000;
    const int n = std::clamp (view.model.count, 1, 5);
    for (int i = 0; i < n; ++i)
    {
        const int k = keyOfResonator (i);
        lo = std::min (lo, k);
        hi = std::max (hi, k);
    }
    if (lo >= viewStart && hi < viewStart + 25)
        return;
    // Rounds the lowest key down to a C: 64 / 12 floors to 5, giving 60. Starting on a C is what
    // makes the window hold exactly 15 white keys, which keyRect() relies on. If the notes span
    // more than the window, the lowest ones stay visible and the highest fall outside.
    viewStart = std::clamp ((int) std::floor ((double) lo / 12.0) * 12, 12, 72);
}

// Unlike fitView(), this scrolls even when all notes are already visible: with the window at 48
// and the lowest note at 64 it moves to 60.
void FxSlotStrip::ResOverlay::showLowestOctave()
{
    int lo = 1000;
    for (int i = 0; i < std::clamp (view.model.count, 1, 5); ++i)
        lo = std::min (lo, keyOfResonator (i));
    const int start = std::clamp ((int) std::floor ((double) lo / 12.0) * 12, 12, 72);
    if (start == viewStart)
        return;
    viewStart = start;
    rebuild();
    repaint();
}

// ---- geometry ----------------------------------------------------------------------------
juce::Rectangle<float> FxSlotStrip::ResOverlay::keyRect (int viewKey) const
{
    // Two octaves plus the closing C contain 15 white keys, and these share the piano's width
    // equally.
    const float L = pianoLeft(), w = (pianoRight() - L) / 15.0f;
    int whites = 0;
    for (int k = 0; k < viewKey; ++k)
        if (! isBlackKey (viewStart + k))
            ++whites;
    const float x = L + (float) whites * w;
    // At this point x is the border between two white keys, and 0.36125 is half of 0.7225, so the
    // black key is centred on that border.
    if (isBlackKey (viewStart + viewKey))
        return { x - 0.36125f * w, 125.0f, 0.7225f * w, 31.0f };
    return { x, 125.0f, w, 53.0f };
}

juce::Rectangle<float> FxSlotStrip::ResOverlay::keyHitRect (int viewKey) const
{
    auto r = keyRect (viewKey);
    // Black keys get a fixed 14 px hit width whatever the piano's size. At an overlay width of 400
    // the drawn key is only about 10.5 px wide.
    if (isBlackKey (viewStart + viewKey))
        return r.withSizeKeepingCentre (14.0f, r.getHeight());
    return r;
}

int FxSlotStrip::ResOverlay::keyAt (juce::Point<float> p) const
{
    if (view.free || p.x < pianoLeft() || p.x >= pianoRight() || p.y < 125.0f || p.y >= 178.0f)
        return -1;
    // Black keys lie on top of the white ones, so they are tested first; otherwise the white key
    // beneath would take the click.
    for (int k = 0; k < 25; ++k)
        if (isBlackKey (viewStart + k) && keyHitRect (k).contains (p))
            return k;
    for (int k = 0; k < 25; ++k)
        if (! isBlackKey (viewStart + k) && keyRect (k).contains (p))
            return k;
    return -1;
}

juce::Rectangle<float> FxSlotStrip::ResOverlay::chipRectFor (int key, const juce::String& text) const
{
    const float w = std::ceil (textWidth (chipFont(), text)) + 7.0f;
    const float cx = keyRect (key - viewStart).getCentreX();
    float x = cx - w * 0.5f;
    // Keeps the chip inside the piano near its ends. The inner max keeps the upper bound from
    // dropping below the lower one when the text is wider than the piano, which std::clamp does
    // not allow.
    x = std::clamp (x, pianoLeft(), std::max (pianoLeft(), pianoRight() - w));
    return { x, 114.0f, w, 9.0f };
}

// The chip follows resonator 0 and is empty when that key is scrolled out of view, so callers must
// cope with an empty rectangle.
juce::Rectangle<float> FxSlotStrip::ResOverlay::rootChipRect() const
{
    const int k = keyOfResonator (0);
    if (view.free || k < viewStart || k >= viewStart + 25)
        return {};
    // Root 48 is shown on key 60, the C4 that stands for the played note, so one chip can carry
    // both labels.
    const bool yours = view.model.source == 1 && view.rootNote == 48;
    return chipRectFor (k, yours ? juce::String (juce::CharPointer_UTF8 ("ROOT \xc2\xb7 YOUR NOTE")) : juce::String ("ROOT"));
}

// Marks key 60 while the MIDI source is active and the root lies elsewhere. When it would touch
// the ROOT chip, with 2 px to spare, it moves 3 px clear of it on one side.
juce::Rectangle<float> FxSlotStrip::ResOverlay::yourNoteChipRect() const
{
    if (view.free || view.model.source != 1 || rootKey() == 60 || 60 < viewStart || 60 >= viewStart + 25)
        return {};
    auto chip = chipRectFor (60, "YOUR NOTE");
    const auto root = rootChipRect();
    if (! root.isEmpty() && chip.intersects (root.expanded (2.0f, 0.0f)))
    {
        const float right = root.getRight() + 3.0f, left = root.getX() - 3.0f - chip.getWidth();
        const bool rightFits = right + chip.getWidth() <= pianoRight();
        const bool leftFits = left >= pianoLeft();
        // The chip stays on the side it already leans to. One leaning right changes to the left
        // only if there is no room on the right and there is on the left.
        if (chip.getCentreX() >= root.getCentreX() && (rightFits || ! leftFits))
            chip.setX (right);
        else
            chip.setX (left);
    }
    return chip;
}

juce::Rectangle<float> FxSlotStrip::ResOverlay::freqHandleRect() const
{
    if (view.free || ! view.model.filterOn)
        return {};
    const float a = std::max ((float) getWidth() - 94.0f, 0.0f) - 1.0f;
    // The horizontal span, 34 px to a, has to agree with the one mouseDrag() uses to turn pixels
    // into octaves, or the handle would slip from under the pointer.
    const float cx = fxfeed::logFreqToX ({ 34.0f, 0.0f, a, 1.0f }, filterFrequency);
    const float g = fxfeed::resonatorInputFilterGain (view.model.filterType, filterFrequency, filterFrequency);
    // Attenuation in dB at the filter's own frequency, so the handle sits on the drawn curve. A
    // gain of 1 gives 0 dB and y = 50; a gain of 0.707 gives about 3 dB and y = 52.2. The floor of
    // 0.000001 keeps the logarithm finite at zero gain, which ends at the 36 dB limit, y = 76.
    const float t = std::clamp (-20.0f * std::log10 (std::max (g, 0.000001f)), -12.0f, 36.0f);
    const float cy = std::min (50.0f + 26.0f * t / 36.0f, 76.0f);
    return { cx - 7.0f, cy - 7.0f, 14.0f, 14.0f };
}

// ---- hot spots ---------------------------------------------------------------------------
juce::String FxSlotStrip::ResOverlay::shapeLabel() const
{
    if (view.learning)
        return "PLAY A CHORD";
    const bool degrees = view.model.source == 2;
    juce::String text = juce::String ("SHAPE: ") + palix::resonator::shapeName (degrees, view.model.shape);
    if (degrees)
    {
        // Degrees are stored from 0 and shown from 1, so offsets 0, 2, 4 read "(1 3 5)". The first
        // number is written as 1 whatever resonator 0's offset is.
        text << " (1";
        for (int i = 1; i < std::clamp (view.model.count, 1, 5); ++i)
            text << " " << (view.model.notes[(size_t) i].offset + 1);
        text << ")";
    }
    return text;
}

// Rebuilds the list from scratch. Region numbers are 100 plus a spot's index, so the order
// matters: within one mode the same spots are added in the same order, and a hovered or pressed
// index keeps its meaning across a rebuild. The ids are what goes out through onAction.
void FxSlotStrip::ResOverlay::buildHotSpots()
{
    spots.clear();
    const auto& m = view.model;
    // The returned reference points into the vector and may dangle after the next add(), so each
    // spot's flags are set before another one is added.
    auto add = [this] (int id, juce::Rectangle<float> area, const juce::String& label, const juce::String& title,
                       const juce::String& help) -> HotSpot&
    {
        HotSpot h;
        h.id = id;
        h.area = h.exactArea = area;
        h.label = label;
        h.title = title;
        h.help = help;
        spots.push_back (h);
        return spots.back();
    };
    auto span = [this] (float u0, float u1, float y, float h) { return juce::Rectangle<float> (ux (u0), y, ux (u1) - ux (u0), h); };

    if (! view.free)
    {
        const char* labels[3] = { "KEY", "MIDI", "SCALE" };
        const float us[4] = { 4.0f, 32.0f, 60.0f, 91.0f };
        for (int i = 0; i < 3; ++i)
        {
            auto& h = add (4 + i, span (us[i], us[i + 1], 84.0f, 15.0f), labels[i], juce::String ("SOURCE: ") + labels[i], sourceHelp[i]);
            h.radio = true;
            h.on = m.source == i;
        }
        add (7, span (102.0f, 314.0f, 82.5f, 18.0f), shapeLabel(), "SHAPE", m.source == 2 ? shapeHelpScale : shapeHelpOther).menu = true;
        {
            auto& h = add (13, span (4.0f, 26.0f, 115.0f, 14.0f), "ON", juce::String ("FILTER: ") + (m.filterOn ? "ON" : "OFF"), filterHelp);
            h.isSwitch = true;
            h.on = m.filterOn;
        }
        {
            const juce::String name = filterNames[std::clamp (m.filterType, 0, 3)];
            auto& h = add (14, span (28.0f, 56.0f, 115.0f, 14.0f), name, "FILTER TYPE: " + name, filterTypeHelp);
            h.menu = true;
            h.dimmed = ! m.filterOn;
        }
        {
            auto& h = add (18, span (62.0f, 76.0f, 125.0f, 53.0f), "<", "OCTAVE DOWN", "shows the octave under the piano's two (the notes do not move)");
            h.arrow = true;
            // 12 and 72 are the same limits that fitView() clamps to; at either end the arrow is
            // dimmed and mouseUp() ignores it.
            h.dimmed = viewStart == 12;
        }
        {
            auto& h = add (19, span (298.0f, 312.0f, 125.0f, 53.0f), ">", "OCTAVE UP", "shows the octave over the piano's two (the notes do not move)");
            h.arrow = true;
            h.dimmed = viewStart == 72;
        }
        const juce::String dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
        {
            auto& h = add (15, span (7.0f, 65.0f, 198.0f, 15.0f), "A" + dot + "STRING", "MODE A: STRING", modeAHelp);
            h.isSwitch = true;
            h.on = ! view.modeB;
        }
        {
            auto& h = add (16, span (7.0f, 65.0f, 216.0f, 15.0f), "B" + dot + "HOLLOW", "MODE B: HOLLOW", modeBHelp);
            h.isSwitch = true;
            h.on = view.modeB;
        }
        {
            auto& h = add (17, span (121.0f, 148.0f, 206.5f, 15.0f), "CONST", juce::String ("CONST: ") + (m.constDecay ? "ON" : "OFF"), constHelp);
            h.isSwitch = true;
            h.on = m.constDecay;
        }
        return;
    }

    // The free mode's own spots. The heading is only a label: hotSpotAt() skips it, so its id of
    // -1 never reaches a callback.
    add (-1, { 30.0f, 139.0f, 38.0f, 18.0f }, "STACK", {}, {}).heading = true;
    for (int n = 1; n <= 4; ++n)
    {
        // Stack sizes 1 to 4 use ids 8 to 11, between SHAPE at 7 and FOLLOW MIDI at 12.
        auto& h = add (7 + n, { 68.0f + 26.0f * (float) (n - 1), 139.0f, 26.0f, 18.0f }, juce::String (n), "STACK " + juce::String (n), stackHelp);
        h.radio = true;
        h.on = m.stack == n;
    }
    const float t = textWidth (tabFont(), "FOLLOW MIDI");
    auto& h = add (12, { 180.0f, 139.0f, std::min (t + 32.0f, (float) getWidth() - 237.0f), 18.0f }, "FOLLOW MIDI", "FOLLOW MIDI", followHelp);
    h.lamp = true;
    h.on = m.followMidi;
}

// Has to run after each change of viewStart, view or width, because key names, dimmed arrows and
// spot areas are cached from them.
void FxSlotStrip::ResOverlay::rebuild()
{
    for (int k = 0; k < 25; ++k)
    {
        const int key = viewStart + k;
        keyNames[(size_t) k] = midiNoteNameFlat (key);
    }
    buildHotSpots();
}

juce::String FxSlotStrip::ResOverlay::keyName (int viewKey) const
{
    return juce::isPositiveAndBelow (viewKey, 25) ? keyNames[(size_t) viewKey] : juce::String();
}

int FxSlotStrip::ResOverlay::hotSpotAt (juce::Point<float> p) const
{
    for (size_t n = 0; n < spots.size(); ++n)
    {
        const auto& h = spots[n];
        if (h.heading)
            continue;
        if (h.isSwitch)
        {
            if (h.exactArea.contains (p))
                return (int) n;
            continue;
        }
        // The source buttons and arrows get no sideways margin outside free mode, as the source
        // buttons touch each other or nearly do and a margin would take clicks from the next one.
        // Other spots grow by 1 px sideways, and where two overlap the earlier one in the list
        // wins.
        const float m = ((h.radio || h.arrow) && ! view.free) ? 0.0f : 1.0f;
        if (h.area.expanded (m, 0.5f).contains (p))
            return (int) n;
    }
    return -1;
}

int FxSlotStrip::ResOverlay::tabAt (juce::Point<float> p) const
{
    for (int i = 0; i < 2; ++i)
        if (p.x >= 37.0f + 34.0f * (float) i && p.x < 71.0f + 34.0f * (float) i && p.y >= 13.0f && p.y < 25.0f)
            return i;
    return -1;
}

// One number names whatever is under the pointer: 0 and 1 are the tabs, 100 and up hot spots, 200
// to 224 visible keys, with two named constants for the filter handle and the root chip. The order
// of the tests sets the priority where areas overlap. -1 means nothing.
int FxSlotStrip::ResOverlay::regionAt (juce::Point<float> p) const
{
    if (const int t = tabAt (p); t >= 0)
        return t;
    if (freqHandleRect().contains (p))
        return regionFreqHandle;
    if (const int k = keyAt (p); k >= 0)
        return 200 + k;
    // The 9 px high chip is given a 14 px tall target that stops at the top of the keys. An empty
    // chip keeps its zero width here, so it cannot be hit.
    if (! view.free && rootChipRect().withY (111.0f).withHeight (14.0f).contains (p) && p.y < 125.0f)
        return regionRootChip;
    if (const int n = hotSpotAt (p); n >= 0)
        return 100 + n;
    return -1;
}

// Returning false lets the mouse reach whatever lies beneath the overlay, so only live regions are
// claimed. While something is being dragged, the full piano area is claimed as well.
bool FxSlotStrip::ResOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    if (regionAt (p) >= 0)
        return true;
    if (view.free)
        return false;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (container->isDragAndDropActive())
            return p.x >= pianoLeft() && p.x < pianoRight() && p.y >= 125.0f && p.y < 178.0f;
    return false;
}

juce::MouseCursor FxSlotStrip::ResOverlay::getMouseCursor()
{
    if (keyDragging || freqDragging || hovered == regionFreqHandle)
        return juce::MouseCursor::LeftRightResizeCursor;
    if (hovered < 0)
        return juce::MouseCursor::NormalCursor;
    return juce::MouseCursor::PointingHandCursor;
}

// ---- state -------------------------------------------------------------------------------
void FxSlotStrip::ResOverlay::setViewState (const ViewState& next)
{
    if (next.model.equals (view.model) && next.free == view.free && next.rootNote == view.rootNote
        && next.modeB == view.modeB && next.scaleRoot == view.scaleRoot && next.scaleMask == view.scaleMask
        && next.learning == view.learning)
        return;

    bool moved = false;
    // Only changes that can shift the lit keys count as a move. Toggling CONST or the filter
    // therefore leaves the user's chosen octave alone.
    if (next.free == view.free)
    {
        moved = next.model.count != view.model.count || next.rootNote != view.rootNote || next.model.source != view.model.source
             || next.scaleRoot != view.scaleRoot || next.scaleMask != view.scaleMask;
        for (size_t i = 0; i < 5; ++i)
            moved = moved || next.model.notes[i].offset != view.model.notes[i].offset;
    }
    const bool freeChanged = next.free != view.free;
    // The filter handle exists only outside free mode, so a drag in progress is closed here and
    // the owner still gets its end call to match the onFreqDrag() calls.
    if (freeChanged && freqArmed)
    {
        freqArmed = false;
        if (freqDragging)
        {
            freqDragging = false;
            if (onFreqDragEnd)
                onFreqDragEnd();
        }
    }
    view = next;
    if (freeChanged)
    {
        // Hover and key numbers refer to the old mode's layout, so they are dropped before the new
        // spots are built.
        ringStep = {};
        hovered = -1;
        pressKey = dragTarget = -1;
        keyDragging = false;
        fitView();
    }
    else if (moved)
    {
        fitView();
    }
    rebuild();
    repaint();
    // The pointer may not have moved, yet the key under it can now belong to another resonator or
    // to none.
    updateHoveredResonator();
}

void FxSlotStrip::ResOverlay::setShapeMenuOpen (bool open)
{
    if (open == shapeMenuIsOpen)
        return;
    shapeMenuIsOpen = open;
    for (const auto& h : spots)
        if (h.id == 7 && ! view.free)
            repaint (h.area.expanded (2.0f).getSmallestIntegerContainer());
}

int FxSlotStrip::ResOverlay::ringStepOf (float v) noexcept
{
    // Written as a negated comparison so that NaN also gives 0, along with silence and negative
    // values.
    if (! (v > 0.000001f))
        return 0;
    // Spreads -60 dB to -6 dB over 32 steps. A level of 0.1 is -20 dB: 40 / 54 * 32 = 23.7, so
    // step 24. Anything from about 0.5 upwards is step 32.
    const double x = 32.0 * std::clamp ((20.0 * std::log10 ((double) v) + 60.0) / 54.0, 0.0, 1.0);
    return (int) std::nearbyint (x);  // halves to even under the default rounding mode
}

// Compares rounded steps rather than raw levels, so small level changes cause no repaint, and a
// larger one repaints just a 16 px square on the key concerned. A null pointer or free mode counts
// as all silent.
void FxSlotStrip::ResOverlay::setRingLevels (int count, const float* levels)
{
    std::array<int, 5> next {};
    if (! view.free && levels != nullptr)
        for (int i = 0; i < std::clamp (count, 0, 5); ++i)
            next[(size_t) i] = ringStepOf (levels[i]);
    if (next == ringStep)
        return;
    for (int i = 0; i < 5; ++i)
    {
        if (next[(size_t) i] == ringStep[(size_t) i])
            continue;
        const int k = keyOfResonator (i) - viewStart;
        // Notes scrolled out of view need no repaint, and unused resonators, whose key is -1, are
        // skipped here too. Their steps are still stored below.
        if (k < 0 || k >= 25)
            continue;
        const auto r = keyRect (k);
        const float cy = isBlackKey (viewStart + k) ? 149.5f : 163.0f;
        repaint (juce::Rectangle<float> (r.getCentreX() - 8.0f, cy - 8.0f, 16.0f, 16.0f).getSmallestIntegerContainer());
    }
    ringStep = next;
}

void FxSlotStrip::ResOverlay::clearRingLevels()
{
    if (std::all_of (ringStep.begin(), ringStep.end(), [] (int s) { return s == 0; }))
        return;
    ringStep = {};
    repaint (juce::Rectangle<float> (pianoLeft(), 125.0f, pianoRight() - pianoLeft(), 53.0f).getSmallestIntegerContainer());
}

void FxSlotStrip::ResOverlay::resized() { rebuild(); }

// ---- hover -------------------------------------------------------------------------------
void FxSlotStrip::ResOverlay::repaintRegion (int region)
{
    juce::Rectangle<float> r;
    // Each area is a little larger than the region itself so that outlines at its edge are
    // refreshed. An unknown region, such as -1, leaves the rectangle empty and repaints nothing.
    if (region == 0 || region == 1)
        r = { 36.0f + 34.0f * (float) region, 12.0f, 36.0f, 14.0f };
    else if (region >= 100 && region < 100 + (int) spots.size())
        r = spots[(size_t) (region - 100)].area.expanded (2.0f);
    else if (region >= 200 && region < 225)
        r = keyRect (region - 200).getUnion (keyHitRect (region - 200)).expanded (2.0f);
    else if (region == regionFreqHandle)
        r = freqHandleRect().expanded (2.0f);
    else if (region == regionRootChip)
        r = rootChipRect().expanded (2.0f, 4.0f);
    if (! r.isEmpty())
        repaint (r.getSmallestIntegerContainer());
}

void FxSlotStrip::ResOverlay::setHovered (int region)
{
    if (region == hovered)
        return;
    repaintRegion (hovered);
    hovered = region;
    repaintRegion (hovered);
    updateHoveredResonator();
}

void FxSlotStrip::ResOverlay::updateHoveredResonator()
{
    int key = -1;
    // During a key drag the resonator that was picked up stays reported, even as the pointer
    // passes over other lit keys.
    if (keyDragging && pressKey >= 0)
        key = pressKey;
    else if (hovered >= 200 && hovered < 225)
        key = hovered - 200;
    const int r = (view.free || key < 0) ? -1 : noteOnKey (key);
    // The owner is called only when the resonator changes, with -1 once none is hovered.
    if (r == lastHoverResonator)
        return;
    lastHoverResonator = r;
    if (onHoverResonator)
        onHoverResonator (r);
}

void FxSlotStrip::ResOverlay::mouseMove (const juce::MouseEvent& e) { setHovered (regionAt (e.position)); }
void FxSlotStrip::ResOverlay::mouseExit (const juce::MouseEvent&) { setHovered (-1); }

// ---- mouse -------------------------------------------------------------------------------
void FxSlotStrip::ResOverlay::endOpenPress()
{
    // A FREQ drag ends as its release would; a key drag never dropped moves nothing.
    pressWatch.disarm();
    if (freqArmed && freqDragging && onFreqDragEnd)
        onFreqDragEnd();
    if (keyDragging)
    {
        repaintRegion (200 + pressKey);
        repaintRegion (200 + dragTarget);
    }
    pressed = -1;
    shapeSide = 0;
    pressKey = dragTarget = -1;
    keyDragging = false;
    freqArmed = freqDragging = freqMoved = false;
}

void FxSlotStrip::ResOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Works out which kind of press this is, testing the tabs, then the filter handle, then keys,
    // then spots. Most actions wait for mouseUp(), so releasing elsewhere cancels them;
    // right-click menus and an Alt-click on a spot act at once.
    motion.press();
    // A press whose release never arrived (the window lost the mouse) ends first.
    endOpenPress();
    pressWatch.arm (*this);

    const auto p = e.position;
    const bool alt = e.mods.isAltDown();
    const int key = keyAt (p);
    const bool onFreq = freqHandleRect().contains (p);
    const bool onChip = ! view.free && regionAt (p) == regionRootChip;

    if (e.mods.isPopupMenu())
    {
        if (onFreq && onHandleMenu)
            onHandleMenu (300);
        else if (key >= 0 && noteOnKey (key) >= 0 && onKeyMenu)
            onKeyMenu (noteOnKey (key));
        else if (onChip && onHandleMenu)
            onHandleMenu (20);
        else if (onOtherRightClick)
            onOtherRightClick();
        return;
    }
    if (const int t = tabAt (p); t >= 0)
    {
        pressed = t;
        return;
    }
    if (onFreq)
    {
        freqArmed = true;
        freqAlt = alt;
        freqPressX = p.x;
        freqAtPress = filterFrequency;
        return;
    }
    if (key < 0)
    {
        if (onChip)
            return;
        const int n = hotSpotAt (p);
        if (n < 0)
            return;
        const auto& h = spots[(size_t) n];
        pressed = 100 + n;
        // The ends of the SHAPE field step the list back or forward, and the middle opens the
        // menu. The field covers units 102 to 314, so each stepping zone is 16 units wide.
        if (h.id == 7)
            shapeSide = p.x < ux (118.0f) ? -1 : (p.x > ux (298.0f) ? 1 : 0);
        if (alt && (h.isSwitch || h.radio || h.id == 14) && onAltReset)
        {
            // A negative value makes mouseUp() return early, so the reset is not followed by the
            // spot's normal action.
            pressed = -2;
            onAltReset (h.id);
        }
        return;
    }
    pressKey = dragTarget = key;
    keyAlt = alt;
    keyPressX = p.x;
}

void FxSlotStrip::ResOverlay::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    const auto p = e.position;
    if (freqArmed)
    {
        if (freqAlt)
            return;
        const float d = p.x - freqPressX;
        if (! freqDragging)
        {
            if (std::abs (d) < 2.0f)
                return;
            freqDragging = true;
            // The origin moves to where the 2 px threshold was crossed, so the frequency starts
            // from its value at the press instead of jumping by those pixels.
            freqPressX = p.x;
            return;
        }
        const float a = std::max ((float) getWidth() - 94.0f, 0.0f) - 1.0f;
        const float s = e.mods.isShiftDown() ? 0.1f : 1.0f;
        // Log2 of 333.3 is about 8.38 octaves across the display. At a width of 400, a is 305, so
        // about 36 px make one octave and take 440 Hz to 880 Hz; with SHIFT it takes ten times the
        // distance. The offset is always taken from the press, so rounding does not build up over
        // many mouse events.
        const float octaves = std::clamp (std::log2 (1000.0f / 3.0f) / std::max (a, 1.0f) * d * s, -12.0f, 12.0f);
        const float f = std::clamp (freqAtPress * std::exp2 (octaves), 20.0f, 20000.0f);
        if (onFreqDrag)
            onFreqDrag (f);
        if (auto* layer = findFeedbackLayer (this))
            layer->showHint ("FREQ " + formatHzLabel (f));
        return;
    }
    // Only a lit key can be dragged. Unlit keys and Alt presses are left for mouseUp() to treat as
    // clicks.
    if (pressKey < 0 || pressKey > 24 || keyAlt || noteOnKey (pressKey) < 0)
        return;
    if (! keyDragging)
    {
        if (std::abs (p.x - keyPressX) < 4.0f)
            return;
        keyDragging = true;
        updateHoveredResonator();
    }
    // The height is fixed at 140.5, inside the black keys' 125 to 156, so both colours can be
    // targets and the pointer may leave the piano vertically. The sideways clamp makes a drag past
    // either end stop on the last key.
    const int target = keyAt ({ std::clamp (p.x, pianoLeft() + 0.5f, pianoRight() - 0.5f), 140.5f });
    if (target >= 0 && target != dragTarget)
    {
        repaintRegion (200 + dragTarget);
        repaintRegion (200 + target);
        dragTarget = target;
        int note = viewStart + target;
        // Shows the note the drop will give, since offsetForKey() snaps in the same way.
        if (view.model.source == 2)
            note = palix::nearestNoteInScale (note, view.scaleRoot, view.scaleMask);
        if (auto* layer = findFeedbackLayer (this))
            layer->showHint (romanNumeral (noteOnKey (pressKey)) + " TO " + midiNoteNameFlat (note));
    }
}

void FxSlotStrip::ResOverlay::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    const int region = pressed;
    pressed = -1;
    const auto p = e.position;

    if (freqArmed)
    {
        freqArmed = false;
        if (freqAlt)
        {
            // An Alt press on the handle resets only if the pointer neither moved nor left it.
            if (! motion.moved (e) && freqHandleRect().contains (p) && onFreqReset)
                onFreqReset();
        }
        else if (freqDragging)
        {
            freqDragging = false;
            if (onFreqDragEnd)
                onFreqDragEnd();
        }
        return;
    }
    if (pressKey >= 0)
    {
        // Copied and cleared first, so that a new view state sent from inside the callbacks does
        // not find a key press still open.
        const int d = pressKey, t = dragTarget;
        pressKey = dragTarget = -1;
        if (keyDragging)
        {
            keyDragging = false;
            repaintRegion (200 + d);
            repaintRegion (200 + t);
            // Dropping the key where it was picked up counts as no edit.
            if (t >= 0 && t != d && onMoveNote)
                onMoveNote (noteOnKey (d), offsetForKey (viewStart + t));
            updateHoveredResonator();
        }
        else if (keyAlt)
        {
            if (noteOnKey (d) >= 0 && keyAt (p) == d && onAltReset)
                onAltReset (32 + d);
        }
        else if (keyAt (p) == d && ! (e.getNumberOfClicks() >= 2 && lastClickedKey == d))
        {
            lastClickedKey = d;
            clickKey (d);
        }
        return;
    }
    if (region < 0 || ! onAction)
        return;
    if (region >= 100)
    {
        const int n = region - 100;
        if (n >= (int) spots.size() || hotSpotAt (p) != n)
            return;
        // A copy, not a reference: rebuild() below, or one that onAction sets off, clears the
        // vector this came from.
        const auto h = spots[(size_t) n];
        if (h.arrow)
        {
            if (h.dimmed)
                return;
            const int next = std::clamp (viewStart + (h.id == 18 ? -12 : 12), 12, 72);
            if (next != viewStart)
            {
                viewStart = next;
                rebuild();
                repaint();
                updateHoveredResonator();
            }
        }
        else if (h.id == 7)
        {
            if (shapeSide == 0)
            {
                if (onShapeMenu)
                    onShapeMenu (h.area.toNearestInt());
            }
            else
                onAction (7, shapeSide);
        }
        else if (h.id == 14)
        {
            if (onFilterTypeMenu)
                onFilterTypeMenu (h.area.toNearestInt());
        }
        else
            onAction (h.id, 0);
        return;
    }
    // Tabs act on release, and only if the pointer is still on the tab that was pressed.
    if (tabAt (p) == region)
        onAction (region, 0);
}

void FxSlotStrip::ResOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isAltDown() && freqHandleRect().contains (e.position) && onFreqTypeIn)
        onFreqTypeIn();
}

// Screens a key click before it goes out. Turning a lit key off passes straight through; only
// lighting a new one is checked.
void FxSlotStrip::ResOverlay::clickKey (int k)
{
    if (! onAction)
        return;
    if (noteOnKey (k) < 0)
    {
        const int key = viewStart + k;
        if (view.model.source == 2 && ! keyInScale (key))
        {
            const int s = palix::nearestNoteInScale (key, view.scaleRoot, view.scaleMask);
            // If the scale note this key would snap to is already lit and visible, the click does
            // nothing, so an off-scale key cannot act on its lit neighbour.
            if (s >= viewStart && s < viewStart + 25 && noteOnKey (s - viewStart) >= 0)
                return;
        }
        if (view.model.count >= 5)
        {
            showToast (*this, "FIVE NOTES ARE LIT: TURN ONE OFF FIRST");
            return;
        }
    }
    // Keys use ids 32 to 56, clear of the tab and spot ids. The number is relative to the visible
    // piano, so it has to be read together with viewStart.
    onAction (32 + k, 0);
}

// ---- modulation --------------------------------------------------------------------------
void FxSlotStrip::ResOverlay::parentHierarchyChanged()
{
    // When a store is found its state is read at once, instead of waiting for its next change
    // message.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        updateModHighlights();
}

void FxSlotStrip::ResOverlay::changeListenerCallback (juce::ChangeBroadcaster*) { updateModHighlights(); }

void FxSlotStrip::ResOverlay::updateModHighlights()
{
    auto* store = linkedStore();
    if (store == nullptr)
        return;
    const bool note = noteParamId && store->hasActiveRowFor (noteParamId());
    const bool freq = freqParamId && store->hasActiveRowFor (freqParamId());
    // The store can report changes that concern other parameters, so a repaint follows only when
    // one of the two flags flips.
    if (note != noteModulated || freq != freqModulated)
    {
        noteModulated = note;
        freqModulated = freq;
        repaint();
    }
}

// Returns 2 for the filter handle, 1 for the piano or the root chip and 0 for no target. Free mode
// takes no drops.
int FxSlotStrip::ResOverlay::dropZoneAt (juce::Point<float> p) const
{
    if (view.free)
        return 0;
    if (freqHandleRect().contains (p))
        return 2;
    const bool onPiano = p.x >= pianoLeft() && p.x < pianoRight() && p.y >= 125.0f && p.y < 178.0f;
    if (onPiano || regionAt (p) == regionRootChip)
        return 1;
    return 0;
}

bool FxSlotStrip::ResOverlay::isInterestedInDragSource (const SourceDetails& d)
{
    return d.description.toString().startsWith ("mod:") && onModDropNote && ! view.free;
}

void FxSlotStrip::ResOverlay::itemDragMove (const SourceDetails& d)
{
    const int zone = dropZoneAt (d.localPosition.toFloat());
    // Moves within the same zone cause no repaint; only entering or leaving one does.
    if ((zone == 1) != dropOverPiano || (zone == 2) != dropOverFreq)
    {
        dropOverPiano = zone == 1;
        dropOverFreq = zone == 2;
        repaint();
    }
}

void FxSlotStrip::ResOverlay::itemDragExit (const SourceDetails&)
{
    dropOverPiano = dropOverFreq = false;
    repaint();
}

void FxSlotStrip::ResOverlay::itemDropped (const SourceDetails& d)
{
    const int zone = dropZoneAt (d.localPosition.toFloat());
    // The number after the prefix is the source, so "mod:7" gives 7. Text with no number there
    // gives 0.
    const int source = d.description.toString().fromFirstOccurrenceOf ("mod:", false, false).getIntValue();
    dropOverPiano = dropOverFreq = false;
    if (zone == 1 && onModDropNote)
        onModDropNote (source);
    else if (zone == 2 && onModDropFreq)
        onModDropFreq (source);
    repaint();
}
} // namespace varn
