/*
 * Draws and edits one operator's wavetable settings. Parameter attachments copy the tree's values
 * into plain fields, the poll supplies live modulation offsets, and effectivePos and effectiveWarp
 * join the two for the readout, the caption and the stack. Edits run the other way: a press or
 * drag writes to the parameter, and the attachment's callback then updates the field and repaints.
 * The table is not kept here but fetched again for each drawing, so a change message needs no more
 * than a repaint. The wells and labels of paintChrome sit at fixed positions that paint, the hit
 * tests and the tip regions repeat, so these must change together.
 */
#include "ui/osc/WavetablePanel.h"

#include "engine/voice/UserWavetable.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// The bytes are UTF-8 for a middle dot, so they go through fromUTF8: juce::String's plain char
// constructor expects ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
// Rows start between x = 8 and x = 22 (see rowX in paintStack), so the rightmost trace ends at
// 186, inside the 194 wide well.
constexpr float traceWidth = 164.0f;

juce::String offOrPercent (double v)
{
    const int n = (int) std::round (v * 100.0);
    return n == 0 ? juce::String ("OFF") : juce::String (n);
}

const juce::StringArray& modeNames() { return palix::wavetableModeNames; }
const juce::StringArray& tableNames() { return palix::wavetableNames; }

// Left and top edges are inside, right and bottom edges outside, so two rectangles that share an
// edge never both claim a point.
bool inRect (juce::Point<float> p, float x, float y, float w, float h) noexcept
{
    return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
}
} // namespace

// Modes 0, 2 and 3 blend from the plain phase to a shaped one by w, so w = 0 leaves the phase as
// it was; mode 1 scales the phase instead. An unknown mode returns G unchanged.
float warpPhase (int mode, float G, float w) noexcept
{
    // Kept just under 1 so that the end of the cycle stays in the last step of mode 3, and does
    // not wrap to 0 in mode 1 while w is 0.
    const float I = std::min (G, 0.9999f);
    switch (mode)
    {
        // Blends towards the smoothstep curve 3I² - 2I³: at w = 1 a phase of 0.25 reads 0.15625.
        case 0: return I + w * ((3.0f - 2.0f * I) * I * I - I);
        case 1:
        {
            // The phase runs 1 to 8 times as fast and wraps: at w = 1 a phase of 0.3 becomes 2.4
            // and reads 0.4.
            const float x = (7.0f * w + 1.0f) * I;
            const float f = x - std::floor (x);
            return f >= 1.0f ? 0.0f : f;
        }
        case 2:
        {
            // A triangle that goes up to 1 at mid cycle and back to 0, so at full amount the
            // second half reads the wave backwards: 0.75 reads 0.5.
            const float T = I < 0.5f ? 2.0f * I : 2.0f - 2.0f * I;
            return I + w * (T - I);
        }
        // Sixteen steps, each read at its centre, hence the added 1/32: at w = 1 a phase of 0.3
        // falls in step 4 and reads 0.28125.
        case 3: return I + w * (std::floor (16.0f * I) / 16.0f + 1.0f / 32.0f - I);
        default: return G;
    }
}

//==============================================================================
WavetablePanel::WavetablePanel (PALIXAudioProcessor& p, int index)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, liveMask, [this] (int bits) { onLiveModulation (bits); })
{
    // Makes a callback that stores into the given field by reference. This holds because the
    // fields and the attachments are members of the same panel.
    const auto live = [this] (float& field) {
        return [this, &field] (float v) {
            field = v;
            repaintLive();
        };
    };
    posAttachment = attachIfPresent (tree, prefix + "wtpos", live (pos));
    warpAttachment = attachIfPresent (tree, prefix + "wtwarp", live (warp));
    spreadAttachment = attachIfPresent (tree, prefix + "wtspread", live (spread));
    modeAttachment = attachIfPresent (tree, prefix + "wtmode", [this] (float v) {
        // The parameter arrives as a float, so it is rounded and then clamped to the name list,
        // which paint and captionText index directly.
        warpMode = juce::jlimit (0, modeNames().size() - 1, (int) std::lround (v));
        repaint();
    });
    tableAttachment = attachIfPresent (tree, prefix + "wttable", [this] (float v) {
        tableIndex = juce::jlimit (0, tableNames().size() - 1, (int) std::lround (v));
        repaint();
    });
    // Brings the fields to the parameters' present values, since an attachment otherwise calls
    // back only on a change. An attachment can be null when its parameter is absent, and its field
    // then keeps its default.
    for (auto* a : { posAttachment.get(), warpAttachment.get(), spreadAttachment.get(), modeAttachment.get(),
                     tableAttachment.get() })
        if (a != nullptr)
            a->sendInitialUpdate();

    knobs[0] = makeSourceKnob (*this, tree, prefix + "wtpos", "Pos", palix::formatPercentInt);
    knobs[1] = makeSourceKnob (*this, tree, prefix + "wtwarp", "Warp", offOrPercent);
    knobs[2] = makeSourceKnob (*this, tree, prefix + "wtspread", "Spread", offOrPercent);
    processor.wavetableChangeBroadcaster.addChangeListener (this);
}

