/*
 * Draws the 16 by 4 grid of detune cells under its row of slot headers and turns mouse gestures,
 * typed text and menu choices into writes to the processor's voicing table. Pointer positions
 * become a Hit through hitAt, and that Hit is passed to the hover, readout, write and reset code.
 * A drag writes the table live, then hands the processor the table from before the press and the
 * current one as a single undo step. Typed values and resets take the same route through
 * commitCell. Painting reads the values straight from the processor, so the board holds no second
 * copy to keep in step.
 */
#include "ui/harmonics/VoicingPanel.h"

#include "engine/voice/Voicing.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ValueEntry.h"

#include <cmath>

namespace varn
{
namespace
{
using Hit = VoicingPanel::SlotBoard::Hit;

const juce::String& dot()
{
    // Built once and shared by reference. The separator is not ASCII, so it has to go through
    // fromUTF8 instead of the plain string constructor.
    static const auto text = juce::String::fromUTF8 (" \xc2\xb7 ");
    return text;
}

// "+" above 0.04, "-" below -0.04, nothing in between.
juce::String signOf (double v) { return v > 0.04 ? "+" : (v < -0.04 ? "-" : ""); }

// Rounds before choosing the sign, so that sign and digits agree: 0.3 gives "0", not "+0", and
// -0.6 gives "-1".
juce::String signedWhole (double v)
{
    const double r = std::round (v);
    return signOf (r) + juce::String ((int) std::abs (r));
}

juce::String signedOneDecimal (double v) { return signOf (v) + juce::String (std::abs (v), 1); }

// The gate for reading and writing a cell. The public methods accept a Hit from outside, so the
// ranges are checked here as well as the kind; a default Hit fails.
bool validCell (const Hit& hit) noexcept
{
    return hit.kind == 2 && hit.slot >= 0 && hit.slot < 16 && hit.lane >= 0 && hit.lane < 4;
}
} // namespace

VoicingPanel::SlotBoard::SlotBoard (VoicingPanel& owner, PALIXAudioProcessor& p) : panel (owner), processor (p)
{
    palix::makeDefaultVoicingTable (before.data());
}

// An unfinished drag still becomes an undo step here, so the processor has to outlive the board.
// The panel must not be called on this path: the board is one of its members, and its readout
// string may already be gone.
VoicingPanel::SlotBoard::~SlotBoard() { endOpenDrag(); }

// Commits only a drag that really wrote something; an alt-press still waiting for its release is
// dropped without a reset. All drag state is cleared at the end, so a second call, or a late
// mouseUp, records nothing more.
void VoicingPanel::SlotBoard::endOpenDrag()
{
    hideWatch.disarm();
    if (dragHit.kind == 2 && moved && ! armedReset)
        processor.setVoicingTableWithUndo (before, currentTable(), cellStepName (dragHit));
    dragHit = {};
    moved = false;
    armedReset = false;
}

// Columns repeat every 14 pixels from x = 19 and rows every 18 from y = 14, and the gap pixel
// after a box counts as part of that box. For example (50, 40) gives slot 31 / 14 = 2 and lane 26
// / 18 = 1. The test for x >= 19 comes before the division because integer division would round
// small negative offsets to slot 0.
Hit VoicingPanel::SlotBoard::hitAt (int x, int y) noexcept
{
    if (x >= 19 && (x - 19) / 14 <= 15)
    {
        const int s = (x - 19) / 14;
        if (y >= 1 && y <= 13)
            return { 1, s, -1 };
        if (y >= 14 && y <= 85)
            return { 2, s, juce::jlimit (0, 3, (y - 14) / 18) };
    }
    return {};
}

juce::String VoicingPanel::SlotBoard::percentText (float v)
{
    const double p = std::round ((double) v * 1000.0) * 0.1;
    const double whole = std::round (p);
    const auto number = std::abs (p - whole) < 0.05 ? juce::String ((int) std::abs (whole)) : juce::String (std::abs (p), 1);
    return signOf (p) + number + "%";
}

juce::String VoicingPanel::SlotBoard::slotName (int slotIndex) { return "SLOT " + juce::String (slotIndex + 1).paddedLeft ('0', 2); }

// Names both the undo step and the menu header. Slots are counted from one and lanes become
// letters, so slot 4, lane 2 reads "DETUNE GRID: SLOT 05 OSC C".
juce::String VoicingPanel::SlotBoard::cellStepName (const Hit& hit)
{
    return "DETUNE GRID: " + slotName (hit.slot) + " OSC " + juce::String::charToString ((juce::juce_wchar) ('A' + hit.lane));
}

// The pattern is indexed slot by slot with four lanes each: slot 5, lane 2 is entry 22. Indices
// out of range are clamped to the nearest cell.
float VoicingPanel::SlotBoard::defaultCellValue (int slotIndex, int lane) noexcept
{
    return palix::voicingRandom (juce::jlimit (0, 15, slotIndex) * 4 + juce::jlimit (0, 3, lane));
}

// The painted box plus two pixels on each side, because the hover frame reaches half a pixel
// outside the box. Slot 2, lane 1 is painted at (47, 32) with size 13 x 17, and its area is (45,
// 30) with size 17 x 21. A smaller area would leave traces of the frame behind.
juce::Rectangle<int> VoicingPanel::SlotBoard::itemArea (const Hit& hit) noexcept
{
    if (hit.kind == 1)
        return { 17 + 14 * hit.slot, 0, 17, 14 };
    if (hit.kind == 2)
        return { 17 + 14 * hit.slot, 12 + 18 * hit.lane, 17, 21 };
    return {};
}

void VoicingPanel::SlotBoard::repaintItem (const Hit& hit)
{
    if (hit.kind != 0)
        repaint (itemArea (hit));
}

float VoicingPanel::SlotBoard::cellValue (const Hit& hit) const
{
    return validCell (hit) ? processor.getVoicingValue (hit.slot, hit.lane) : 0.0f;
}

// Returns a copy, so a table kept as the "before" state is not changed by later writes.
VoicingPanel::SlotBoard::Table VoicingPanel::SlotBoard::currentTable() const
{
    Table t {};
    processor.getVoicingTable (t.data());
    return t;
}

void VoicingPanel::SlotBoard::updateSoundingSlots (juce::uint32 mask)
{
    if (mask == soundingMask)
        return;
    // XOR leaves just the bits that differ, so only those columns are repainted: going from 0101
    // to 0110 gives 0011, slots 0 and 1.
    const auto changed = mask ^ soundingMask;
    soundingMask = mask;
    for (int s = 0; s < 16; ++s)
        if ((changed >> s) & 1u)
            repaint (18 + 14 * s, 1, 15, 85);
    // A hovered header's text ends in SOUNDING while its slot is lit, so the readout has to follow
    // the mask too.
    panel.setReadout (hovered.kind != 0 ? describeHit (hovered) : juce::String());
}

juce::String VoicingPanel::SlotBoard::describeHit (const Hit& hit) const
{
    if (hit.kind == 2)
    {
        const float v = cellValue (hit);
        auto text = slotName (hit.slot) + dot() + "OSC " + juce::String::charToString ((juce::juce_wchar) ('A' + hit.lane))
                    + dot() + percentText (v);
        if (! panel.isActive())
            return text + " (OFF)";
        // The factor 300 with the final 0.1 rounds to tenths of a cent, with 30 cents for a full
        // cell. A cell of 0.5 with detune at 1 and analog at 0.5 gives 75, shown as "+7.5 CT".
        const double cents = std::round ((double) v * panel.parameterValue ("voicing.detune")
                                         * panel.parameterValue ("voicing.analog") * 300.0)
                             * 0.1;
        return text + " = " + signedOneDecimal (cents) + " CT";
    }
    if (hit.kind != 1)
        return {};

    auto text = slotName (hit.slot);
    if (panel.isActive())
    {
        // The voices' own per-slot character, without the drift that moves over time.
        const float on = 1.0f, analog = panel.parameterValue ("voicing.analog");
        const float cutoff = panel.parameterValue ("voicing.cutoff"), env = panel.parameterValue ("voicing.env");
        const float fm = panel.parameterValue ("voicing.fm"), glide = panel.parameterValue ("voicing.glide");
        const float seed = std::max (0.0f, panel.parameterValue ("voicing.seed"));
        // params holds pointers to the locals above, so they must stay alive until
        // computeVoiceLanes has returned.
        palix::VoicingParams params;
        params.on = &on;
        params.analog = &analog;
        params.cutoff = &cutoff;
        params.env = &env;
        params.fm = &fm;
        params.glide = &glide;
        params.seed = &seed;
        const auto lanes = palix::computeVoiceLanes (params, hit.slot, 0.0);
        text << dot() << "CUT " << signedWhole (lanes.cutoffLane) << " ST "
             << signedWhole (palix::voicingSoftLimit (lanes.cutoffLane)) << " DB" << dot() << "ENV X"
             << juce::String (lanes.envScale, 2) << dot() << "GLIDE X" << juce::String (lanes.glideScale, 2) << dot()
             << "FM X" << juce::String (lanes.fmScale, 2);
    }
    if ((soundingMask >> hit.slot) & 1u)
        text << dot() << "SOUNDING";
    return text;
}

void VoicingPanel::SlotBoard::setHover (const Hit& hit)
{
    // The same item under the pointer still refreshes the readout, since its value may have
    // changed, but needs no repaint.
    if (hit == hovered)
    {
        if (hit.kind != 0)
            panel.setReadout (describeHit (hit));
        return;
    }
    // The old item is repainted before hovered is overwritten; afterwards its position is lost and
    // its frame would stay on screen.
    repaintItem (hovered);
    hovered = hit;
    repaintItem (hovered);
    panel.setReadout (describeHit (hit));
}

// Writes without an undo step; that is left to the caller. The value is rounded to thousandths and
// limited to -1..1, so 0.3337 becomes 0.334, and NaN, which a clamp cannot catch, becomes the
// cell's default.
void VoicingPanel::SlotBoard::writeCell (const Hit& hit, float value)
{
    if (validCell (hit))
    {
        float v = juce::jlimit (-1.0f, 1.0f, std::round (value * 1000.0f) * 0.001f);
        if (std::isnan (value))
            v = defaultCellValue (hit.slot, hit.lane);
        // The processor rounds, clamps and marks the patch dirty; the voices read it at once.
        processor.setVoicingValue (hit.slot, hit.lane, v);
    }
    repaintItem (hit);
}

bool VoicingPanel::SlotBoard::commitCell (const Hit& hit, float value)
{
    if (! validCell (hit))
        return false;
    // The copy has to be taken before writeCell, or both tables given to the undo step would be
    // the same.
    const auto previous = currentTable();
    writeCell (hit, value);
    const bool made = processor.setVoicingTableWithUndo (previous, currentTable(), cellStepName (hit));
    panel.setReadout (describeHit (hit));
    return made;
}

bool VoicingPanel::SlotBoard::resetCell (const Hit& hit)
{
    return validCell (hit) && commitCell (hit, defaultCellValue (hit.slot, hit.lane));
}

bool VoicingPanel::SlotBoard::commitCellText (const Hit& hit, const juce::String& text)
{
    // getDoubleValue reads text without a number as 0, so without this test "abc" would set the
    // cell to zero.
    if (! text.containsAnyOf ("0123456789"))
        return false;
    // Stray characters are dropped and the rest is read as a percentage: "12.5 %" gives 0.125, and
    // "250" is limited to 1. The finite test refuses a digit string too long for a double.
    const auto number = text.retainCharacters ("0123456789.-+");
    const double value = number.getDoubleValue() / 100.0;
    if (! std::isfinite (value))
        return false;
    return commitCell (hit, (float) juce::jlimit (-1.0, 1.0, value));
}

void VoicingPanel::SlotBoard::openCellEntry (const Hit& hit)
{
    if (! validCell (hit))
        return;
    const int w = juce::jmin (60, getWidth()), h = juce::jmin (17, getHeight());
    // Centres the 60 pixel box on the 13 pixel cell, then keeps it inside the board: slot 0 would
    // start at -5 and is moved to 0.
    const int x = juce::jlimit (0, juce::jmax (0, getWidth() - 60), 14 * hit.slot - 5);
    const int y = juce::jlimit (0, juce::jmax (0, getHeight() - 17), 14 + 18 * hit.lane);
    auto text = percentText (cellValue (hit)).removeCharacters ("+");
    if (text.endsWithChar ('%'))
        text = text.dropLastCharacters (1);
    // The entry calls back later, when the board may have been deleted, so the callback holds a
    // SafePointer and refuses the text if the board is gone.
    juce::Component::SafePointer<SlotBoard> safe (this);
    openValueEntry (*this, { x, y, w, h }, text, [safe, hit] (const juce::String& typed)
    {
        return safe != nullptr && safe->commitCellText (hit, typed);
    }, "TYPE A VALUE" + tipSeparator() + "a percent, -100 to +100 (Return sets it, Escape cancels)", 7,
                    "0123456789.-+%");
}

// The numbers match the item IDs in showCellMenu. A menu closed without a choice reports 0 and
// changes nothing.
void VoicingPanel::SlotBoard::handleMenuResult (const Hit& hit, int item)
{
    if (item == 1)
        openCellEntry (hit);
    else if (item == 2)
        resetCell (hit);
}

void VoicingPanel::SlotBoard::showCellMenu (const Hit& hit)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (cellStepName (hit));
    menu.addItem (1, "TYPE VALUE");
    menu.addItem (2, "RESET TO DEFAULT");
    const auto area = localAreaToGlobal (juce::Rectangle<int> (19 + 14 * hit.slot, 14 + 18 * hit.lane, 13, 17));
    juce::Component::SafePointer<SlotBoard> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area), [safe, hit] (int item)
    {
        if (safe != nullptr)
            safe->handleMenuResult (hit, item);
    });
}

