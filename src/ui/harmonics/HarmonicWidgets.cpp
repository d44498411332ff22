// The header row of the harmonic section: the wave selector with its menu and drag-out handle,
// the SAVE WAVE chip, the step arrows, the SOUND SETTINGS cog, the text tabs and the selector's
// look; and the order the arrows step through.
#include "ui/harmonics/HarmonicSection.h"

#include "engine/voice/BuiltInWavetables.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/OutsideNames.h"

#include <cmath>

namespace varn
{
namespace
{
    // A submenu of factory waves: its title, and an unbroken run of count ids starting at firstId.
    struct FactoryGroup
    {
        const char* name;
        int firstId, count;
    };
    // The runs must join without gaps: 1 to 9, 10 to 17, 18 to 26, 27 to 33. The literal 33 in
    // handleMenuResult and waveStepOrder is the end of the last run, so a group that grows must
    // change those too.
    constexpr FactoryGroup factoryGroups[] = {
        { "BASIC", 1, 9 }, { "CHARACTER", 10, 8 }, { "HARMONICS", 18, 9 }, { "FORMANT", 27, 7 }
    };

    // The SPECIAL menu's order of the source kinds.
    constexpr int specialOrder[] = { 5, 6, 7, 4, 3, 1, 2 };
    // Indexed by source kind, not by menu position. Slot 0 stays empty because kind 0 has no entry
    // in specialOrder.
    constexpr const char* specialNames[] = { "", "NOISE", "AUDIO IN", "PLUCK", "FORMANT", "SAMPLE", "GRANULAR", "WAVETABLE" };

    // Menu ids share one number space: factory waves from 1, the USER extras from 1000, user waves
    // from 2000 by list index, then import and export. A special source is 3002 + kind, and since
    // kinds start at 1 they take 3003 to 3009 and miss idExport.
    constexpr int idNoPresets = 1000, idShowFolder = 1001, idLeftOut = 1002, idFirstUser = 2000, idImport = 3001,
                  idExport = 3002;

    const juce::Colour iconUp { 0xffd8d0c6 }, iconDown { 0xffe8e3de };

