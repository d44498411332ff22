#include "ui/base/LookAndFeel.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// The popup-menu section header font: Barlow 8 bold.
juce::Font sectionHeaderFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.12f); }

bool isBoldRequest (const juce::Font& font)
{
    return font.isBold() || font.getTypefaceStyle().containsIgnoreCase ("bold");
}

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
    JUCE_ASSERT_MESSAGE_THREAD
    static std::weak_ptr<VarnLookAndFeel> shared;
    if (auto existing = shared.lock())
        return existing;

    juce::Typeface::clearTypefaceCache();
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
juce::Font VarnLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getPopupMenuFont(); }
juce::Font VarnLookAndFeel::getSliderPopupFont (juce::Slider&) { return cachedFont (fontKind::tabular, 10.0f, true, 0.02f); }

juce::Font VarnLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    if (isEmbeddedTypeface (font.getTypefacePtr().get()))
        return font;
    return cachedFont (fontKind::tabular, font.getHeight(), false, 0.02f);
}

// ---- cursors ---------------------------------------------------------------------------------
juce::MouseCursor VarnLookAndFeel::getMouseCursorFor (juce::Component& component)
{
    const auto own = LookAndFeel_V4::getMouseCursorFor (component);
    if (own != juce::MouseCursor::NormalCursor)
        return own;

    auto* parent = component.getParentComponent();
    if (! component.isEnabled() || (parent != nullptr && ! parent->isEnabled()))
        return own;
    if (dynamic_cast<juce::ScrollBar*> (&component) != nullptr || dynamic_cast<juce::ScrollBar*> (parent) != nullptr)
        return own;
    if (dynamic_cast<juce::Button*> (&component) != nullptr || dynamic_cast<juce::ComboBox*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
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

void VarnLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String&, const juce::Drawable*,
                                         const juce::Colour* textColour)
{
    const float x = static_cast<float> (area.getX()), y = static_cast<float> (area.getY());
    const float w = static_cast<float> (area.getWidth()), h = static_cast<float> (area.getHeight());

    if (isSeparator)
    {
        drawEtchedLine (g, x + 8.0f, static_cast<float> (area.getY() + area.getHeight() / 2 - 1), w - 16.0f, true);
        return;
    }

    const juce::Rectangle<float> inner (x + 3.0f, y + 1.0f, std::max (0.0f, w - 6.0f), std::max (0.0f, h - 2.0f));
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
        if (onChip)
        {
            g.setColour (onAccentText);
            g.fillRect (x + 9.0f, cy - 2.5f, 5.0f, 5.0f);
        }
        else
            paintLed (g, { x + 11.5f, cy }, 5.0f, true, 1.0f);
    }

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
    if (isSeparator)
    {
        idealWidth = 60;
        idealHeight = 7;
        return;
    }
    idealHeight = 22;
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
    juce::TextLayout unwrapped;
    unwrapped.createLayout (makeTooltipText (tipText), 100000.0f);
    const int tw = std::min (static_cast<int> (std::ceil (widestLineOf (unwrapped))) + 2, maxTipWidth);
    const int th = static_cast<int> (std::ceil (tooltipLayout (tipText, tw).getHeight()));
    const int w = tw + 2 * tipMargin, h = std::max (th + 10, 20);

    const int x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - tw - 28 : screenPos.x + 24;
    const int y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6 : screenPos.y + 6;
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

    const int layoutWidth = std::max (1, width - 2 * tipMargin);
    const auto& layout = tooltipLayout (text, layoutWidth);
    layout.draw (g, { static_cast<float> (tipMargin), std::round ((h - layout.getHeight()) * 0.5f),
                      static_cast<float> (layoutWidth), layout.getHeight() });
}

void VarnLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                  const juce::Rectangle<float>& body)
{
    const juce::Rectangle<float> b (body.getX() + 0.5f, body.getY() + 0.5f, std::max (0.0f, body.getWidth() - 1.0f),
                                    std::max (0.0f, body.getHeight() - 1.0f));
    const float shortSide = std::min (b.getWidth(), b.getHeight());
    const float c = shortSide > 0.0f ? std::min (5.0f, shortSide * 0.25f) : 0.0f;
    auto path = chamferedRectPath (b, c, true);

    if (! body.contains (tip))
    {
        const juce::Point<float> p (juce::jlimit (b.getX(), b.getRight(), tip.x), juce::jlimit (b.getY(), b.getBottom(), tip.y));
        const float d = p.getDistanceFrom (tip);
        if (d > 1.0f)
        {
            const float ux = (tip.x - p.x) / d, uy = (tip.y - p.y) / d;
            path.addTriangle (p.x - 5.0f * uy, p.y + 5.0f * ux, p.x + 5.0f * uy, p.y - 5.0f * ux, p.x + 6.0f * ux,
                              p.y + 6.0f * uy);
        }
    }

    g.setGradientFill (juce::ColourGradient (glassTop, 0.0f, b.getY(), glass, 0.0f, b.getBottom(), false));
    g.fillPath (path);
    g.setColour (withAlphaByte (accent, 0x8c));
    g.strokePath (path, juce::PathStrokeType (1.0f));
    g.setColour (withAlphaByte (warm, 0x1a));
    g.fillRect (b.getX() + 1.0f + c, b.getY() + 1.0f, b.getWidth() - 2.0f - c, 1.0f);
}

// ---- scroll bars and the resizer ---------------------------------------------------------------
int VarnLookAndFeel::getDefaultScrollbarWidth() { return 8; }

void VarnLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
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

    if (thumbSize <= 0)
        return;

    const float start = static_cast<float> (thumbStartPosition), size = static_cast<float> (thumbSize);
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<float> (groove.getX() + 1.0f, start + 1.0f, groove.getWidth() - 2.0f, size - 2.0f)
                           : juce::Rectangle<float> (start + 1.0f, groove.getY() + 1.0f, size - 2.0f, groove.getHeight() - 2.0f);
    fillVerticalGradient (g, thumb, { { 0.0f, capHi }, { 1.0f, capLo } });
    g.setColour (isMouseDown ? withAlphaByte (accent, 0xcc) : (isMouseOver ? dimText : black));
    g.drawRect (thumb, 1.0f);
}

void VarnLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto colour = isMouseOver || isMouseDragging ? withAlphaByte (accent, 0xb2) : black;
    const float fw = static_cast<float> (w), fh = static_cast<float> (h);
    const float m = std::min (fw, fh) * 0.27f;
    for (int i = 1; i <= 3; ++i)
    {
        const float d = static_cast<float> (i) * m;
        g.setColour (colour);
        g.drawLine (fw - d, fh - 1.0f, fw - 1.0f, fh - d, 1.0f);
        g.setColour (withAlphaByte (warm, 0x0f));
        g.drawLine (fw - d + 1.0f, fh - 1.0f, fw - 1.0f, fh - d + 1.0f, 1.0f);
    }
}
} // namespace varn
