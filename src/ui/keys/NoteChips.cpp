// The readout chips of the bar's CHORD and SCALE sections and the scale-mode glyph.
#include "ui/keys/KeyboardBar.h"

#include "ui/base/DrawKit.h"

#include <cmath>

namespace varn
{
namespace
{
// The ink of unlit contents; the end arrows keep it even when the chip is lit.
const juce::Colour dimInk { 0xffa59e98 };

juce::String joinTip (const char* title, const char* help)
{
    // The help texts hold UTF-8 bytes such as the middle dot and need fromUTF8; the title goes
    // through the plain constructor and must stay ASCII.
    return juce::String (title) + juce::String::fromUTF8 (" \xe2\x80\x94 ") + juce::String::fromUTF8 (help);
}

void paintEndArrows (juce::Graphics& g, juce::Rectangle<float> w)
{
    const float cy = w.getY() + w.getHeight() / 2.0f;
    juce::Path arrows;
    // Each arrow is 3 px wide and 6 px high, 3 px in from the window's end. The text areas below
    // are measured to stay clear of them.
    arrows.addTriangle (w.getX() + 3.0f, cy, w.getX() + 6.0f, cy - 3.0f, w.getX() + 6.0f, cy + 3.0f);
    arrows.addTriangle (w.getRight() - 3.0f, cy, w.getRight() - 6.0f, cy - 3.0f, w.getRight() - 6.0f, cy + 3.0f);
    g.setColour (dimInk);
    g.fillPath (arrows);
}

void paintScaleModeGlyph (juce::Graphics& g, juce::Point<float> centre, int mode, juce::Colour colour)
{
    // The points below count from a corner 5 px left of and above the centre.
    const float c = centre.x - 5.0f, d = centre.y - 5.0f;
    juce::Path p;
    // Each call adds one open polyline to the shared path: the first point starts a new sub-path,
    // so separate strokes are not joined.
    const auto line = [&p, c, d] (std::initializer_list<juce::Point<float>> points)
    {
        bool first = true;
        for (const auto pt : points)
        {
            if (first)
                p.startNewSubPath (c + pt.x, d + pt.y);
            else
                p.lineTo (c + pt.x, d + pt.y);
            first = false;
        }
    };
    // Mode 0 and anything below is an arrow that turns to the right, 1 an arrow down onto a line,
    // and any other value four slanted strokes.
    if (mode <= 0)
    {
        line ({ { 1.5f, 9.0f }, { 1.5f, 3.0f }, { 8.0f, 3.0f } });
        line ({ { 5.5f, 0.5f }, { 8.5f, 3.0f }, { 5.5f, 5.5f } });
    }
    else if (mode == 1)
    {
        line ({ { 5.0f, 0.5f }, { 5.0f, 6.5f } });
        line ({ { 2.0f, 4.0f }, { 5.0f, 7.0f }, { 8.0f, 4.0f } });
        line ({ { 1.0f, 9.5f }, { 9.0f, 9.5f } });
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            line ({ { 0.5f + 3.0f * (float) i, 10.0f }, { 4.5f + 3.0f * (float) i, 0.0f } });
    }
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

// ---- the common chip --------------------------------------------------------------------------
KeyboardBar::NoteChip::~NoteChip()
{
    onStep = nullptr;
    onClick = nullptr;
    getTip = nullptr;
    text.clear();
}

juce::Rectangle<float> KeyboardBar::NoteChip::window() const
{
    // In a chip 100 px wide the window runs from x 2 to 97. The height is fixed at 12 px, and a
    // chip narrower than 5 px gets an empty window.
    return { 2.0f, 2.0f, (float) juce::jmax (getWidth() - 5, 0), 12.0f };
}

void KeyboardBar::NoteChip::setText (const juce::String& newText, bool newLit)
{
    // Setting the same text and light again costs no repaint, so this can be called from a poll.
    if (newText == text && newLit == lit)
        return;
    text = newText;
    lit = newLit;
    repaint();
}

void KeyboardBar::NoteChip::paintChrome (juce::Graphics& g)
{
    // The chrome depends only on the width and on hasArrows. Text, light and hover are painted
    // separately, so a cached picture of it stays valid while they change.
    const juce::Rectangle<float> outer (0.0f, 0.0f, (float) getWidth() - 1.0f, 16.0f);
    paintChamferedWellFill (g, outer, chamferSize (outer, 7.0f), cellTop, cellBot);
    const auto w = window();
    paintChamferedWellFill (g, w, chamferSize (w, 7.0f), lcdTop, glass);
    if (hasArrows())
        paintEndArrows (g, w);
}

void KeyboardBar::NoteChip::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    paintContent (g);
    // The hover tint goes on last and so brightens the text as well as the window.
    if (hover)
    {
        const auto w = window();
        g.setColour (juce::Colour (0x12ffecd6));
        g.fillPath (chamferedRectPath (w, chamferSize (w, 7.0f), true));
    }
}

void KeyboardBar::NoteChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void KeyboardBar::NoteChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void KeyboardBar::NoteChip::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Acts on the press, not on the release. In a chip 100 px wide, x below 13 steps back, x above
    // 87 steps on and the rest clicks; without arrows or onStep the whole chip clicks.
    if (hasArrows() && onStep)
    {
        if (e.position.x < 13.0f)
        {
            onStep (-1);
            return;
        }
        if (e.position.x > (float) getWidth() - 13.0f)
        {
            onStep (1);
            return;
        }
    }
    if (onClick)
        onClick();
}

void KeyboardBar::NoteChip::visitSteppingRegions (const Visitor& visit, const juce::String& previousTip,
                                                  const juce::String& nextTip)
{
    const int w = getWidth(), h = getHeight();
    // The 13 px ends match the step zones in mouseDown and must change with them, or the tips
    // would describe the wrong action.
    visit ({ 0, 0, 13, h }, "<", previousTip);
    visit ({ w - 13, 0, 13, h }, ">", nextTip);
    visit ({ 13, 0, w - 26, h }, text, tipOrEmpty());
}

// ---- the chord readout ------------------------------------------------------------------------
juce::Rectangle<float> KeyboardBar::ChordReadout::textArea() const
{
    // The window less 7 px at each end: a width of 100 gives 81 px from x 9 to 90, between the
    // arrows, which end at 8 and start again at 91.
    return { 9.0f, 2.0f, (float) juce::jmax (juce::jmax (getWidth() - 5, 0) - 14, 0), 12.0f };
}

void KeyboardBar::ChordReadout::paintContent (juce::Graphics& g)
{
    drawSoftBoldText (g, text, textArea(), juce::Justification::centred, lit ? accent : dimInk,
                      cachedFont (fontKind::tabular, 9.0f, true), true);
}

void KeyboardBar::ChordReadout::visitRegions (const Visitor& visit)
{
    visitSteppingRegions (visit, joinTip ("PREVIOUS CHORD", "step back through the VARN then USER chord presets (wraps)"),
                          joinTip ("NEXT CHORD", "step on through the VARN then USER chord presets (wraps)"));
}

// ---- the scale chips --------------------------------------------------------------------------
KeyboardBar::ScaleChip::~ScaleChip()
{
    getNextTip = nullptr;
    getPrevTip = nullptr;
}

juce::Rectangle<float> KeyboardBar::ScaleChip::textArea() const
{
    // With arrows the text keeps 7 px from each end of the window, as in the chord readout;
    // without them 1 px is enough, so a width of 100 gives 93 px instead of 81.
    const int a = hasArrows() ? 7 : 1;
    return { (float) (a + 2), 2.0f, (float) juce::jmax (juce::jmax (getWidth() - 5, 0) - 2 * a, 0), 12.0f };
}

void KeyboardBar::ScaleChip::paintContent (juce::Graphics& g)
{
    drawSoftBoldText (g, text, textArea(), juce::Justification::centred, lit ? accent : dimInk,
                      cachedFont (fontKind::tabular, 9.0f, true), true);
}

void KeyboardBar::ScaleChip::visitRegions (const Visitor& visit)
{
    // A chip that cannot step is one region with one tip. Otherwise a missing tip function gives
    // an empty tip and is not called.
    if (! onStep)
    {
        visit (getLocalBounds(), text, tipOrEmpty());
        return;
    }
    visitSteppingRegions (visit, getPrevTip ? getPrevTip() : juce::String(), getNextTip ? getNextTip() : juce::String());
}

// ---- the scale mode icon ----------------------------------------------------------------------
void KeyboardBar::ScaleModeIcon::mouseDown (const juce::MouseEvent& e)
{
    // The icon has no step zones: a press anywhere but with the right button is a click.
    if (! e.mods.isRightButtonDown() && onClick)
        onClick();
}

void KeyboardBar::ScaleModeIcon::paintContent (juce::Graphics& g)
{
    // The middle of the window: half its width plus its 2 px offset, and y 8 between its edges at
    // 2 and 14.
    paintScaleModeGlyph (g, { (float) juce::jmax (getWidth() - 5, 0) / 2.0f + 2.0f, 8.0f }, mode, lit ? accent : dimInk);
}

void KeyboardBar::ScaleModeIcon::visitRegions (const Visitor& visit) { visit (getLocalBounds(), {}, tipOrEmpty()); }
} // namespace varn

