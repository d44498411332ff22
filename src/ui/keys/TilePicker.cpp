/*
 * Lays out, paints and drives the two popup pickers, and draws the small staffs and root keys they
 * show. TilePicker flattens its sections and footer into one list of cells at construction;
 * painting, hit tests, hover and arrow keys all work with places in that list. KeyPicker has no
 * such list and computes the key from fixed geometry that its painting must match. In both, mouse
 * and arrows move one shared highlight, and a click or Enter ends in closeThenReport, after which
 * the picker may no longer exist.
 */
#include "ui/keys/TilePicker.h"

#include "params/ParameterHelp.h"
#include "ui/base/DrawKit.h"
#include "ui/base/OutsideNames.h"

namespace varn
{
namespace
{
const juce::Colour titleColour { 0xffc3bdb8 };
const juce::Colour dimInk { 0xffa59e98 };
const juce::Colour footerInk { 0xffd8d0c6 };
const juce::Colour greyed { 0xff4a453f };
const juce::Colour hoverWash { 0x12ffecd6 };

// With one of these modifiers held, both pickers leave the key unhandled, so it can go on to the
// components above them.
bool plainKey (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}

// Closes the call-out the picker stands in, then reports: the callback may outlive the picker.
void closeThenReport (juce::Component& picker, const std::function<void (int)>& callback, int value)
{
    // `callback` refers to the picker's own member, which may die with the box, so a copy is made
    // before dismissing. From there on neither the picker nor `callback` may be touched. Without a
    // surrounding box the value is still reported.
    auto report = callback;
    if (auto* box = picker.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    if (report)
        report (value);
}

// The staff both glyphs share: a line, the span's end ticks, small ticks between and the root.
void paintStaff (juce::Graphics& g, juce::Rectangle<float> box, int span)
{
    // `s` is the width of one semitone; a tick for step k is centred at x + k * s.
    const float s = box.getWidth() / (float) span, c = box.getCentreY(), x = box.getX();
    g.setColour (juce::Colour (0x1affecd6));
    g.fillRect (juce::Rectangle<float> (x, c - 0.5f, box.getWidth(), 1.0f));
    for (int k = 0; k <= span; k += 12)
        g.fillRect (juce::Rectangle<float> (x + (float) k * s - 0.5f, c - 4.0f, 1.0f, 8.0f));
    g.setColour (greyed);
    for (int k = 1; k < span; ++k)
        if (k != 12)
            g.fillRect (juce::Rectangle<float> (x + (float) k * s - 0.25f, c - 1.5f, 0.5f, 3.0f));
    // The root mark is centred on the left end, so it reaches 2 pixels outside the box. Callers
    // need that much room on the left.
    g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
    g.fillRect (juce::Rectangle<float> (x - 2.0f, c - 3.5f, 4.0f, 7.0f));
}

void paintStaffDot (juce::Graphics& g, juce::Rectangle<float> box, int span, int step)
{
    // Step 7 on a 24-step staff 96 pixels wide lands 28 pixels from the left end.
    const juce::Point<float> centre (box.getX() + (float) step * box.getWidth() / (float) span, box.getCentreY());
    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (centre));
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (5.2f, 5.2f).withCentre (centre));
}
} // namespace

juce::String noteNameOf (int pitchClass)
{
    static const char* names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[juce::jlimit (0, 11, pitchClass)];
}

void paintChordGlyph (juce::Graphics& g, juce::Rectangle<float> box, const ChordIntervals& intervals)
{
    paintStaff (g, box, 24);
    // Interval 0 would cover the root mark, and anything above 24 would fall outside the two
    // octaves, so both are left out.
    for (const int iv : intervals)
        if (iv >= 1 && iv <= 24)
            paintStaffDot (g, box, 24, iv);
}

void paintScaleGlyph (juce::Graphics& g, juce::Rectangle<float> box, std::uint16_t mask)
{
    paintStaff (g, box, 12);
    // Bit 0 is not looked at: the staff draws the root mark whether or not the scale holds the
    // root.
    for (int degree = 1; degree < 12; ++degree)
        if (((mask >> degree) & 1) != 0)
            paintStaffDot (g, box, 12, degree);
}