    // An unset query counts as "no", so the menu can be built before the owner has hooked up its
    // callbacks.
    bool ask (const std::function<bool()>& query) { return query != nullptr && query(); }
    void run (const std::function<void()>& action)
    {
        if (action != nullptr)
            action();
    }
} // namespace

// Ids outside the factory range give an empty string instead of reaching the preset table.
juce::String HarmonicSection::factoryWaveName (int id)
{
    return id >= 1 && id <= palix::kNumWavePresets ? palix::wavePresetName (id) : juce::String();
}

//==============================================================================
HarmonicSection::WaveCombo::WaveCombo() : juce::ComboBox ("wave") {}

// Rebuilds both lists together so that index i means the same wave in each. User menu ids are made
// from that index, so neither list may change without the other. With no lister set, both end up
// empty.
void HarmonicSection::WaveCombo::refreshUserNames()
{
    userWaves = listUserWaves != nullptr ? listUserWaves() : std::vector<userwave::ListedWave>();
    userNames.clearQuick();
    for (const auto& wave : userWaves)
        userNames.add (wave.name);
}

// Built afresh for each opening, so the ticks and the user list match the state at that moment.
// The ids given out here are the ones handleMenuResult takes apart.
juce::PopupMenu HarmonicSection::WaveCombo::buildMenu()
{
    juce::PopupMenu menu;
    // The nearest look-and-feel from the selector upward (else the default).
    menu.setLookAndFeel (&getLookAndFeel());

    // A combo box reports id 0 when its text matches none of its own items, which is how a user
    // wave's name shows up here.
    const int b = getSelectedId();
    for (const auto& group : factoryGroups)
    {
        juce::PopupMenu sub;
        for (int id = group.firstId; id < group.firstId + group.count; ++id)
            sub.addItem (id, factoryWaveName (id), true, id == b);
        // The group's own row is ticked when the selected id lies in its run: id 12 ticks
        // CHARACTER, as 10 <= 12 < 18.
        menu.addSubMenu (group.name, sub, true, nullptr, b >= group.firstId && b < group.firstId + group.count);
    }

    refreshUserNames();
    juce::PopupMenu user;
    const auto shown = getText();
    bool userTicked = false;
    if (userNames.isEmpty())
        user.addItem (idNoPresets, "NO PRESETS YET", false, false);
    for (int i = 0; i < userNames.size(); ++i)
    {
        // The box shows the name as it is drawn.
        const auto name = outsidenames::markControls (userNames[i]);
        // User waves have no selected id, so they are matched by the drawn text. Requiring b == 0
        // keeps a user wave named like the selected factory wave unticked. Two user waves drawn
        // with the same name are both ticked.
        const bool tick = b == 0 && shown == name;
        userTicked = userTicked || tick;
        user.addItem (idFirstUser + i, name, true, tick);
    }
    // Wave files whose names are not UTF-8 are not listed: how many, and why.
    if (const auto leftOut = outsidenames::leftOutLine (countLeftOutUserWaves != nullptr ? countLeftOutUserWaves() : 0);
        leftOut.isNotEmpty())
        user.addItem (idLeftOut, leftOut, false, false);
    user.addSeparator();
    user.addItem (idShowFolder, "SHOW FOLDER");
    menu.addSubMenu ("USER", user, true, nullptr, userTicked);

    // One query per source kind, indexed like specialNames. Slot 0 is null and is dereferenced in
    // the loop below if specialOrder ever gains a 0.
    const std::function<bool()>* queries[] = { nullptr,           &isNoiseSource,  &isAudioInSource, &isPluckSource,
                                               &isFormantSource,  &isSampleSource, &isGranularSource, &isWavetableSource };
    juce::PopupMenu special;
    bool specialTicked = false;
    for (const int kind : specialOrder)
    {
        const bool tick = ask (*queries[kind]);
        specialTicked = specialTicked || tick;
        juce::PopupMenu::Item item;
        item.itemID = 3002 + kind;
        item.text = specialNames[kind];
        item.isTicked = tick;
        item.isEnabled = true;
        // The item holds the component by reference count, so nothing here deletes it.
        item.customComponent = new specialicons::MenuItem (kind, specialNames[kind], tick, true);
        special.addItem (std::move (item));
    }
    menu.addSubMenu ("SPECIAL", special, true, nullptr, specialTicked);

    menu.addSeparator();
    menu.addItem (idImport, juce::String::fromUTF8 ("IMPORT WAV\xe2\x80\xa6"));
    menu.addItem (idExport, juce::String::fromUTF8 ("EXPORT WAV\xe2\x80\xa6"));
    // Items added here need ids above 4000 to come back through onExtraItem.
    if (extendMenu != nullptr)
        extendMenu (menu);
    return menu;
}

void HarmonicSection::WaveCombo::showPopup()
{
    // The menu answers later, when the selector may already be gone. The weak reference then reads
    // null and the result is dropped.
    juce::WeakReference<WaveCombo> safe (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int id)
    {
        if (safe != nullptr)
            safe->handleMenuResult (id, juce::sendNotificationAsync);
    });
}

// The single way in for a choice, used by the popup and by stepWave. Id 0, a menu closed without a
// choice, matches no branch and only resets the popup state.
void HarmonicSection::WaveCombo::handleMenuResult (int id, juce::NotificationType notification)
{
    // The base class marks the popup active when a click opens it. Unless that is cleared here,
    // even for id 0, the next click would not open the menu.
    if (isPopupActive())
        hidePopup();

    switch (id)
    {
        case idShowFolder: run (onShowFolder); return;
        case idImport: run (onImportWav); return;
        case idExport: run (onExportWav); return;
        case 3003: run (onNoise); return;
        case 3004: run (onAudioIn); return;
        case 3005: run (onPluck); return;
        case 3006: run (onFormant); return;
        case 3007: run (onSample); return;
        case 3008: run (onGranular); return;
        case 3009: run (onWavetable); return;
        default: break;
    }
    if (id > 4000)
    {
        if (onExtraItem != nullptr)
            onExtraItem (id);
        return;
    }
    // The id is an index into the list as last refreshed, so an index past its end does nothing.
    // With three waves, 2002 is the last that loads.
    if (id >= idFirstUser && id - idFirstUser < (int) userWaves.size())
    {
        if (onUserWave != nullptr)
        {
            const auto wave = userWaves[(size_t) (id - idFirstUser)]; // a copy: the load may list again
            onUserWave (wave.file, wave.name);
        }
        return;
    }
    if (id >= 1 && id <= 33)
    {
        // Setting the id that is already selected sends no change message, so this callback is how
        // the owner hears of a repeated choice.
        if (id == getSelectedId())
            run (onReselect);
        setSelectedId (id, notification);
    }
}

