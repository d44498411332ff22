/*
 * Gives JUCE's stock widgets the editor's look: colours, typefaces, cursors, and the painting of
 * menus, tooltips, buttons, sliders and alert boxes. One instance is shared through getShared,
 * which also makes it JUCE's default until its last holder lets go. Painters choose a variant from
 * the component itself, through its properties, its toggle or focus state and whether it sits in
 * an alert window. Several methods work in pairs with matching offsets: menu sizes with item
 * painting, tooltip bounds with tooltip drawing, and combo box painting with its label's
 * placement. Change both sides of such a pair together.
 */
#include "ui/base/LookAndFeel.h"

#include "params/ParameterHelp.h"
#include "platform/TextRules.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Fonts.h"
#include "ui/base/KnobFace.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// The popup-menu section header font: Barlow 8 bold.
juce::Font sectionHeaderFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.12f); }

// The style name is checked as well as the flag, so a style such as "SemiBold" counts as bold.
bool isBoldRequest (const juce::Font& font)
{
    return font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("bold");
}

// The monospaced faces are recognised by address, so this depends on monoTypeface returning the
// same object at each call.
bool isEmbeddedTypeface (const juce::Typeface* typeface)
{
    return typeface != nullptr
           && (isBarlowTypeface (typeface) || typeface == monoTypeface (false).get() || typeface == monoTypeface (true).get());
}

float widestLineOf (const juce::TextLayout& layout)
{
    float widest = 0.0f;
    for (const auto& line : layout)
        widest = std::max (widest, line.getLineBoundsX().getLength());
    return widest;
}
} // namespace

// ---- the class -------------------------------------------------------------------------------
VarnLookAndFeel::VarnLookAndFeel()
{
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    // The menu's own background is transparent so that the cut corners of the plate painted by
    // paintMenuPlate are not filled in behind it.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::textColourId, ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, onAccentText);
    setColour (juce::ScrollBar::thumbColourId, mutedText);
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0x00000000));
    setColour (juce::TooltipWindow::textColourId, accentText);
    setColour (juce::Slider::textBoxTextColourId, ink);
    setColour (juce::AlertWindow::backgroundColourId, plate);
    setColour (juce::AlertWindow::textColourId, ink);
    setColour (juce::AlertWindow::outlineColourId, black);
    setColour (juce::TextEditor::backgroundColourId, glass);
    setColour (juce::TextEditor::textColourId, brightText);
    setColour (juce::TextEditor::outlineColourId, black);
    setColour (juce::TextEditor::focusedOutlineColourId, withAlphaByte (accent, 0xb2));
    setColour (juce::TextEditor::highlightColourId, withAlphaByte (accent, 0x59));
    setColour (juce::TextEditor::highlightedTextColourId, brightText);
    setColour (juce::CaretComponent::caretColourId, accent);
}

VarnLookAndFeel::~VarnLookAndFeel()
{
    tipLayout = {};
    lastTipText = {};
}

std::shared_ptr<VarnLookAndFeel> VarnLookAndFeel::getShared()
{
    // The static pointer below has no lock of its own, so calls must stay on one thread.
    JUCE_ASSERT_MESSAGE_THREAD
    static std::weak_ptr<VarnLookAndFeel> shared;
    // The static reference is weak and does not keep the object alive: callers share it while one
    // of them holds it, and the first call after the last release builds a new one.
    if (auto existing = shared.lock())
        return existing;

    // JUCE keeps typefaces it has already resolved. Emptying that store lets names looked up
    // earlier be resolved again through getTypefaceForFont.
    juce::Typeface::clearTypefaceCache();
    // The custom deleter hands the default back to JUCE before the object goes, but just when this
    // object is still the default, so a look installed later by someone else is left in place.
    std::shared_ptr<VarnLookAndFeel> made (new VarnLookAndFeel(), [] (VarnLookAndFeel* lookAndFeel)
    {
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        delete lookAndFeel;
    });
    juce::LookAndFeel::setDefaultLookAndFeel (made.get());
    shared = made;
    return made;
}

