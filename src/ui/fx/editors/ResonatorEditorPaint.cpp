// What the RESONATOR editor draws and the help each of its regions answers with.

#include "ui/fx/editors/ResonatorEditor.h"

#include "engine/voice/ScaleLock.h"
#include "params/FxValueUnits.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModRing.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
// Fills and inks of the piano and controls. In paintPiano a lit colour wins over the scale state.
// The out colours and blackIn come into play only when the model's source is 2; otherwise unlit
// keys take whiteUnlit or blackUnlit.
const juce::Colour whiteLit { 0xffe58cf2 }, whiteUnlit { 0xffd4d2d6 }, whiteOut { 0xff4a484d };
const juce::Colour blackLit { 0xff9a4aa9 }, blackUnlit { 0xff1c1a1e }, blackIn { 0xff36323a }, blackOut { 0xff0e0d0f };
const juce::Colour onFill { 0xff43200f }, offFill { 0xff100f10 }, offEdge { 0xff3a3437 };
// badgeInk goes on the accent fill of resonator 0's badge; otherFill and otherRim make the badge
// of the other resonators, so the root stands out on the piano.
const juce::Colour badgeInk { 0xff1a0a00 }, otherFill { 0xff1d1220 }, otherRim { 0xffefd2f5 };
const juce::Colour plainTab { 0xffc3bdb8 };

juce::Font chipFont() { return cachedFont (1, 8.0f, true, 0.03f); }
juce::Font tabFont() { return cachedFont (1, 7.5f, true, 0.06f); }

// Lightens a colour by scaling each channel's distance from 255 by keep: 1 leaves the colour as it
// is, 0 gives white. With keep 10/11 a red of 212 is 43 away from white, keeps 39.1 of that and
// becomes 216. Alpha is untouched. keep has to stay within 0..1, or the result can leave the byte
// range it is cast to.
juce::Colour towardWhite (juce::Colour c, float keep)
{
    auto ch = [keep] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::String numerals (const std::vector<int>& list)
{
    juce::StringArray parts;
    for (int r : list)
        parts.add (romanNumeral (r));
    return parts.joinIntoString (" + ");
}

// The model counts gain in half-decibel steps, so a stored -7 is formatted as -3.5 dB.
juce::String gainText (int steps) { return palix::formatDecibels (steps * 0.5).toUpperCase(); }

void paintChip (juce::Graphics& g, juce::Rectangle<float> chip, float keyX, juce::Colour fill, juce::Colour text,
                const juce::String& caption)
{
    g.setColour (fill);
    g.fillRect (chip);
    // The pointer aims at the key but stays 3 px inside the chip's ends, so its 5 px base remains
    // under the chip when the two are not aligned. For a chip from 100 to 130 and a key at 95 the
    // tip sits at 103. The clamp needs a chip at least 6 px wide.
    const float px = std::clamp (keyX, chip.getX() + 3.0f, chip.getRight() - 3.0f);
    juce::Path pointer;
    pointer.addTriangle (px - 2.5f, chip.getBottom(), px + 2.5f, chip.getBottom(), px, chip.getBottom() + 2.5f);
    g.fillPath (pointer);
    g.setColour (text);
    g.setFont (chipFont());
    g.drawText (caption, chip, juce::Justification::centred, false);
}

// c is the middle of the triangle's box, w its length along the pointing direction and h its
// height. It fills with the colour the caller has set last.
void paintTriangle (juce::Graphics& g, juce::Point<float> c, bool left, float w, float h)
{
    juce::Path t;
    if (left)
        t.addTriangle (c.x + w * 0.5f, c.y - h * 0.5f, c.x + w * 0.5f, c.y + h * 0.5f, c.x - w * 0.5f, c.y);
    else
        t.addTriangle (c.x - w * 0.5f, c.y - h * 0.5f, c.x - w * 0.5f, c.y + h * 0.5f, c.x + w * 0.5f, c.y);
    g.fillPath (t);
}
} // namespace

