/*
 * Shows and toggles the opt-in for diagnostics, with the reporter as the owner of the setting. The
 * chip keeps just a copy in ticked for painting: a click changes the reporter, then refresh()
 * reads the result back and repaints if it differs. The caption is chosen by measuring with the
 * same font that paintButton() draws with.
 */
#include "ui/editor/DiagChip.h"

#include "diag/Reporter.h"
#include "params/ParameterHelp.h"
#include "ui/base/DrawKit.h"

#include <cmath>

namespace varn
{
namespace
{
// Ordered from longest to shortest, because fitCaption() stops at the first that fits; the last
// one is also its fallback.
const char* const captions[] = { "SEND ANONYMOUS DIAGNOSTICS", "ANONYMOUS DIAGNOSTICS", "ANON. DIAGNOSTICS",
                                 "DIAGNOSTICS" };
} // namespace

juce::Font DiagChip::captionFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.06f); }

int diagChipCaptionWidth (const juce::String& caption)
{
    return static_cast<int> (std::ceil (cachedTextWidth (DiagChip::captionFont(), caption))) + 26;
}

juce::String DiagChip::tooltipText()
{
    return joinWithTipSeparator (
        "SEND ANONYMOUS DIAGNOSTICS",
        "off unless ticked; one setting for this computer, never stored in a session or preset. When ticked, VARN sends "
        "short error reports to help fix bugs: the error type and a short technical message, the VARN version and build "
        "(CPU type), your operating system, your DAW's name, the plugin format, a random id for this DAW session and a "
        "few numbers about the error (sizes, counts, server status). Never sent: your name, e-mail, file or user names, "
        "audio or presets. The server sees your IP address only to limit request rates and never stores or forwards "
        "it. No crash reports");
}

DiagChip::DiagChip() : juce::Button ("diagnostics")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (tooltipText());
    ticked = diag::Reporter::instance().isEnabled();
    onClick = [this]
    {
        auto& reporter = diag::Reporter::instance();
        // Toggles the reporter's own value, not ticked, which may be stale: if the setting was
        // turned on elsewhere while the chip still shows off, the click turns it off.
        reporter.setEnabled (! reporter.isEnabled());
        refresh();
    };
}

void DiagChip::fitCaption()
{
    caption = captions[3];
    for (const auto* c : captions)
        if (diagChipCaptionWidth (c) <= maxWidth)
        {
            caption = c;
            break;
        }
}

void DiagChip::refresh()
{
    auto& reporter = diag::Reporter::instance();
    const bool on = reporter.isEnabled();
    // Runs on each refresh, whether or not the setting changed.
    reporter.arm();
    if (on != ticked)
    {
        ticked = on;
        repaint();
    }
}

void DiagChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float> (std::max (getWidth() - 2, 0));
    const float h = static_cast<float> (std::max (getHeight() - 2, 0));
    const bool pressed = down || ticked;
    paintKeyCap (g, { 1.0f, 1.0f, w, h }, pressed, highlighted);
    const float offset = pressed ? 1.0f : 0.0f;
    paintLed (g, { 10.0f, h / 2.0f + 1.0f + offset }, 5.0f, ticked, 1.0f);
    // A chip of text width plus 26 has w = text + 24, and this area is w - 18, so the caption
    // keeps 6 px of slack beside the LED.
    const juce::Rectangle<float> area (17.0f, 1.0f + offset, std::max (std::max (w + 1.0f - 17.0f, 0.0f) - 2.0f, 0.0f), h);
    if (ticked)
        drawSoftBoldText (g, caption, area, juce::Justification::centred, accent, captionFont());
    else
        drawEmbossedText (g, caption, area, juce::Justification::centred, highlighted ? ink : softText, captionFont());
}
} // namespace varn
