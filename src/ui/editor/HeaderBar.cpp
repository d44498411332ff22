/*
 * Runs the editor's top strip: preset box and chips, A/B compare, volume knob and output meters.
 * User actions call into the processor, while a timer polls it for the patch name, the unsaved
 * mark, the compare slots and the meter values. Each poll step compares against what was last
 * shown and repaints just the part that changed. The A/B actions do not wait for the next tick but
 * end in afterSoundReplaced(), which also informs the owner. Positions are fixed pixels shared
 * between resized(), the painting and the repaint areas, so they have to be changed together.
 */
#include "ui/editor/HeaderBar.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "ui/base/DrawKit.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Styling.h"
#include "ui/base/ValueEntry.h"
#include "ui/editor/HeaderLook.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/PatchBox.h"

#include <cmath>

namespace varn
{
namespace
{
// The help texts below carry raw UTF-8 bytes, which a juce::String built directly from a char
// pointer would not decode. A hex escape swallows every hex digit after it, so the character
// following one in a literal must not be 0-9 or a-f.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// For tips that mention shortcut keys or the file browser; tips without such words call
// joinWithTipSeparator() directly.
juce::String platformTip (const char* title, const char* help)
{
    return joinWithTipSeparator (title, toPlatformWording (utf8 (help)));
}

const char* const presetBoxHelp =
    "click for the preset folders (one submenu per folder, as in Finder, empty ones too) with a SEARCH field on top "
    "(type to filter by name, folder or tag, Return loads the first match, Esc closes), INIT PRESET, SHOW PRESETS "
    "FOLDER (downloaded presets: drop the .varn files, or a whole folder, in there) and IMPORT OPERATOR PRESET (an "
    "Ableton Operator .adv / .adg, also by dropping it on the plugin) \xc2\xb7 \xe2\x86\x90 / \xe2\x86\x92 keys step "
    "(\xe2\x8c\x98\xe2\x86\x90 / \xe2\x8c\x98\xe2\x86\x92 anywhere) through the folders in order \xc2\xb7 orange LED = "
    "unsaved changes \xc2\xb7 right-click = PANIC, window SIZE";
const char* const randomiseHelp =
    "make a new sound \xc2\xb7 right-click = choose what the dice randomises (ticked) and what it keeps (unticked): "
    "oscillators, waves, envelopes, FM, filters, mods, macros, FX, routing, chord \xe2\x80\xa6, the AMOUNT (how far "
    "values move) and the FX COUNT \xc2\xb7 RANDOMISE renames the preset (RANDOM \xe2\x80\xa6) \xc2\xb7 one undo step, "
    "the name included";
const char* const compareHelp =
    "A / B compare: two full snapshots of the sound. Click to store the current sound in the live slot and switch to "
    "the other (the first press of B starts as a copy of A) \xc2\xb7 right-click = COPY A -> B / COPY B -> A \xc2\xb7 "
    "one undo step per switch \xc2\xb7 kept with the session, not in a saved preset";
const char* const settingsHelp =
    "tuning, velocity, voices, TIP DELAY (INSTANT \xe2\x80\xa6 OFF), the dice scopes and the MIDI mappings \xc2\xb7 "
    "click again, click outside or Esc closes it";
// The hold time is written out in this text while the LED itself uses clipHoldMs, so a change to
// one needs a change to the other.
const char* const clipHelp =
    "lights red for 1.5 s when the mix went over 0 dBFS before the master soft-clip (the clipper is flattening it) "
    "\xc2\xb7 click the meters to clear";
const char* const outputHelp =
    "left / right output level, with peak ticks (held 1 s) \xc2\xb7 click to clear the red CLIP ticks";

constexpr std::array<int, 3> leftTabWidths { 38, 48, 48 };
constexpr std::array<int, 2> rightTabWidths { 42, 54 };
const juce::Colour meterHot { 0xffff7a3a };
const juce::Colour clipHighlight { 0xffffa294 };

// Tabs sit side by side with 2 px gaps. For the left group, x0 = 7 and t = 2 give x = 7 + 40 + 50
// = 97 and a width of 48, ending at 145. The caller must keep t inside the widths array, as
// nothing is checked here.
juce::Rectangle<float> tabGlowRect (int x0, const int* widths, int t)
{
    int x = x0;
    for (int i = 0; i < t; ++i)
        x += widths[i] + 2;
    return { static_cast<float> (x), 8.0f, static_cast<float> (widths[t]), 18.0f };
}

void paintGlowBehindTab (juce::Graphics& g, juce::Rectangle<float> r)
{
    paintChamferedGlow (g, r, chamferSize (r, 7.0f), 14.0f, 0.3f, accent);
}

juce::Path gearPath (juce::Point<float> c)
{
    juce::Path p;
    constexpr float pi = juce::MathConstants<float>::pi;
    // Each of the eight teeth takes 0.4712 rad at its base out of a pitch of pi / 4; the remaining
    // 0.3142 is the gap, walked in three steps so that the straight segments approximate the arc.
    const float step = (pi / 4.0f - 0.4712f) / 3.0f;
    auto at = [c] (float radius, float angle)
    { return juce::Point<float> (c.x + radius * std::cos (angle), c.y + radius * std::sin (angle)); };
    for (int i = 0; i < 8; ++i)
    {
        // Subtracting pi / 2 points the first tooth upwards, since angle 0 lies to the right.
        const float m = static_cast<float> (i) * pi / 4.0f - pi / 2.0f;
        const auto first = at (5.0f, m - 0.2356f);
        if (i == 0)
            p.startNewSubPath (first);
        else
            p.lineTo (first);
        p.lineTo (at (7.0f, m - 0.1335f));
        p.lineTo (at (7.0f, m + 0.1335f));
        p.lineTo (at (5.0f, m + 0.2356f));
        for (int k = 1; k <= 3; ++k)
            p.lineTo (at (5.0f, m + 0.2356f + step * static_cast<float> (k)));
    }
    p.closeSubPath();
    p.addEllipse (c.x - 2.1f, c.y - 2.1f, 4.2f, 4.2f);
    // Even-odd filling turns the inner circle into a hole; with non-zero winding it could be
    // filled in, depending on its direction.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path iconAt (const char* svg, float x, float y, float scale = 1.0f)
{
    // Scaling comes before the move, so x and y are final pixels. The save icon uses this: 14
    // units at 13/14 become 13 px, centred by the 6.5 px offset.
    auto p = svgIconPath (svg);
    p.applyTransform (juce::AffineTransform::scale (scale).translated (x, y));
    return p;
}
} // namespace

juce::String quotedText (const juce::String& text) { return "\"" + outsidenames::markControls (text) + "\""; }

// ---- chips ------------------------------------------------------------------------------------
HeaderBar::Chip::Chip() : juce::Button ({}) { setChamfer (*this, -1.0); }

void HeaderBar::Chip::mouseDown (const juce::MouseEvent& e)
{
    // Returning before the base class sees the event keeps a right-click from pressing the button,
    // so onClick does not fire as well. On macOS a Ctrl-click counts as a popup click too.
    if (e.mods.isPopupMenu())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    juce::Button::mouseDown (e);
}

void HeaderBar::Chip::paintButton (juce::Graphics& g, bool highlighted, bool pressed)
{
    // Kinds 0 to 3 are momentary and ignore the toggle state; 4 (settings) and 5 and 6 (A and B)
    // stay drawn as pressed while toggled on.
    const bool lit = kind >= 4 && getToggleState();
    const bool down = pressed || lit;
    const auto r = getLocalBounds().toFloat();
    paintKeyCap (g, r, down, highlighted);

    const juce::Colour iconColour = accentIcon ? accent : (down ? ink : offCaption);
    const auto c = r.getCentre();

    switch (kind)
    {
        case 0:
            strokePathEmbossed (g,
                                iconAt ("M2 1.5h8l2.5 2.5v8.5H1.5V1.5z M4 1.5v3.5h5.5V1.5 M3.8 12.5V8.2h6.4v4.3",
                                        c.x - 6.5f, c.y - 6.5f, 13.0f / 14.0f),
                                1.2f, iconColour);
            break;
        case 1:
            strokePathEmbossed (g, iconAt (icons::arrowLeft, c.x - 6.0f, c.y - 6.0f), 1.6f, iconColour);
            break;
        case 2:
            strokePathEmbossed (g, iconAt (icons::arrowRight, c.x - 6.0f, c.y - 6.0f), 1.6f, iconColour);
            break;
        case 3:
        {
            strokePathEmbossed (g, iconAt ("M1.2 1.2h11.6v11.6H1.2z", c.x - 7.0f, c.y - 7.0f), 1.3f, iconColour);
            juce::Path pips;
            // Pip centres are in the 14-unit space of the outline, so (7, 7) lands on the chip's
            // centre; 1.05 is half of the pip's 2.1 px diameter.
            for (const auto& pip : { juce::Point<float> (4.4f, 4.4f), { 9.6f, 4.4f }, { 7.0f, 7.0f }, { 4.4f, 9.6f },
                                     { 9.6f, 9.6f } })
                pips.addEllipse (c.x - 7.0f + pip.x - 1.05f, c.y - 7.0f + pip.y - 1.05f, 2.1f, 2.1f);
            fillPathEmbossed (g, pips, iconColour);
            break;
        }
        case 4:
            fillPathEmbossed (g, gearPath (c), iconColour);
            break;
        default:
        {
            // The lit state wins over slotEmpty, so dimText appears just on an empty slot that is
            // not active.
            const juce::Colour letter = lit ? accent : (slotEmpty ? dimText : offCaption);
            g.setColour (letter);
            g.setFont (cachedFont (fontKind::barlow, 13.0f, true));
            g.drawText (kind == 5 ? "A" : "B", getLocalBounds(), juce::Justification::centred, false);
            break;
        }
    }
}

// ---- construction -----------------------------------------------------------------------------
HeaderBar::HeaderBar (PALIXAudioProcessor& p, std::function<void()> replaced)
    : processor (p), onPatchReplaced (std::move (replaced)), lnf (std::make_unique<HeaderLnf>())
{
    // The clock that updateClipLeds() uses for both setting and testing the hold times; the two
    // must share one time base.
    nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    setLookAndFeel (lnf.get());

    patchBox = std::make_unique<PatchBox>();
    auto& box = *patchBox;
    box.setTextWhenNothingSelected ("Init");
    box.setColour (juce::ComboBox::textColourId, brightText);
    juce::Component::SafePointer<HeaderBar> safe (this);
    box.onPick = [this] (int id) { loadPresetById (id); };
    box.onStep = [this] (int delta) { stepPreset (delta); };
    box.onInit = [this] { initPreset(); };
    box.onShowFolder = [] { palix::revealPatchFolder(); };
    box.onImport = [this] { chooseOperatorPreset(); };
    box.onContextMenu = [this] { showSettingsMenu(); };
    box.listFolders = [] { return palix::listPatchFolders(); };
    box.onChange = [this] { refreshBoxMarks(); };

    box.setTooltip (platformTip ("PRESET", presetBoxHelp));
    addAndMakeVisible (box);
    saveChip.setTooltip (platformTip ("SAVE PRESET", "save the current sound to the preset folder (\xe2\x8c\x98S)"));
    prevChip.setTooltip (platformTip ("PREVIOUS PRESET", "load the preset above in the list (\xe2\x8c\x98\xe2\x86\x90)"));
    nextChip.setTooltip (platformTip ("NEXT PRESET", "load the preset below in the list (\xe2\x8c\x98\xe2\x86\x92)"));
    randomChip.setTooltip (joinWithTipSeparator ("RANDOMISE", utf8 (randomiseHelp)));

    saveChip.kind = 0;
    saveChip.accentIcon = true;
    saveChip.onClick = [this] { saveAction(); };
    prevChip.kind = 1;
    prevChip.onClick = [this] { stepPreset (-1); };
    nextChip.kind = 2;
    nextChip.onClick = [this] { stepPreset (1); };
    randomChip.kind = 3;
    randomChip.accentIcon = true;
    randomChip.onClick = [this] { processor.randomise(); };
    randomChip.onRightClick = [this] { showRandomiseMenu(); };
    for (auto* chip : { &saveChip, &prevChip, &nextChip, &randomChip })
        addAndMakeVisible (*chip);

    for (int i = 0; i < 2; ++i)
    {
        auto& chip = abChips[static_cast<size_t> (i)];
        // Gives 5 for A and 6 for B, the kinds whose letter Chip::paintButton() draws.
        chip.kind = 5 + i;
        chip.setTooltip (joinWithTipSeparator (i == 0 ? "COMPARE A" : "COMPARE B", utf8 (compareHelp)));
        chip.onClick = [this, i] { switchAb (i); };
        chip.onRightClick = [this] { showAbCopyMenu(); };
        addAndMakeVisible (chip);
    }

    settingsChip.kind = 4;
    settingsChip.setTooltip (joinWithTipSeparator ("SETTINGS", utf8 (settingsHelp)));
    addAndMakeVisible (settingsChip);

    volumeKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    volumeKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    constexpr float pi = juce::MathConstants<float>::pi;
    // Angles run clockwise from the top, so the knob turns 270 degrees, from lower left to lower
    // right, and stops at the ends.
    volumeKnob.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    // Holding Shift swaps the drag between the normal and the velocity-based mode.
    volumeKnob.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    addAndMakeVisible (volumeKnob);
    // Without the parameter the knob stays on screen but is bound to nothing and gets no tooltip.
    if (auto* volume = processor.parameters.getParameter ("master.vol"))
    {
        volumeAttachment = std::make_unique<SliderBinding> (*volume, volumeKnob);
        volumeKnob.parameter = volume;
        volumeKnob.setParameterId ("master.vol", 0);
        volumeKnob.setTooltip (tooltipForParameter ("master.vol", &processor.parameters));
        wireSliderGestures (volumeKnob, volume, {});
    }

    // Drops clips flagged before this bar existed, so opening the editor does not light the LEDs
    // for an old overload.
    for (auto& meter : processor.outputMeters)
        meter.clip.exchange (0);

    // The list is built and the state synced once before the timer starts, so the bar does not
    // show placeholders until the first tick.
    rebuildPresetList();
    syncPatchState();
    startTimer (timerMs);
}

HeaderBar::~HeaderBar()
{
    // Stopped first, so no poll can run against the members released below.
    stopTimer();
    // An alert can still be open when the bar goes away. It is detached from its look-and-feel
    // before it is told to close, so that it keeps no link to a look owned by this bar.
    if (auto* alert = openAlert.getComponent())
    {
        alert->setLookAndFeel (nullptr);
        alert->exitModalState (0);
    }
    dismissAlertsOwnedBy (*this);
    // The bar must let go of lnf before that member is destroyed; JUCE asserts when a
    // look-and-feel is deleted while still in use.
    setLookAndFeel (nullptr);
    operatorChooser.reset();
    // Released by hand while volumeKnob still exists, whatever the declaration order of the two
    // members.
    volumeAttachment.reset();
    patchBox.reset();
}

// ---- layout -----------------------------------------------------------------------------------
void HeaderBar::resized()
{
    // None of these depends on the bar's width. They pair with the wells in paintChrome(): save to
    // dice cover 340 to 644 inside the well from 336 to 648, which leaves 4 px at either end.
    saveChip.setBounds (340, 4, 26, 26);
    patchBox->setBounds (370, 4, 180, 26);
    prevChip.setBounds (554, 4, 26, 26);
    nextChip.setBounds (584, 4, 26, 26);
    randomChip.setBounds (618, 4, 26, 26);
    abChips[0].setBounds (660, 4, 22, 26);
    abChips[1].setBounds (684, 4, 22, 26);
    volumeKnob.setBounds (814, 0, 34, 34);
    settingsChip.setBounds (1075, 4, 30, 26);
    meterArea = { 851, 3, 108, 28 };
    placeKnobPopup();
}

void HeaderBar::parentHierarchyChanged() { placeKnobPopup(); }

// The value popup is parented to the top-level component, which is known only once the bar sits in
// a hierarchy. Hence the calls from both resized() and parentHierarchyChanged(), and the check
// that skips the work while the top level is unchanged.
void HeaderBar::placeKnobPopup()
{
    if (getParentComponent() == nullptr)
        return;
    auto* top = getTopLevelComponent();
    if (top == this || top == lastTopLevel)
        return;
    lastTopLevel = top;
    // Shows the popup on drag and on hover, where it stays for 2000 ms.
    volumeKnob.setPopupDisplayEnabled (true, true, top, 2000);
}

// ---- the poll ---------------------------------------------------------------------------------
void HeaderBar::timerCallback()
{
    syncPatchState();
    updateClipLeds();
    updateMeters();
}

void HeaderBar::syncPatchState()
{
    refreshAbChips();

    const bool dirty = processor.patchDirty.load();
    if (dirty != shownDirty)
    {
        shownDirty = dirty;
        patchBox->getProperties().set ("dirty", dirty);
        // Limited to the left 18 px of the box; the new "dirty" property alone would not cause a
        // repaint.
        patchBox->repaint (0, 0, 18, patchBox->getHeight());
    }

    const auto name = processor.getPatchName();
    const auto file = processor.getPatchFile().getFullPathName();
    // Both are compared because presets in different folders can share a name, and a preset can be
    // renamed without its file changing.
    if (name != shownPatchName || ! samePatchPath (file, shownPatchFile))
        showCurrentPatch (name, file);
}

void HeaderBar::updateClipLeds()
{
    const double now = nowMs();
    for (size_t c = 0; c < 2; ++c)
    {
        // Reading and clearing in one atomic step means a clip raised at the same moment is either
        // seen now or kept for the next tick. A new clip during the hold restarts it.
        if (processor.outputMeters[c].clip.exchange (0) != 0)
            clipHoldUntil[c] = now + clipHoldMs;
        const bool lit = now < clipHoldUntil[c];
        if (lit != clipLit[c])
        {
            clipLit[c] = lit;
            repaint (952, c == 0 ? 3 : 17, 9, 14);
        }
    }
}

// Fills left level, right level, left peak, right peak, in that order. The factor 180 is two steps
// per pixel of the 90 px bar, so level 0.5 becomes 90, and 0.501 rounds to 90 as well and causes
// no repaint.
void HeaderBar::readMeters (std::array<int, 4>& out) const
{
    for (size_t c = 0; c < 2; ++c)
    {
        // Relaxed loads suffice, as each value is shown by itself and no other data depends on it.
        out[c] = juce::roundToInt (processor.outputMeters[c].level.load (std::memory_order_relaxed) * 180.0f);
        out[c + 2] = juce::roundToInt (processor.outputMeters[c].peak.load (std::memory_order_relaxed) * 180.0f);
    }
}

void HeaderBar::updateMeters()
{
    std::array<int, 4> now {};
    readMeters (now);
    // metersRead forces the first pass through even if the values happen to equal the initial
    // ones.
    if (metersRead && now == meterValues)
        return;
    meterValues = now;
    metersRead = true;
    repaint (850, 1, 110, 32);
}

// ---- A/B --------------------------------------------------------------------------------------
void HeaderBar::refreshAbChips()
{
    int active = 0;
    bool usedB = false;
    {
        // The lock covers just the copying of two values; the chips are updated after it is
        // released, so other users of abLock are not held up by interface work.
        const juce::ScopedLock lock (processor.abLock);
        active = processor.abSlots.active;
        // B counts as used while it is active even if its entry is not marked filled.
        usedB = active == 1 || processor.abSlots.entries[1].filled;
    }
    if (active == shownAbActive && usedB == shownAbUsed)
        return;
    shownAbActive = active;
    shownAbUsed = usedB;
    // dontSendNotification matters: a notified toggle would trigger the chip's click and so call
    // switchAb() from a mere display update.
    abChips[0].setToggleState (active == 0, juce::dontSendNotification);
    abChips[0].slotEmpty = false;
    abChips[0].repaint();
    abChips[1].setToggleState (active == 1, juce::dontSendNotification);
    abChips[1].slotEmpty = ! usedB;
    abChips[1].repaint();
}

// The bar brings its own chips and preset box up to date before the owner's callback runs. The
// callback is optional.
void HeaderBar::afterSoundReplaced()
{
    refreshAbChips();
    refreshCurrentPatch();
    if (onPatchReplaced)
        onPatchReplaced();
}

void HeaderBar::switchAb (int slotIndex)
{
    // A refused slot changes nothing; the processor reported why, the user reads it here.
    if (! processor.switchAbSlot (slotIndex))
        showToast (*this, juce::String (slotIndex == 0 ? "A" : "B") + " NOT LOADED: ITS SOUND WAS REFUSED");
    // Runs after a refusal too, so the chips are checked against the slot the processor really has
    // active.
    afterSoundReplaced();
}

void HeaderBar::showAbCopyMenu()
{
    int active = 0;
    {
        const juce::ScopedLock lock (processor.abLock);
        active = processor.abSlots.active;
    }
    juce::PopupMenu menu;
    menu.setLookAndFeel (lnf.get());
    // An item is enabled only when its source slot holds a sound; the target may be empty.
    menu.addItem (1, "COPY A -> B", processor.isAbSlotUsed (0), false);
    menu.addItem (2, "COPY B -> A", processor.isAbSlotUsed (1), false);
    juce::Component::SafePointer<HeaderBar> safe (this);
    // The menu returns at once and reports later, by which time the bar may have been deleted, so
    // the callback goes through the safe pointer. The & 1 keeps the chip index within the pair.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&abChips[static_cast<size_t> (active & 1)]),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->performAbCopy (result);
                        });
}