// ---- help --------------------------------------------------------------------------------
juce::String FxSlotStrip::ResOverlay::keyTooltip (int k) const
{
    // k counts keys from the left of the view (0..24), while key is the note number the scale test
    // and the MIDI distance need. A call that mixes the two is wrong by viewStart.
    const int key = viewStart + k;
    // noteOnKey answers with an index into the model's notes, or a negative value when no
    // resonator rings on this key; the help then explains what a click would light.
    const int r = noteOnKey (k);
    juce::String text;
    if (r < 0)
    {
        if (view.model.source == 2 && ! palix::isNoteInScale (key, view.scaleRoot, view.scaleMask))
            text = "not in the SCALE bar's scale: a click lights the nearest note of the scale (up to five notes)";
        else
            text = "click to make this note ring (up to five: turn one off first when five are lit)";
    }
    else
    {
        // Several resonators can share a key. The text names them together first, then gives the
        // details of r alone, since GAIN, FINE and SIDE are kept per resonator.
        const auto list = resonatorsOnKey (k);
        if (list.size() > 1)
            text << "resonators " << numerals (list) << " both ring this note (right-click lists each one). ";
        const auto& note = view.model.notes[(size_t) r];
        text << "resonator " << romanNumeral (r);
        if (r == 0)
            text << " (ROOT, the lowest)";
        const char* sides[3] = { "L+R", "L", "R" };
        // The plus sign is added by hand because a positive number prints without one; zero and
        // negative values stay as they are. Clamping side keeps the lookup inside the three names.
        text << ": GAIN " << gainText (note.gain) << ", FINE " << (note.fine > 0 ? "+" : "") << note.fine << " CT, SIDE "
             << sides[std::clamp (note.side, 0, 2)] << ". Click = turn it off, drag sideways = move it";
        if (view.model.source == 2)
            text << " (to a note of the scale)";
        text << ", right-click = GAIN / FINE / SIDE, Alt-click = RESET GAIN + FINE";
    }
    // With source 1 the keys stand for distances from note 60: key 64 reads +4, key 57 reads -3
    // and key 60 itself reads +0.
    if (view.model.source == 1)
        text << ". MIDI: the piano is drawn as if you play C4, so this key = " << (key - 60 >= 0 ? "+" : "") << (key - 60)
             << " semitones from the note you play";
    text << ". One undo step per click or drag";
    return text;
}

// Reports the regions in a fixed order: tabs, hot spots, filter handle, chips, then keys from
// black to white. It reads the same rectangles that the painting and hit testing share, so moving
// a control moves its help too.
void FxSlotStrip::ResOverlay::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    for (int i = 0; i < 2; ++i)
    {
        const juce::String word = i == 0 ? "TUNED" : "FREE";
        static const char* const help[2] = {
            "five tuned resonators: each lit piano key is a string (or a pipe, MODE B) tuned to that note, ringing with whatever goes into the unit through the input FILTER. SOURCE KEY = fixed notes, MIDI = they follow the notes you play, SCALE = degrees of the SCALE bar's scale. One undo step per click",
            "one wild feedback comb filter: a short feedback delay that rings at one pitch and every harmonic of it. FREQ is its pitch, FEEDBACK (positive = all harmonics, negative = odd only) its ring, DAMP darkens each repeat, DRIVE saturates the loop, STACK puts up to four in series, FOLLOW MIDI tunes it to the keys. Switching tab keeps the knob slots in place. One undo step per click"
        };
        // The region is the painted 34 by 12 cell with one pixel added on each side, so the two
        // neighbouring tabs overlap by 2 px (36..72 and 70..106).
        visit ({ 36 + 34 * i, 12, 36, 14 }, word, "RESONATOR " + word + sep + help[i]);
    }
    for (const auto& h : spots)
    {
        if (h.heading)
            continue;
        // A switch reports its exactArea as it stands; other spots get a small margin around their
        // area. Headings were skipped above, as they are plain captions.
        const auto area = h.isSwitch ? h.exactArea : h.area.expanded (1.0f, 0.5f);
        visit (area.toNearestInt(), h.label, h.title + sep + h.help);
    }
    // What follows belongs to the piano and its input filter, which the FREE view does not draw.
    if (view.free)
        return;
    // An empty rectangle means there is no handle to point at, and the same convention serves the
    // two chips below.
    if (const auto handle = freqHandleRect(); ! handle.isEmpty())
    {
        juce::String text = "FILTER FREQ" + sep
                          + "the input filter's frequency: drag the handle left / right (SHIFT = fine), double-click to TYPE it (120, 2.5KHZ), Alt-click = RESET TO DEFAULT, right-click for MIDI LEARN / KEY MOD / ADD MODULATION, drop a mod source on it. One undo step per drag";
        if (freqModulated)
            text << " (it is modulated: the handle moves live)";
        visit (handle.toNearestInt(), "FREQ", text);
    }
    if (const auto chip = rootChipRect(); ! chip.isEmpty())
    {
        juce::String text = "ROOT (I)" + sep
                          + "resonator I, the lowest note: everything else is counted over it. Drag its key sideways to move it, click a key under it to make a new I. Right-click for NOTE's MIDI LEARN / KEY MOD / ADD MODULATION, drop a mod source on the piano to modulate NOTE (the five move together)";
        if (noteModulated)
            text << " (NOTE is modulated)";
        visit (chip.toNearestInt(), "ROOT", text);
    }
    if (const auto chip = yourNoteChipRect(); ! chip.isEmpty())
        visit (chip.toNearestInt(), "YOUR NOTE",
               "YOUR NOTE" + sep + "SOURCE MIDI: the note you play, drawn as C4. The lit keys keep their distance from it, so playing E2 rings them all 2 octaves and a third lower");
    // Pass 0 takes the black keys and pass 1 the white ones, so a visitor meets a black key before
    // the white keys it lies over. Keep this order: it is the reverse of the painting order, where
    // black keys come last to end up on top.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < 25; ++k)
        {
            if (isBlackKey (viewStart + k) != (pass == 0))
                continue;
            juce::String title = keyName (k);
            const auto list = resonatorsOnKey (k);
            if (! list.empty())
                title << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << numerals (list);
            // The smallest integer container rounds outward, so the region covers the whole
            // fractional hit rectangle of the key.
            visit (keyHitRect (k).getSmallestIntegerContainer(), title, title + sep + keyTooltip (k));
        }
}

