/*
 * Draws a fixed text page on a raised plate and tells its owner, through onClose, that the user
 * wants to leave it. The owner chooses the page by writing the public page field, and paint()
 * turns that number into a heading and a body text whenever it runs. Writing the field does not
 * repaint by itself. The CLOSE chip and a plain Escape end in the same callback; hiding the panel
 * is left to whoever set it.
 */
#include "ui/editor/AboutPanel.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

namespace varn
{
SystemPage::AboutPanel::AboutPanel()
{
    closeChip.setText ("CLOSE");
    closeChip.showMarker = false;
    closeChip.setTooltip ("CLOSE" + tipSeparator() + "back to the settings (Esc)");
    closeChip.onClick = [this]
    {
        // The callback is looked up at click time, so the owner may set or replace it after
        // construction; an empty one makes the click do nothing.
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeChip);
    // Escape reaches keyPressed() only while the panel or a child of it holds the keyboard focus.
    setWantsKeyboardFocus (true);
}

juce::String SystemPage::AboutPanel::pageTitle (int p)
{
    // 1 selects the licences and any other number falls to PRIVACY, the same split as in
    // pageBody(), so heading and text cannot disagree.
    return p == 1 ? "FONT LICENCES" : "PRIVACY";
}

juce::String SystemPage::AboutPanel::pageBody (int p)
{
    if (p == 1)
        return "VARN bundles two open fonts, both under the SIL Open Font License, Version 1.1:\n\n"
               "BARLOW CONDENSED  Copyright 2017 The Barlow Project Authors (https://github.com/jpt/barlow)\n"
               "SPACE MONO  Copyright 2016 The Space Mono Project Authors (https://github.com/googlefonts/spacemono)\n\n"
               "The fonts may be used, studied, modified and redistributed freely, including in commercial products, "
               "provided the copyright notice and licence stay with them and they are not sold by themselves. The full "
               "licence texts ship with VARN (OFL-BarlowCondensed.txt, OFL.txt in the Assets/fonts folder).";
    return "VARN keeps your sound, presets and settings on your computer. It never records or sends audio or presets.\n\n"
           "DIAGNOSTICS is OFF unless you tick it. When on, VARN sends short error reports (error type, VARN version, "
           "operating system, DAW name and plugin format, a random session id). The reports never carry your name, "
           "e-mail address, files, audio or presets. The server sees your IP address only to limit request rates and "
           "never stores it.\n\n"
           "You can switch DIAGNOSTICS off at any time on the settings sheet.";
}

juce::Rectangle<float> SystemPage::AboutPanel::bodyArea() const
{
    // A 1049 px wide panel gets a 640 px column, a 500 px one 468. Height less 56 leaves 12 px
    // under the text, since it starts at 44.
    return { 16.0f, 44.0f, (float) std::min (getWidth() - 32, 640), (float) (getHeight() - 56) };
}

bool SystemPage::AboutPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false for Escape with a modifier lets the key travel on to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || mods.isCommandDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

void SystemPage::AboutPanel::resized()
{
    closeChip.setBounds (getWidth() - 82, 10, 70, 20);
}

void SystemPage::AboutPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    paintRaisedPlate (g, { 0.0f, 0.0f, (float) w, (float) h });
    drawSoftBoldText (g, pageTitle (page), { 14.0f, 12.0f, 300.0f, 16.0f }, juce::Justification::centredLeft, accent,
                      cachedFont (fontKind::barlow, 10.5f, true, 0.18f));
    drawEtchedLine (g, 12.0f, 34.0f, (float) (w - 24), true);

    const auto body = pageBody (page);
    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (3.0f);
    appendWithGlyphFallback (text, body, cachedFont (fontKind::tabular, 10.0f, false, 0.02f), ink);
    text.draw (g, bodyArea());
}
} // namespace varn