WavetablePanel::~WavetablePanel()
{
    // The listener goes first and the timer stops next, so neither calls into a panel that is
    // being taken down. The drag must end while posAttachment still exists, because it closes the
    // gesture through it.
    processor.wavetableChangeBroadcaster.removeChangeListener (this);
    poll.stopTimer();
    endPositionDrag(); // a position drag cut short by closing still ends its gesture
    for (auto& k : knobs)
        k.reset();
}

void WavetablePanel::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }

// Callers keep the returned pointer while they read, so the data stays alive even if the store
// changes its slot meanwhile. It may be null, which the callers treat as a table that is not
// ready.
std::shared_ptr<const palix::wt::Data> WavetablePanel::playable() const { return processor.tableStore.slot (osc); }

// Repaints just the stack and the FRAME readout, each with a margin of 2 pixels around its well,
// because live modulation can call this often. The table box and the chips do not depend on these
// values.
void WavetablePanel::repaintLive()
{
    const int c = (int) stackHeight();
    repaint (-2, 18, 198, c + 4);
    repaint (337, 22, 48, 40);
}

void WavetablePanel::onLiveModulation (int bits)
{
    // Relies on the live entries for POS, WARP and SPREAD being consecutive and in the same order
    // as the knobs array.
    for (int i = 0; i < 3; ++i)
        if ((bits & liveEntry::bit (liveEntry::wtpos + i)) != 0)
            knobs[(size_t) i]->setLiveValue (poll.value (liveEntry::wtpos + i));
    repaintLive();
}

void WavetablePanel::visibilityChanged() { poll.syncToVisibility(); }
void WavetablePanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void WavetablePanel::resized()
{
    for (int i = 0; i < 3; ++i)
        knobs[(size_t) i]->setBounds (199 + 46 * i, 2, 46, 58);
}

//==============================================================================
float WavetablePanel::effectivePos() const noexcept
{
    // The sum is clamped because an offset can push past the ends: a POS of 0.8 with an offset of
    // 0.3 reads 1.0, the last frame.
    const float m = poll.value (liveEntry::wtpos);
    return juce::jlimit (0.0f, 1.0f, m != 0.0f ? pos + m : pos);
}

float WavetablePanel::effectiveWarp() const noexcept
{
    const float m = poll.value (liveEntry::wtwarp);
    return m != 0.0f ? juce::jlimit (0.0f, 1.0f, warp + m) : warp;
}

juce::String WavetablePanel::tableBoxText() const
{
    if (tableIndex != userTable)
        return tableNames()[tableIndex];
    const auto user = processor.getOperatorWavetable (osc);
    return "USER" + dot + (user != nullptr ? outsidenames::markControls (user->name.toUpperCase()) : juce::String ("NONE"));
}

std::pair<juce::String, juce::String> WavetablePanel::frameReadout() const
{
    // The frame number counts from 1 and is the nearest frame: 256 frames at POS 0.5 give 127.5,
    // rounded to 128, shown as F129. A missing or empty table shows the loading text.
    const auto table = playable();
    const int g = table != nullptr ? table->frameCount : 0;
    if (g <= 0)
        return { "--", "LOADING" };
    const int frame = g > 1 ? (int) std::lround (effectivePos() * (float) (g - 1)) + 1 : 1;
    return { "F" + juce::String (frame), "OF " + juce::String (g) };
}

juce::String WavetablePanel::captionText() const
{
    const auto table = playable();
    auto text = "POS " + juce::String ((int) std::round (effectivePos() * 100.0f)) + "%" + dot
                + (table != nullptr ? outsidenames::markControls (table->name.toUpperCase()) : juce::String());
    // The warp part is left out at 0.004 or less, so an unwarped stack shows only the position and
    // the table's name.
    const float w = effectiveWarp();
    if (w > 0.004f)
        text << dot << modeNames()[warpMode] << " " << (int) std::round (w * 100.0f) << "%";
    return text;
}