// ---- painting ----------------------------------------------------------------------------
void FxSlotStrip::ResOverlay::paint (juce::Graphics& g)
{
    // Hovering and ring levels repaint small areas, so the parts are tested against the clip
    // before they are drawn. The piano's test area starts at y 113, above the keys at 125, and has
    // to enclose whatever paintPiano draws.
    const auto clip = g.getClipBounds().toFloat();
    if (! view.free)
    {
        const float L = pianoLeft(), R = pianoRight();
        if (clip.intersects (juce::Rectangle<float> (L - 2.0f, 113.0f, R - L + 4.0f, 67.0f)))
            paintPiano (g);
        // Called without a clip test here because it tests its own pieces one by one.
        paintTunedControls (g);
    }
    if (clip.intersects (juce::Rectangle<float> (37.0f, 13.0f, 68.0f, 12.0f)))
        paintTabs (g);
    if (view.free)
        paintFreeControls (g);
}

void FxSlotStrip::ResOverlay::paintTabs (juce::Graphics& g)
{
    paintWell (g, { 37.0f, 13.0f, 68.0f, 12.0f }, wellTop, wellBot);
    g.setFont (tabFont());
    for (int i = 0; i < 2; ++i)
    {
        const float x = 37.0f + 34.0f * (float) i;
        // True for exactly one tab: i 1 matches when view.free is set and i 0 when it is not.
        const bool active = (i == 1) == view.free;
        if (active)
        {
            // The cast picks the 0..255 overload of withAlpha, where 0x33 is 20 percent. A plain
            // int would be ambiguous between that one and the 0..1 float overload.
            g.setColour (accent.withAlpha ((juce::uint8) 0x33));
            g.fillRect (x + 1.0f, 14.0f, 32.0f, 10.0f);
            g.setColour (accent);
            g.drawRect (juce::Rectangle<float> (x + 0.5f, 13.5f, 33.0f, 11.0f), 1.0f);
        }
        g.setColour (active ? accentText : (hovered == i ? highlight : plainTab));
        g.drawText (i == 0 ? "TUNED" : "FREE", juce::Rectangle<float> (x, 13.0f, 34.0f, 12.0f), juce::Justification::centred, false);
    }
}