void HarmonicSection::WaveCombo::mouseMove (const juce::MouseEvent& e)
{
    const bool over = makeDragFile != nullptr && isOnHandle (e.getPosition());
    // The cursor is set only when the pointer crosses the handle's edge, not on each move.
    if (over != overHandle)
    {
        overHandle = over;
        setMouseCursor (over ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    }
    juce::ComboBox::mouseMove (e);
}

// A plain press on the handle is held back from the base class, which would open the menu at once.
// Whether it becomes a drag or a click is settled in mouseDrag and mouseUp.
void HarmonicSection::WaveCombo::mouseDown (const juce::MouseEvent& e)
{
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    if (! e.mods.isPopupMenu() && enabled && makeDragFile != nullptr && isOnHandle (e.getPosition()))
    {
        armed = true;
        dragging = false;
        return;
    }
    armed = false;
    juce::ComboBox::mouseDown (e);
}

void HarmonicSection::WaveCombo::mouseDrag (const juce::MouseEvent& e)
{
    if (! armed)
    {
        juce::ComboBox::mouseDrag (e);
        return;
    }
    // The pointer must travel at least 4 pixels after rounding: 3.4 still counts as a click. The
    // dragging flag limits one press to one drag.
    if (dragging || juce::roundToInt (e.getDistanceFromDragStart()) <= 3)
        return;
    // Set before the file is made, so a failed attempt is not repeated on the next move and the
    // release does not open the menu.
    dragging = true;
    const auto file = makeDragFile != nullptr ? makeDragFile() : juce::File();
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;
    // Raised before the drag starts. If the completion callback ran inside the call, raising it
    // afterwards would leave it stuck on.
    externalDrag = true;
    if (performDrag != nullptr)
    {
        performDrag (file);
        return;
    }
    juce::WeakReference<WaveCombo> safe (this);
    const bool started = juce::DragAndDropContainer::performExternalDragDropOfFiles (
        { file.getFullPathName() }, false, this, [safe]
        {
            if (safe != nullptr)
                safe->externalDrag = false;
        });
    // A drag that did not start is cleared here rather than left to the callback.
    if (! started)
        externalDrag = false;
}

void HarmonicSection::WaveCombo::mouseUp (const juce::MouseEvent& e)
{
    if (! armed)
    {
        juce::ComboBox::mouseUp (e);
        return;
    }
    armed = false;
    if (dragging)
    {
        dragging = false;
        // performDrag has no completion callback, so the release ends the drag state. A system
        // drag is ended by its own callback instead.
        if (performDrag != nullptr)
            externalDrag = false;
        return;
    }
    // A click on the handle opens the menu like a click anywhere else.
    juce::ComboBox::mouseDown (e);
    // The base class never saw the press, so it gets both halves now, in order, and its pressed
    // state ends with the click.
    juce::ComboBox::mouseUp (e);
}

//==============================================================================
void HarmonicSection::SaveChip::paintButton (juce::Graphics& g, bool over, bool down)
{
    paintKeyCap (g, getLocalBounds().toFloat(), down, over);
    auto path = svgIconPath ("M2 1.5h8l2.5 2.5v8.5H1.5V1.5z M4 1.5v3.5h5.5V1.5 M3.8 12.5V8.2h6.4v4.3");
    // Shrinks the 14-unit drawing to 13 pixels, then moves it by half the button less 6.5 so that
    // it sits centred.
    path.applyTransform (juce::AffineTransform::scale (13.0f / 14.0f)
                             .translated ((float) getWidth() / 2.0f - 6.5f, (float) getHeight() / 2.0f - 6.5f));
    strokePathEmbossed (g, path, 1.3f, down ? iconDown : iconUp);
}

void HarmonicSection::ArrowBtn::paintButton (juce::Graphics& g, bool over, bool down)
{
    paintKeyCap (g, getLocalBounds().toFloat(), down, over);
    auto path = svgIconPath (direction < 0 ? icons::arrowLeft : icons::arrowRight);
    path.applyTransform (juce::AffineTransform::translation ((float) getWidth() / 2.0f - 6.0f, (float) getHeight() / 2.0f - 6.0f));
    strokePathEmbossed (g, path, 1.6f, down ? iconDown : iconUp);
}

HarmonicSection::SettingsCog::SettingsCog() : juce::Button ("sound settings")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

// Draws eight teeth 45 degrees apart, the first pointing up. Each is 27 degrees wide at the root
// radius 4 and 15.3 at the tip radius 5.6. That leaves 18 degrees between teeth, walked in steps
// of 6: the inner loop adds two points and the next tooth's first point ends the third.
juce::Path HarmonicSection::SettingsCog::cogPath (float cx, float cy)
{
    const auto at = [cx, cy] (float radius, float degrees)
    {
        const float a = juce::degreesToRadians (degrees);
        return juce::Point<float> (cx + radius * std::cos (a), cy + radius * std::sin (a));
    };
    juce::Path path;
    for (int k = 0; k < 8; ++k)
    {
        const float a = (float) k * 45.0f - 90.0f;
        if (k == 0)
            path.startNewSubPath (at (4.0f, a - 13.5f));
        else
            path.lineTo (at (4.0f, a - 13.5f));
        path.lineTo (at (5.6f, a - 7.65f));
        path.lineTo (at (5.6f, a + 7.65f));
        path.lineTo (at (4.0f, a + 13.5f));
        // Along the root circle to the next tooth, in three straight steps.
        for (int j = 1; j < 3; ++j)
            path.lineTo (at (4.0f, a + 13.5f + (float) j * 6.0f));
    }
    // Closing the outline also supplies the third step of the last gap.
    path.closeSubPath();
    path.addEllipse (cx - 1.7f, cy - 1.7f, 3.4f, 3.4f);
    // With the even-odd rule the inner circle becomes a hole. Non-zero winding could fill it,
    // depending on the direction of the two outlines.
    path.setUsingNonZeroWinding (false);
    return path;
}

bool HarmonicSection::SettingsCog::keyPressed (const juce::KeyPress& key)
{
    // Escape acts only while the cog is lit, as a click that toggles it. Otherwise it falls
    // through unhandled, so a parent can still use it.
    if (key == juce::KeyPress::escapeKey && getToggleState())
    {
        triggerClick();
        return true;
    }
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    if (enabled && key == juce::KeyPress::returnKey)
    {
        triggerClick();
        return true;
    }
    return false;
}

void HarmonicSection::SettingsCog::paintButton (juce::Graphics& g, bool over, bool down)
{
    const bool lit = getToggleState();
    const float w = (float) getWidth(), h = (float) getHeight();
    // The cap is inset by one pixel on each side, and the clamp keeps its size from going negative
    // on a tiny button. A lit cog is drawn pressed in.
    paintKeyCap (g, { 1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f) }, down || lit, over);
    const float cx = (w - 2.0f) / 2.0f + 1.0f;
    const float cy = (h - 2.0f) / 2.0f + 1.0f + (down ? 1.0f : 0.0f);
    const auto colour = lit ? (litColour != nullptr ? litColour() : accent) : ((over || down) ? iconDown : iconUp);
    fillPathEmbossed (g, cogPath (cx, cy), colour);
}