// ---- tile picker ------------------------------------------------------------------------------
TilePicker::TilePicker (juce::String pickerTitle, std::vector<Section> pickerSections, std::vector<FooterButton> buttons,
                        int numColumns, int width, int height, std::function<void (int)> pickCallback)
    : title (std::move (pickerTitle)),
      sections (std::move (pickerSections)),
      footer (std::move (buttons)),
      columns (juce::jmax (1, numColumns)),
      tileWidth (width),
      tileHeight (height),
      onPick (std::move (pickCallback))
{
    setWantsKeyboardFocus (true);
    // Needs `columns` to be at least 1, since it divides by it. The cells store places in
    // `sections` and `footer`, so a change to either would call for a new layout.
    layoutCells();
}

void TilePicker::layoutCells()
{
    cells.clear();
    sectionLines.clear();
    // Leaves the band above for the title, which paint draws between 2 and 16.
    int y = 22;
    for (size_t si = 0; si < sections.size(); ++si)
    {
        const auto& section = sections[si];
        // One entry per section, even for an empty one, because paint looks the line up by the
        // section's index.
        sectionLines.push_back (y);
        // An empty section gets this line even without a header, since paint puts the empty text
        // 12 pixels below the section's start.
        if (section.header.isNotEmpty() || section.tiles.empty())
            y += 12;
        if (section.tiles.empty() && section.emptyText.isNotEmpty())
            y += 14;
        const int n = (int) section.tiles.size();
        // Tiles run left to right, then down: with 3 columns, tile 4 stands in column 1 of row 1,
        // both counted from 0.
        for (int j = 0; j < n; ++j)
            cells.push_back ({ (j % columns) * (tileWidth + 4) + 8, y + (j / columns) * (tileHeight + 4), tileWidth,
                               tileHeight, (int) si, j, -1 });
        // Rounds up: 7 tiles in 3 columns take 3 rows, and no tiles take none.
        const int rows = (n + columns - 1) / columns;
        y += rows * (tileHeight + 4) + 2;
    }
    // Each column brings its own 4-pixel gap, and the last gap is part of the right margin, so 12
    // more gives 8 pixels on both sides.
    const int width = (tileWidth + 4) * columns + 12;
    if (! footer.empty())
    {
        const int n = (int) footer.size();
        // Takes off both 8-pixel margins and the n - 1 gaps of 4. Three columns of 60 make a width
        // of 204, so two buttons are (204 - 20) / 2 = 92 wide, the second from 104 to 196. A
        // remainder of the division stays at the right.
        const int w = (width - (4 * n + 12)) / n;
        for (int i = 0; i < n; ++i)
            cells.push_back ({ 8 + i * (w + 4), y + 2, w, 20, -1, -1, i });
        y += 22;
    }
    setSize (width, y + 8);
}

int TilePicker::cellAt (juce::Point<int> point) const
{
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].bounds().contains (point))
            return (int) i;
    return -1;
}

bool TilePicker::cellEnabled (int cell) const
{
    // Lets callers pass the -1 that cellAt gives for a gap or margin.
    if (cell < 0 || cell >= (int) cells.size())
        return false;
    const auto& c = cells[(size_t) cell];
    if (c.footer >= 0)
        return footer[(size_t) c.footer].enabled;
    return sections[(size_t) c.section].tiles[(size_t) c.tile].enabled;
}

// `cell` must be a valid place; both callers make sure through cellEnabled first.
int TilePicker::cellId (int cell, juce::Point<int> at, bool byPointer) const
{
    const auto& c = cells[(size_t) cell];
    if (c.footer >= 0)
        return footer[(size_t) c.footer].id;
    const auto& tile = sections[(size_t) c.section].tiles[(size_t) c.tile];
    // A second id of 0 means the tile has no corner box. Enter passes byPointer as false, so the
    // keyboard cannot reach the second id, which the corner box alone gives.
    if (byPointer && tile.secondId != 0 && cornerBox (c).contains (at))
        return tile.secondId;
    return tile.id;
}

void TilePicker::setHover (int cell)
{
    // Mouse moves arrive for every small motion, so repainting is kept to real changes.
    if (cell == hovered)
        return;
    hovered = cell;
    repaint();
}

void TilePicker::mouseMove (const juce::MouseEvent& e) { setHover (cellAt (e.getPosition())); }

void TilePicker::mouseExit (const juce::MouseEvent&) { setHover (-1); }

void TilePicker::mouseDown (const juce::MouseEvent& e)
{
    const int cell = cellAt (e.getPosition());
    // A disabled tile takes its corner box with it: neither id can be picked. Nothing may follow
    // pick here, as the picker may be gone.
    if (cellEnabled (cell))
        pick (cellId (cell, e.getPosition(), true));
}

