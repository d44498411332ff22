/*
 * Shows and edits the links of one oscillator, with the host parameters holding the state. A menu
 * choice writes the parameter, and the value returns through the attachment listener, which
 * updates the cached pick, repaints and calls onChange, so user edits and automation share one
 * path. The panel caches width and unison in the same way and draws them as dots. paintChrome
 * supplies the wells and captions and is not called by paint, which adds the parts that change.
 * Fixed pixel positions recur in resized, both paint methods, the repaint rectangles and
 * visitRegions, so they have to change together.
 */
#include "ui/harmonics/LinkPanel.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ValueEntry.h"

namespace varn
{
namespace
{
    const juce::Colour dimCaption { 0xffa59e98 };
    const juce::Colour stripLine { 0xff4a453f };

    // Needed for literals with characters outside ASCII, such as the middle dot, because a plain
    // char pointer handed to juce::String is expected to hold ASCII.
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Index 0 gives A and 3 gives D. There is no range check, so -1 for no link has to be caught
    // before the call, or it would come out as the character @.
    juce::String oscLetter (int index) { return juce::String::charToString ((juce::juce_wchar) ('A' + index)); }

    juce::String tipOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        return tooltipForParameter (id, &tree);
    }

    // Left-aligned, vertically centred: a dark copy one pixel higher, then the colour.
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
                      juce::Colour colour)
    {
        g.setFont (fontForText (font, text));
        // The dark copy has to come first, since the coloured text then covers it except for what
        // shows above.
        g.setColour (blackWithAlpha (217.0f / 255.0f));
        g.drawText (text, r.translated (0.0f, -1.0f), juce::Justification::centredLeft, false);
        g.setColour (colour);
        g.drawText (text, r, juce::Justification::centredLeft, false);
    }

    // The last argument of drawText is true here, so a status too long for its box is cut with an
    // ellipsis, whereas captions pass false.
    void drawStatus (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour)
    {
        const auto font = cachedFont (fontKind::tabular, 8.0f, false, 0.04f);
        g.setFont (fontForText (font, text));
        g.setColour (colour);
        g.drawText (text, r, juce::Justification::centredLeft, true);
    }
} // namespace

//==============================================================================
LinkPanel::Picker::Picker (juce::AudioProcessorValueTreeState& t, juce::juce_wchar pickerLetter, bool isRing)
    : tree (t), ownOsc (juce::jlimit (0, 3, (int) (pickerLetter - 'A'))), ring (isRing),
      parameterId ("op." + oscLetter (ownOsc) + (isRing ? ".ring" : ".sync"))
{
    // If the tree has no such parameter, no listener is made, picked stays at -1 and
    // handleMenuResult returns without writing.
    if (auto* parameter = tree.getParameter (parameterId))
    {
        listener = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v) { parameterChanged (v); });
        // Brings picked in line with the parameter at once. onChange is still empty during
        // construction, so this first update reaches no owner.
        listener->sendInitialUpdate();
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LinkPanel::Picker::~Picker() = default;

void LinkPanel::Picker::parameterChanged (float value)
{
    // The parameter counts 0 for off and 1 to 4 for oscillators A to D, while picked counts from 0
    // with -1 for off. On oscillator B (ownOsc 1) a value of 3 gives picked 2, which is C, and a
    // value of 2 names B itself and gives -1.
    const int b = juce::jlimit (0, 4, juce::roundToInt (value));
    // A link to the osc itself is no link.
    const int next = (b == 0 || b == ownOsc + 1) ? -1 : b - 1;
    // Two parameter values can mean the same pick, namely off and the oscillator's own number, so
    // the compare comes after the mapping and saves a repaint and a callback.
    if (next == picked)
        return;
    picked = next;
    repaint();
    if (onChange)
        onChange();
}

juce::String LinkPanel::Picker::caption() const
{
    juce::String text = ring ? "RING" : "SYNC";
    if (picked >= 0)
        text << " " << oscLetter (picked);
    return text;
}