namespace varn
{
// ---- the arp mode chip ------------------------------------------------------------------------
int KeyboardBar::ArpModeChip::textWidth() const
{
    // From the text's start at 33 to the window's right edge, less 9 px for the arrow: a width of
    // 100 gives 97 - 33 - 9 = 55. The steps of jmax keep a narrow chip at 0.
    return juce::jmax (juce::jmax (juce::jmax (getWidth() - 5, 0) + 2 - 33, 0) - 9, 0);
}

void KeyboardBar::ArpModeChip::paintContent (juce::Graphics& g)
{
    static constexpr int chordTops[4] = { 60, 64, 67, 71 };
    // At most 8 steps share 16 px: 8 steps get 2 px each, one step gets all 16. With none the
    // divisor is still 1 and the loop does not run.
    const int n = juce::jmin (preview.shown, 8);
    const float sw = 16.0f / (float) (n < 2 ? 1 : n);
    const int k = juce::jmax (1, preview.noteCount);
    // The top pitch expected for k notes: 60, 64, 67, 71, then the same 12 higher. Six notes give
    // 64 + 12 = 76 and a spread of 16; up to four notes share a spread of 11, so small chords keep
    // one scale.
    const int top = chordTops[(k - 1) % 4] + 12 * ((k - 1) / 4);
    const float spread = (float) (top < 72 ? 11 : top - 60);
    for (int i = 0; i < n; ++i)
    {
        const auto& step = preview.steps[i];
        // A step without pitches draws nothing but keeps its place, so a rest shows as a gap.
        if (step.pitchCount <= 0)
            continue;
        // Whole pixels keep the bars sharp. With 8 steps, step 3 starts at 3 * 2 + 13 = 19 and is
        // 1 px wide, which leaves 1 px before the next.
        const float x = std::floor ((float) i * sw + 13.0f);
        const float w = juce::jmax (std::floor (sw - 0.6f), 1.0f);
        // The playing step stands out only while the chip is lit.
        g.setColour (lit && i == currentStep ? juce::Colour (0xfff2f0ee) : (lit ? accent : dimInk));
        for (int p = 0; p < juce::jmin (step.pitchCount, 4); ++p)
        {
            // Pitch 60 sits at the bottom, y 10, and the top of the spread at y 4; pitches outside
            // are held at these edges. Pitch 67 with a spread of 11 gives 0.64 and so y 6.
            const float v = juce::jlimit (0.0f, 1.0f, (float) (step.pitches[p] - 60) / spread);
            g.fillRect (juce::Rectangle<float> (x, std::floor (10.5f - 6.0f * v), w, 1.5f));
        }
    }
    const auto font = fontForText (cachedFont (fontKind::tabular, 9.0f, true), text);
    g.setFont (font);
    g.setColour (lit ? accent : dimInk);
    // A long mode or pattern name is squeezed to 55 % of its width at most before it is cut.
    g.drawFittedText (text, { 33, 2, textWidth(), 12 }, juce::Justification::centredLeft, 1, 0.55f);
}

void KeyboardBar::ArpModeChip::visitRegions (const Visitor& visit)
{
    visitSteppingRegions (visit,
                          joinTip ("PREVIOUS ARP MODE", "step back through the 18 modes, then your learned USER patterns (wraps) \xc2\xb7 turns ARP on"),
                          joinTip ("NEXT ARP MODE", "step on through the 18 modes, then your learned USER patterns (wraps) \xc2\xb7 turns ARP on"));
}
} // namespace varn