void HeaderBar::performAbCopy (int itemId)
{
    // A menu dismissed without a choice reports 0 and ends here, before anything is copied or
    // refreshed.
    if (itemId != 1 && itemId != 2)
        return;
    // Arguments are source then target: item 1 copies slot 0 to 1, item 2 slot 1 to 0.
    if (! processor.copyAbSlot (itemId == 1 ? 0 : 1, itemId == 1 ? 1 : 0))
        showToast (*this, juce::String (itemId == 1 ? "A -> B" : "B -> A") + " NOT COPIED: ITS SOUND WAS REFUSED");
    afterSoundReplaced();
}

// ---- mouse and tips ---------------------------------------------------------------------------
void HeaderBar::mouseDown (const juce::MouseEvent& e)
{
    if (! meterArea.contains (e.getPosition()))
        return;
    for (size_t c = 0; c < 2; ++c)
    {
        // Ending the hold keeps the next poll from lighting the LED again. A clip flagged in the
        // processor since the last tick is not cleared here and still lights it.
        clipHoldUntil[c] = 0.0;
        if (clipLit[c])
        {
            clipLit[c] = false;
            repaint (952, c == 0 ? 3 : 17, 9, 14);
        }
    }
}

void HeaderBar::visitRegions (const Visitor& visit)
{
    const auto clip = joinWithTipSeparator ("CLIP", utf8 (clipHelp));
    visit ({ 953, 4, 7, 12 }, "CLIP", clip);
    visit ({ 953, 18, 7, 12 }, "CLIP", clip);
    // This area overlaps both CLIP regions visited before it. It is set in resized(), so it is
    // empty until the bar has been laid out.
    visit (meterArea, {}, joinWithTipSeparator ("OUTPUT", utf8 (outputHelp)));
}

