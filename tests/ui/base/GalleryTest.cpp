// The drawing kit's gallery: one sheet with every plate, well, cap, LED, button state, text
// painter, icon and the logo, and one of the palette, each at display scales 1 and 2.
#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<float>;
using CellPainter = std::function<void (juce::Graphics&, Rect)>;

// One sample on the sheet. The size is in unscaled sheet units, and the painter is handed a
// rectangle of exactly that size at the place the layout chose. Nothing clips the painter to it,
// so glows and shadows may spill into the gap around the cell.
struct Cell
{
    juce::String caption;
    float width, height;
    CellPainter paint;
};

// A titled group of samples. It is not one line on the sheet: a group with many cells wraps onto
// as many lines as it needs.
struct Row
{
    juce::String title;
    std::vector<Cell> cells;
};

// With a margin of 16 on both sides, cells may reach from x = 16 to x = 984. The 14 units for a
// caption are the 4 units of space above it and its 10 units of height.
constexpr float sheetWidth = 1000.0f, margin = 16.0f, gap = 16.0f, titleHeight = 16.0f, captionHeight = 14.0f;

// Lays the rows out left to right, wrapping at the sheet's width; paints when g is given.
// Returns the height used.
float layOut (const std::vector<Row>& rows, juce::Graphics* g)
{
    // Each change to x and y below happens whether or not g is given. The measuring pass and the
    // painting pass must agree to the unit, or the picture would be cut off or end in empty space,
    // so keep position changes out of the g blocks.
    float y = margin;
    for (const auto& row : rows)
    {
        if (g != nullptr)
        {
            varn::drawEmbossedText (*g, row.title, { margin, y, 400, titleHeight }, juce::Justification::centredLeft, varn::accent,
                                    varn::cachedFont (varn::fontKind::barlow, 10.0f, true, 0.12f));
            // The line runs along the bottom of the title box, from x = 16 over 968 units to the
            // right margin.
            varn::drawEtchedLine (*g, margin, y + titleHeight, sheetWidth - 2 * margin, true);
        }
        // Title box plus 10 units of space, which puts the first cells 26 units below the top of
        // the group.
        y += titleHeight + 10.0f;
        float x = margin, lineHeight = 0.0f;
        for (const auto& cell : row.cells)
        {
            // Measures with the same kind, height and kerning the caption is drawn with below. If
            // one changes, the other must too, or captions could run into each other.
            const float captionWidth = varn::cachedTextWidth (varn::cachedFont (varn::fontKind::tabular, 7.5f, false, 0.06f), cell.caption);
            // A cell takes up the wider of its picture and its caption: a 24 unit LED under a 50
            // unit caption would take 50.
            const float advance = std::max (cell.width, captionWidth);
            // The second condition keeps a cell wider than the sheet on the line it starts, where
            // wrapping would only leave an empty line above it. In the first group, cells 150 wide
            // start at 16, 182, 348, 514 and 680; the sixth would start at 846 and end at 996,
            // past 984, so it wraps.
            if (x + advance > sheetWidth - margin && x > margin)
            {
                x = margin;
                // Moves down by the tallest cell of the finished line, then its caption and the
                // gap: 64 + 14 + 16 = 94 for the plates.
                y += lineHeight + captionHeight + gap;
                // The new line must find its own tallest cell, or a low line would inherit the
                // height of the one above.
                lineHeight = 0.0f;
            }
            if (g != nullptr)
            {
                // Centres the picture over the space its caption may have widened. Rounding x puts
                // the left edge on a whole unit, so that straight edges are not blurred at scale
                // 1.
                cell.paint (*g, { std::round (x + 0.5f * (advance - cell.width)), y, cell.width, cell.height });
                // The caption's box is widened by half a gap on each side, 8 units, which keeps
                // its centre and gives the text some slack. Boxes of neighbouring cells then just
                // touch: one ends at x + advance + 8, where the next begins.
                varn::drawTabularText (*g, cell.caption, { x - gap / 2, y + cell.height + 4, advance + gap, 10 },
                                       juce::Justification::centredTop, 7.5f, varn::dimText, 0.06f);
            }
            x += advance + gap;
            lineHeight = std::max (lineHeight, cell.height);
        }
        // Closes the last line of the group with 4 extra units before the next title. For the
        // plates, starting at 16, that makes 16 + 26 + 94 + 98 = 234 for the next group.
        y += lineHeight + captionHeight + gap + 4.0f;
    }
    // The space added after the last group is still included and serves as the sheet's bottom
    // margin.
    return y;
}