// ---- fonts -----------------------------------------------------------------------------------
juce::Typeface::Ptr VarnLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // JUCE's generic family names are mapped to the editor's own faces, with serif and sans-serif
    // both becoming Barlow. A font that names a concrete family goes to the base class unchanged.
    const auto name = font.getTypefaceName();
    if (name == juce::Font::getDefaultMonospacedFontName())
        return monoTypeface (isBoldRequest (font));
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName())
        return barlowTypeface (isBoldRequest (font) ? 2 : 1);
    return LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font VarnLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return cachedFont (fontKind::barlow, 9.0f, true, 0.12f);
}

juce::Font VarnLookAndFeel::getAlertWindowTitleFont() { return cachedFont (fontKind::barlow, 11.0f, true, 0.13f); }
juce::Font VarnLookAndFeel::getAlertWindowMessageFont() { return cachedFont (fontKind::barlowRegular, 9.0f, false, 0.02f); }
juce::Font VarnLookAndFeel::getAlertWindowFont() { return cachedFont (fontKind::tabular, 9.0f, false, 0.02f); }
juce::Font VarnLookAndFeel::getPopupMenuFont() { return cachedFont (fontKind::tabular, 10.0f, false, 0.04f); }
// The closed box uses the menu's font, so the chosen entry looks the same as it does in the open
// list.
juce::Font VarnLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getPopupMenuFont(); }
juce::Font VarnLookAndFeel::getSliderPopupFont (juce::Slider&) { return cachedFont (fontKind::tabular, 10.0f, true, 0.02f); }

void VarnLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                          bool isDirectory, bool isItemSelected, int itemIndex,
                                          juce::DirectoryContentsDisplayComponent& list)
{
    // Just the displayed name is adapted; the file object itself is passed on unchanged. Control
    // characters are marked last, so the step applies to both forms of the name.
    const auto shown = outsidenames::markControls (palix::platform::isOutsideTextUtf8 (filename)
                                                       ? filename
                                                       : palix::platform::outsideTextShown (filename));
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, shown, icon, fileSizeDescription, fileTimeDescription,
                                        isDirectory, isItemSelected, itemIndex, list);
}

juce::Font VarnLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label already set in one of the editor's faces keeps its font. Any other is replaced by
    // the tabular font at the same height, which drops its bold or italic style.
    const auto font = label.getFont();
    if (isEmbeddedTypeface (font.getTypefacePtr().get()))
        return font;
    return cachedFont (fontKind::tabular, font.getHeight(), false, 0.02f);
}

// ---- cursors ---------------------------------------------------------------------------------
juce::MouseCursor VarnLookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // A cursor set on purpose wins; the rules below apply just when the base class reports the
    // normal arrow.
    const auto own = LookAndFeel_V4::getMouseCursorFor (component);
    if (own != juce::MouseCursor::NormalCursor)
        return own;

    auto* parent = component.getParentComponent();
    if (! component.isEnabled() || (parent != nullptr && ! parent->isEnabled()))
        return own;
    // This test must come before the one for buttons: a scroll bar's arrow buttons are buttons
    // too, and as its children they keep the normal cursor through the parent check.
    if (dynamic_cast<juce::ScrollBar*> (&component) != nullptr || dynamic_cast<juce::ScrollBar*> (parent) != nullptr)
        return own;
    if (dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::ComboBox*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        // The cursor shows the drag direction. Styles not listed here, including the rotary one
        // that accepts both directions, get the up-down cursor.
        const auto style = slider->getSliderStyle();
        const bool sideways = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                              || style == juce::Slider::RotaryHorizontalDrag;
        return sideways ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor;
    }
    return own;
}

// ---- popup menus -----------------------------------------------------------------------------
void paintMenuPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer)
{
    const float c = chamferFor (r, chamfer);
    fillChamferedGradient (g, r, c, { { 0.0f, plateTop }, { 0.12f, plate }, { 1.0f, plateLo } }, true);
    strokeChamferedRect (g, r, c, black, 1.0f, true);

    // The bevel sits just inside the one-pixel outline. Its cut is reduced to go with the inset
    // and held at zero, since a small plate's chamfer may be less than the reduction.
    const auto inner = insetRect (r, 1.0f);
    const float innerChamfer = std::max (0.0f, c - chamferInsetFactor);
    strokeChamferedBevel (g, inner, innerChamfer, withAlphaByte (warm, 0x21), withAlphaByte (warm, 0x0d),
                          withAlphaByte (black, 0x59), withAlphaByte (black, 0x40));
    strokeChamferDiagonal (g, inner, innerChamfer, 1.2f, plateDiagonal);
}

void VarnLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    paintMenuPlate (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, 8.0f);
}

void VarnLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                          const juce::PopupMenu::Options& options)
{
    // A menu shown inside a parent component (rather than as its own window) without a
    // target gets the smaller chamfer.
    const bool tight = options.getTargetComponent() == nullptr && options.getParentComponent() != nullptr;
    paintMenuPlate (g, { 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) }, tight ? 6.0f : 8.0f);
}

// The shortcut text and the icon arrive as unnamed parameters and are not drawn, so a menu that
// sets them shows neither.
void VarnLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String&, const juce::Drawable*,
                                         const juce::Colour* textColour)
{
    const float x = static_cast<float> (area.getX()), y = static_cast<float> (area.getY());
    const float w = static_cast<float> (area.getWidth()), h = static_cast<float> (area.getHeight());

    if (isSeparator)
    {
        // The integer division keeps the line at a whole coordinate: a separator 7 high at y = 0
        // is drawn at 3 - 1 = 2.
        drawEtchedLine (g, x + 8.0f, static_cast<float> (area.getY() + area.getHeight() / 2 - 1), w - 16.0f, true);
        return;
    }

    const juce::Rectangle<float> inner (x + 3.0f, y + 1.0f, std::max (0.0f, w - 6.0f), std::max (0.0f, h - 2.0f));
    // A disabled item gets no chip under the mouse and stays in the muted colour. A custom text
    // colour likewise applies just to an active item that is not highlighted, since on the chip
    // the text needs its contrasting colour.
    const bool onChip = isActive && isHighlighted;
    juce::Colour colour = mutedText;
    if (onChip)
    {
        paintAccentChip (g, inner, false, false, false);
        colour = onAccentText;
    }
    else if (isActive)
        colour = textColour != nullptr ? *textColour : ink;

    const float cy = inner.getY() + 0.5f * inner.getHeight();
    if (isTicked)
    {
        // The tick is a plain square on the chip and a lit LED elsewhere. Both are centred at x +
        // 11.5, so the mark does not jump when the highlight moves.
        if (onChip)
        {
            g.setColour (onAccentText);
            g.fillRect (x + 9.0f, cy - 2.5f, 5.0f, 5.0f);
        }
        else
            paintLed (g, { x + 11.5f, cy }, 5.0f, true, 1.0f);
    }

    // The text starts at 21 and is w - 38 wide, so it ends 17 from the right edge, 3 short of the
    // submenu arrow. It keeps that width even without an arrow, which makes the rows of a menu cut
    // long text at the same place.
    const float textWidth = std::max (0.0f, std::max (0.0f, w - 24.0f) - 14.0f);
    if (textWidth > 0.0f)
    {
        g.setFont (fontForText (getPopupMenuFont(), text));
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<float> (x + 21.0f, y + 1.0f, textWidth, inner.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    if (hasSubMenu)
    {
        const float r = x + w - 14.0f;
        juce::Path arrow;
        arrow.addTriangle (r, cy - 3.5f, r, cy + 3.5f, r + 4.5f, cy);
        g.setColour (onChip ? onAccentText : dimText);
        g.fillPath (arrow);
    }
}

void VarnLookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                             const juce::String& sectionName,
                                                             const juce::PopupMenu::Options&)
{
    const auto a = area.toFloat();
    drawEmbossedText (g, sectionName.toUpperCase(),
                      { a.getX() + 12.0f, a.getY() + 3.0f, std::max (0.0f, a.getWidth() - 12.0f),
                        std::max (0.0f, a.getHeight() - 3.0f) },
                      juce::Justification::centredLeft, dimText, sectionHeaderFont());
}

void VarnLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                                 int& idealHeight)
{
    // The requested standard height is ignored, so rows are 7 or 22 high whatever the caller asks
    // for.
    if (isSeparator)
    {
        idealWidth = 60;
        idealHeight = 7;
        return;
    }
    idealHeight = 22;
    // The 44 covers the 38 that drawPopupMenuItem takes from the width, plus 6 spare. A text
    // measured at 100 asks for a row of 144, which leaves it 106.
    idealWidth = static_cast<int> (std::ceil (monoTwinTextWidth (getPopupMenuFont(), text))) + 44;
}