// Up to 16 rows stand for the whole table. With 64 frames at POS 0.5 the nearest frame is 32, and
// 15 * 32 / 63 rounds to lit row 8. No frames gives the empty layout with zero rows.
WavetablePanel::Stack WavetablePanel::stackFor (int g) const noexcept
{
    Stack s;
    if (g <= 0)
        return s;
    const float c = stackHeight();
    s.rows = std::min (g, 16);
    // The height below the caption, less a margin of 8, is shared among rows + 1 gaps and cannot
    // go negative. A stack height of 100 with 16 rows gives 78 / 17, about 4.6 pixels.
    s.spacing = std::max (0.0f, std::max (0.0f, c + 20.0f - 34.0f) - 8.0f) / (float) (s.rows + 1);
    const int O = g >= 2 ? (int) std::lround (effectivePos() * (float) (g - 1)) : 0;
    s.litRow = s.rows >= 2 ? (int) std::lround ((float) (s.rows - 1) * (float) O / (float) std::max (1, g - 1)) : 0;
    return s;
}

// Spreads the rows evenly over the table, with the first row on frame 0 and the last on frame g -
// 1. Up to 16 frames each row is its own frame; with 64 frames, row 1 shows frame 4.
int WavetablePanel::rowFrame (int row, int rows, int g) noexcept
{
    return rows >= 2 ? (int) std::lround ((float) (g - 1) * (float) row / (float) (rows - 1)) : 0;
}

std::vector<float> WavetablePanel::litTraceSamples (const palix::wt::Data& table) const
{
    const int g = table.frameCount;
    const auto s = stackFor (g);
    const bool modulated = poll.value (liveEntry::wtpos) != 0.0f;
    const float w = juce::jlimit (0.0f, 1.0f, effectiveWarp());
    const auto preview = [&table] (int f, int k) {
        // The point index wraps, so reading past a frame's end gives its start and closes the
        // cycle. An index beyond the preview data gives silence instead of an invalid read.
        const size_t i = (size_t) f * (size_t) palix::wt::kPreviewPoints + (size_t) (k % palix::wt::kPreviewPoints);
        return i < table.preview.size() ? table.preview[i] : 0.0f;
    };
    std::vector<float> out (65);
    if (! modulated && w == 0.0f)
    {
        // With no modulation and no warp the lit row shows its own stored frame, so it lines up
        // with the rows around it and needs no interpolation.
        const int f = rowFrame (s.litRow, s.rows, g);
        for (int k = 0; k <= 64; ++k)
            out[(size_t) k] = preview (f, k);
        return out;
    }
    const int B = g - 1;
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (modulated)
    {
        // Modulation moves smoothly between frames: 64 frames at 0.5 give 31.5, so frames 31 and
        // 32 are mixed half and half. At 1.0 both are the last frame and the blend is 0.
        const float L = effectivePos();
        frameA = juce::jlimit (0, B, (int) std::floor (L * (float) B));
        frameB = std::min (frameA + 1, B);
        blend = L * (float) B - (float) frameA;
    }
    else
        frameA = frameB = s.rows >= 2 ? (int) std::lround ((float) s.litRow * (float) B / (float) (s.rows - 1)) : 0;
    const auto mixed = [&] (int k) { return preview (frameA, k) + (preview (frameB, k) - preview (frameA, k)) * blend; };
    for (int k = 0; k <= 64; ++k)
    {
        const float G = (float) k / 64.0f;
        const float H = w > 0.0f ? warpPhase (warpMode, G, w) : G;
        // The limit just below 1 keeps i at 63 or less. With BEND at full amount, k = 16 has phase
        // 0.25, is warped to 0.15625 and lands exactly on point 10; other positions are
        // interpolated between two points, the last one wrapping to the first.
        const float V = juce::jlimit (0.0f, 0.99999f, H) * 64.0f;
        const int i = (int) std::floor (V);
        const float a = mixed (i % 64), b = mixed ((i + 1) % 64);
        out[(size_t) k] = a + (b - a) * (V - (float) i);
    }
    return out;
}

