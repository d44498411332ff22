// Where everything of the settings sheet sits, what the sheet paints around its controls, and
// how its small widgets look and react.
#include "ui/editor/SystemPage.h"

#include "ui/editor/AboutPanel.h"

#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"

#include <cmath>

namespace varn
{
namespace
{
// Text is measured and drawn through this one helper, so a widget's width fits its text only while
// both calls pass the same height and kerning. Segments use 8 and 0.1, chips and toggles 8 and
// 0.06.
juce::Font barlowBold (float height, float kerning) { return cachedFont (fontKind::barlow, height, true, kerning); }

// Indexed by Section::title, which resized() sets from 0 to 5, so the order here has to match the
// numbers pushed there.
const char* const sectionTitles[6] = { "PLAYING", "VOICES", "MIDI", "MIDI MAPPINGS", "RANDOMISER", "DISPLAY" };
// Parallel to sectionTitles. The escapes are UTF-8 bytes, which is why paint() decodes these with
// fromUTF8; an empty entry draws no subtitle.
const char* const sectionSubtitles[6] = { "TUNING \xc2\xb7 BEND \xc2\xb7 VELOCITY", "", "", "", "WHAT THE DICE TOUCHES", "" };

void drawDimCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
                     juce::Justification j = juce::Justification::centredLeft)
{
    drawEmbossedText (g, text, r, j, dimText, font);
}

// Rounds up, so a text 30.2 pixels wide reserves 31 and its last glyph is not squeezed.
int textWidthOf (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (cachedTextWidth (font, text)));
}
} // namespace

// ---- widgets ----------------------------------------------------------------------------------
SystemPage::ChipButton::ChipButton() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

// Only repaints and leaves the bounds alone. The privacy and licence chips get their width from
// their text in resized(), so a new text there needs another layout pass to fit.
void SystemPage::ChipButton::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void SystemPage::ChipButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void SystemPage::ChipButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void SystemPage::ChipButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void SystemPage::ChipButton::mouseUp (const juce::MouseEvent& e)
{
    // The press is remembered before the flag is cleared, so a release counts only if the button
    // went down on this chip.
    const bool wasPressed = pressed;
    pressed = false;
    repaint();
    const auto p = e.getPosition();
    // Releasing outside the chip cancels the click; the right and bottom edges are exclusive, so x
    // equal to getWidth() is already outside. The callback comes last, after the pressed look is
    // cleared and with no member touched afterwards.
    if (wasPressed && p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight() && onClick)
        onClick();
}

void SystemPage::ChipButton::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    paintKeyCap (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, pressed, hover);
    const juce::Colour colour = accentText ? accent : (hover ? ink : softText);
    const float down = pressed ? 1.0f : 0.0f;
    // The marker takes 14 pixels from the text. A chip 62 wide gets a text area of 42, from 5 to
    // 47, and the marker starts at 48.5. The inner and outer limits keep the width from going
    // negative on a very narrow chip.
    const juce::Rectangle<float> area (5.0f, 1.0f + down, std::max (std::max (w - 6.0f, 0.0f) - (showMarker ? 14.0f : 4.0f), 0.0f),
                                       h - 2.0f);
    drawEmbossedText (g, text, area, showMarker ? juce::Justification::centredLeft : juce::Justification::centred, colour,
                      barlowBold (8.0f, 0.06f));
    if (showMarker)
    {
        // Follows the middle of the cap and sinks with it when pressed: for a height of 20 the
        // marker centres on 10, or 11 while held.
        const float m = (h - 2.0f) / 2.0f + 1.0f + down;
        juce::Path marker;
        marker.addTriangle (w - 13.5f, m - 2.0f, w - 6.5f, m - 2.0f, w - 10.0f, m + 2.5f);
        g.setColour (dimText);
        g.fillPath (marker);
    }
}

// The 24 pixels cover the LED on the left and the margins. paintButton() starts the text at 16 and
// gives it the width less 19, so the text has 5 pixels to spare.
int SystemPage::ChipToggle::idealWidth() const { return textWidthOf (barlowBold (8.0f, 0.06f), getButtonText()) + 24; }

void SystemPage::ChipToggle::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight()) - 2.0f;
    // The toggle state, not the mouse button, decides the sunken look: a toggle that is on stays
    // one pixel down together with its LED and text.
    const float down = on ? 1.0f : 0.0f;
    paintKeyCap (g, { 1.0f, 1.0f, w - 2.0f, h }, on, highlighted);
    paintLed (g, { 10.0f, h / 2.0f + 1.0f + down }, 5.0f, on, 1.0f);
    const juce::Rectangle<float> area (16.0f, 1.0f + down, std::max (std::max (w - 17.0f, 0.0f) - 2.0f, 0.0f), h);
    const auto font = barlowBold (8.0f, 0.06f);
    if (on)
        drawSoftBoldText (g, getButtonText(), area, juce::Justification::centredLeft, accent, font);
    else
        drawEmbossedText (g, getButtonText(), area, juce::Justification::centredLeft, highlighted ? ink : softText, font);
}