void VoicingPanel::SlotBoard::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.x, e.y);
    setMouseCursor (hit.kind == 2 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    setHover (hit);
}

void VoicingPanel::SlotBoard::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the board; its hover and readout stay until mouseUp sets the hover from the
    // release point.
    if (dragHit.kind == 0)
        setHover ({});
}

void VoicingPanel::SlotBoard::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A drag whose release never arrived (the window lost the mouse) is its own step: its
    // cell was written live, and the next press takes its "before" from the table as it is.
    endOpenDrag();
    const auto hit = hitAt (e.x, e.y);
    if (hit.kind != 2)
        return;
    if (e.mods.isRightButtonDown())
    {
        showCellMenu (hit);
        return;
    }
    // Set only for a left press on a cell, so a right-click leaves no drag for mouseUp to commit.
    // The watch is armed for alt-presses as well, so hiding the board also cancels a pending
    // reset.
    dragHit = hit;
    hideWatch.arm (*this);
    if (e.mods.isAltDown())
    {
        armedReset = true;
        return;
    }
    // Must be taken before the first writeCell of the drag, since this is the state that undo
    // returns to.
    before = currentTable();
    lastX = e.x;
    lastY = e.y;
    dragValue = cellValue (hit);
}

void VoicingPanel::SlotBoard::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (dragHit.kind == 0 || armedReset)
        return;
    lastX = e.x;
    // Sideways movement alone does not set moved, so it makes no undo step.
    if (e.y == lastY)
        return;
    moved = true;
    // One pixel is 2 percent, or 0.2 with shift: 10 pixels up add 0.2, or 0.02 with shift. Each
    // event adds only the distance since the last one, so pressing shift in mid-drag causes no
    // jump, and the clamp lets the value turn back at once from either end.
    const float step = e.mods.isShiftDown() ? 0.002f : 0.02f;
    dragValue = juce::jlimit (-1.0f, 1.0f, dragValue + (float) (lastY - e.y) * step);
    lastY = e.y;
    writeCell (dragHit, dragValue);
    if (auto* layer = findFeedbackLayer (this))
        layer->showHint (slotName (dragHit.slot) + "  " + percentText (cellValue (dragHit)));
    panel.setReadout (describeHit (dragHit));
}