juce::PopupMenu LinkPanel::Picker::buildMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (ring ? "RING MOD BY" : "HARD SYNC TO");
    // Ids start at 1 because JUCE reports 0 when a menu is dismissed. OFF is 1 and oscillator i is
    // 2 + i, a mapping that handleMenuResult undoes. The own oscillator is listed but disabled.
    menu.addItem (1, "OFF", true, picked < 0);
    for (int i = 0; i < 4; ++i)
        menu.addItem (2 + i, "OSC " + oscLetter (i), i != ownOsc, picked == i);
    return menu;
}

void LinkPanel::Picker::showMenu()
{
    // The menu runs asynchronously and the picker may be destroyed while it is open. The weak
    // reference is null by then and the result is dropped.
    juce::WeakReference<Picker> safe (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (safe != nullptr)
            safe->handleMenuResult (result);
    });
}

void LinkPanel::Picker::handleMenuResult (int result)
{
    // Drops a dismissed menu and the own oscillator's id. The menu disables that item already, but
    // this method is public and can be called with any number.
    if (result <= 0 || result == ownOsc + 2)
        return;
    auto* parameter = tree.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    // An id is one more than the parameter's choice: OSC C has id 4, which gives choice 3, which
    // parameterChanged turns into picked 2.
    const int choice = juce::jlimit (0, 4, result - 1);
    // The gesture pair lets the host treat the write as one user edit. picked is not set here; it
    // follows when the listener reports the new value.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) choice));
    parameter->endChangeGesture();
}

// paint asks isMouseOver for the hover look, so entering and leaving both have to redraw.
void LinkPanel::Picker::mouseEnter (const juce::MouseEvent&) { repaint(); }
void LinkPanel::Picker::mouseExit (const juce::MouseEvent&) { repaint(); }

void LinkPanel::Picker::mouseDown (const juce::MouseEvent&) { motion.press(); }
void LinkPanel::Picker::mouseDrag (const juce::MouseEvent& e) { motion.drag (e); }

void LinkPanel::Picker::mouseUp (const juce::MouseEvent& e)
{
    // Either button opens the menu on release; a press that became a drag opens nothing.
    if (! motion.moved (e))
        showMenu();
}

void LinkPanel::Picker::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    paintWell (g, { 0.0f, 0.0f, w, h }, slot, slot);
    // A linked tab takes the colour of the oscillator it points to, not of the one it belongs to.
    const auto colour = picked < 0 ? accent : operatorColour (picked);
    // The tab sits 1.5 pixels inside the well on each side. A picker without bounds has width 0,
    // which would give -3 without the clamp.
    paintTextTab (g, { 1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f) }, caption(), picked >= 0,
                  cachedFont (fontKind::barlow, 8.0f, true, 0.06f), isMouseOver(), colour);
}

juce::String LinkPanel::Picker::getTooltip()
{
    return tipOf (tree, parameterId) + "\n" + "click: pick the " + (ring ? "source osc" : "master osc");
}

//==============================================================================
void LinkPanel::MixLnf::drawLinearSlider (juce::Graphics& g, int x, int, int sliderWidth, int, float sliderPos, float,
                                          float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Draws across the slider's full width and ignores y and height: the vertical positions are
    // written for the 16 pixels that resized gives the fader.
    const float W = (float) slider.getWidth();
    // sliderPos is a pixel position, turned back into a 0..1 share of the track. The inner jmax
    // avoids a division by zero for a track without width.
    const float p = juce::jlimit (0.0f, 1.0f, (sliderPos - (float) x) / (float) juce::jmax (sliderWidth, 1));
    // Half of the 10 pixel cap is kept free at both ends. At width 80 the cap's centre runs from 5
    // to 75, and p = 0.5 puts it at 40.
    const float t = (W - 10.0f) * p + 5.0f;

    g.setColour (juce::Colour (0x13ffecd6));
    g.fillRect (0.0f, 10.0f, W, 1.0f);

    const juce::Rectangle<float> track (0.0f, 6.0f, W, 4.0f);
    g.setColour (lcdTop);
    g.fillRect (track);
    paintInnerShadow (g, track, 1.0f, 2.0f, 1.0f);

    g.setColour (stripLine);
    // Five ticks at the quarters of the width, floored to whole pixels: at width 80 they fall on
    // 0, 19, 39, 59 and 79.
    for (int i = 0; i < 5; ++i)
        g.fillRect ((float) std::floor ((float) i * (W - 1.0f) * 0.25f), 2.0f, 1.0f, 12.0f);

    if (t > 1.0f)
    {
        // The faint glow goes under the bar and stands out 1 pixel above and below it and 1.5 at
        // either end.
        g.setColour (withAlphaByte (accent, 0x38));
        g.fillRect (-1.5f, 5.0f, juce::jmax (0.0f, t + 3.0f), 6.0f);
        g.setGradientFill (juce::ColourGradient (accentDeep, 0.0f, 0.0f, accent, t, 0.0f, false));
        g.fillRect (0.0f, 6.0f, t, 4.0f);
    }

    const float thumb = (float) juce::roundToInt (t);
    paintFaderCap (g, { thumb - 5.0f, 0.0f, 10.0f, 16.0f }, accent);
}