// mouseDown(), paint() and idealWidth() all go through this width, which keeps the clickable zones
// in step with what is drawn. A text of 30 with the default extra of 18 gives 48.
int SystemPage::Segmented::segmentWidth (int i) const { return textWidthOf (barlowBold (8.0f, 0.1f), items[i]) + extraWidth; }

int SystemPage::Segmented::idealWidth() const
{
    int w = 0;
    for (int i = 0; i < items.size(); ++i)
        w += segmentWidth (i);
    return w;
}

// Changes only what is lit and calls neither onChange nor the attachment, so an owner can mirror
// an outside change without sending it back. An index that matches no item, such as -1, lights
// nothing.
void SystemPage::Segmented::setSelected (int index)
{
    if (index == selected)
        return;
    selected = index;
    repaint();
}

void SystemPage::Segmented::bindChoiceParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                                 const juce::StringArray& texts)
{
    // The texts are set before the lookup, so the row still has its width and labels when the id
    // is unknown. It then has no attachment from this call.
    items = texts;
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;
    // The callback receives the plain parameter value, here the choice index as a float, and
    // rounds it to pick the segment. It captures this, and the attachment is a member, so it goes
    // when the row goes.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter,
                                                              [this] (float v)
                                                              {
                                                                  selected = juce::roundToInt (v);
                                                                  repaint();
                                                              });
    // Runs the callback once with the current value; without it nothing would be lit until the
    // parameter next changed.
    attachment->sendInitialUpdate();
}

void SystemPage::Segmented::mouseDown (const juce::MouseEvent& e)
{
    // Adds up widths until the sum passes the click. With segments of 48 and 40, x = 47 picks the
    // first and x = 48 the second; a click beyond 88 matches nothing and is ignored.
    int sum = 0;
    for (int i = 0; i < items.size(); ++i)
    {
        sum += segmentWidth (i);
        if (sum > e.x)
        {
            // Clicking the lit segment does nothing, which spares the host an empty gesture.
            if (i == selected)
                return;
            // onChange takes precedence over the attachment when both are set. The selection is
            // not changed here: with an attachment it comes back through the bound callback, and
            // with onChange the owner has to call setSelected().
            if (onChange)
                onChange (i);
            else if (attachment != nullptr)
                attachment->setValueAsCompleteGesture (static_cast<float> (i));
            return;
        }
    }
}

void SystemPage::Segmented::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    paintWell (g, { 1.0f, 1.0f, static_cast<float> (w - 2), static_cast<float> (h - 2) }, slot, slot);
    const auto font = barlowBold (8.0f, 0.1f);
    int x0 = 1;
    for (int i = 0; i < items.size(); ++i)
    {
        const int sw = segmentWidth (i);
        // Keeps the caps inside the well and leaves a gap between them. In a row 88 wide with
        // segments of 48 and 40, the first cap runs from 2 to 47 and the second from 49 to 86.
        const int left = std::max (2, x0);
        const int right = std::min (w - 2, x0 + std::max (sw - 2, 0));
        const juce::Rectangle<float> r (static_cast<float> (left), 3.0f, static_cast<float> (std::max (right - left, 0)),
                                        static_cast<float> (std::max (h - 6, 0)));
        if (i == selected)
        {
            paintSmallCap (g, r);
            const auto lit = legibleOnPalette (accent);
            g.setFont (font);
            // Two faint copies half a pixel to each side thicken the glyphs; the full-strength
            // text goes on top, so it must be drawn last.
            g.setColour (withAlphaByte (lit, 0x4c));
            g.drawText (items[i], r.translated (-0.5f, 0.0f), juce::Justification::centred, false);
            g.drawText (items[i], r.translated (0.5f, 0.0f), juce::Justification::centred, false);
            g.setColour (lit);
            g.drawText (items[i], r, juce::Justification::centred, false);
        }
        else
        {
            g.setFont (font);
            g.setColour (dimText);
            g.drawText (items[i], r, juce::Justification::centred, false);
        }
        x0 += sw;
    }
}