// Turns code points into text, so the arrow and the Mac shortcut symbols on the sheet can be given
// as numbers.
juce::String chars (std::initializer_list<juce::juce_wchar> codepoints)
{
    juce::String s;
    for (auto c : codepoints)
        s += juce::String::charToString (c);
    return s;
}

// Draws a sample key's label. With down set, the text moves one unit lower to follow a cap drawn
// in its pressed state.
void caption (juce::Graphics& g, Rect r, const juce::String& text, bool down = false)
{
    varn::drawEmbossedText (g, text, r.translated (0, down ? 1.0f : 0.0f), juce::Justification::centred, varn::offCaption,
                            varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.08f));
}

// Builds the descriptions only; nothing is drawn yet. The painters run later from layOut, twice
// over for the two scales, when this function has long returned. That is why they capture styles
// and helpers by value with [=]: a reference to a local would dangle by then.
std::vector<Row> drawingKitRows()
{
    // Shortens the many requests for Barlow fonts below. They all go through the shared font
    // cache.
    const auto barlow = [] (float h, bool bold = false, float k = 0.0f) { return varn::cachedFont (varn::fontKind::barlow, h, bold, k); };
    // Both styles start from the default and differ from it in one feature, so a change to the
    // default shows in all the plate samples.
    auto tickStyle = varn::defaultPlateStyle();
    tickStyle.accentTick = true;
    tickStyle.accentTickLength = 34.0f;
    auto oneCorner = varn::defaultPlateStyle();
    oneCorner.bothCorners = false;

    std::vector<Row> rows;
    // Groups appear on the sheet in the order they are added, and cells in the order they are
    // listed.
    rows.push_back ({ "PLATES",
                      {
                          { "PLATE", 150, 64, [] (auto& g, Rect r) { varn::paintPlate (g, r, varn::chamferSize (r, -1), varn::defaultPlateStyle()); } },
                          { "PLATE + ACCENT TICK", 150, 64, [=] (auto& g, Rect r) { varn::paintPlate (g, r, varn::chamferSize (r, -1), tickStyle); } },
                          { "PLATE ONE CORNER", 150, 64, [=] (auto& g, Rect r) { varn::paintPlate (g, r, varn::chamferSize (r, -1), oneCorner); } },
                          { "PANEL PLATE", 150, 64, [] (auto& g, Rect r) { varn::paintPanelPlate (g, r, 10, 24); } },
                          { "PANEL PLATE SQUARE", 150, 64, [] (auto& g, Rect r) { varn::paintPanelPlate (g, r, 0, 24); } },
                          { "RAISED PLATE", 150, 64, [] (auto& g, Rect r) { varn::paintRaisedPlate (g, r); } },
                      } });
    // WELL STRIP is the edge case here: only 4 units high, but asked for a chamfer of 7, larger
    // than the strip itself.
    rows.push_back ({ "WELLS AND DISPLAYS",
                      {
                          { "CHAMFERED WELL", 110, 44, [] (auto& g, Rect r) { varn::paintChamferedWell (g, r, 7, true); } },
                          { "WELL ONE CORNER", 110, 44, [] (auto& g, Rect r) { varn::paintChamferedWell (g, r, 7, false); } },
                          { "SQUARE WELL", 110, 44, [] (auto& g, Rect r) { varn::paintChamferedWell (g, r, 0, true); } },
                          { "WELL STRIP", 110, 4, [] (auto& g, Rect r) { varn::paintChamferedWell (g, r, 7, true); } },
                          { "WELL LCD", 90, 44, [] (auto& g, Rect r) { varn::paintWell (g, r, varn::lcdTop, varn::glass); } },
                          { "WELL FILL", 90, 44, [] (auto& g, Rect r) { varn::paintChamferedWellFill (g, r, 6, varn::slot, varn::slot); } },
                          { "BED", 110, 44, [] (auto& g, Rect r) { varn::paintBed (g, r); } },
                          { "BED TINTED", 110, 44, [] (auto& g, Rect r) { varn::paintBed (g, r, { varn::operatorColour (1), true }); } },
                          { "GLASS", 90, 44, [] (auto& g, Rect r) { varn::paintGlass (g, r); } },
                          { "CORNER SHEEN", 110, 44, [] (auto& g, Rect r)
                            {
                                // The sheen is an overlay, so a well is painted first to give it a
                                // surface to lie on.
                                varn::paintWell (g, r, varn::plateTop, varn::plateLo);
                                varn::paintCornerSheen (g, r);
                            } },
                      } });
    // The states of one control stand side by side and differ only in their flags. For a key these
    // are down and hover; for a chip pressed, hover and glow. The pressed key also passes true to
    // caption, so its label drops along with the cap.
    rows.push_back ({ "CAPS, SLABS AND CHIPS",
                      {
                          { "KEY", 52, 24, [] (auto& g, Rect r) { varn::paintKeyCap (g, r, false, false); caption (g, r, "INIT"); } },
                          { "KEY HOVER", 52, 24, [] (auto& g, Rect r) { varn::paintKeyCap (g, r, false, true); caption (g, r, "INIT"); } },
                          { "KEY DOWN", 52, 24, [] (auto& g, Rect r) { varn::paintKeyCap (g, r, true, false); caption (g, r, "INIT", true); } },
                          { "SMALL CAP", 44, 16, [] (auto& g, Rect r) { varn::paintSmallCap (g, r); } },
                          { "DARK SLAB", 64, 26, [] (auto& g, Rect r) { varn::paintDarkSlab (g, r, 3); } },
                          { "CHIP", 52, 20, [] (auto& g, Rect r) { varn::paintAccentChip (g, r, false, false, false); } },
                          { "CHIP HOVER", 52, 20, [] (auto& g, Rect r) { varn::paintAccentChip (g, r, false, true, false); } },
                          { "CHIP PRESSED", 52, 20, [] (auto& g, Rect r) { varn::paintAccentChip (g, r, true, false, false); } },
                          { "CHIP GLOW", 52, 20, [] (auto& g, Rect r)
                            {
                                // The glowing chip is drawn before its text, which would otherwise
                                // be covered.
                                varn::paintAccentChip (g, r, false, false, true);
                                varn::drawEmbossedText (g, "ON", r, juce::Justification::centred, varn::onAccentText,
                                                        varn::cachedFont (varn::fontKind::barlow, 9.0f, true));
                            } },
                          { "FADER CAP", 16, 24, [] (auto& g, Rect r) { varn::paintFaderCap (g, r, varn::accent); } },
                          { "THUMB ACTIVE", 24, 14, [] (auto& g, Rect r) { varn::paintFaderThumb (g, r, varn::accent, true); } },
                          { "THUMB IDLE", 24, 14, [] (auto& g, Rect r) { varn::paintFaderThumb (g, r, varn::accent, false); } },
                      } });
    // The LED button appears in all four combinations of its two flags, down first and lit second.
    // LEDs, dots and the stepper are placed by the cell's centre instead of its rectangle, and a 7
    // unit LED in a 24 unit cell leaves room around it for light to spread.
    rows.push_back ({ "LEDS, DOTS AND BUTTONS",
                      {
                          { "LED OFF", 24, 24, [] (auto& g, Rect r) { varn::paintLed (g, r.getCentre(), 7, false, 1); } },
                          { "LED ON", 24, 24, [] (auto& g, Rect r) { varn::paintLed (g, r.getCentre(), 7, true, 1); } },
                          { "LED 10 ON", 24, 24, [] (auto& g, Rect r) { varn::paintLed (g, r.getCentre(), 10, true, 1.5f); } },
                          { "LED BTN", 24, 24, [] (auto& g, Rect r) { varn::paintLedButton (g, r, false, false); } },
                          { "LED BTN UP LIT", 24, 24, [] (auto& g, Rect r) { varn::paintLedButton (g, r, false, true); } },
                          { "LED BTN DOWN", 24, 24, [] (auto& g, Rect r) { varn::paintLedButton (g, r, true, false); } },
                          { "LED BTN DOWN LIT", 24, 24, [] (auto& g, Rect r) { varn::paintLedButton (g, r, true, true); } },
                          { "POWER OFF", 22, 22, [] (auto& g, Rect r) { varn::paintPowerButton (g, r, false); } },
                          { "POWER ON", 22, 22, [] (auto& g, Rect r) { varn::paintPowerButton (g, r, true); } },
                          { "CLOSE", 22, 22, [] (auto& g, Rect r) { varn::paintCloseButton (g, r, false, false); } },
                          { "CLOSE HOT", 22, 22, [] (auto& g, Rect r) { varn::paintCloseButton (g, r, true, false); } },
                          { "CLOSE PRESSED", 22, 22, [] (auto& g, Rect r) { varn::paintCloseButton (g, r, false, true); } },
                          { "ARROW LEFT", 24, 22, [] (auto& g, Rect r) { varn::paintArrowButton (g, r, false, false); } },
                          { "ARROW RIGHT", 24, 22, [] (auto& g, Rect r) { varn::paintArrowButton (g, r, true, false); } },
                          { "ARROW PRESSED", 24, 22, [] (auto& g, Rect r) { varn::paintArrowButton (g, r, true, true); } },
                          { "DOT OFF", 20, 20, [] (auto& g, Rect r) { varn::paintLitDot (g, r.getCentre(), false, 5, varn::operatorColour (0)); } },
                          { "DOT ON", 20, 20, [] (auto& g, Rect r) { varn::paintLitDot (g, r.getCentre(), true, 5, varn::operatorColour (0)); } },
                          { "STEPPER", 20, 20, [] (auto& g, Rect r) { varn::paintStepperArrows (g, r.getCentre(), 7, 3.5f, 3, varn::accent); } },
                          { "GRIP", 20, 20, [] (auto& g, Rect r) { varn::paintGripDots (g, r.getPosition().translated (5, 3), juce::Colour (0xff6a625a)); } },
                      } });
    // TABULAR and PROPORTIONAL show the same ten digits at the same height, 11, and kerning, 0.04,
    // so the different spacing of the figures can be seen directly. SMALL BOLD asks for a plain
    // font of 7.5 and still gets Bold, as Barlow does below 8.
    rows.push_back ({ "TEXT",
                      {
                          { "EMBOSSED", 90, 20, [=] (auto& g, Rect r) { varn::drawEmbossedText (g, "CUTOFF", r, juce::Justification::centred, varn::ink, barlow (12, true, 0.08f)); } },
                          { "SOFT BOLD", 90, 20, [=] (auto& g, Rect r) { varn::drawSoftBoldText (g, "RESONANCE", r, juce::Justification::centred, varn::accent, barlow (12)); } },
                          { "TABULAR", 90, 20, [] (auto& g, Rect r) { varn::drawTabularText (g, "0123456789", r, juce::Justification::centred, 11, varn::ink, 0.04f); } },
                          { "PROPORTIONAL", 90, 20, [=] (auto& g, Rect r)
                            {
                                // Drawn with JUCE's own drawText, without embossing. The false at
                                // the end turns off the ellipsis, so text that is too long is not
                                // shortened with dots.
                                g.setFont (barlow (11, false, 0.04f));
                                g.setColour (varn::ink);
                                g.drawText ("0123456789", r, juce::Justification::centred, false);
                            } },
                          { "TAB LIT", 44, 16, [=] (auto& g, Rect r) { varn::paintTextTab (g, r, "ENV", true, barlow (9, true, 0.08f), false, varn::operatorColour (2)); } },
                          { "TAB HOVER", 44, 16, [=] (auto& g, Rect r) { varn::paintTextTab (g, r, "LFO", false, barlow (9, true, 0.08f), true, varn::accent); } },
                          { "TAB IDLE", 44, 16, [=] (auto& g, Rect r) { varn::paintTextTab (g, r, "MOD", false, barlow (9, true, 0.08f), false, varn::accent); } },
                          { "FALLBACK", 110, 20, [=] (auto& g, Rect r)
                            { varn::drawEmbossedText (g, "OSC A " + chars ({ 0x2192 }) + " FILTER 1", r, juce::Justification::centred, varn::ink, barlow (11, true)); } },
                          { "WORDING", 110, 20, [=] (auto& g, Rect r)
                            {
                                // Neither font family has the two symbols, so they have to be
                                // turned into words before drawing. The cell reads REDO
                                // CTRL+SHIFT+Z.
                                varn::drawEmbossedText (g, varn::toPlatformWording ("REDO " + chars ({ 0x21e7, 0x2318 }) + "Z"), r,
                                                        juce::Justification::centred, varn::accentText, barlow (10, true));
                            } },
                          { "SPACE MONO", 110, 20, [] (auto& g, Rect r)
                            {
                                // Asks for a height of 9 but gets a taller font, as the mono kind
                                // enlarges what it is asked for.
                                g.setFont (varn::cachedFont (varn::fontKind::mono, 9, true));
                                g.setColour (varn::ink);
                                g.drawText ("MONO 0123", r, juce::Justification::centred, false);
                            } },
                          { "BARLOW REGULAR", 110, 20, [] (auto& g, Rect r)
                            {
                                g.setFont (varn::cachedFont (varn::fontKind::barlowRegular, 11, false, 0.02f));
                                g.setColour (varn::softText);
                                g.drawText ("Regular weight text", r, juce::Justification::centred, false);
                            } },
                          { "SMALL BOLD", 60, 20, [=] (auto& g, Rect r) { varn::drawEmbossedText (g, "7.5 PX CAPTION", r, juce::Justification::centred, varn::dimText, barlow (7.5f)); } },
                          { "DRAG IMAGE", 92, 24, [] (auto& g, Rect r)
                            {
                                // drawImage stretches the picture to the cell whatever its pixel
                                // size, so an image of other proportions than 92 x 24 appears
                                // distorted.
                                const auto chip = varn::makeSourceDragImage ("MOD 1", varn::modGeneratorPalette[0]);
                                g.drawImage (chip.getImage(), r);
                            } },
                          { "DRAG IMAGE LONG", 92, 24, [] (auto& g, Rect r)
                            {
                                // The same cell size with a label far longer than the chip, to
                                // show how such a name is handled.
                                const auto chip = varn::makeSourceDragImage ("PRESSURE TO EVERY CUTOFF AND MORE", varn::expressionPalette[2]);
                                g.drawImage (chip.getImage(), r);
                            } },
                      } });
    // The paths in this group are built straight in sheet coordinates from the cell's rectangle,
    // so they need no transform when drawn.
    rows.push_back ({ "LINES, PATHS AND GLOWS",
                      {
                          { "ETCHED", 80, 20, [] (auto& g, Rect r) { varn::drawEtchedLine (g, r.getX(), r.getCentreY(), r.getWidth(), true); } },
                          { "WARM LINE", 80, 20, [] (auto& g, Rect r) { varn::drawWarmLine (g, r.getCentreY(), r.getX(), r.getRight(), false, 0.22f); } },
                          { "STROKE EMBOSSED", 60, 30, [] (auto& g, Rect r)
                            {
                                juce::Path p;
                                p.startNewSubPath (r.getX() + 4, r.getBottom() - 6);
                                // The control point is at the cell's top, but the curve only gets
                                // halfway there: with both ends 24 units down in a 30 unit cell,
                                // its peak is 12 units below the top.
                                p.quadraticTo (r.getCentreX(), r.getY(), r.getRight() - 4, r.getBottom() - 6);
                                varn::strokePathEmbossed (g, p, 1.6f, varn::offCaption);
                            } },
                          { "FILL EMBOSSED", 60, 30, [] (auto& g, Rect r)
                            {
                                juce::Path p;
                                // The apex is at the top centre. In a cell 60 wide, the 14 unit
                                // insets leave a base from 14 to 46.
                                p.addTriangle (r.getCentreX(), r.getY() + 4, r.getRight() - 14, r.getBottom() - 4, r.getX() + 14, r.getBottom() - 4);
                                varn::fillPathEmbossed (g, p, varn::accent);
                            } },
                          { "HALO", 80, 30, [] (auto& g, Rect r)
                            {
                                juce::Path p;
                                p.startNewSubPath (r.getX() + 4, r.getBottom() - 6);
                                // The two control points lie 10 units above and below the cell to
                                // give a strong S shape. The curve itself stays inside.
                                p.cubicTo (r.getCentreX(), r.getY() - 10, r.getCentreX(), r.getBottom() + 10, r.getRight() - 4, r.getY() + 6);
                                varn::strokePathWithHalo (g, p, 1.0f, 1.5f, varn::operatorColour (1));
                            } },
                          { "FADE", 80, 30, [] (auto& g, Rect r)
                            {
                                juce::Path p;
                                p.startNewSubPath (r.getX(), r.getBottom());
                                p.lineTo (r.getX() + 20, r.getY() + 4);
                                p.lineTo (r.getX() + 50, r.getY() + 14);
                                p.lineTo (r.getRight(), r.getY() + 2);
                                p.lineTo (r.getRight(), r.getBottom());
                                // Closing along the left edge turns the line of peaks into an area
                                // that can be filled.
                                p.closeSubPath();
                                // The fade is tied to the cell, 0.6 at its top and 0.0 at its
                                // bottom, and not to the highest point of the path, which starts 2
                                // units lower.
                                varn::fillPathFade (g, p, r.getY(), r.getBottom(), 0.6f, 0.0f, varn::accent);
                            } },
                          { "FOCUS RING", 52, 24, [] (auto& g, Rect r)
                            {
                                // The cap goes first, because the focus ring lies on top of it.
                                varn::paintKeyCap (g, r, false, false);
                                varn::strokeChamferRing (g, r, 2, varn::accent, 1);
                            } },
                          { "DASHED", 60, 30, [] (auto& g, Rect r) { varn::strokeDashedChamfer (g, r, 6); } },
                          { "GLOW AROUND", 40, 20, [] (auto& g, Rect r)
                            {
                                // The glow must come before the cap, which then hides the part of
                                // it that falls inside.
                                varn::paintGlowAround (g, r, 14, 0.6f, varn::accent);
                                varn::paintSmallCap (g, r);
                            } },
                          { "CHAMFERED GLOW", 40, 20, [] (auto& g, Rect r)
                            {
                                // Glow and fill get the same chamfer, 5. With different values the
                                // glow would not follow the cut corners of the face.
                                varn::paintChamferedGlow (g, r, 5, 14, 0.6f, varn::accent);
                                varn::fillChamferedGradient (g, r, 5, { { 0.0f, varn::capHi }, { 1.0f, varn::capLo } });
                            } },
                          { "INNER SHADOW", 60, 30, [] (auto& g, Rect r)
                            {
                                // An inner shadow darkens what is already there, so the plate
                                // colour is filled in first.
                                g.setColour (varn::plate);
                                g.fillRect (r);
                                varn::paintInnerShadow (g, r, 2, 6, 0.75f);
                            } },
                          { "SHADOW BELOW", 60, 24, [] (auto& g, Rect r)
                            {
                                // The shadow goes down first and the face covers its upper part;
                                // in the other order it would lie over the face.
                                varn::paintShadowBelow (g, r, 2, 9, 0.6f);
                                varn::fillVerticalGradient (g, r, { { 0.0f, varn::capHi }, { 1.0f, varn::capLo } });
                            } },
                      } });
    // The icons are enlarged three times, so a 12 x 12 drawing fills the 36 x 36 cell. Scaling
    // must come before the move to the cell, or the cell's position would be tripled too. The
    // transform applies to the path's points and not to the pen, so the line stays 1.2 wide.
    rows.push_back ({ "ICONS",
                      {
                          { "POWER", 36, 36, [] (auto& g, Rect r) { g.setColour (varn::ink); g.strokePath (varn::svgIconPath (varn::icons::power), juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::scale (3).translated (r.getPosition())); } },
                          { "CLOSE", 36, 36, [] (auto& g, Rect r) { g.setColour (varn::ink); g.strokePath (varn::svgIconPath (varn::icons::close), juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::scale (3).translated (r.getPosition())); } },
                          { "ARROW LEFT", 36, 36, [] (auto& g, Rect r) { g.setColour (varn::ink); g.strokePath (varn::svgIconPath (varn::icons::arrowLeft), juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::scale (3).translated (r.getPosition())); } },
                          { "ARROW RIGHT", 36, 36, [] (auto& g, Rect r) { g.setColour (varn::ink); g.strokePath (varn::svgIconPath (varn::icons::arrowRight), juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), juce::AffineTransform::scale (3).translated (r.getPosition())); } },
                      } });
    // The logo at two sizes of nearly the same proportions, 84 x 16 and 320 x 60, so that detail
    // lost at the small size can be compared with the large one.
    rows.push_back ({ "LOGO",
                      {
                          { "HEADER SIZE 84 X 16", 84, 16, [] (auto& g, Rect r) { varn::paintLogo (g, r); } },
                          { "LARGE", 320, 60, [] (auto& g, Rect r) { varn::paintLogo (g, r); } },
                      } });
    return rows;
}