//==============================================================================
LinkPanel::LinkPanel (juce::AudioProcessorValueTreeState& t, int oscIndex)
    : tree (t), osc (juce::jlimit (0, 3, oscIndex)), letter (oscLetter (osc))
{
    const auto ownLetter = (juce::juce_wchar) ('A' + osc);
    syncPicker = std::make_unique<Picker> (tree, ownLetter, false);
    ringPicker = std::make_unique<Picker> (tree, ownLetter, true);
    // Assigned after the picker's constructor has sent its initial update, so that update does not
    // come through here. The rectangle is the status text's box from paint with 2 more pixels on
    // each side.
    syncPicker->onChange = [this]
    {
        repaint (78, 5, 104, 15);
        if (onChange)
            onChange();
    };
    ringPicker->onChange = [this]
    {
        repaint (78, 53, 104, 15);
        // The mix fader's bounds with the same margin of 2 pixels.
        repaint (98, 68, 84, 20);
        if (onChange)
            onChange();
    };
    addAndMakeVisible (*syncPicker);
    addAndMakeVisible (*ringPicker);

    const juce::String prefix = "op." + letter + ".";
    mixFader.setSliderStyle (juce::Slider::LinearHorizontal);
    mixFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    mixFader.setLookAndFeel (&mixLook);
    mixFader.setPopupDisplayEnabled (true, true, nullptr, 2000);
    mixFader.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    // A press leaves the value where it is and the drag moves it from there, instead of jumping to
    // the mouse.
    mixFader.setSliderSnapsToMousePosition (false);
    mixFader.dragExtentFromLayout = true;
    mixParameter = tree.getParameter (prefix + "ringmix");
    mixFader.parameter = mixParameter;
    // Without the parameter the fader is still shown, but unbound, and the text function that
    // dereferences mixParameter is not installed.
    if (mixParameter != nullptr)
    {
        faderAttachment = std::make_unique<SliderBinding> (*mixParameter, mixFader);
        mixFader.textFromValueFunction = [this] (double v)
        {
            return palix::formatPercent (mixParameter->convertTo0to1 ((float) v));
        };
    }
    mixFader.setTooltip (tipOf (tree, prefix + "ringmix") + "\n" + u8 ("drag / wheel (shift = fine) · ")
                         + "double-click = type a value · alt-click = reset to default");
    wireSliderGestures (mixFader, mixParameter, {});
    mixFader.onValueChange = [this]
    {
        if (onChange)
            onChange();
    };
    addAndMakeVisible (mixFader);

    if (auto* parameter = tree.getParameter (prefix + "width"))
    {
        widthListener = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
        {
            const float next = juce::jlimit (0.0f, 1.0f, v);
            // The exact compare drops repeated values yet lets the smallest real change through.
            // Width and unison redraw the dot strip but do not call onChange.
            if (juce::exactlyEqual (next, width))
                return;
            width = next;
            repaint (310, 72, getWidth() - 316, 14);
        });
        widthListener->sendInitialUpdate();
    }
    if (auto* parameter = tree.getParameter (prefix + "uni"))
    {
        unisonListener = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
        {
            const int next = juce::roundToInt (v);
            if (next == unison)
                return;
            // Stored without a clamp: paintUnisonDots limits it to 1..8 for drawing, while
            // getUnison returns it as it is.
            unison = next;
            repaint (310, 72, getWidth() - 316, 14);
        });
        unisonListener->sendInitialUpdate();
    }
}