bool TilePicker::keyPressed (const juce::KeyPress& key)
{
    if (! plainKey (key))
        return false;
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Without a highlight Enter is left to others; on a disabled cell it is swallowed and does
        // nothing.
        if (hovered < 0)
            return false;
        if (cellEnabled (hovered))
            pick (cellId (hovered, {}, false));
        return true;
    }
    // A step through the flat cell list. Up and down move by one row's worth of cells, so the
    // column is kept within a section but can shift where a section ends in a short row.
    int delta = 0;
    if (key.getKeyCode() == juce::KeyPress::leftKey)
        delta = -1;
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
        delta = 1;
    else if (key.getKeyCode() == juce::KeyPress::upKey)
        delta = -columns;
    else if (key.getKeyCode() == juce::KeyPress::downKey)
        delta = columns;
    else
        return false;
    if (cells.empty())
        return true;
    // The first arrow press only shows the highlight, on the current tile if there is one, else on
    // the first cell; its direction does not count.
    if (hovered < 0)
    {
        int first = 0;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].tile >= 0 && sections[(size_t) cells[i].section].tiles[(size_t) cells[i].tile].current)
            {
                first = (int) i;
                break;
            }
        setHover (first);
        return true;
    }
    // Stops at both ends and does not wrap: up from cell 1 with 3 columns gives -2, held at 0.
    setHover (juce::jlimit (0, (int) cells.size() - 1, hovered + delta));
    return true;
}

void TilePicker::pick (int id) { closeThenReport (*this, onPick, id); }

juce::String TilePicker::getTooltip()
{
    // Asks for the pointer's place and not for `hovered`, which the arrow keys may have moved
    // elsewhere. Footer buttons have no tooltip.
    const int cell = cellAt (getMouseXYRelative());
    if (cell < 0 || cells[(size_t) cell].tile < 0)
        return {};
    const auto& c = cells[(size_t) cell];
    return sections[(size_t) c.section].tiles[(size_t) c.tile].tooltip;
}

void TilePicker::paint (juce::Graphics& g)
{
    const int width = getWidth();
    drawEmbossedText (g, title, juce::Rectangle<float> (8.0f, 2.0f, (float) width - 16.0f, 14.0f),
                      juce::Justification::centredLeft, titleColour, cachedFont (fontKind::barlow, 8.0f, true, 0.14f));
    for (size_t si = 0; si < sections.size(); ++si)
    {
        const auto& section = sections[si];
        const float line = (float) sectionLines[si];
        if (section.header.isNotEmpty())
        {
            g.setFont (fontForText (cachedFont (fontKind::barlow, 8.0f, true, 0.12f), section.header));
            // A dark copy one pixel higher goes first, so the lighter text drawn over it looks
            // engraved.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
            g.drawText (section.header, juce::Rectangle<float> (8.0f, line - 1.0f, 200.0f, 12.0f), juce::Justification::centredLeft, false);
            g.setColour (dimInk);
            g.drawText (section.header, juce::Rectangle<float> (8.0f, line, 200.0f, 12.0f), juce::Justification::centredLeft, false);
        }
        if (section.tiles.empty() && section.emptyText.isNotEmpty())
        {
            g.setFont (fontForText (cachedFont (fontKind::tabular, 8.0f, false, 0.06f), section.emptyText));
            g.setColour (dimInk);
            g.drawText (section.emptyText, juce::Rectangle<float> (8.0f, line + 12.0f, (float) width - 16.0f, 14.0f),
                        juce::Justification::centredLeft, false);
        }
    }
    for (size_t i = 0; i < cells.size(); ++i)
        paintCell (g, (int) i);
}