// ---- painting ---------------------------------------------------------------------------------
void HeaderBar::paintChrome (juce::Graphics& g)
{
    // Holds fixed shapes only; whatever follows the state belongs in paint(), which draws it on
    // top of this.
    for (const auto& wellBox : { juce::Rectangle<float> (4, 3, 141, 28), { 336, 3, 312, 28 }, { 656, 3, 116, 28 },
                              { 967, 3, 104, 28 } })
        paintChamferedWellFill (g, wellBox, chamferSize (wellBox, 7.0f), slot, slot);
    paintLogo (g, { 157.0f, 9.0f, 84.0f, 16.0f });
    for (const float y : { 7.0f, 21.0f })
    {
        paintWell (g, { 862.0f, y, 90.0f, 6.0f }, lcdTop, lcdTop);
        paintWell (g, { 955.0f, y - 1.0f, 3.0f, 8.0f }, lcdTop, lcdTop);
    }
}

void HeaderBar::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    // The range checks guard the raw width arrays, and an index outside them, such as -1, simply
    // draws no glow.
    if (activeLeftTab >= 0 && activeLeftTab < 3)
        paintGlowBehindTab (g, tabGlowRect (7, leftTabWidths.data(), activeLeftTab));
    if (activeRightTab >= 0 && activeRightTab < 2)
        paintGlowBehindTab (g, tabGlowRect (970, rightTabWidths.data(), activeRightTab));
    paintMeters (g);
}