// Draws from back to front: a second badge peeking out, the ring glow, the main badge with its
// numeral, then the gain dot. The order is what lets the later discs cover the middle of the
// earlier ones.
void FxSlotStrip::ResOverlay::paintBadge (juce::Graphics& g, int k, juce::Point<float> c)
{
    const auto list = resonatorsOnKey (k);
    if (list.empty())
        return;
    const int r = list.front();
    if (list.size() > 1)
    {
        // The second resonator on the key shows as a disc shifted 3 px right and up, without a
        // numeral. Further ones are not drawn; the key's help lists them.
        const int other = list[1];
        g.setColour (other == 0 ? accent : otherFill);
        g.fillEllipse (c.x + 3.0f - 5.25f, c.y - 3.0f - 5.25f, 10.5f, 10.5f);
        g.setColour (other == 0 ? badgeInk : otherRim);
        g.drawEllipse (c.x + 3.0f - 5.25f, c.y - 3.0f - 5.25f, 10.5f, 10.5f, 1.0f);
    }
    // The glow follows the front resonator's level, stepped in 32nds: step 16 gives an alpha of
    // 0.275, and steps from 32 on stay at 0.55. Its radius of 7.25 against the badge's 5.25 leaves
    // a 2 px halo once the badge covers the centre.
    if (const int s = ringStep[(size_t) r]; s > 0)
    {
        g.setColour (brightText.withAlpha ((float) std::min (s, 32) / 32.0f * 0.55f));
        g.fillEllipse (c.x - 7.25f, c.y - 7.25f, 14.5f, 14.5f);
    }
    g.setColour (r == 0 ? accent : otherFill);
    g.fillEllipse (c.x - 5.25f, c.y - 5.25f, 10.5f, 10.5f);
    g.setColour (r == 0 ? badgeInk : otherRim);
    g.drawEllipse (c.x - 5.25f, c.y - 5.25f, 10.5f, 10.5f, 1.0f);
    g.setColour (r == 0 ? badgeInk : brightText);
    g.setFont (cachedFont (1, 7.0f, true, 0.0f));
    g.drawText (romanNumeral (r), juce::Rectangle<float> (c.x - 8.0f, c.y - 5.0f, 16.0f, 10.0f), juce::Justification::centred, false);
    // The dot marks a gain other than 0 dB. One stored step is 0.5 dB, well over the threshold, so
    // a single step already shows it.
    if (std::abs ((float) view.model.notes[(size_t) r].gain * 0.5f) > 0.05f)
    {
        g.setColour (otherFill);
        g.fillEllipse (c.x + 2.5f, c.y - 6.5f, 4.0f, 4.0f);
        g.setColour (brightText);
        g.fillEllipse (c.x + 3.0f, c.y - 6.0f, 3.0f, 3.0f);
    }
}