void HarmonicSection::Pill::paintButton (juce::Graphics& g, bool over, bool)
{
    // The tab is a 10-pixel band centred in the button: at height 18 it starts at y = 4.
    const float y = ((float) getHeight() - 10.0f) / 2.0f;
    paintTextTab (g, { 0.0f, y, (float) getWidth(), 10.0f }, getButtonText(), getToggleState(),
                  cachedFont (fontKind::barlow, 6.5f, true, 0.04f), over, litColour != nullptr ? litColour() : accent);
}

//==============================================================================
void HarmonicSection::FieldLnf::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                              juce::ComboBox&)
{
    const float w = (float) width, h = (float) height;
    paintWell (g, { 0.0f, 0.0f, w, h }, lcdTop, glass);
    g.setColour (black);
    // A dark line and a faint light one beside it form the groove left of the chevron. At width
    // 200 they stand at x = 170 and 171, and the chevron spans 182 to 189.
    g.fillRect (w - 30.0f, 1.0f, 1.0f, h - 2.0f);
    g.setColour (withAlphaByte (warm, 0x13));
    g.fillRect (w - 29.0f, 1.0f, 1.0f, h - 2.0f);
    auto chevron = svgIconPath ("M1 1l3.5 3.5L8 1");
    chevron.applyTransform (juce::AffineTransform::translation (w - 19.0f, h / 2.0f - 3.0f));
    g.setColour (softText);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font HarmonicSection::FieldLnf::getComboBoxFont (juce::ComboBox&)
{
    return cachedFont (fontKind::tabular, 12.0f, false, 0.01f);
}

void HarmonicSection::FieldLnf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends at width - 32, two pixels short of the groove, and leaves the first 41 pixels
    // free. At width 200 it runs from 41 to 168.
    label.setBounds (41, 1, box.getWidth() - 73, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, juce::Colour (0xfff4ede4));
}