void SystemPage::AmountBar::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    paintWell (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, slot, slot);
    // The value is read as a percentage and clamped, so the fill stays within the well. At 50 in a
    // bar 106 wide it covers 50 of the 100 inner pixels; at 0 nothing is drawn.
    const float fraction = juce::jlimit (0.0f, 1.0f, static_cast<float> (getValue() / 100.0));
    if (fraction > 0.0f)
    {
        g.setColour (withAlphaByte (accent, juce::roundToInt ((isEnabled() ? 0.85f : 0.25f) * 255.0f)));
        g.fillRect (juce::Rectangle<float> (3.0f, 4.0f, fraction * std::max (w - 6.0f, 0.0f), std::max (h - 8.0f, 0.0f)));
    }
}

void SystemPage::CloseKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    paintCloseButton (g, { 1.0f, 1.0f, static_cast<float> (getWidth() - 2), static_cast<float> (getHeight() - 2) },
                      highlighted, down);
}

// ---- layout -----------------------------------------------------------------------------------
void SystemPage::resized()
{
    const int W = getWidth(), H = getHeight();
    // Three columns with margins of 18 and gaps of 14. For W = 1000, c is 312 and the columns
    // start at 18, 344 and 670. The last column takes the rounding remainder: at W = 1001 it is
    // 313 wide while the others stay at 312.
    const int c = (W - 64) / 3;
    const int x1 = 18, x2 = c + 32, x3 = 2 * c + 46, w3 = W - 2 * c - 46 - 18;
    // Both lists are rebuilt on each pass; without clearing, paint() would also draw the plates
    // and captions of earlier sizes.
    sections.clear();
    captions.clear();

    // Kept even when there is no panel. It ends at H - 78, the same line as the MIDI MAPPINGS
    // plate and 12 pixels above the footer line.
    aboutArea = { 18, 58, W - 36, H - 136 };
    if (aboutPanel != nullptr)
        aboutPanel->setBounds (aboutArea);
    closeKey.setBounds (W - 46, 9, 28, 28);
    subtitleX = 362;

    // Records the caption for paint() and returns the x where the row's control starts. The
    // caption ends at 98 from the column edge and the control starts at 104.
    auto row = [this] (int colX, int y, const juce::String& caption) -> int
    {
        if (caption.isNotEmpty())
            captions.push_back ({ { colX + 12, y, 86, 20 }, caption });
        return colX + 104;
    };
    auto place = [] (juce::Component& comp, int x, int y, int width) { comp.setBounds (x, y, width, 20); };

    // PLAYING
    sections.push_back ({ { x1, 58, c, 159 }, 0 });
    // Spreads four knobs so the outer ones sit 12 pixels inside the plate. For c = 312 they land
    // at 30, 111, 193 and 274, and the last ends at 318. The knobs and all 18 dice are
    // dereferenced unchecked, so they must exist before the sheet is first sized.
    for (int i = 0; i < 4; ++i)
        knobs[static_cast<size_t> (i)]->setBounds (30 + juce::roundToInt (i * (c - 68) / 3.0), 92, 44, 44);
    place (velCurve, row (x1, 160, "VELOCITY CURVE"), 160, velCurve.idealWidth());
    {
        const int x = row (x1, 187, "PITCH BEND");
        // Each control starts from the right edge of the one before it, so these calls have to
        // stay in this order.
        place (bendUpChip, x, 187, 62);
        place (bendDownChip, bendUpChip.getRight() + 6, 187, 74);
        place (splitToggle, bendDownChip.getRight() + 6, 187, splitToggle.idealWidth());
    }

    // VOICES
    sections.push_back ({ { x1, 231, c, 118 }, 1 });
    place (steal, row (x1, 265, "VOICE STEAL"), 265, steal.idealWidth());
    place (sustain, row (x1, 292, "SUSTAIN PEDAL"), 292, sustain.idealWidth());
    row (x1, 319, "LOAD");
    readoutArea = { 122, 319, c - 116, 20 };

    // MIDI
    sections.push_back ({ { x2, 58, c, 145 }, 2 });
    place (midiChannelChip, row (x2, 92, "INPUT CHANNEL"), 92, 100);
    {
        const int x = row (x2, 119, "MPE");
        place (mpeToggle, x, 119, mpeToggle.idealWidth());
        place (mpeRangeChip, mpeToggle.getRight() + 6, 119, 104);
    }
    place (wheelToggle, row (x2, 146, "MOD WHEEL"), 146, wheelToggle.idealWidth());
    place (panicChip, row (x2, 173, "STUCK NOTES"), 173, std::min (c - 116, 154));

    // MIDI MAPPINGS
    sections.push_back ({ { x2, 217, c, H - 295 }, 3 });
    mappingCountArea = { c + 156, 227, 40, 14 };
    // The list stretches with the sheet and ends 6 pixels above the hint line; the lower limit of
    // 16 applies once H falls below 375.
    midiMap.setBounds (c + 44, 251, c - 24, std::max (H - 359, 16));
    mappingHintArea = { c + 44, H - 102, c - 24, 14 };

    // RANDOMISER
    sections.push_back ({ { x3, 58, w3, 309 }, 4 });
    row (x3, 92, "AMOUNT");
    // The bar ends 52 pixels short of the plate's edge, which leaves a gap of 6, the 34-pixel
    // percentage and the 12-pixel margin.
    amountBar.setBounds (x3 + 104, 94, w3 - 156, 16);
    amountTextArea = { amountBar.getRight() + 6, 92, 34, 20 };
    place (harmonics, row (x3, 119, "HARMONICS"), 119, harmonics.idealWidth());
    {
        const int x = row (x3, 146, "FX COUNT");
        place (fxCountChip, x, 146, 64);
        // Entries 16 and 17 are separate switches that share this row; the grid below uses only 0
        // to 15. Entry 17 goes first because 16 is placed from its right edge.
        place (*dice[17], fxCountChip.getRight() + 6, 146, dice[17]->idealWidth());
        place (*dice[16], dice[17]->getRight() + 6, 146, dice[16]->idealWidth());
    }
    const int g = (w3 - 36) / 3;
    for (int i = 0; i < 16; ++i)
    {
        // Fills three columns row by row. The sixteenth toggle sits alone in the sixth row at y =
        // 307 and ends 10 pixels above the ALL chips. The third column absorbs the division
        // remainder.
        const int col = i % 3;
        dice[static_cast<size_t> (i)]->setBounds (x3 + 12 + (g + 6) * col, 177 + 26 * (i / 3),
                                                  col == 2 ? w3 - 2 * g - 36 : g, 20);
    }
    const int s = (w3 - 32) / 2;
    allOnChip.setBounds (x3 + 12, 337, s, 20);
    allOffChip.setBounds (x3 + s + 20, 337, w3 - s - 32, 20);

    // DISPLAY
    sections.push_back ({ { x3, 381, w3, std::min (H - 459, 199) }, 5 });
    place (uiScale, row (x3, 415, "UI SCALE"), 415, uiScale.idealWidth());
    place (tooltips, row (x3, 442, "TOOLTIPS"), 442, tooltips.idealWidth());
    place (spectrum, row (x3, 469, "SPECTRUM DETAIL"), 469, spectrum.idealWidth());
    place (fxVisuals, row (x3, 496, "FX VISUALS"), 496, fxVisuals.idealWidth());
    place (defaultPresetChip, row (x3, 523, "DEFAULT PRESET"), 523, w3 - 116);
    place (showFolderChip, row (x3, 550, "PRESET FILES"), 550, std::min (w3 - 116, 150));

    // Footer
    footerY = H - 66;
    // The caption is fitted before the chip's width is taken from it, and the note then starts
    // from the chip's new right edge.
    diagChip.fitCaption();
    diagChip.setBounds (18, H - 56, diagChipCaptionWidth (diagChip.caption), 20);
    noteX = diagChip.getRight() + 12;
    resetSettingsChip.setBounds (W - 128, H - 28, 110, 20);
    const auto linkFont = barlowBold (8.0f, 0.06f);
    // The 22 extra pixels cover the chip's own insets: paint() leaves 2 spare pixels around the
    // text with a marker and 12 without.
    privacyChip.setBounds (158, H - 28, textWidthOf (linkFont, privacyChip.text) + 22, 20);
    licenceChip.setBounds (privacyChip.getRight() + 6, H - 28, textWidthOf (linkFont, licenceChip.text) + 22, 20);
}