void FxSlotStrip::ResOverlay::paintPiano (juce::Graphics& g)
{
    const bool scale = view.model.source == 2;
    // The key a drag would land on. It is -1 without a drag, or while the pointer is back on the
    // pressed key, and then matches no k, so nothing is outlined.
    const int target = keyDragging && dragTarget != pressKey ? dragTarget : -1;
    // White keys go first because the black keys of the second loop are painted over their upper
    // part.
    for (int k = 0; k < 25; ++k)
    {
        const int key = viewStart + k;
        if (isBlackKey (key))
            continue;
        const auto r = keyRect (k);
        const bool lit = noteOnKey (k) >= 0;
        const bool out = scale && ! palix::isNoteInScale (key, view.scaleRoot, view.scaleMask);
        auto colour = lit ? whiteLit : (out ? whiteOut : whiteUnlit);
        // Region ids 200 to 224 are the keys by view position. Lit keys keep their colour under
        // the pointer, so hovering cannot be mistaken for a change of state.
        if (! lit && hovered == 200 + k)
            colour = towardWhite (colour, 10.0f / 11.0f);
        g.setColour (colour);
        g.fillRect (r.getX() + 0.375f, 125.0f, r.getWidth() - 0.75f, 53.0f);
        if (k == target)
        {
            g.setColour (accent);
            g.drawRect (r, 1.0f);
        }
        // The ink follows the fill: dark on lit and normal keys, light on the dark fill of a key
        // outside the scale.
        g.setColour (lit ? juce::Colour (0xff2a0f30) : (out ? juce::Colour (0xffd6d6da) : juce::Colour (0xff1b1a1d)));
        g.setFont (chipFont());
        // The text box reaches 2 px past the key on both sides, giving a name slightly wider than
        // the key room to be drawn.
        g.drawText (keyName (k), juce::Rectangle<float> (r.getX() - 2.0f, 167.5f, r.getWidth() + 4.0f, 9.0f), juce::Justification::centred, false);
        if (lit)
            paintBadge (g, k, { r.getCentreX(), 163.0f });
    }
    for (int k = 0; k < 25; ++k)
    {
        const int key = viewStart + k;
        if (! isBlackKey (key))
            continue;
        const auto r = keyRect (k);
        const bool lit = noteOnKey (k) >= 0;
        // Lit comes before the scale state, as for the white keys. Inside the scale a black key is
        // painted lighter than usual and outside it darker, so the playable ones stand out.
        juce::Colour colour = blackUnlit;
        if (lit)
            colour = blackLit;
        else if (scale)
            colour = palix::isNoteInScale (key, view.scaleRoot, view.scaleMask) ? blackIn : blackOut;
        if (! lit && hovered == 200 + k)
            colour = towardWhite (colour, 0.8f);
        const juce::Rectangle<float> body (r.getX() + 0.25f, 125.0f, r.getWidth() - 0.5f, 30.5f);
        g.setColour (colour);
        g.fillRect (body);
        // The edge carries the drag target, then the lit state. The target has to win, since a
        // drag may pass over a key that is already lit.
        g.setColour (k == target ? accent : (lit ? whiteLit : keyBlackEdge));
        g.drawRect (body, 1.0f);
        if (lit)
        {
            // A black key is too narrow for the name on one line, so the first two characters go
            // above and the rest below: a name like Db4 would read Db over 4. A change in how
            // keyName spells notes has to keep this split in mind.
            const auto name = keyName (k);
            g.setColour (brightText);
            g.setFont (chipFont());
            const float cx = r.getCentreX();
            g.drawText (name.substring (0, 2), juce::Rectangle<float> (cx - 8.0f, 127.0f, 16.0f, 9.0f), juce::Justification::centred, false);
            g.drawText (name.substring (2), juce::Rectangle<float> (cx - 8.0f, 134.5f, 16.0f, 9.0f), juce::Justification::centred, false);
            paintBadge (g, k, { cx, 149.5f });
        }
    }
    if (const auto chip = rootChipRect(); ! chip.isEmpty())
    {
        // With source 1 and a rootNote of 48 a single chip carries both captions, and paintChip
        // gets the wider text.
        const bool yours = view.model.source == 1 && view.rootNote == 48;
        const float kx = keyRect (keyOfResonator (0) - viewStart).getCentreX();
        paintChip (g, chip, kx, accent, badgeInk, yours ? juce::String (juce::CharPointer_UTF8 ("ROOT \xc2\xb7 YOUR NOTE")) : juce::String ("ROOT"));
        if (noteModulated)
            paintModulatedMarker (g, { chip.getRight() + 3.0f, chip.getCentreY() });
        if (hovered == regionRootChip)
        {
            g.setColour (brightText.withAlpha ((juce::uint8) 153));
            g.drawRect (chip.expanded (1.0f), 1.0f);
        }
    }
    // Note 60 is turned into a view position for the pointer: with the view starting at 48 it is
    // key 12. The chip is drawn after the keys so that its pointer lies on top.
    if (const auto chip = yourNoteChipRect(); ! chip.isEmpty())
        paintChip (g, chip, keyRect (60 - viewStart).getCentreX(), juce::Colour (0xffe2e2e5), juce::Colour (0xff111111), "YOUR NOTE");
    // Drawn last so that the frame stays visible over keys and chips while a modulation source
    // hovers over the piano.
    if (dropOverPiano)
    {
        g.setColour (accentText.withAlpha ((juce::uint8) 204));
        g.drawRect (juce::Rectangle<float> (pianoLeft() - 1.0f, 124.0f, pianoRight() - pianoLeft() + 2.0f, 55.0f), 1.0f);
    }
}