void TilePicker::paintCell (juce::Graphics& g, int cell)
{
    // The layers build up in order: well, hover wash, current tint and outline, name, glyph,
    // corner box. Later ones cover earlier ones.
    const auto& c = cells[(size_t) cell];
    const auto r = c.bounds().toFloat();
    const bool hot = cell == hovered;
    if (c.footer >= 0)
    {
        const auto& button = footer[(size_t) c.footer];
        paintKeyCap (g, r, false, hot && button.enabled);
        drawEmbossedText (g, button.label, r, juce::Justification::centred,
                          ! button.enabled ? greyed : (hot ? ink : footerInk), cachedFont (fontKind::barlow, 8.0f, true, 0.1f));
        return;
    }
    const auto& tile = sections[(size_t) c.section].tiles[(size_t) c.tile];
    paintWell (g, r, cellTop, cellBot);
    const auto inner = r.reduced (1.0f);
    if (hot && tile.enabled)
    {
        g.setColour (hoverWash);
        g.fillRect (inner);
    }
    if (tile.current)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x33));
        g.fillRect (inner);
        g.setColour (accent);
        g.drawRect (r, 1.0f);
    }
    // At most 11 pixels, less in a low tile, and never negative: height 40 gives 11, height 16
    // gives 8.
    const float nameH = (float) juce::jmin (juce::jmax (c.height - 8, 0), 11);
    const juce::Rectangle<float> nameArea ((float) c.x + 6.0f, (float) c.y + 4.0f, (float) juce::jmax (c.width - 12, 0), nameH);
    const auto nameFont = cachedFont (fontKind::tabular, 9.0f, true);
    const auto name = outsidenames::markControls (tile.name);
    if (tile.current)
        drawSoftBoldText (g, name, nameArea, juce::Justification::centredLeft, accent, nameFont);
    else
        drawEmbossedText (g, name, nameArea, juce::Justification::centredLeft, tile.enabled ? ink : greyed, nameFont);
    if (tile.glyph)
    {
        // The glyph gets what is left under the name after a gap of up to 3 pixels. A 40-pixel
        // tile has 25 below the name and so a box of 22; a 16-pixel tile has 4 and a box of 1. The
        // limits at 0 keep the box from turning inside out in very low tiles.
        const float below = (float) (c.y + c.height) - nameArea.getBottom();
        const float gap = juce::jmin (3.0f, juce::jmax (below, 0.0f));
        const juce::Rectangle<float> box (nameArea.getX(), nameArea.getBottom() + gap, nameArea.getWidth(),
                                          juce::jmax (below - gap, 0.0f));
        // Keeps the glyph painter off the tile's outline and neighbours. The saved state ends with
        // this block, so the corner box and the next cells are not clipped.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (c.bounds().reduced (1));
        tile.glyph (g, box);
    }
    if (tile.secondId != 0)
    {
        // The same box that cellId tests, so what is drawn is what can be clicked.
        const auto box = cornerBox (c).toFloat();
        paintKeyCap (g, box, false, false);
        g.setColour (footerInk);
        g.setFont (cachedFont (fontKind::barlow, 8.0f, true));
        g.drawText ("X", box, juce::Justification::centred, false);
    }
}