// Describes the colour sheet in the same rows and cells as the drawing kit, so that one layout
// serves both.
std::vector<Row> paletteRows()
{
    // Makes a painter for one colour. The colour is captured by value, since the painter outlives
    // both this call and the function around it.
    const auto swatch = [] (juce::Colour c)
    {
        return [c] (juce::Graphics& g, Rect r)
        {
            g.setColour (c);
            g.fillRect (r);
            // The outline goes on after the fill and lies inside the rectangle, so the swatch
            // keeps its size. It gives an edge to colours close to the background.
            g.setColour (varn::black);
            g.drawRect (r, 1.0f);
        };
    };
    std::vector<Row> rows;
    // Filled from the theme's own list, so a surface added there shows up here without a change to
    // this code.
    Row surfaces { "THEME SURFACES", {} };
    for (const auto& s : varn::themeSurfaces())
        surfaces.cells.push_back ({ s.name, 56, 28, swatch (s.colour) });
    // This stores a copy of the row, so it must come after the loop; cells added later would not
    // reach the sheet.
    rows.push_back (surfaces);

    rows.push_back ({ "TEXT AND ACCENT",
                      {
                          { "accent", 56, 28, swatch (varn::accent) },     { "ink", 56, 28, swatch (varn::ink) },
                          { "brightText", 56, 28, swatch (varn::brightText) }, { "dimText", 56, 28, swatch (varn::dimText) },
                          { "softText", 56, 28, swatch (varn::softText) }, { "mutedText", 56, 28, swatch (varn::mutedText) },
                          { "accentText", 56, 28, swatch (varn::accentText) }, { "amber", 56, 28, swatch (varn::amber) },
                          { "offCaption", 56, 28, swatch (varn::offCaption) }, { "paleText", 56, 28, swatch (varn::paleText) },
                          { "accentSoft", 56, 28, swatch (varn::accentSoft) }, { "accentDeep", 56, 28, swatch (varn::accentDeep) },
                          { "alarm", 56, 28, swatch (varn::alarm) },
                      } });

    // Gathers the colours of several sources in one group: four operators, then the modulation
    // generators, the wheel and the macros.
    Row sources { "OPERATORS AND MODULATION SOURCES", {} };
    // Adding i to 'A' gives the letters A to D for the operators 0 to 3.
    for (int i = 0; i < 4; ++i)
        sources.cells.push_back ({ juce::String ("OP ") + juce::String::charToString ('A' + i), 40, 28, swatch (varn::operatorColour (i)) });
    // The palette is indexed from 0 but the captions count from 1: entry 0 is MOD 1. The macros
    // below are numbered the same way.
    for (size_t i = 0; i < varn::modGeneratorPalette.size(); ++i)
        sources.cells.push_back ({ "MOD " + juce::String (i + 1), 40, 28, swatch (varn::modGeneratorPalette[i]) });
    sources.cells.push_back ({ "WHEEL", 40, 28, swatch (varn::wheelColour) });
    for (size_t i = 0; i < varn::macroPalette.size(); ++i)
        sources.cells.push_back ({ "M" + juce::String (i + 1), 40, 28, swatch (varn::macroPalette[i]) });
    rows.push_back (sources);

    Row badges { "FX UNIT BADGES", {} };
    // Unit types count from 1, and 25 is included.
    for (int type = 1; type <= 25; ++type)
    {
        const auto badge = varn::fxUnitBadge (type);
        // The badge is captured by value because it is a local of this round of the loop and is
        // gone when the sheet is painted.
        badges.cells.push_back ({ juce::String (type) + " " + badge.code, 56, 28, [badge] (juce::Graphics& g, Rect r)
                                  {
                                      // Plate first, then the bar and the name on top of it.
                                      varn::paintPlate (g, r, varn::chamferSize (r, 7), varn::defaultPlateStyle());
                                      g.setColour (badge.accent);
                                      // In a 28 unit cell this bar is 12 high and covers x from 6
                                      // to 10. The text starts at 12, which leaves 2 units between
                                      // them.
                                      g.fillRect (r.getX() + 6, r.getY() + 8, 4.0f, r.getHeight() - 16);
                                      // The bar shows the accent as it is, but the name takes its
                                      // colour from legibleOnPalette, so the two can differ in the
                                      // same cell.
                                      varn::drawTabularText (g, badge.categoryName, r.withTrimmedLeft (12), juce::Justification::centredLeft, 7,
                                                             varn::legibleOnPalette (badge.accent), 0.06f);
                                  } });
    }
    rows.push_back (badges);
    return rows;
}