void HarmonicSection::FieldLnf::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                     juce::Label& label)
{
    // Same colour and font as the label, so text shown without a selection looks like a chosen
    // name.
    g.setColour (juce::Colour (0xfff4ede4));
    const auto font = getComboBoxFont (box);
    g.setFont (font);
    const auto area = label.getBorderSize().subtractedFrom (label.getBounds());
    g.drawFittedText (box.getTextWhenNothingSelected(), area, juce::Justification::centredLeft, 1);
}

//==============================================================================
juce::Array<int> HarmonicSection::waveStepOrder()
{
    juce::Array<int> order;
    for (int id = 1; id <= 33; ++id)
        order.add (id);
    // Refreshed first, because the ids added below must index the same list that handleMenuResult
    // and currentUserEntry read.
    waveCombo.refreshUserNames();
    for (int i = 0; i < waveCombo.getUserNames().size(); ++i)
        order.add (idFirstUser + i);
    for (const int kind : specialOrder)
        order.add (3002 + kind);
    return order;
}

int HarmonicSection::currentUserEntry() const
{
    // The entry of the file this osc loaded, while the selector still shows its name; else the
    // first entry of the shown name (names are shown with their control characters marked).
    const auto shown = waveCombo.getText();
    const auto& waves = waveCombo.getUserWaves();
    // The mask keeps the index within 0 to 3.
    const auto& loaded = userWaveFile[(size_t) (osc & 3)];
    for (size_t i = 0; i < waves.size(); ++i)
        if (waves[i].file == loaded && outsidenames::markControls (waves[i].name) == shown)
            return idFirstUser + (int) i;
    const auto& names = waveCombo.getUserNames();
    for (int i = 0; i < names.size(); ++i)
        if (outsidenames::markControls (names[i]) == shown)
            return idFirstUser + i;
    // 0 is no entry's id, so stepWave reads it as "position unknown".
    return 0;
}

// Finds the current entry in the step order, picks its neighbour and hands that id to
// handleMenuResult as if chosen from the menu.
void HarmonicSection::stepWave (int direction)
{
    // Must come before currentUserEntry, which searches the user list refreshed by this call.
    const auto order = waveStepOrder();
    int current = 0;
    // An active special source takes precedence over whatever the selector still has selected.
    if (sourceType() != 0)
        current = 3002 + sourceType();
    else if (waveCombo.getSelectedId() > 0)
        current = waveCombo.getSelectedId();
    else
        current = currentUserEntry();

    const int n = order.size();
    const int at = current != 0 ? order.indexOf (current) : -1;
    int target = 0;
    // Wraps at both ends. Adding n keeps the left operand from going negative: with 40 entries,
    // stepping back from 0 gives (0 - 1 + 40) % 40 = 39. The order is never empty, so n is not
    // zero.
    if (at >= 0)
        target = order[direction <= 0 ? (at - 1 + n) % n : (at + 1) % n];
    else if (direction <= 0)
    {
        // Going back from an unknown position lands on the last entry below 3000: the last user
        // wave, or factory wave 33 if there are none. Going forward starts at the first entry.
        for (const int id : order)
            if (id < 3000)
                target = id;
    }
    else
        target = order[0];
    // For a factory wave the change is announced before this call returns, unlike a menu choice,
    // which notifies later.
    waveCombo.handleMenuResult (target, juce::sendNotificationSync);
}
} // namespace varn