LinkPanel::~LinkPanel()
{
    // The fader refers to mixLook, so it lets go of it before the members are destroyed. The
    // binding was built on the fader and is released while the fader still exists.
    mixFader.setLookAndFeel (nullptr);
    faderAttachment.reset();
}

void LinkPanel::setRowMode (int n)
{
    // Any number is folded into one of two layouts: 1 becomes 2 and 5 becomes 3. visitRegions
    // reads the stored mode, but paintChrome takes its own argument, which has to agree for labels
    // and tips to match.
    const int mode = n >= 3 ? 3 : 2;
    if (mode == rowMode)
        return;
    rowMode = mode;
    resized();
    repaint();
}

void LinkPanel::resized()
{
    // The two left wells start 48 pixels apart, hence pickers at 22 and 70. Nothing here depends
    // on the panel's width; the right-hand well takes up what remains.
    syncPicker->setBounds (8, 22, 60, 16);
    ringPicker->setBounds (8, 70, 60, 16);
    mixFader.setBounds (100, 70, 80, 16);
    setDragSensitivityFromLayout (mixFader);
}

juce::String LinkPanel::syncStatus() const
{
    return syncPicker->getPicked() < 0 ? "OSC " + letter + " runs free" : "synced to OSC " + oscLetter (syncPicker->getPicked());
}

juce::String LinkPanel::ringStatus() const
{
    return ringPicker->getPicked() < 0 ? juce::String ("no ring mod") : "ringed by OSC " + oscLetter (ringPicker->getPicked());
}

// Static, so it can be drawn without an instance. bounds is the panel's place in the coordinates
// of g: with its origin at (40, 10) the SYNC caption's box starts at (48, 17).
void LinkPanel::paintChrome (juce::Graphics& g, juce::Rectangle<int> bounds, int mode)
{
    const auto x = (float) bounds.getX(), y = (float) bounds.getY();
    const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
    paintWell (g, { x, y, 188.0f, 43.0f }, cellTop, cellBot);
    paintWell (g, { x, y + 48.0f, 188.0f, 43.0f }, cellTop, cellBot);
    // The left wells end at 188 and a gap of 8 follows. Insets of 6 on both sides then give the
    // glass its width of w - 208 and put the dot strip's right edge at w - 6.
    paintWell (g, { x + 196.0f, y, w - 196.0f, h }, cellTop, cellBot);

    const auto captionFont = cachedFont (fontKind::barlow, 8.0f, true, 0.1f);
    drawCaption (g, "SYNC", { x + 8.0f, y + 7.0f, 70.0f, 11.0f }, captionFont, softText);
    drawCaption (g, "RING MOD", { x + 8.0f, y + 55.0f, 70.0f, 11.0f }, captionFont, softText);

    paintGlass (g, { x + 202.0f, y + 6.0f, w - 208.0f, 42.0f });

    const auto small = cachedFont (fontKind::barlow, 8.0f, true, 0.08f);
    const auto emboss = [&] (const juce::String& text, juce::Rectangle<float> r)
    { drawEmbossedText (g, text, r, juce::Justification::centredLeft, dimCaption, small); };
    if (mode >= 3)
    {
        emboss ("START", { x + 202.0f, y + 54.0f, 34.0f, 14.0f });
        emboss ("RND", { x + 286.0f, y + 54.0f, 22.0f, 14.0f });
    }
    emboss ("UNISON WIDTH", { x + 202.0f, y + 72.0f, 62.0f, 14.0f });
    emboss ("MIX", { x + 74.0f, y + 73.0f, 24.0f, 10.0f });

    paintWell (g, { x + 310.0f, y + 72.0f, w - 316.0f, 14.0f }, lcdTop, lcdTop);
}