void VarnLookAndFeel::getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int, int& idealWidth,
                                                                     int& idealHeight, const juce::PopupMenu::Options&)
{
    idealHeight = 18;
    idealWidth = static_cast<int> (std::ceil (monoTwinTextWidth (sectionHeaderFont(), text))) + 28;
}

// ---- tooltips and bubbles --------------------------------------------------------------------
juce::AttributedString makeTooltipText (const juce::String& tip)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setLineSpacing (1.0f);
    const auto font = cachedFont (fontKind::barlowRegular, 9.0f, false, 0.02f);

    // The part before the separator is the title, in the accent colour; the separator itself goes
    // with the rest. A tip that has no separator, or begins with one, is set in a single colour.
    const int split = tip.indexOf (tipSeparator());
    if (split > 0)
    {
        appendWithGlyphFallback (text, tip.substring (0, split), font, accent);
        appendWithGlyphFallback (text, tip.substring (split), font, ink);
    }
    else
        appendWithGlyphFallback (text, tip, font, ink);
    return text;
}

// Holds one layout, rebuilt when the text or the width changes. The reference returned points to
// that single slot, so its content is replaced by the next call with another tip or width; use it
// at once and do not store it.
const juce::TextLayout& VarnLookAndFeel::tooltipLayout (const juce::String& tip, int width)
{
    if (tip != lastTipText || width != lastTipWidth)
    {
        tipLayout.createLayout (makeTooltipText (tip), static_cast<float> (width), 1.0e7f);
        lastTipText = tip;
        lastTipWidth = width;
    }
    return tipLayout;
}

juce::Rectangle<int> VarnLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // Laid out in a width so large that lines break just where the text itself has line breaks,
    // which gives the natural width of the tip.
    juce::TextLayout unwrapped;
    unwrapped.createLayout (makeTooltipText (tipText), 100000.0f);
    // The 2 extra units keep rounding from wrapping a line that just fits. Tips wider than
    // maxTipWidth are wrapped, so the height has to be measured afterwards at the final width.
    const int tw = std::min (static_cast<int> (std::ceil (widestLineOf (unwrapped))) + 2, maxTipWidth);
    const int th = static_cast<int> (std::ceil (tooltipLayout (tipText, tw).getHeight()));
    const int w = tw + 2 * tipMargin, h = std::max (th + 10, 20);

    // The tip opens towards the middle of the area. In an area from 0 to 1000 with a text width of
    // 150, a pointer at 300 puts it at 324, and a pointer at 800 puts it at 800 - 150 - 28 = 622.
    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - tw - 28 : screenPos.x + 24;
    // The same rule vertically: above the pointer in the lower half, below it in the upper half.
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;
    // Moves the tip back inside when the offsets push it over an edge; a tip larger than the area
    // is also made smaller.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VarnLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float w = static_cast<float> (width), h = static_cast<float> (height);
    fillVerticalGradient (g, { 0.0f, 0.0f, w, h }, { { 0.0f, glassTop }, { 1.0f, glass } });
    g.setColour (black);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
    g.setColour (withAlphaByte (warm, 0x14));
    g.fillRect (1.0f, 1.0f, w - 2.0f, 1.0f);

    // Undoes the margin added in getTooltipBounds, so an unshrunk tip asks for the same width
    // again and finds its layout ready. The minimum of 1 covers a window narrower than its
    // margins.
    const int layoutWidth = std::max (1, width - 2 * tipMargin);
    const auto& layout = tooltipLayout (text, layoutWidth);
    layout.draw (g, { static_cast<float> (tipMargin), std::round ((h - layout.getHeight()) * 0.5f),
                      static_cast<float> (layoutWidth), layout.getHeight() });
}

void VarnLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                  const juce::Rectangle<float>& body)
{
    // Half a unit of inset on each side centres the one-unit outline on pixels and keeps it within
    // the body.
    const juce::Rectangle<float> b (body.getX() + 0.5f, body.getY() + 0.5f, std::max (0.0f, body.getWidth() - 1.0f),
                                    std::max (0.0f, body.getHeight() - 1.0f));
    const float shortSide = std::min (b.getWidth(), b.getHeight());
    // The cut takes at most a quarter of the shorter side, so a body 12 high after the inset gets
    // 3 instead of 5.
    const float c = shortSide > 0.0f ? std::min (5.0f, shortSide * 0.25f) : 0.0f;
    auto path = chamferedRectPath (b, c, true);

    // With the tip inside the body there is nothing to point at, so no arrow is added.
    if (! body.contains (tip))
    {
        // Clamping the tip to the box gives the nearest point on its edge, where the arrow is
        // attached.
        const juce::Point<float> p (juce::jlimit (b.getX(), b.getRight(), tip.x), juce::jlimit (b.getY(), b.getBottom(), tip.y));
        const float d = p.getDistanceFrom (tip);
        // Besides dropping an arrow too short to see, this keeps the division below away from
        // zero.
        if (d > 1.0f)
        {
            const float ux = (tip.x - p.x) / d, uy = (tip.y - p.y) / d;
            // The base is 10 wide, at right angles to the direction of the tip, and the point is 6
            // out whatever the distance. For a tip straight below, the direction is (0, 1): the
            // base runs from p.x - 5 to p.x + 5 and the point is at p.y + 6.
            path.addTriangle (p.x - 5.0f * uy, p.y + 5.0f * ux, p.x + 5.0f * uy, p.y - 5.0f * ux, p.x + 6.0f * ux,
                              p.y + 6.0f * uy);
        }
    }

    g.setGradientFill (juce::ColourGradient (glassTop, 0.0f, b.getY(), glass, 0.0f, b.getBottom(), false));
    g.fillPath (path);
    g.setColour (withAlphaByte (accent, 0x8c));
    g.strokePath (path, juce::PathStrokeType (1.0f));
    g.setColour (withAlphaByte (warm, 0x1a));
    // The highlight starts to the right of the cut corner; from the plain left edge it would stick
    // out over the cut.
    g.fillRect (b.getX() + 1.0f + c, b.getY() + 1.0f, b.getWidth() - 2.0f - c, 1.0f);
}

// ---- scroll bars and the resizer ---------------------------------------------------------------
int VarnLookAndFeel::getDefaultScrollbarWidth() { return 8; }

void VarnLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
    // The groove is inset by 2 across the bar and 1 along it. The clamps keep a tiny bar from
    // producing negative sizes.
    const auto groove = isScrollbarVertical
                            ? juce::Rectangle<float> (static_cast<float> (x + 2), static_cast<float> (y + 1),
                                                      static_cast<float> (std::max (0, width - 4)),
                                                      static_cast<float> (std::max (0, height - 2)))
                            : juce::Rectangle<float> (static_cast<float> (x + 1), static_cast<float> (y + 2),
                                                      static_cast<float> (std::max (0, width - 2)),
                                                      static_cast<float> (std::max (0, height - 4)));
    g.setColour (slot);
    g.fillRect (groove);
    g.setColour (withAlphaByte (black, 0x80));
    g.drawRect (groove, 1.0f);

    // Without a thumb the empty groove is the whole picture.
    if (thumbSize <= 0)
        return;

    const float start = static_cast<float> (thumbStartPosition), size = static_cast<float> (thumbSize);
    // Along the bar the thumb position is used as given, in the same coordinates as x and y; just
    // the cross axis is taken from the groove. The inset of 1 leaves the groove's outline visible
    // around it.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<float> (groove.getX() + 1.0f, start + 1.0f, groove.getWidth() - 2.0f, size - 2.0f)
                           : juce::Rectangle<float> (start + 1.0f, groove.getY() + 1.0f, size - 2.0f, groove.getHeight() - 2.0f);
    fillVerticalGradient (g, thumb, { { 0.0f, capHi }, { 1.0f, capLo } });
    // Pressed is tested before hover because the mouse is normally over the bar while it is being
    // dragged.
    g.setColour (isMouseDown ? withAlphaByte (accent, 0xcc) : (isMouseOver ? dimText : black));
    g.drawRect (thumb, 1.0f);
}

void VarnLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto colour = isMouseOver || isMouseDragging ? withAlphaByte (accent, 0xb2) : black;
    const float fw = static_cast<float> (w), fh = static_cast<float> (h);
    // The third line reaches 0.81 of the shorter side, so the grip stays inside its square: at 16
    // by 16 the spacing is 4.32 and the longest line starts 12.96 from the right edge.
    const float m = std::min (fw, fh) * 0.27f;
    for (int i = 1; i <= 3; ++i)
    {
        const float d = static_cast<float> (i) * m;
        g.setColour (colour);
        g.drawLine (fw - d, fh - 1.0f, fw - 1.0f, fh - d, 1.0f);
        // A faint light line one unit beside each dark one makes the groove look engraved.
        g.setColour (withAlphaByte (warm, 0x0f));
        g.drawLine (fw - d + 1.0f, fh - 1.0f, fw - 1.0f, fh - d + 1.0f, 1.0f);
    }
}

// ---- controls: buttons, combo boxes, text editors and rotary sliders ----------------------------
namespace
{
juce::Font controlCaptionFont() { return cachedFont (fontKind::barlow, 9.0f, true, 0.12f); }

juce::Rectangle<float> insetByOne (int width, int height)
{
    return { 1.0f, 1.0f, static_cast<float> (std::max (0, width - 2)), static_cast<float> (std::max (0, height - 2)) };
}
} // namespace

// The search starts at the parent, so an alert window does not count as being inside itself.
bool isInsideAlertWindow (const juce::Component& component)
{
    for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (dynamic_cast<const juce::AlertWindow*> (p) != nullptr)
            return true;
    return false;
}

// Editors opt in through a property; those in alert windows get the look without it. The fill and
// the outline both ask here, so one editor cannot mix the two styles.
bool isLcdEditor (const juce::TextEditor& editor)
{
    return flagProperty (editor, varnLcdId()) || isInsideAlertWindow (editor);
}

bool isAlertDefaultButton (const juce::Button& button)
{
    // The button that answers to Return is taken as the default. The window is checked as well, so
    // a Return shortcut elsewhere in the editor does not turn a button into an accent chip.
    return isInsideAlertWindow (button) && button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
}

void VarnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto r = insetByOne (button.getWidth(), button.getHeight());
    if (isAlertDefaultButton (button))
    {
        paintAccentChip (g, r, shouldDrawButtonAsDown, shouldDrawButtonAsHighlighted, false);
        return;
    }
    // A toggled button stays drawn as pressed. Alert buttons ignore their toggle state, here and
    // in drawButtonText.
    const bool latched = ! isInsideAlertWindow (button) && button.getToggleState();
    paintKeyCap (g, r, shouldDrawButtonAsDown || latched, shouldDrawButtonAsHighlighted);
}

void VarnLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto text = button.getButtonText().toUpperCase();
    // The caption moves down by one with the cap while the button is held. A latched button that
    // is not held keeps its caption in the normal place.
    const juce::Rectangle<float> area (0.0f, shouldDrawButtonAsDown ? 1.0f : 0.0f, static_cast<float> (button.getWidth()),
                                       static_cast<float> (button.getHeight()));
    const auto font = controlCaptionFont();
    // These cases must follow the order in drawButtonBackground, because each text colour is
    // chosen for the surface painted there.
    if (isAlertDefaultButton (button))
    {
        g.setFont (fontForText (font, text));
        g.setColour (onAccentText);
        g.drawText (text, area, juce::Justification::centred, false);
    }
    else if (! isInsideAlertWindow (button) && button.getToggleState())
        drawSoftBoldText (g, text, area, juce::Justification::centred, accent, font);
    else
        drawEmbossedText (g, text, area, juce::Justification::centred, offCaption, font);
}

void VarnLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                        bool)
{
    const float w = static_cast<float> (button.getWidth()), h = static_cast<float> (button.getHeight());
    // The LED grows with the button up to 14: a height of 12 gives 10, and from 16 upwards it
    // stays at 14. The caption starts 6 to its right.
    const float d = std::min (h - 2.0f, 14.0f);
    const bool on = button.getToggleState();
    paintLedButton (g, { 1.0f, h / 2.0f - d / 2.0f, d, d }, on, on);
    drawEmbossedText (g, button.getButtonText().toUpperCase(), { d + 6.0f, 0.0f, std::max (0.0f, w - d - 6.0f), h },
                      juce::Justification::centredLeft, shouldDrawButtonAsHighlighted ? ink : softText,
                      controlCaptionFont());
}

void VarnLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    const auto r = insetByOne (width, height);
    const float c = chamferSize (r, 7.0f);
    paintChamferedWellFill (g, r, c, lcdTop, glass);
    // Passing true also counts focus held by a child, such as the box's own label.
    if (box.hasKeyboardFocus (true))
        strokeChamferedRect (g, r, c, withAlphaByte (accent, 0x80), 1.0f, true);

    const float w = static_cast<float> (width), h = static_cast<float> (height);
    juce::Path arrow;
    // The arrow has a fixed place, centred 11 from the right edge; the button rectangle that JUCE
    // passes in is ignored.
    arrow.addTriangle (w - 14.5f, h / 2.0f - 1.5f, w - 7.5f, h / 2.0f - 1.5f, w - 11.0f, h / 2.0f + 2.5f);
    g.setColour (dimText);
    g.fillPath (arrow);
}

void VarnLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 16 from the right edge (8 + w - 24 = w - 16), just left of the arrow, which
    // begins at w - 14.5.
    label.setBounds (8, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, brightText);
}

void VarnLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! isLcdEditor (editor))
    {
        LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }
    const auto r = insetByOne (width, height);
    paintChamferedWellFill (g, r, chamferSize (r, 7.0f), lcdTop, glass);
}

void VarnLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! isLcdEditor (editor))
    {
        LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
        return;
    }
    // Without focus an LCD editor gets no outline at all; its well, painted with the background,
    // is the frame.
    if (editor.hasKeyboardFocus (true))
    {
        const auto r = insetByOne (width, height);
        strokeChamferedRect (g, r, chamferSize (r, 7.0f), withAlphaByte (accent, 0x73), 1.0f, true);
    }
}

// Turns a slider's properties into a face style. The order of the text steps is their priority:
// centerLabelId beats centreLabel, valueInside replaces either with the current value, and
// legendAboveId clears the result unless ringFaceId is set too.
KnobFaceStyle knobStyleFor (juce::Slider& slider)
{
    KnobFaceStyle style;
    style.bipolar = flagProperty (slider, props::bipolar);
    style.centreTick = flagProperty (slider, props::centreTick);
    style.enabled = slider.isEnabled();

    auto text = textProperty (slider, centerLabelId());
    if (text.isEmpty())
        text = textProperty (slider, props::centreLabel);
    if (flagProperty (slider, props::valueInside))
        text = slider.getTextFromValue (slider.getValue());
    if (flagProperty (slider, legendAboveId()) && ! flagProperty (slider, ringFaceId()))
        text = {};

    // The size follows from the text: a knob with something to show inside gets the large body,
    // whose cap has room for it. A slider whose value text is empty therefore falls back to the
    // small body.
    style.large = text.isNotEmpty();
    style.text = text;
    style.warn = flagProperty (slider, labelWarnId());
    return style;
}

void VarnLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Rectangle<float> area (static_cast<float> (x), static_cast<float> (y), static_cast<float> (width),
                                       static_cast<float> (height));
    if (flagProperty (slider, stepperId()))
    {
        // The property holds the colour as a signed integer. The cast to unsigned restores its
        // bits, since an opaque colour (alpha 0xff) does not fit in a positive int.
        const auto colour = hasProperty (slider, props::stepperColour)
                                ? juce::Colour (static_cast<juce::uint32> (intProperty (slider, props::stepperColour)))
                                : accent;
        paintStepBox (g, area, slider.getTextFromValue (slider.getValue()), slider.isEnabled(), colour);
        return;
    }

    // The 5 units leave room for what is drawn outside the ring radius. A 50 by 60 area gives 25 -
    // 5 = 20, so S is about 46.5 and the arc's glow reaches some 2.1 beyond the ring. The floor of
    // 4 keeps a tiny slider from getting a zero or negative radius.
    const float radius = std::max (std::min (area.getWidth(), area.getHeight()) * 0.5f - 5.0f, 4.0f);
    paintKnobFace (g, slider, area.getCentre(), radius, sliderPosProportional, rotaryStartAngle, rotaryEndAngle,
                   knobStyleFor (slider));
}

// ---- alert boxes and call-out boxes -----------------------------------------------------------------
int VarnLookAndFeel::getAlertWindowButtonHeight() { return 24; }
float VarnLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 0.0f; }

void VarnLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    // The chassis gradient goes first because the plate on top has cut corners, and it is what
    // shows there.
    fillVerticalGradient (g, bounds, { { 0.0f, chassisTop }, { 0.4f, chassis }, { 1.0f, chassisLo } });
    paintMenuPlate (g, bounds, 14.0f);

    // An alert with its own message property has its title and message drawn separately below.
    // Without one, the layout JUCE prepared is drawn as it is.
    const auto message = textProperty (alert, props::varnMessage);
    if (message.isEmpty())
    {
        g.setColour (ink);
        textLayout.draw (g, textArea.toFloat());
        return;
    }

    const int width = alert.getWidth();
    const auto titleFont = getAlertWindowTitleFont();
    // The title takes no more than the text area has. Together with the capped gap further down,
    // this keeps the height left for the message from going negative: an area of 20 and a title of
    // 15 leave a gap of 5 and a message height of 0.
    const int th = std::min (textArea.getHeight(), static_cast<int> (titleFont.getHeight() + 4.0f));
    drawSoftBoldText (g, alert.getName().toUpperCase(),
                      { 16.0f, static_cast<float> (textArea.getY()), static_cast<float> (std::max (0, width - 32)),
                        static_cast<float> (th) },
                      juce::Justification::topLeft, accent, titleFont);
    drawEtchedLine (g, 16.0f, static_cast<float> (textArea.getY() + th + 2), static_cast<float> (width - 32), true);

    const int gap = std::min (textArea.getHeight() - th, 8);
    g.setColour (softText);
    g.setFont (fontForText (getAlertWindowMessageFont(), message));
    // The text is fitted into what remains, within the line limit stored on the alert.
    g.drawFittedText (message, { 16, textArea.getY() + th + gap, std::max (0, width - 32), textArea.getHeight() - th - gap },
                      juce::Justification::topLeft, intProperty (alert, props::varnMaxLines));
}

void VarnLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                juce::Image&)
{
    const auto pathBounds = path.getBounds();
    juce::Rectangle<float> body;
    float c = 0.0f;
    // The box is worked out from the content, since the path's bounds also include the arrow. With
    // no content the body stays empty, the cut is 0 and the corners stay as the path has them.
    if (auto* content = box.getNumChildComponents() > 0 ? box.getChildComponent (0) : nullptr)
    {
        body = content->getBounds().toFloat().expanded (4.5f).getIntersection (pathBounds);
        const float shortSide = std::min (body.getWidth(), body.getHeight());
        c = body.isEmpty() ? 0.0f : std::min (5.0f, 0.25f * shortSide);
    }

    // The clip set below has to last for the fill and the strokes, and this restores the caller's
    // clip at the end.
    juce::Graphics::ScopedSaveState outer (g);
    const float x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    if (c > 0.0f)
    {
        juce::Path clip;
        clip.addRectangle (pathBounds.expanded (2.0f));
        clip.addTriangle (x, y, x + c, y, x, y + c);
        clip.addTriangle (x + w, y + h, x + w - c, y + h, x + w, y + h - c);
        // With the even-odd rule, the areas where the triangles overlap the rectangle count as
        // outside, so the top-left and bottom-right corners are cut from all that follows. The
        // rectangle is 2 larger than the path so that it does not trim the outline.
        clip.setUsingNonZeroWinding (false);
        g.reduceClipRegion (clip);
    }

    juce::ColourGradient fill (plateTop, 0.0f, pathBounds.getY(), plateLo, 0.0f, pathBounds.getBottom(), false);
    fill.addColour (0.12, plate);
    g.setGradientFill (fill);
    g.fillPath (path);
    g.setColour (black);
    g.strokePath (path, juce::PathStrokeType (1.0f));

    {
        juce::Graphics::ScopedSaveState inner (g);
        // Clipping to the path keeps just the inner half of the stroke, so the highlight does not
        // spill outside the box. The scope then lifts this clip again for the corner lines.
        g.reduceClipRegion (path);
        g.setColour (withAlphaByte (warm, 0x1a));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }

    if (c > 0.0f)
    {
        // The outline was clipped away at the two cut corners, so their diagonal edges are drawn
        // here.
        g.setColour (black);
        g.drawLine (x + 0.5f, y + c, x + c, y + 0.5f, 1.0f);
        g.drawLine (x + w - c, y + h - 0.5f, x + w - 0.5f, y + h - c, 1.0f);
    }
}
} // namespace varn