void VoicingPanel::SlotBoard::mouseUp (const juce::MouseEvent& e)
{
    hideWatch.disarm();
    // The drag is cleared before anything is committed, so isDragRunning() is already false during
    // the calls below.
    const auto hit = dragHit;
    dragHit = {};
    if (armedReset)
    {
        armedReset = false;
        // The reset waits for the release, so moving the mouse after an alt-press cancels it.
        if (! motion.moved (e))
            resetCell (hit);
        return;
    }
    if (moved)
    {
        processor.setVoicingTableWithUndo (before, currentTable(), cellStepName (hit));
        panel.setReadout (describeHit (hit));
    }
    moved = false;
    setHover (hitAt (e.x, e.y));
}

void VoicingPanel::SlotBoard::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = hitAt (e.x, e.y);
    if (hit.kind == 2)
        openCellEntry (hit);
}

void VoicingPanel::SlotBoard::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const bool panelActive = panel.isActive();
    const auto numberFont = fontForText (cachedFont (2, 9.0f, true), "16");
    for (int s = 0; s < 16; ++s)
    {
        const int x = 19 + 14 * s;
        // Skips columns outside the dirty area, which keeps the single-column repaints from
        // updateSoundingSlots cheap.
        if (! clip.intersects (juce::Rectangle<int> (x, 0, 13, getHeight())))
            continue;
        const bool sounding = ((soundingMask >> s) & 1u) != 0;
        const auto fx = (float) x;
        g.setColour (sounding ? accent : slot);
        g.fillRect (fx, 2.0f, 13.0f, 10.0f);
        if (! sounding)
        {
            g.setColour (juce::Colour (0x0dffecd6));
            g.fillRect (fx, 2.0f, 13.0f, 1.0f);
        }
        g.setFont (numberFont);
        g.setColour (sounding ? onAccentText : dimText);
        g.drawText (juce::String (s + 1), juce::Rectangle<float> (fx, 2.0f, 13.0f, 10.0f), juce::Justification::centred,
                    false);

        for (int l = 0; l < 4; ++l)
        {
            const float t = (float) (14 + 18 * l), y0 = (float) (22 + 18 * l);
            g.setColour (slot);
            g.fillRect (fx, t, 13.0f, 17.0f);
            g.setColour (withAlphaByte (mutedText, 204));
            g.fillRect (fx, y0, 13.0f, 1.0f);
            if (sounding)
            {
                g.setColour (withAlphaByte (accent, 31));
                g.fillRect (fx, t, 13.0f, 17.0f);
            }
            const float v = processor.getVoicingValue (s, l);
            // A full value is 7.5 pixels long and fits the 8 pixels on either side of the centre
            // line; 0.5 gives 3.75. Values below about 0.027 draw no bar, only the line.
            const float b = std::abs (v) * 7.5f;
            if (b > 0.2f)
            {
                g.setColour (withAlphaByte (operatorColour (l), panelActive ? 242 : 115));
                if (v > 0.0f)
                    g.fillRect (fx + 1.0f, y0 - b, 11.0f, b);
                else
                    g.fillRect (fx + 1.0f, y0 + 1.0f, 11.0f, b);
            }
        }
    }

    // Drawn after the loop so that neighbouring columns cannot paint over the frame.
    if (hovered.kind != 0)
    {
        const auto r = hovered.kind == 1 ? juce::Rectangle<float> ((float) (19 + 14 * hovered.slot), 2.0f, 13.0f, 10.0f)
                                         : juce::Rectangle<float> ((float) (19 + 14 * hovered.slot),
                                                                   (float) (14 + 18 * hovered.lane), 13.0f, 17.0f);
        g.setColour (withAlphaByte (ink, 140));
        g.drawRect (r.expanded (0.5f), 1.0f);
    }
}