void HeaderBar::paintMeters (juce::Graphics& g)
{
    // A paint can come before the first updateMeters(), so the values are fetched here once. Later
    // paints use the stored ones, which keeps the picture in step with the comparison in
    // updateMeters().
    if (! metersRead)
    {
        readMeters (meterValues);
        metersRead = true;
    }
    const auto labelFont = cachedFont (fontKind::barlow, 8.0f, true, 0.13f);
    for (size_t c = 0; c < 2; ++c)
    {
        const float y = c == 0 ? 7.0f : 21.0f;
        // Values above full scale are cut to the bar: 1.2 is stored as 216 and drawn as 1.0. A
        // stored 90 gives 0.5 and a bar of 45 px, from 862 to 907.
        const float level = juce::jlimit (0.0f, 1.0f, static_cast<float> (meterValues[c]) / 180.0f);
        const float peak = juce::jlimit (0.0f, 1.0f, static_cast<float> (meterValues[c + 2]) / 180.0f);

        if (level > 0.0f)
        {
            const float e = 90.0f * level;
            // Builds a soft halo from nested rectangles, largest first. The outermost, 4.8 px out,
            // has zero opacity; the innermost, 1.2 px out, has about 0.12, and the overlaps add up
            // towards the bar.
            for (const float k : { 1.0f, 0.75f, 0.5f, 0.25f })
            {
                const float s = 4.8f * k;
                g.setColour (atOpacity (accent, (1.0f - k) * 0.165f));
                g.fillRect (juce::Rectangle<float> (862.0f - s, y - s, e + 2.0f * s, 6.0f + 2.0f * s));
            }
            // The gradient spans the whole 90 px track, not the filled part, so a colour marks a
            // fixed level and the hot end shows only near full scale.
            juce::ColourGradient bar (withAlphaByte (accent, 56), 862.0f, 0.0f, meterHot, 952.0f, 0.0f, false);
            bar.addColour (0.85, accent);
            g.setGradientFill (bar);
            g.fillRect (juce::Rectangle<float> (862.0f, y, e, 6.0f));
        }

        if (peak > 0.0f)
        {
            // Rounded to a whole pixel so the 2 px tick stays sharp; a full-scale peak gives 952
            // and covers 951 to 953.
            const float x = static_cast<float> (juce::roundToInt (90.0f * peak + 862.0f));
            g.setColour (withAlphaByte (ink, 191));
            g.fillRect (juce::Rectangle<float> (x - 1.0f, y - 1.0f, 2.0f, 8.0f));
        }

        const juce::Rectangle<float> label (851.0f, y - 2.0f, 8.0f, 10.0f);
        g.setFont (labelFont);
        g.setColour (withAlphaByte (black, 217));
        // A dark copy 1 px higher, drawn before the letter itself, makes the label look engraved.
        g.drawText (c == 0 ? "L" : "R", label.translated (0.0f, -1.0f), juce::Justification::centredLeft, false);
        g.setColour (dimText);
        g.drawText (c == 0 ? "L" : "R", label, juce::Justification::centredLeft, false);

        if (clipLit[c])
        {
            const juce::Rectangle<float> led (955.0f, y - 1.0f, 3.0f, 8.0f);
            paintGlowAround (g, led, 4.0f, 0.6f, alarm);
            g.setColour (alarm);
            g.fillRect (led);
            g.setColour (clipHighlight);
            // A 1 px bright core in the middle of the 3 px LED, drawn last so the red fill does
            // not cover it.
            g.fillRect (juce::Rectangle<float> (956.0f, y + 1.0f, 1.0f, 4.0f));
        }
    }
}
} // namespace varn