int WavetablePanel::chipAt (juce::Point<float> p) const noexcept
{
    if (! inRect (p, 199.0f, 68.0f, 184.0f, 14.0f))
        return -1;
    // Four chips of 46 pixels fill the 184 wide strip: x = 250 gives 51 / 46, chip 1. The result
    // is -1 outside the strip.
    return juce::jlimit (0, 3, (int) ((p.x - 199.0f) / 46.0f));
}

//==============================================================================
void WavetablePanel::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int chip = chipAt (p);
    const bool box = inRect (p, 40.0f, 0.0f, 154.0f, 14.0f);
    // The mouse moves far more often than the hover state changes, so a repaint is asked for only
    // on a change.
    if (chip != hoveredChip || box != tableBoxHovered)
    {
        hoveredChip = chip;
        tableBoxHovered = box;
        repaint();
    }
    if (inRect (p, 0.0f, 20.0f, 194.0f, stackHeight()))
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (chip >= 0 || box ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void WavetablePanel::mouseExit (const juce::MouseEvent&)
{
    if (hoveredChip != -1 || tableBoxHovered)
    {
        hoveredChip = -1;
        tableBoxHovered = false;
        repaint();
    }
}

void WavetablePanel::mouseDown (const juce::MouseEvent& e)
{
    // A position drag whose release never arrived (the window lost the mouse) ends first.
    endPositionDrag();
    const auto p = e.position;
    if (const int chip = chipAt (p); chip >= 0)
    {
        // A press on the chip already chosen writes nothing, and neither does one when the mode
        // parameter is absent.
        if (modeAttachment != nullptr && chip != warpMode)
            setChoiceAsOneStep (*this, tree, prefix + "wtmode", (float) chip);
        return;
    }
    // The TABLE label opens the menu as well as the box; the 2 pixel gap between them does not.
    if (inRect (p, 0.0f, 0.0f, 194.0f, 14.0f) && ! inRect (p, 38.0f, 0.0f, 2.0f, 14.0f))
        return showTableMenu();
    if (inRect (p, 0.0f, 20.0f, 194.0f, stackHeight()) && posAttachment != nullptr)
    {
        dragging = true;
        // Set before the first setPosFromDrag so that a shift press has a distance of 0 and leaves
        // the position where it is, while a plain press jumps to the pointer. The gesture has to
        // begin before that first value is written.
        lastDragX = p.x;
        posAttachment->beginGesture();
        dragWatch.arm (*this);
        setPosFromDrag (p.x, e.mods.isShiftDown());
    }
}

void WavetablePanel::setPosFromDrag (float x, bool fine)
{
    // A plain drag is absolute: x = 97 gives 0.5. A fine drag is relative to pos, and the full 182
    // pixels move it by 0.1. lastDragX is updated in both modes, so pressing shift in mid drag
    // continues without a jump.
    const float value = fine ? pos + (x - lastDragX) / 182.0f * 0.1f : (x - 6.0f) / 182.0f;
    lastDragX = x;
    posAttachment->setValueAsPartOfGesture (juce::jlimit (0.0f, 1.0f, value));
}

void WavetablePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && posAttachment != nullptr)
        setPosFromDrag (e.position.x, e.mods.isShiftDown());
}

void WavetablePanel::mouseUp (const juce::MouseEvent&) { endPositionDrag(); }

void WavetablePanel::endPositionDrag()
{
    // May be called at any time, with or without a drag. The flag is cleared before endGesture, so
    // one beginGesture gets one endGesture even if this is entered again.
    dragWatch.disarm();
    if (! dragging)
        return;
    dragging = false;
    if (posAttachment != nullptr)
        posAttachment->endGesture();
}

//==============================================================================
juce::PopupMenu WavetablePanel::buildTableMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Item ids are the table index plus 1, because a popup reports 0 when it is dismissed. USER is
    // held back for its own section below, where it is disabled until a table has been imported.
    for (int i = 0; i < tableNames().size(); ++i)
        if (i != userTable)
            menu.addItem (i + 1, tableNames()[i], true, i == tableIndex);
    menu.addSeparator();
    if (const auto user = processor.getOperatorWavetable (osc))
        menu.addItem (userTable + 1, "USER" + dot + outsidenames::markControls (user->name.toUpperCase()), true,
                      tableIndex == userTable);
    else
        menu.addItem (userTable + 1, "USER (IMPORT A WAV FIRST)", false, tableIndex == userTable);
    menu.addSeparator();
    menu.addItem (importItem, juce::String::fromUTF8 ("IMPORT WAV\xe2\x80\xa6"), onImportWav != nullptr, false);
    return menu;
}