void LinkPanel::paintUnisonDots (juce::Graphics& g)
{
    const int wellWidth = getWidth() - 196;
    // The line keeps 3 pixels from both ends of the strip's well. A panel 500 wide gives d = 178,
    // so the line runs from 313 to 491 with its centre cx at 402.
    const float d = (float) juce::jmax (0, wellWidth + 196 - 322);
    // Two pixels less than half the line, so that an outermost dot of radius 1.7 stays within it
    // at full width. d = 178 gives e = 87.
    const float e = d / 2.0f - 2.0f;
    const float cx = d / 2.0f + 313.0f;
    g.setColour (stripLine);
    g.fillRect (313.0f, 79.0f, d, 1.0f);
    g.fillRect (cx - 0.5f, 74.0f, 1.0f, 10.0f);

    const int n = juce::jlimit (1, 8, unison);
    const auto colour = operatorColour (osc);
    // A single voice sits in the centre whatever the width, and returning here keeps the divisor n
    // - 1 below from being zero.
    if (n == 1)
    {
        g.setColour (withAlphaByte (colour, 230));
        g.fillEllipse (cx - 1.7f, 77.3f, 3.4f, 3.4f);
        return;
    }
    g.setColour (withAlphaByte (colour, width < 0.02f ? 140 : 230));
    for (int i = 0; i < n; ++i)
    {
        // i runs over -1..1 in even steps. Four voices at width 0.5, with e = 87 and cx = 402,
        // land at 358.5, 387.5, 416.5 and 445.5.
        const float px = ((2.0f * (float) i) / (float) (n - 1) - 1.0f) * width * e + cx;
        g.fillEllipse (px - 1.7f, 77.3f, 3.4f, 3.4f);
    }
}

// Fills no background, so the wells of paintChrome have to be drawn beneath beforehand.
void LinkPanel::paint (juce::Graphics& g)
{
    drawStatus (g, syncStatus(), { 80.0f, 7.0f, 100.0f, 11.0f }, syncPicker->getPicked() < 0 ? dimCaption : ink);
    paintUnisonDots (g);
    drawStatus (g, ringStatus(), { 80.0f, 55.0f, 100.0f, 11.0f }, ringPicker->getPicked() < 0 ? dimCaption : ink);
}

void LinkPanel::visitRegions (const Visitor& visit)
{
    // Positions are the panel's own, without the offset that paintChrome adds, and repeat the
    // boxes drawn there.
    const int w = getWidth();
    const juce::String prefix = "op." + letter + ".";
    const auto T = [this, &prefix] (const char* suffix) { return tipOf (tree, prefix + suffix); };
    visit ({ 8, 7, 70, 11 }, "SYNC", T ("sync"));
    visit ({ 8, 55, 70, 11 }, "RING MOD", T ("ring"));
    visit ({ 74, 73, 24, 10 }, "MIX", T ("ringmix"));
    visit ({ 202, 6, w - 208, 42 }, "WAVE",
           joinWithTipSeparator ("WAVE",
                                 u8 ("this osc's wave as it starts: the dot / tick = the START phase, the shaded band = the "
                                 "RND spread (each note / unison copy starts somewhere in it), dotted ticks = hard-sync "
                                 "resets, the faint ghost = the RING MOD shape, yellow = where the last note really "
                                 "started (also on the wave name's glyph) — follows START, RND, SYNC, RING and MIX · "
                                 "FORMANT shows its source saw, before the vowel filters")));
    // These labels are drawn in the three-row layout alone, so their tips are left out otherwise.
    if (rowMode >= 3)
    {
        visit ({ 202, 54, 34, 14 }, "START", T ("phase"));
        visit ({ 286, 54, 22, 14 }, "RND", T ("phaserand"));
    }
    visit ({ 202, 72, 62, 14 }, "UNISON WIDTH", T ("width"));
    visit ({ 310, 72, w - 316, 14 }, "UNISON WIDTH",
           joinWithTipSeparator ("UNISON WIDTH", u8 ("the stereo field of this osc's unison copies: one centre dot = mono "
                                                 "(WIDTH 0) · the dots spread left / right as WIDTH opens (one dot per "
                                                 "UNISON voice)")));
}
} // namespace varn