// Lays the sheet out without drawing to learn its height, then once more for each scale to paint
// it, and checks the files by reading them back. The return type has to stay void, because
// ASSERT_TRUE returns from the function without a value.
void writeSheet (const juce::String& panel, const std::vector<Row>& rows)
{
    // Rounded up, so that a fraction of a unit at the bottom is not cut off.
    const int height = static_cast<int> (std::ceil (layOut (rows, nullptr)));
    // The layout always works in unscaled units. Only the number of pixels changes, so lines wrap
    // at the same cells in both files.
    for (const float scale : { 1.0f, 2.0f })
    {
        // The lambda may capture by reference here, unlike the cell painters, because rows is
        // owned by the caller and lives through this call.
        const auto file = varn::test::writeGallery (panel, "all", static_cast<int> (sheetWidth), height, scale,
                                                    [&] (juce::Graphics& g) { layOut (rows, &g); }, varn::chassis);
        // ASSERT, as the checks below need a file to load. It leaves only this function and not
        // the calling test, which has nothing more to do after it.
        ASSERT_TRUE (file.existsAsFile()) << panel << " @" << scale;
        // The picture is really of the sheet: read back, it has the scaled size and more than
        // the background in it.
        const auto image = juce::ImageFileFormat::loadFrom (file);
        // 1000 pixels at scale 1 and 2000 at scale 2. A file that cannot be decoded gives an empty
        // image of width 0 and fails here.
        EXPECT_EQ (image.getWidth(), static_cast<int> (sheetWidth * scale));
        // The limit equals 20 full rows of pixels: 20,000 at scale 1 and 40,000 at scale 2. An
        // image holding only the background has none that differ.
        EXPECT_GT (varn::test::countChangedPixels (image, varn::chassis, 2), image.getWidth() * 20);
    }
}

TEST (Gallery, FileNames)
{
    // Names are built as panel, dash, variant, @ and scale. A whole scale loses its decimals, so
    // 1.0 gives "@1", while 1.5 stays "@1.5".
    EXPECT_EQ (varn::test::galleryFile ("drawkit", "all", 1.0f).getFileName(), "drawkit-all@1.png");
    EXPECT_EQ (varn::test::galleryFile ("header", "hover", 1.5f).getFileName(), "header-hover@1.5.png");
    // The folder must exist by the time the call returns.
    EXPECT_TRUE (varn::test::galleryFolder().isDirectory());
}

TEST (Gallery, DrawingKitSheet) { writeSheet ("drawkit", drawingKitRows()); }

// Goes through the same measuring, painting and reading back as the drawing kit, under its own
// name, so neither sheet overwrites the other.
TEST (Gallery, PaletteSheet) { writeSheet ("palette", paletteRows()); }
} // namespace