void WavetablePanel::showTableMenu()
{
    // The menu answers later, when the panel may already be gone, so the callback holds a
    // SafePointer and checks it first.
    juce::Component::SafePointer<WavetablePanel> safe (this);
    buildTableMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withTargetComponent (this)
                                        .withTargetScreenArea (localAreaToGlobal (juce::Rectangle<int> (40, 0, 154, 14))),
                                    [safe] (int id) {
                                        if (safe != nullptr && id != 0)
                                            safe->onTableMenuResult (id);
                                    });
}

void WavetablePanel::onTableMenuResult (int id)
{
    if (id == importItem)
    {
        if (onImportWav)
            onImportWav();
        return;
    }
    // Any id that is not a table's is dropped here; importItem was dealt with above and must stay
    // larger than the number of tables.
    if (id < 1 || id > tableNames().size() || tableAttachment == nullptr)
        return;
    const int index = juce::jlimit (0, tableNames().size() - 1, id - 1);
    if (index != tableIndex)
        setChoiceAsOneStep (*this, tree, prefix + "wttable", (float) index);
}

//==============================================================================
void WavetablePanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), h = area.getHeight();
    const auto label = cachedFont (fontKind::barlow, 8.0f, true, 0.08f);
    drawEmbossedText (g, "TABLE", { x, y, 38.0f, 14.0f }, juce::Justification::centredLeft, dimText, label);
    paintWell (g, { x + 40.0f, y, 154.0f, 14.0f }, lcdTop, glass);
    // The same height rule as stackHeight, so the well matches the area that the traces are
    // clipped to.
    paintWell (g, { x, y + 20.0f, 194.0f, std::max (40.0f, h - 20.0f) }, glass, bedBot);
    paintWell (g, { x + 339.0f, y + 24.0f, 44.0f, 36.0f }, lcdTop, glass);
    paintWell (g, { x + 199.0f, y + 68.0f, 184.0f, 14.0f }, slot, slot);
    drawEmbossedText (g, "WARP MODE", { x + 199.0f, y + 85.0f, 184.0f, 9.0f }, juce::Justification::centredLeft, dimText,
                      label);
}

void WavetablePanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    drawTabularText (g, tableBoxText(), { 46.0f, 0.0f, 132.0f, 14.0f }, juce::Justification::centredLeft, 8.0f,
                     tableBoxHovered ? ink : softText, 0.06f);
    juce::Path arrow;
    arrow.addTriangle (183.0f, 5.5f, 189.0f, 5.5f, 186.0f, 9.0f);
    g.setColour (tableBoxHovered ? softText : dimText);
    g.fillPath (arrow);

    const auto chipFont = sourceTabFont();
    for (int i = 0; i < 4; ++i)
        paintTextTab (g, { 200.5f + 45.5f * (float) i, 69.5f, 44.5f, 11.0f }, modeNames()[i], i == warpMode, chipFont,
                      i == hoveredChip, c);

    const auto [line1, line2] = frameReadout();
    drawTabularText (g, line1, { 339.0f, 27.0f, 44.0f, 19.0f }, juce::Justification::centred, 11.0f, c, 0.04f);
    drawTabularText (g, line2, { 339.0f, 46.0f, 44.0f, 14.0f }, juce::Justification::centred, 8.0f, dimText, 0.06f);

    paintStack (g, c, (float) getHeight());
}

