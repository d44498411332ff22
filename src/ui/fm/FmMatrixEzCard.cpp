/*
 * Turns presses, drags and typed values on an operator card into edits, and draws the state that
 * results. A fader drag opens a level gesture on the view's EzController, passes its moves on
 * while that gesture is open, then closes it and refreshes the view. The way back runs through the
 * CardState kept by the view: sync copies it to the fader and knob, while painting, role texts and
 * tips read it directly. The source type takes a separate path through a parameter attachment. The
 * typed level box is a temporary child whose deletion is put off until its own callbacks have
 * returned.
 */
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Badges.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/ModRing.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/fm/FmMatrixEz.h"

#include <cmath>

// One operator card of the EZ view: badge, live number, role caption, route line, source
// icon, feedback knob, level fader and (at times) the depth rail.
namespace varn
{
namespace
{
juce::Font captionFont() { return cachedFont (1, 8.0f, true, 0.12f); }
juce::Font numberFont() { return cachedFont (2, 12.0f, true); }
juce::Font routeFont() { return cachedFont (2, 8.0f, false); }
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
} // namespace

// The children and the press listener are set up before the source attachment, because that
// attachment reports its value at once and ends in a repaint of this card.
FmMatrixEz::Card::Card (FmMatrixEz& v, int o) : view (v), op (o), pressSelect (v, o)
{
    const auto letter = ez::operatorLetter (op);
    const auto sep = tipSeparator();

    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    fader.setRange (0.0, 1.0, 0.0);
    fader.setSliderSnapsToMousePosition (false);
    // With snapping off, a drag of 168 pixels covers the full range, the same length as the rail
    // beside the fader: 42 pixels move the level by 0.25.
    fader.setMouseDragSensitivity (168);
    // Velocity mode itself is not switched on here; holding shift swaps into it for fine moves.
    fader.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    fader.setScrollWheelEnabled (false);
    fader.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    fader.setPopupDisplayEnabled (true, true, &view, 2000);
    fader.textFromValueFunction = [] (double value) { return palix::formatPercent (value); };
    fader.getProperties().set ("op", op);
    fader.setLookAndFeel (&faderLook);
    fader.setTooltip ("OSC " + letter + " LEVEL" + sep + "carrier: its OUT level; modulator: how much it sends" + sep
                      + "double-click = type a value " + juce::String::fromUTF8 ("\xc2\xb7") + " alt-click = reset to default");

    juce::Component::SafePointer<Card> safe (this);
    // The controller may refuse the gesture. The flag keeps its answer, so a refused drag writes
    // no level and ends no gesture that it did not open.
    fader.onDragStart = [this] { dragging = view.controller.beginLevelGesture (op); };
    fader.onValueChange = [this]
    {
        if (dragging)
            view.controller.setLevel ((float) fader.getValue());
    };
    fader.onDragEnd = [this]
    {
        if (dragging)
            view.controller.endLevelGesture();
        dragging = false;
        view.refresh (true);
    };
    fader.onDoubleClick = [this] { openLevelEntry(); };
    // An alt-click can arrive while a drag is open or on its own. Inside a drag the default joins
    // the running gesture, and the drag's end closes it, so there is no second undo step.
    // Otherwise a short gesture is opened and closed here, provided no operator has one open
    // already.
    fader.onAltClick = [this]
    {
        const float level = view.defaultLevel (op);
        if (dragging)
        {
            view.controller.setLevel (level);
            view.refresh (false);
        }
        else if (view.controller.gestureOperator() < 0)
        {
            if (view.controller.beginLevelGesture (op))
            {
                view.controller.setLevel (level);
                view.controller.endLevelGesture();
            }
            view.refresh (true);
        }
    };
    fader.onRightClick = [this] { view.showLevelMenu (op); };
    fader.extraTip = [this] { return view.modulatedByText (op); };
    addAndMakeVisible (fader);

    fbKnob = std::make_unique<VarnKnobCell> (view.tree, ez::opParameterId (op, "fb"), "FB",
                                             [] (double value) { return palix::formatPercentInt (value); });
    fbKnob->showCaption = true;
    fbKnob->captionHeight = 8.0f;
    fbKnob->captionOffset = -1.0f;
    fbKnob->captionKerning = 0.08f;
    fbKnob->getKnob().getProperties().set ("valueInside", true);
    fbKnob->setTooltip (joinWithTipSeparator ("OSC " + letter + " FEEDBACK",
                                              "FEEDBACK: osc " + letter + " modulates itself: brighter, then noisy" + sep
                                                  + juce::String::fromUTF8 ("drag \xe2\x86\x95, shift = fine, ")
                                                  + "double-click = type a value " + juce::String::fromUTF8 ("\xc2\xb7")
                                                  + " alt-click = reset to default"));
    addAndMakeVisible (*fbKnob);

    // The true asks for events of nested children too, so a press on the fader or the feedback
    // knob reaches pressSelect as well.
    addMouseListener (&pressSelect, true);

    // Without this parameter the type stays 0, which shows neither an icon nor its tip.
    if (auto* src = view.tree.getParameter (ez::opParameterId (op, "src")))
    {
        sourceAttachment = std::make_unique<juce::ParameterAttachment> (*src, [safe] (float value)
        {
            if (safe != nullptr)
                safe->setSourceType (value);
        });
        // Brings sourceType in line with the parameter now; otherwise it would stay 0 until the
        // first change.
        sourceAttachment->sendInitialUpdate();
    }
}

FmMatrixEz::Card::~Card()
{
    // Listener and look are detached while both ends still exist, then the owned parts go
    // explicitly. The reset of levelEntry empties the pointer before deleting the box, so a focus
    // loss during the deletion would find null in commitLevelEntry and stop there.
    removeMouseListener (&pressSelect);
    fader.setLookAndFeel (nullptr);
    fbKnob.reset();
    sourceAttachment.reset();
    rail.reset();
    levelEntry.reset();
}

void FmMatrixEz::Card::setSourceType (float value)
{
    // The attachment delivers the plain value as a float, so it is rounded and then limited: 2.6
    // becomes 3 and 9 becomes 7.
    const int type = juce::jlimit (0, 7, (int) std::lround (value));
    const bool noise = type == 1, audioIn = type == 2;
    if (noise != noiseSource || audioIn != audioInSource || type != sourceType)
    {
        noiseSource = noise;
        audioInSource = audioIn;
        sourceType = type;
        const int s = outArrowWidth();
        // The icon sits at (6, 75) with side s; the area leaves 4 pixels around it. For s = 12 the
        // icon spans x 6 to 18 and the repaint x 2 to 22.
        repaint (2, 71, s + 8, s + 8);
    }
}

void FmMatrixEz::Card::resized()
{
    fader.setBounds (58, 0, 32, getHeight());
    fbKnob->setBounds (4, 134, 46, 50);
    // The rail can be absent, so code that creates one later has to see that it gets these bounds.
    if (rail != nullptr)
        rail->setBounds (55, 10, 4, 168);
}

const FmMatrixEz::CardState& FmMatrixEz::Card::state() const { return view.getCardState (op); }

bool FmMatrixEz::Card::isSelected() const
{
    // Until the section has set the callback, operator 0 counts as the selected one.
    return view.selectedOperator ? view.selectedOperator() == op : op == 0;
}

juce::String FmMatrixEz::Card::roleCaption() const
{
    const auto& s = state();
    // Off wins over the role, here and in roleHelp, so both texts agree.
    if (! s.on)
        return "OFF";
    static const char* captions[] = { "CARRIER", "MOD", "MIX", "NO SEND" };
    // The role is used as an index, so the order of the captions must follow the numeric values of
    // the role constants. Values outside are limited: -1 reads CARRIER and 7 reads NO SEND.
    return captions[juce::jlimit (0, 3, s.role)];
}

juce::String FmMatrixEz::Card::roleHelp() const
{
    const auto& s = state();
    if (! s.on)
        return "switched off (click the letter above to switch it on)";
    switch (s.role)
    {
        case ez::cardCarrier: return "CARRIER: heard at the output (its OUT level)";
        case ez::cardMod: return "MOD = modulator: shapes the tone of the osc it feeds, not heard itself";
        case ez::cardMix: return "MIX: heard at the output AND modulates another osc";
        default: return "NO SEND: this algorithm does not use it";
    }
}

// Brings the fader and knob in line with the card's state. gestureOperator names the operator
// whose level is being edited, and that card's fader keeps its own value.
void FmMatrixEz::Card::sync (int gestureOperator)
{
    const auto& s = state();
    const bool lit = s.level > ez::silentLevel;
    // A missing property reads as false, so an unlit fader would look up to date on the first
    // call; the contains test forces that first write.
    if (static_cast<bool> (fader.getProperties()["lit"]) != lit || ! fader.getProperties().contains ("lit"))
    {
        fader.getProperties().set ("lit", lit);
        fader.repaint();
    }
    // A fader under the mouse is left alone, or it would be pulled away from the user's hand. The
    // silent set keeps a refresh from coming back through onValueChange as an edit.
    if (gestureOperator != op && ! fader.isMouseButtonDown())
        fader.setValue (s.level, juce::dontSendNotification);
    fader.setEnabled (! s.inactive);
    // Off takes precedence over inactive for the fader. The knob ignores inactive, so feedback
    // stays at full strength on an operator that is on but has no route.
    fader.setAlpha (! s.on ? 0.45f : (s.inactive ? 0.4f : 1.0f));
    fbKnob->setAlpha (s.on ? 1.0f : 0.45f);
}

void FmMatrixEz::Card::paint (juce::Graphics& g)
{
    const auto& s = state();
    const int w = roleChipWidth();
    const int iconSize = outArrowWidth();
    const auto colour = operatorColour (op);
    const auto letter = ez::operatorLetter (op);

    // Everything up to the matching end is dimmed together as one picture. Both calls must test
    // the same state, or the layers become unbalanced.
    if (! s.on)
        g.beginTransparencyLayer (0.45f);

    int badge = badgeState::filled;
    float alpha = 1.0f;
    if (! s.on)
        badge = badgeState::off;
    else if (! (s.inactive || s.level > ez::silentLevel))
    {
        badge = badgeState::outlined;
        alpha = 0.7f;
    }
    paintBadge (g, { 6.0f, 5.0f, (float) w, 14.0f }, colour, badge, letter, 1.5f, alpha);

    if (isSelected())
    {
        g.setColour (ink);
        g.drawRect (juce::Rectangle<float> (4.0f, 3.0f, (float) w + 4.0f, 18.0f), 1.0f);
    }

    const juce::Rectangle<float> numberBox { 6.0f, 24.0f, (float) std::max (0, w - 3), 18.0f };
    g.setFont (numberFont());
    // Three cases: negative means there is no live number and draws a dash, 0 draws a dim zero,
    // and a positive number gets the operator colour with a glow.
    if (s.livePercent < 0)
    {
        g.setColour (mutedText);
        g.setFont (fontForText (numberFont(), juce::String::fromUTF8 ("\xe2\x80\x94")));
        g.drawText (juce::String::fromUTF8 ("\xe2\x80\x94"), numberBox, juce::Justification::centredRight, false);
    }
    else if (s.livePercent == 0)
    {
        g.setColour (dimText);
        g.drawText ("0", numberBox, juce::Justification::centredRight, false);
    }
    else
    {
        const juce::String number (s.livePercent);
        // Two copies at about a quarter opacity (0x40 of 255), half a pixel to the left and right,
        // form the glow; the legible number goes on top, so it has to be drawn last.
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        g.drawText (number, numberBox.withX (5.5f), juce::Justification::centredRight, false);
        g.drawText (number, numberBox.withX (6.5f), juce::Justification::centredRight, false);
        g.setColour (legibleOnPalette (colour));
        g.drawText (number, numberBox, juce::Justification::centredRight, false);
    }

    juce::Colour captionColour = softText;
    if (isSelected())
        captionColour = ink;
    else if (s.on && s.role == ez::cardNoSend)
        captionColour = dimText;
    g.setColour (captionColour);
    g.setFont (captionFont());
    g.drawText (roleCaption(), juce::Rectangle<float> (6.0f, 47.0f, 48.0f, 9.0f), juce::Justification::centredLeft, false);

    view.paintRouteLine (g, op);

    if (sourceType != 0)
        paintSourceIcon (g, sourceType, { 6.0f, 75.0f, (float) iconSize, (float) iconSize }, colour, true);

    if (! s.on)
        g.endTransparencyLayer();

    // Drawn after the layer has ended, so the marker keeps full strength on a card that is off.
    // The first unmuted row aimed at this card settles it, and the break avoids painting the
    // marker again for further rows.
    if (auto* modStore = view.getStore())
        for (const auto& row : modStore->getRows())
            if (! row.mute && isCardParameter (op, row.target))
            {
                paintModulatedMarker (g, { 84.0f, 6.0f });
                break;
            }
}

// Draws the route piece by piece, since the colours differ, with x as the pen position. Heard with
// sendMask 5 (binary 101) gives the arrow, OUT, a plus and the letters of operators 0 and 2.
// routeLineText builds the same text and has to change along with it.
void FmMatrixEz::paintRouteLine (juce::Graphics& g, int op) const
{
    const auto& s = getCardState (op);
    const auto font = routeFont();
    float x = 6.0f;
    auto piece = [&] (const juce::String& text, juce::Colour colour)
    {
        const auto f = fontForText (font, text);
        const float width = cachedTextWidth (font, text);
        g.setFont (f);
        g.setColour (colour);
        // The box is 2 pixels wider than the text, but x advances by the measured width alone, so
        // the slack opens no gaps between pieces.
        g.drawText (text, juce::Rectangle<float> (x, 58.0f, width + 2.0f, 9.0f), juce::Justification::centredLeft, false);
        x += width;
    };
    if (s.inactive)
    {
        piece (juce::String::fromUTF8 ("\xe2\x80\x94"), mutedText);
        return;
    }
    piece (juce::String::fromUTF8 ("\xe2\x86\x92 "), dimText);
    if (s.heard)
    {
        piece ("OUT", dimText);
        if (s.sendMask != 0)
            piece ("+", dimText);
    }
    for (int t = 0; t < 4; ++t)
        if ((s.sendMask >> t) & 1)
            piece (ez::operatorLetter (t), legibleOnPalette (operatorColour (t)));
}

juce::String FmMatrixEz::routeLineText (int op) const
{
    const auto& s = getCardState (op);
    if (s.inactive)
        return juce::String::fromUTF8 ("\xe2\x80\x94");
    // Same order as paintRouteLine, with the plus added only when something follows OUT.
    auto text = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    if (s.heard)
        text += s.sendMask != 0 ? "OUT+" : "OUT";
    for (int t = 0; t < 4; ++t)
        if ((s.sendMask >> t) & 1)
            text += ez::operatorLetter (t);
    return text;
}

void FmMatrixEz::Card::mouseDown (const juce::MouseEvent& e)
{
    // A mouse position is relative to its event component, so one from another component would not
    // fit the badge test below.
    if (e.eventComponent != this)
        return;
    if (e.mods.isPopupMenu())
    {
        view.showCardMenu (op);
        return;
    }
    const auto p = e.position;
    const float w = (float) roleChipWidth();
    // Same rectangle as the painted badge, with the right and bottom edges excluded: for a width
    // of 14 it takes x from 6 up to, but not including, 20.
    if (p.x >= 6.0f && p.y >= 5.0f && p.x < w + 6.0f && p.y < 19.0f)
    {
        if (auto* on = view.onParams[static_cast<size_t> (op)])
        {
            // The begin and end calls frame the switch as one complete gesture for the host.
            // getValue is normalised, hence the 0.5 threshold between off and on.
            on->beginChangeGesture();
            on->setValueNotifyingHost (on->getValue() > 0.5f ? 0.0f : 1.0f);
            on->endChangeGesture();
        }
        return;
    }
    if (view.onSelectOperator)
        view.onSelectOperator (op);
}

void FmMatrixEz::Card::PressSelect::mouseDown (const juce::MouseEvent&)
{
    // Looks at neither button nor position, so a right press or a press on a child control selects
    // the operator too.
    if (view.onSelectOperator)
        view.onSelectOperator (op);
}

void FmMatrixEz::Card::visitRegions (const Visitor& visit)
{
    const auto& s = state();
    const auto letter = ez::operatorLetter (op);
    const auto sep = tipSeparator();
    const int w = roleChipWidth();
    const int iconSize = outArrowWidth();
    // Must match the icon rectangle in paint, or the tip drifts away from the picture.
    const juce::Rectangle<int> icon { 6, 75, iconSize, iconSize };

    visit ({ 6, 5, w, 14 }, {},
           "OSC " + letter + (s.on ? " ON" : " OFF") + sep + "click the letter to switch this osc on / off (lit = on, dim = off)");
    visit ({ 6, 47, 48, 9 }, roleCaption(), "OSC " + letter + " ROLE" + sep + roleHelp());
    visit ({ 6, 58, 48, 9 }, {},
           "OSC " + letter + " ROUTE" + sep
               + juce::String::fromUTF8 ("where it goes: \xe2\x86\x92 OUT = output, \xe2\x86\x92 a letter = modulates that osc"));
    const auto osc = "OSC " + letter;
    // The cases cover 1 to 7, the range setSourceType allows apart from 0, where no icon is drawn
    // and so no region is reported.
    switch (sourceType)
    {
        case 1:
            visit (icon, "NOISE", joinWithTipSeparator (osc + " NOISE", "this osc plays noise (the wave menu's NOISE row)" + dot
                                                                           + "COLOUR / CRUNCH / TILT live where its partials were"));
            break;
        case 2:
            visit (icon, "AUDIO IN",
                   joinWithTipSeparator (osc + " AUDIO IN", "this osc plays the SIDECHAIN input (the wave menu's AUDIO IN row)"
                                                                + dot + "IN GAIN / FOLLOW live where its partials were"));
            break;
        case 3:
            visit (icon, "PLUCK", joinWithTipSeparator (osc + " PLUCK", "this osc is a plucked string (the wave menu's PLUCK row)"
                                                                           + dot + "EXCITE / DECAY / BRIGHT / PICK live where its partials were"));
            break;
        case 4:
            visit (icon, "FORMANT", joinWithTipSeparator (osc + " FORMANT", "this osc sings a vowel (the wave menu's FORMANT row)"
                                                                               + dot + "VOWEL / SHIFT / RES / BREATH live where its partials were"));
            break;
        case 5:
            visit (icon, "SAMPLE", joinWithTipSeparator (osc + " SAMPLE", "this osc plays an audio file, pitched (the wave menu's SAMPLE row)"
                                                                             + dot + "the file, START / LOOP and ROOT live where its partials were"));
            break;
        case 6:
            visit (icon, "GRANULAR",
                   joinWithTipSeparator (osc + " GRANULAR", "this osc plays grains of an audio file (the wave menu's GRANULAR row)" + dot
                                                                + "the file, POSITION / SPRAY / SIZE / DENSITY live where its partials were"));
            break;
        case 7:
            visit (icon, "WAVETABLE", joinWithTipSeparator (osc + " WAVETABLE", "this osc scans a wavetable (the wave menu's WAVETABLE row)"
                                                                                   + dot + "TABLE / POS / WARP / SPREAD live where its partials were"));
            break;
        default: break;
    }
    // This wide box contains the upper left of the card, badge included. It is visited last, so
    // the narrower badge region comes first in the order the visitor sees.
    visit ({ 0, 0, 58, 46 }, {},
           osc + sep + "click to select it" + dot + "the number = its live level" + dot
               + "right-click = COPY / PASTE OSC, COPY ENV TO");
}

//==============================================================================
// The TYPE A VALUE box
void FmMatrixEz::Card::openLevelEntry()
{
    if (state().inactive)
        return;
    // Opening again drops an earlier box with its uncommitted text, so at most one box exists.
    closeLevelEntry();
    levelEntry = std::make_unique<juce::TextEditor>();
    auto& box = *levelEntry;
    box.getProperties().set ("varnLcd", true);
    box.setJustification (juce::Justification::centred);
    box.setIndents (2, 1);
    box.setColour (juce::TextEditor::textColourId, accent);
    box.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    box.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    box.setInputRestrictions (6, "0123456789.%");
    box.setTooltip ("TYPE A VALUE" + tipSeparator() + "Return sets the level (0..100, one undo step), Escape cancels");
    box.setFont (numberFont());
    // The limit keeps the starting text within 0 to 100. A level of 0.125 gives 12.5 and shows 12,
    // while 0.375 gives 37.5 and shows 38.
    const double level = juce::jlimit (0.0, 1.0, (double) state().level) * 100.0;
    const auto initial = juce::String ((int) std::nearbyint (level)); // halves to even
    box.setText (initial, juce::dontSendNotification);

    juce::Component::SafePointer<Card> safe (this);
    box.onReturnKey = [safe, initial]
    {
        if (safe != nullptr)
            safe->commitLevelEntry (initial);
    };
    // Clicking elsewhere commits just as Return does. When both happen for one box, the later call
    // finds levelEntry null and does nothing.
    box.onFocusLost = [safe, initial]
    {
        if (safe != nullptr)
            safe->commitLevelEntry (initial);
    };
    box.onEscapeKey = [safe]
    {
        if (safe != nullptr)
            safe->closeLevelEntry();
    };
    addAndMakeVisible (box);
    box.setBounds (4, 22, roleChipWidth() + 4, 22);
    // Focus comes last because a component has to be on screen before it can take the keyboard.
    box.grabKeyboardFocus();
}

// initialText refers to the copy held by the box's callback, which closeLevelEntry destroys by
// clearing that callback. It must not be read once the box is closed.
void FmMatrixEz::Card::commitLevelEntry (const juce::String& initialText)
{
    if (levelEntry == nullptr)
        return;
    // Applying the level runs code outside the card, so the card is checked again before its
    // members are touched.
    juce::Component::SafePointer<Card> safe (this);
    const auto text = levelEntry->getText().trim();
    // Unchanged text is not an edit. A level of 0.504 shows as 50, and leaving the box untouched
    // must not turn it into 0.5.
    if (text.isNotEmpty() && text != initialText)
        view.applyTypedLevel (op, text);
    if (safe != nullptr)
        closeLevelEntry();
}

void FmMatrixEz::Card::closeLevelEntry()
{
    if (levelEntry == nullptr)
        return;
    // Releasing first makes levelEntry null, so a focus loss caused by the removal below cannot
    // commit. The pointer is shared because the posted callback must be copyable; the box dies
    // with the last copy.
    std::shared_ptr<juce::TextEditor> box (levelEntry.release());
    box->onFocusLost = nullptr;
    box->onReturnKey = nullptr;
    box->onEscapeKey = nullptr;
    // Takes the box off the card at once, although its deletion waits for the message loop.
    removeChildComponent (box.get());
    // The box may be closing itself from inside its own key or focus callback.
    juce::MessageManager::callAsync ([box] {});
}
} // namespace varn