// ---- painting ---------------------------------------------------------------------------------
void SystemPage::paint (juce::Graphics& g)
{
    const float W = static_cast<float> (getWidth()), H = static_cast<float> (getHeight());
    fillVerticalGradient (g, { 0.0f, 0.0f, W, H }, { { 0.0f, chassisTop }, { 0.4f, chassis }, { 1.0f, chassisLo } });
    paintChamferedWell (g, { 1.0f, 1.0f, W - 2.0f, H - 2.0f }, 16.0f, true);

    const auto titleFont = barlowBold (16.0f, 0.2f);
    g.setFont (titleFont);
    g.setColour (withAlphaByte (black, 0xd9));
    g.drawText ("SETTINGS", juce::Rectangle<float> (18.0f, -1.0f, 126.0f, 46.0f), juce::Justification::centredLeft, false);
    g.setColour (ink);
    g.drawText ("SETTINGS", juce::Rectangle<float> (18.0f, 0.0f, 126.0f, 46.0f), juce::Justification::centredLeft, false);
    drawDimCaption (g, juce::String::fromUTF8 ("CHANGES APPLY STRAIGHT AWAY \xc2\xb7 SAVED WITH THIS INSTANCE"),
                    { static_cast<float> (subtitleX), 0.0f, W - static_cast<float> (subtitleX) - 58.0f, 46.0f },
                    barlowBold (8.0f, 0.08f));
    drawEtchedLine (g, 0.0f, 44.0f, W, true);

    const auto sectionFont = barlowBold (10.5f, 0.18f);
    const auto smallFont = barlowBold (8.0f, 0.08f);
    // The plates go down before the captions and values, which lie on top of them and would
    // otherwise be covered.
    for (const auto& s : sections)
    {
        paintRaisedPlate (g, s.bounds.toFloat());
        const juce::String title (sectionTitles[s.title]);
        const float tw = cachedTextWidth (sectionFont, title);
        const juce::Rectangle<float> r (static_cast<float> (s.bounds.getX() + 12), static_cast<float> (s.bounds.getY() + 10),
                                        tw + 4.0f, 14.0f);
        drawSoftBoldText (g, title, r, juce::Justification::centredLeft, accent, sectionFont);
        const auto subtitle = juce::String::fromUTF8 (sectionSubtitles[s.title]);
        if (subtitle.isNotEmpty())
            drawDimCaption (g, subtitle, { r.getRight() + 8.0f, r.getY(), 200.0f, 14.0f }, smallFont);
    }

    const auto captionFont = barlowBold (8.0f, 0.1f);
    for (const auto& c : captions)
        drawDimCaption (g, c.text, c.bounds.toFloat(), captionFont);

    const auto noteFont = barlowBold (8.0f, 0.06f);
    // The hint appears only when there are rows to remove; the count further down is painted even
    // at 0.
    if (mapRows > 0)
        drawDimCaption (g, juce::String::fromUTF8 ("RIGHT-CLICK ANY KNOB \xe2\x86\x92 MIDI LEARN \xc2\xb7 X ON A ROW TO REMOVE"),
                        mappingHintArea.toFloat(), noteFont);

    drawEtchedLine (g, 18.0f, static_cast<float> (footerY), W - 36.0f, true);
    drawDimCaption (g, "NO AUDIO, NO PRESETS, NO PERSONAL DATA",
                    { static_cast<float> (noteX), static_cast<float> (footerY + 10), 260.0f, 20.0f }, noteFont);
    drawDimCaption (g, "ABOUT", { 18.0f, H - 28.0f, 50.0f, 20.0f }, captionFont);
    drawEmbossedText (g, "VARN 0.1.0", { 68.0f, H - 28.0f, 86.0f, 20.0f }, juce::Justification::centredLeft, softText,
                      smallFont);
    drawDimCaption (g, juce::String (mapRows), mappingCountArea.toFloat(), smallFont);

    const auto readoutFont = cachedFont (fontKind::tabular, 8.0f, true);
    // The sheet paints this number outside the bar's bounds, so repainting the bar alone does not
    // refresh it.
    drawSoftBoldText (g, juce::String (juce::roundToInt (amountBar.getValue())) + " %", amountTextArea.toFloat(),
                      juce::Justification::centredRight, accentSoft, readoutFont);
    // Fills the stored text on the first paint; later paints reuse it until it is replaced, and
    // shownReadoutText() returns this same string.
    if (readoutText.isEmpty())
        readoutText = loadReadoutText();
    drawSoftBoldText (g, readoutText, readoutArea.toFloat(), juce::Justification::centredLeft, accentSoft, readoutFont);

    for (auto* k : knobs)
    {
        // The value lies below the knob cell and reaches 14 pixels past each side, 72 wide for a
        // cell of 44. It belongs to the sheet, so a changed value needs this strip repainted as
        // well as the knob.
        const auto b = k->getBounds();
        const juce::Rectangle<float> r (static_cast<float> (b.getX() - 14), static_cast<float> (b.getBottom() + 2),
                                        static_cast<float> (b.getWidth() + 28), 11.0f);
        const auto text = k->textForValue (k->getKnob().getValue());
        g.setFont (readoutFont);
        g.setColour (withAlphaByte (accentSoft, 0x38));
        g.drawText (text, r.translated (-0.5f, 0.0f), juce::Justification::centred, false);
        g.drawText (text, r.translated (0.5f, 0.0f), juce::Justification::centred, false);
        g.setColour (accentSoft);
        g.drawText (text, r, juce::Justification::centred, false);
    }
}
} // namespace varn