// ---- key picker -------------------------------------------------------------------------------
namespace
{
constexpr int whitePitch[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int blackPitch[5] = { 1, 3, 6, 8, 10 };
// White-key edges, counted in key widths from the left, on which the black keys are centred;
// entries pair with blackPitch. F# (6) sits on edge 4, between F and G. Edge 3 is absent because E
// and F have no black key between them.
constexpr int blackBoundary[5] = { 1, 2, 4, 5, 6 };
} // namespace

KeyPicker::KeyPicker (juce::String pickerTitle, int currentRoot, std::function<void (int)> pickCallback)
    : title (std::move (pickerTitle)), root (juce::jlimit (0, 11, currentRoot)), onPick (std::move (pickCallback))
{
    setWantsKeyboardFocus (true);
    // Seven keys of 28 with 8-pixel margins make 212; 22 for the title, 56 for the keys and 8
    // below make 86. keyAt and paint repeat these measures, so they must change together.
    setSize (212, 86);
}

int KeyPicker::keyAt (juce::Point<float> p)
{
    if (p.x < 8.0f || p.x >= 204.0f || p.y < 22.0f || p.y >= 78.0f)
        return -1;
    // Black keys lie over the white ones and are tested first, in the upper 58 percent. The point
    // (40, 30) is within 8.4 of the edge at 36 and gives C#; (40, 60) is below the black keys and
    // gives D. The 8.4 is half the drawn width, 0.3 of a white key.
    if (p.y < 22.0f + 0.58f * 56.0f)
        for (int k = 0; k < 5; ++k)
        {
            const float centre = 8.0f + 28.0f * (float) blackBoundary[k];
            if (p.x >= centre - 8.4f && p.x < centre + 8.4f)
                return blackPitch[k];
        }
    return whitePitch[juce::jlimit (0, 6, (int) ((p.x - 8.0f) / 28.0f))];
}

void KeyPicker::setHover (int key)
{
    if (key == hovered)
        return;
    hovered = key;
    // Just the keys with 2 pixels around them; the title does not depend on the hover.
    repaint (6, 20, 200, 60);
}

void KeyPicker::mouseMove (const juce::MouseEvent& e) { setHover (keyAt (e.position)); }

void KeyPicker::mouseExit (const juce::MouseEvent&) { setHover (-1); }

void KeyPicker::mouseDown (const juce::MouseEvent& e)
{
    const int key = keyAt (e.position);
    if (key >= 0)
        pick (key);
}

bool KeyPicker::keyPressed (const juce::KeyPress& key)
{
    if (! plainKey (key))
        return false;
    const int code = key.getKeyCode();
    // With no highlight the arrows count from the root, so the first press already moves one
    // semitone away from it.
    const int from = hovered >= 0 ? hovered : root;
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
    {
        setHover ((from + 1) % 12);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
    {
        // Adding 11 steps one semitone down without going negative: from C (0) it wraps to B (11).
        setHover ((from + 11) % 12);
        return true;
    }
    if (code == juce::KeyPress::returnKey && hovered >= 0)
    {
        pick (hovered);
        return true;
    }
    return false;
}

void KeyPicker::pick (int key) { closeThenReport (*this, onPick, key); }

juce::String KeyPicker::getTooltip()
{
    if (keyAt (getMouseXYRelative().toFloat()) < 0)
        return {};
    return "ROOT" + tipSeparator() + "click to make this note the scale's root";
}

void KeyPicker::paint (juce::Graphics& g)
{
    drawEmbossedText (g, title, juce::Rectangle<float> (8.0f, 2.0f, (float) getWidth() - 16.0f, 14.0f),
                      juce::Justification::centredLeft, titleColour, cachedFont (fontKind::barlow, 8.0f, true, 0.14f));
    paintRootKeys (g, { 8.0f, 22.0f, 196.0f, 56.0f },
                   [this] (int pc) { return pc == root ? 3 : (pc == hovered ? 1 : 0); });
}

void paintRootKeys (juce::Graphics& g, juce::Rectangle<float> area, const std::function<int (int)>& state)
{
    // `a` is the width of one white key. All measures follow from the area, so the keys scale with
    // it.
    const float a = area.getWidth() / 7.0f, x = area.getX(), y = area.getY(), h = area.getHeight();
    const auto label = cachedFont (fontKind::tabular, 8.0f, true);
    for (int i = 0; i < 7; ++i)
    {
        // An empty `state` function is allowed and leaves all keys plain.
        const int st = state ? state (whitePitch[i]) : 0;
        const juce::Rectangle<float> key (x + (float) i * a, y, a - 1.0f, h);
        g.setColour (st == 3 ? accent : (st == 1 ? accent.withAlpha ((juce::uint8) 199) : juce::Colour (0x21ffecd6)));
        g.fillRect (key);
        if (st == 3)
        {
            g.setColour (juce::Colours::white);
            g.fillRect (key.withTop (key.getBottom() - 2.5f));
        }
        g.setColour (st != 0 ? onAccentText : dimInk);
        g.setFont (label);
        g.drawText (noteNameOf (whitePitch[i]), key.withHeight (juce::jmax (h - 3.0f, 0.0f)),
                    juce::Justification::centredBottom, false);
    }
    // Drawn after the white keys because they overlap them.
    for (int k = 0; k < 5; ++k)
    {
        const int st = state ? state (blackPitch[k]) : 0;
        // In KeyPicker's area this gives 16.8 by 32.48 pixels, the zone keyAt tests. Changing a
        // factor here without keyAt would move the keys away from their click areas.
        const juce::Rectangle<float> key (x + (float) blackBoundary[k] * a - 0.3f * a, y, 0.6f * a, 0.58f * h);
        g.setColour (st == 3 ? accent : (st == 1 ? accent.withBrightness (accent.getBrightness() * 0.75f) : juce::Colour (0xff17140f)));
        g.fillRect (key);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
        g.drawRect (key, 0.8f);
        // White keys always carry their name; a black one shows it only while it is the root or
        // hovered.
        if (st != 0)
        {
            g.setColour (onAccentText);
            g.setFont (label);
            g.drawText (noteNameOf (blackPitch[k]), key, juce::Justification::centred, false);
        }
    }
}
} // namespace varn