// The help text repeats facts set elsewhere in this class: the 30 cent scale from describeHit and
// the shift, double-click and alt-click gestures. Change them together.
void VoicingPanel::SlotBoard::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    visit ({ 18, 1, 225, 12 }, "VOICE SLOTS",
           "VOICE SLOTS" + sep
               + "the synth's 16 voice slots: a slot lights while a note sounds on it (poly plays successive notes on "
                 "successive slots while VOICING is on, up to the POLY count; MONO always plays slot 1, so its character "
                 "is that one slot's; UNISON copies share their note's slot)");
    visit ({ 0, 13, 243, 73 }, "DETUNE GRID",
           "DETUNE GRID" + sep
               + u8 ("a fixed pitch offset per voice slot (column) and osc A..D (row): the bar runs up = sharp, down = "
                     "flat from the centre line \xc2\xb7 DETUNE and ANALOG scale it (a full cell = 30 cents at 100% / "
                     "100%; DETUNE 0 = no detune, the rows are then pure mod lanes); a tiny offset on a modulator "
                     "changes the FM timbre too \xc2\xb7 each row is ALSO the mod source VOICE A..D (drag its tab onto "
                     "any knob): a voice reads its own slot's cell, so a chord spreads \xc2\xb7 drag a cell up / down "
                     "(shift = fine) \xc2\xb7 ")
               + u8 ("double-click = type a value \xc2\xb7 alt-click = reset to default")
               + u8 (" \xc2\xb7 RANDOMISE GRID fills it with a new set (the default is a fixed pattern, so switching "
                     "VOICING on already detunes)"));
}
} // namespace varn