void FxSlotStrip::ResOverlay::paintTunedControls (juce::Graphics& g)
{
    const auto clip = g.getClipBounds().toFloat();
    // The radio spots share one box. Their areas are merged first because the box has to be
    // painted before the spots that sit on it.
    juce::Rectangle<float> sources;
    for (const auto& h : spots)
        if (h.radio)
            sources = sources.isEmpty() ? h.area : sources.getUnion (h.area);
    if (! sources.isEmpty() && clip.intersects (sources.expanded (1.5f)))
    {
        g.setColour (juce::Colour (0xff0d0c0d));
        g.fillRect (sources.expanded (1.5f));
        g.setColour (offEdge);
        g.drawRect (sources.expanded (1.5f), 1.0f);
    }
    // Hover ids are 100 plus the position in spots, not the spot's own id, so the loop needs the
    // index. Reordering spots while something is hovered would light another control.
    for (size_t n = 0; n < spots.size(); ++n)
    {
        const auto& h = spots[n];
        if (! clip.intersects (h.area.expanded (2.0f)))
            continue;
        const bool hot = hovered == 100 + (int) n;
        const auto a = h.area;
        if (h.radio)
        {
            // A radio that is off paints no background and lets the shared box show through.
            if (h.on)
            {
                g.setColour (onFill);
                g.fillRect (a);
                g.setColour (accent);
                g.drawRect (a, 1.0f);
            }
            g.setColour (h.on ? accentText : (hot ? brightText : juce::Colour (0xffcfcfd2)));
            g.setFont (tabFont());
            g.drawText (h.label, a, juce::Justification::centred, false);
        }
        else if (h.isSwitch)
        {
            g.setColour (h.on ? onFill : offFill);
            g.fillRect (a);
            g.setColour (h.on ? accent : (hot ? dimText : offEdge));
            g.drawRect (a, 1.0f);
            g.setColour (h.on ? accentText : (hot ? brightText : juce::Colour (0xff9d9da3)));
            // Switches 13 and 17 take the slightly larger face; the others use the tabs' font.
            g.setFont ((h.id == 13 || h.id == 17) ? cachedFont (1, 8.0f, true, 0.06f) : tabFont());
            g.drawText (h.label, a, juce::Justification::centred, false);
        }
        else if (h.arrow)
        {
            g.setColour (offFill);
            g.fillRect (a);
            g.setColour (offEdge);
            g.drawRect (a, 1.0f);
            // Dimmed is tested before hot, so an arrow that cannot be used does not light up under
            // the pointer.
            g.setColour (h.dimmed ? dimText.withAlpha (0.4f) : (hot ? brightText : juce::Colour (0xffdddddd)));
            // Arrow spot 18 points left and the remaining arrow spots point right.
            paintTriangle (g, a.getCentre(), h.id == 18, 5.0f, 9.0f);
        }
        else if (h.id == 7)
        {
            // The shape selector is one spot with three parts: an arrow at either end and the name
            // with a menu triangle between them. Its inner positions go through ux(), so dividers,
            // arrows and label keep their places relative to each other when the editor's width
            // changes.
            g.setColour (offFill);
            g.fillRect (a);
            g.setColour (shapeMenuIsOpen ? accent : offEdge);
            g.drawRect (a, 1.0f);
            g.setColour (juce::Colour (0xff2c292c));
            g.drawVerticalLine (juce::roundToInt (ux (118.0f)), a.getY() + 2.0f, a.getBottom() - 2.0f);
            g.drawVerticalLine (juce::roundToInt (ux (298.0f)), a.getY() + 2.0f, a.getBottom() - 2.0f);
            g.setColour (hot ? brightText : juce::Colour (0xffdddddd));
            paintTriangle (g, { ux (109.75f), a.getCentreY() }, true, 4.0f, 7.0f);
            paintTriangle (g, { ux (306.25f), a.getCentreY() }, false, 4.0f, 7.0f);
            juce::Path down;
            const float dx = ux (288.0f), dy = a.getCentreY();
            down.addTriangle (dx - 3.0f, dy - 1.5f, dx + 3.0f, dy - 1.5f, dx, dy + 2.0f);
            g.fillPath (down);
            // The label ends at unit 278 to leave the stretch up to the divider at 298 free for
            // the menu triangle at 288.
            drawSoftBoldText (g, h.label, { ux (120.0f), a.getY(), ux (278.0f) - ux (120.0f), a.getHeight() },
                              juce::Justification::centred, accent, cachedFont (1, 8.0f, true, 0.06f), true);
        }
        else if (h.id == 14)
        {
            g.setColour (offFill);
            g.fillRect (a);
            g.setColour (hot ? dimText : offEdge);
            g.drawRect (a, 1.0f);
            const juce::Rectangle<float> icon (a.getX() + 3.0f, a.getY() + 3.0f, 14.0f, a.getHeight() - 6.0f);
            juce::Path curve;
            const float x0 = icon.getX(), x1 = icon.getRight(), top = icon.getY() + 1.0f, bottom = icon.getBottom();
            // A small response curve for the filter type: 0 low pass, 1 band pass, 2 high pass, 3
            // notch, the order of the filter menu's entries. The clamp draws an out-of-range type
            // as the nearest known one.
            switch (std::clamp (view.model.filterType, 0, 3))
            {
                case 0: curve.startNewSubPath (x0, top); curve.lineTo (x0 + 7.0f, top); curve.quadraticTo (x1 - 2.0f, top, x1, bottom); break;
                // A quadratic curve rises only halfway to its control point, so that point sits
                // above the icon's top to make the hump tall enough.
                case 1: curve.startNewSubPath (x0, bottom); curve.quadraticTo (icon.getCentreX(), top - 4.0f, x1, bottom); break;
                case 2: curve.startNewSubPath (x0, bottom); curve.quadraticTo (x0 + 2.0f, top, x0 + 7.0f, top); curve.lineTo (x1, top); break;
                default: curve.startNewSubPath (x0, top); curve.lineTo (icon.getCentreX() - 2.5f, top); curve.lineTo (icon.getCentreX(), bottom);
                         curve.lineTo (icon.getCentreX() + 2.5f, top); curve.lineTo (x1, top); break;
            }
            // With the filter off the curve turns grey but keeps its shape, so the chosen type can
            // still be read.
            g.setColour (view.model.filterOn ? juce::Colour (0xffe2e2e5) : juce::Colour (0xff8a8a90));
            g.strokePath (curve, juce::PathStrokeType (1.0f));
            juce::Path down;
            const float dx = a.getRight() - 5.5f, dy = a.getCentreY();
            down.addTriangle (dx - 2.0f, dy - 1.0f, dx + 2.0f, dy - 1.0f, dx, dy + 1.5f);
            g.fillPath (down);
        }
    }
    // Adds the modulation marker and drop frame over the controls. During a drop the marker
    // appears even when FREQ is not modulated yet.
    if (freqModulated || dropOverFreq)
        if (const auto handle = freqHandleRect(); ! handle.isEmpty())
        {
            paintModulatedMarker (g, { handle.getRight(), handle.getCentreY() });
            if (dropOverFreq)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 230));
                g.drawRect (handle.reduced (1.0f), 1.0f);
            }
        }
}