void WavetablePanel::paintStack (juce::Graphics& g, juce::Colour c, float)
{
    const float cH = stackHeight();
    juce::Graphics::ScopedSaveState saved (g);
    // Tall traces may reach beyond the well, so drawing is clipped to one pixel inside it; the
    // saved state lifts the clip on return.
    g.reduceClipRegion (juce::Rectangle<float> (1.0f, 21.0f, 192.0f, std::max (0.0f, cH - 2.0f)).toNearestInt());

    const auto table = playable();
    const int frames = table != nullptr ? table->frameCount : 0;
    if (frames <= 0)
    {
        // Separates a USER choice with nothing imported, which waits for the user, from a table
        // whose data is not there yet.
        const bool noUser = tableIndex == userTable && processor.getOperatorWavetable (osc) == nullptr;
        drawTabularText (g, noUser ? juce::String::fromUTF8 ("NO USER TABLE \xc2\xb7 PICK IMPORT WAV") : juce::String ("BUILDING TABLE"),
                         { 0.0f, 20.0f, 194.0f, cH }, juce::Justification::centred, 8.0f, dimText, 0.06f);
        return;
    }

    const auto s = stackFor (frames);
    // The height for a sample range of -1 to 1 is three row gaps, so neighbouring traces overlap.
    // Each row also starts further right than the one above, up to 14 pixels in all.
    const float l = s.spacing, A = 3.0f * l;
    const auto rowX = [&s] (int i) { return s.rows >= 2 ? 8.0f + 14.0f * (float) i / (float) (s.rows - 1) : 8.0f; };
    const auto rowY = [l] (int i) { return (float) (i + 1) * l + 34.0f; };
    const auto tracePath = [&] (int i, const std::function<float (int)>& sampleAt) {
        juce::Path path;
        for (int k = 0; k <= 64; ++k)
        {
            const juce::Point<float> pt { rowX (i) + (float) k * traceWidth / 64.0f, rowY (i) - sampleAt (k) * A / 2.0f };
            if (k == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        return path;
    };
    const auto previewOf = [&table] (int f) {
        return [&table, f] (int k) {
            const size_t idx = (size_t) f * (size_t) palix::wt::kPreviewPoints + (size_t) (k % palix::wt::kPreviewPoints);
            return idx < table->preview.size() ? table->preview[idx] : 0.0f;
        };
    };

    const juce::PathStrokeType thin (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (int i = 0; i < s.rows; ++i)
    {
        // The lit row is left out here and drawn after the loop, so that no dim trace crosses over
        // it.
        if (i == s.litRow)
            continue;
        // Rows get stronger downwards, from an alpha of 0.2 to 0.42, or 51 to 107 as bytes.
        const float alpha = s.rows >= 2 ? 0.2f + 0.22f * (float) i / (float) (s.rows - 1) : 0.2f;
        g.setColour (withAlphaByte (dimText, (int) std::lround (alpha * 255.0f)));
        g.strokePath (tracePath (i, previewOf (rowFrame (i, s.rows, frames))), thin);
    }

    const auto lit = litTraceSamples (*table);
    strokePathWithHalo (g, tracePath (s.litRow, [&lit] (int k) { return lit[(size_t) k]; }), 1.0f, 1.6f, c);

    // While modulation moves the lit row, a small dash left of the stack marks the row of the
    // unmodulated POS, worked out from pos as stackFor does from effectivePos.
    if (poll.value (liveEntry::wtpos) != 0.0f)
    {
        const int E = frames >= 2 ? (int) std::lround ((float) (frames - 1) * pos) : 0;
        const int D = s.rows >= 2 ? juce::jlimit (0, s.rows - 1, (int) std::lround ((float) (s.rows - 1) * (float) E
                                                                                    / (float) std::max (1, frames - 1)))
                                  : 0;
        g.setColour (withAlphaByte (c, 115));
        g.fillRect (rowX (D) - 5.0f, rowY (D) - 0.5f, 3.0f, 1.0f);
    }
    drawTabularText (g, captionText(), { 7.0f, 23.0f, 180.0f, 9.0f }, juce::Justification::centredLeft, 8.0f, softText,
                     0.06f);
}

void WavetablePanel::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    const auto tableTip = tooltipForParameter (prefix + "wttable", &tree);
    visit ({ 0, 0, 38, 14 }, "TABLE", tableTip);
    visit ({ 40, 0, 154, 14 }, {}, tableTip);
    const auto modeTip = helpEntryTip (prefix + "wtmode");
    static constexpr int chipX[] { 200, 246, 292, 337 };
    for (int i = 0; i < 4; ++i)
        visit ({ chipX[i], 70, 44, 11 }, modeNames()[i], modeTip);
    visit ({ 0, 20, 194, (int) stackHeight() }, {},
           "WAVETABLE" + sep
               + juce::String::fromUTF8 ("the table's frames, stacked: the lit one is where POS reads \xc2\xb7 drag across to "
                                         "scan (shift = fine) \xc2\xb7 POS, WARP and SPREAD take a MOD drop for animated scans"));
    visit ({ 339, 24, 44, 36 }, {},
           "FRAME" + sep + "the frame POS reads now, of the table's frames (POS lerps between neighbours)");
}
} // namespace varn