void FxSlotStrip::ResOverlay::paintFreeControls (juce::Graphics& g)
{
    const auto clip = g.getClipBounds().toFloat();
    // One pass finds out whether a spot needs repainting and merges the radio areas for the well
    // behind them.
    bool touched = false;
    juce::Rectangle<float> stacks;
    for (const auto& h : spots)
    {
        touched = touched || clip.intersects (h.area.expanded (2.0f));
        if (h.radio)
            stacks = stacks.isEmpty() ? h.area : stacks.getUnion (h.area);
    }
    // It is all or nothing here: once one spot is touched the loop below paints the whole set, and
    // the graphics clip discards what lies outside.
    if (! touched)
        return;
    if (! stacks.isEmpty())
        paintWell (g, stacks, wellTop, wellBot);
    g.setFont (tabFont());
    for (size_t n = 0; n < spots.size(); ++n)
    {
        const auto& h = spots[n];
        const bool hot = hovered == 100 + (int) n;
        // Headings come first in the chain and ignore hot, since they do not react to the pointer.
        if (h.heading)
        {
            g.setColour (dimText);
            g.drawText (h.label, h.area, juce::Justification::centredLeft, false);
        }
        else if (h.radio)
        {
            if (h.on)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 0x33));
                g.fillRect (h.area.reduced (1.0f));
                g.setColour (accent);
                g.drawRect (h.area.reduced (1.0f), 1.0f);
            }
            g.setColour (h.on ? accentText : (hot ? highlight : plainTab));
            g.drawText (h.label, h.area, juce::Justification::centred, false);
        }
        else if (h.lamp)
        {
            // The LED is centred 10 px into the area and the label starts at 20 px, so the whole
            // area, lamp and text, lights the label on hover.
            paintLed (g, { h.area.getX() + 10.0f, h.area.getCentreY() }, 5.0f, h.on, 1.0f);
            g.setColour ((h.on || hot) ? highlight : plainTab);
            g.drawText (h.label, h.area.withTrimmedLeft (20.0f), juce::Justification::centredLeft, false);
        }
    }
}
} // namespace varn
