/*
 * Shows the list of modulation assignments as rows that can be edited in place, with the scroll
 * strip, empty slots and drop target around them. The ModAssignStore owns the data: a control in a
 * row writes to the store under its live index, and the store's change message comes back to the
 * panel, which refreshes the rows or rebuilds them. A row is identified by its source and
 * destination pair, because its index can go stale between a store change and that message. The
 * applyingStore flag is raised while store values are copied into rows, so they are not written
 * back. Depth edits are bracketed by a begin and an end gesture, and each gesture that is begun
 * must be ended.
 */
#include "ui/route/ModMatrixPanel.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/base/Wells.h"
#include "ui/osc/KeyMod.h"
#include "ui/route/TargetRange.h"

#include <cmath>

namespace varn
{
namespace
{
// The literals hold raw UTF-8 bytes, which the plain juce::String constructor does not decode, so
// text with non-ASCII characters goes through here.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
const juce::String& rangeArrow()
{
    static const juce::String s = utf8 (" \xe2\x86\x92 ");
    return s;
}

juce::Colour faded (juce::Colour c, float f) { return c.withMultipliedAlpha (f); }

// A whole number with "+" above zero ("+24", "0", "-24").
juce::String signedWhole (double v)
{
    // Rounding comes before the sign test, so 0.4 gives "0" and not "+0".
    const auto n = (int) std::lround (v);
    return n > 0 ? "+" + juce::String (n) : juce::String (n);
}

// The smoothed pitch destinations, which are no host parameters.
bool isSmoothPitch (const juce::String& id)
{
    // Both ends of the id are checked, so "op.1.pitch" matches while "op.1.level" does not.
    return id == "global.pitch" || (id.startsWith ("op.") && id.endsWith (".pitch"));
}

const char* const amountHelp = "how far this source moves the target (negative = inverted)";
} // namespace

//==============================================================================
ModMatrixPanel::Columns ModMatrixPanel::columnsFor (int rw, int rh) noexcept
{
    // Rows and the panel's headings both take their columns from here, so they stay aligned. In
    // the narrow layout a row of 500 px gets an amount column of 500 - 326 = 174 px and a slider
    // of 138 px, spanning x = 94 to 232. The lower limits of 40 and 30 keep the widths positive in
    // a very small panel.
    Columns c;
    c.wide = rw >= wideLayoutWidth;
    c.amountWidth = std::max (40, rw - (c.wide ? 492 : 326));
    c.slider = { 94, 2, std::max (30, c.amountWidth - 36), rh - 4 };
    return c;
}

juce::String ModMatrixPanel::assignmentCountText (int n)
{
    // Only 1 takes the singular, so an empty list reads "0 ASSIGNMENTS".
    return juce::String (n) + (n == 1 ? " ASSIGNMENT" : " ASSIGNMENTS") + utf8 (" \xc2\xb7 ")
           + juce::String (ModAssignStore::maxRows) + " MAX";
}

//==============================================================================
void ModMatrixPanel::AmountSlider::paint (juce::Graphics& g)
{
    const float cy = (float) getHeight() * 0.5f;
    const float o = muted ? 0.4f : 1.0f;
    const auto pos = [this] (double v) { return (float) getPositionOfValue (v); };
    // Positions come from the slider's own mapping, so the drawn bar and key cap stay under the
    // pointer during a drag.
    const float p0 = pos (0.0), pv = pos (getValue());

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (pos (-1.0), cy - 2.0f, pos (1.0), cy + 2.0f));

    // A negative depth puts the value left of zero, so the ends are sorted before the rectangle is
    // built.
    const auto bar = [&] (float from, float to, float alpha)
    {
        g.setColour (accent.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (from, to), cy - 1.5f, std::max (from, to), cy + 1.5f));
    };
    bar (p0, pv, o);
    // A bipolar assignment also swings the other way, drawn as a fainter bar mirrored about zero.
    // With zero at x = 50 and the value at x = 80, the mirror ends at 2 * 50 - 80 = 20.
    if (bipolar)
        bar (p0, 2.0f * p0 - pv, 0.55f * o);

    g.setColour (dimText.withAlpha (o));
    g.fillRect (juce::Rectangle<float> (p0 - 0.5f, cy - 5.0f, 1.0f, 10.0f));

    const bool over = isMouseOverOrDragging();
    paintKeyCap (g, { pv - 3.5f, cy - 7.5f, 7.0f, 15.0f }, over && isMouseButtonDown(), over);
}

void ModMatrixPanel::ChipButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A lit toggle looks held down even without the mouse, but the accent text below follows the
    // toggle state alone, so a mere press does not light it.
    const bool pressed = getToggleState() || down;
    const auto r = getLocalBounds().toFloat();
    paintKeyCap (g, r.reduced (1.0f), pressed, highlighted);
    const auto font = cachedFont (1, 9.0f, true, 0.0f);
    const auto textArea = r.translated (0.0f, pressed ? 1.0f : 0.0f);
    if (getToggleState())
        drawSoftBoldText (g, getButtonText(), textArea, juce::Justification::centred, accent, font);
    else
        drawEmbossedText (g, getButtonText(), textArea, juce::Justification::centred, highlighted ? ink : offCaption, font);
}

void ModMatrixPanel::EyeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat();
    paintKeyCap (g, r.reduced (1.0f), down, highlighted);
    const float cx = ((float) getWidth() - 2.0f) * 0.5f + 1.0f;
    const float cy = ((float) getHeight() - 2.0f) * 0.5f + 1.0f + (down ? 1.0f : 0.0f);

    juce::Path outline;
    // Two quadratic curves form the lids. Their control points lie 6 px from the centre line, so
    // the curves themselves reach only 3 px above and below it.
    outline.startNewSubPath (cx - 6.0f, cy);
    outline.quadraticTo (cx, cy - 6.0f, cx + 6.0f, cy);
    outline.quadraticTo (cx, cy + 6.0f, cx - 6.0f, cy);
    outline.closeSubPath();
    g.setColour (muted ? mutedText : (highlighted ? ink : offCaption));
    g.strokePath (outline, juce::PathStrokeType (1.1f));

    if (muted)
    {
        g.setColour (dimText);
        g.drawLine (cx - 6.0f, cy + 4.5f, cx + 6.0f, cy - 4.5f, 1.3f);
    }
    else
    {
        g.setColour (accent);
        g.fillEllipse (cx - 1.8f, cy - 1.8f, 3.6f, 3.6f);
    }
}

//==============================================================================
ModMatrixPanel::Row::Row (ModMatrixPanel& o, int i, const ModAssign& assign) : owner (o), index (i)
{
    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The range has to be set before the value: a JUCE slider starts with the range 0 to 10 and
    // would clamp a negative depth to 0.
    amount.setRange (-1.0, 1.0, 0.0);
    amount.setValue (assign.depth, juce::dontSendNotification);
    // Pressing the track does not make the value jump to the pointer; a drag moves it from where
    // it stands.
    amount.setSliderSnapsToMousePosition (false);
    amount.dragExtentFromLayout = true;
    amount.setVelocityBasedMode (false);
    // Velocity mode is off by default here, and holding shift swaps it in, which gives the fine
    // adjustment named in the tooltip.
    amount.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    // With its wheel handling off, the slider hands wheel moves to its parent, so the list can
    // still scroll while the pointer is over an amount.
    amount.setScrollWheelEnabled (false);
    amount.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    amount.textFromValueFunction = [] (double v) { return palix::formatPercent (v); };

    valuegest::Hooks hooks;
    // Returning false rejects typed text that holds no number and leaves the depth alone. Accepted
    // text goes through applyDepth, which clamps it to the slider's range.
    hooks.commit = [this] (const juce::String& typed)
    {
        if (! palix::parseValueText (typed).found)
            return false;
        applyDepth (palix::parsePercent (typed));
        return true;
    };
    hooks.resetOverride = [this] { applyDepth (0.0); };
    wireSliderGestures (amount, nullptr, hooks);

    // The dragging flag does two jobs: rebuildRows keeps a row that has it set, and endDrag uses
    // it to close the gesture exactly once.
    amount.onDragStart = [this]
    {
        dragging = true;
        owner.store.beginAssignGesture ("Mod depth " + assignmentLabel());
    };
    // Drags and applyDepth both end up here, so this is the one place where a row writes its depth
    // to the store.
    amount.onValueChange = [this]
    {
        // The percentage is painted by the row and not by the slider, so that strip needs its own
        // repaint.
        repaint (percentArea());
        if (owner.applyingStore)
            return;
        const int live = liveIndex();
        if (live >= 0)
            owner.store.setDepth (live, (float) amount.getValue());
        else
            endDrag(); // the row is gone from the store: its drag ends here
    };
    amount.onDragEnd = [this] { endDrag(); };

    bipolarKey.setClickingTogglesState (true);
    bipolarKey.setToggleState (assign.bipolar, juce::dontSendNotification);
    bipolarKey.setButtonText (assign.bipolar ? utf8 ("\xc2\xb1") : juce::String ("+"));
    amount.bipolar = assign.bipolar;
    // JUCE flips the toggle before calling onClick, so getToggleState already gives the new state.
    // The row's look and range text are updated first, which works because updateRange reads this
    // row's polarity from the key and not from the store.
    bipolarKey.onClick = [this]
    {
        const bool on = bipolarKey.getToggleState();
        bipolarKey.setButtonText (on ? utf8 ("\xc2\xb1") : juce::String ("+"));
        amount.bipolar = on;
        if (updateRange())
            updateTooltip();
        amount.repaint();
        repaint();
        if (const int live = liveIndex(); live >= 0)
            owner.store.setBipolar (live, on, {});
    };
    removeKey.setButtonText ("X");
    removeKey.onClick = [this]
    {
        const int live = liveIndex();
        if (live < 0)
            return;
        // The label is built from members of this row, so the toast has to come before the
        // removal. Nothing after removeRow may touch the row.
        showDeletedToast (owner, assignmentLabel());
        owner.store.removeRow (live); // the rebuild that follows deletes this row
    };
    eye.onClick = [this]
    {
        // The eye does not flip its own flag. The store is asked for the opposite state, and
        // refreshFrom changes the drawing once the store reports it.
        if (const int live = liveIndex(); live >= 0)
            owner.store.setMuted (live, ! eye.muted, assignmentLabel());
    };

    amount.setTooltip (joinWithTipSeparator ("AMOUNT", juce::String (amountHelp) + tipSeparator() + "drag, shift = fine, "
                                                           + utf8 ("double-click = type a value \xc2\xb7 alt-click = reset to default")));
    bipolarKey.setTooltip (joinWithTipSeparator (utf8 ("\xc2\xb1 BIPOLAR"),
                                                 "lit = swings both ways around the knob's value; off = one direction"));
    removeKey.setTooltip (joinWithTipSeparator ("X", "remove this assignment"));
    eye.setTooltip (joinWithTipSeparator (
        "MUTE", "the eye: lit = this assignment is heard; click to mute it (it stays in the list and keeps its settings)"));

    for (auto* c : std::initializer_list<juce::Component*> { &amount, &bipolarKey, &eye, &removeKey })
        addAndMakeVisible (c);

    // These members are filled before updateRange and updateTooltip run below, since both read
    // them. The callbacks set up above use them too, but run only later.
    source = assign.modIdx;
    destination = assign.target;
    muted = eye.muted = amount.muted = assign.mute;
    sourceName = owner.sourceNameOf (source);
    destinationName = destinationDisplayName (destination, &owner.tree());
    // A destination that is not a host parameter leaves this null. The row then has no attachment,
    // and its range text comes from the smooth pitch branch of updateRange or stays empty.
    parameter = dynamic_cast<juce::RangedAudioParameter*> (owner.tree().getParameter (destination));
    // The range text depends on the knob's current value, so it has to follow the parameter when
    // it moves. The callback's argument is ignored because updateRange reads the normalised value
    // itself.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float)
        {
            if (updateRange())
            {
                updateTooltip();
                repaint();
            }
        });
    updateRange();
    updateTooltip();
    sourceColour = modSourceColour (source);
}

ModMatrixPanel::Row::~Row()
{
    // The attachment goes first so that no parameter callback can reach the row while the rest of
    // it is being taken down.
    attachment.reset();
    // A drag that is still open when its row goes keeps no gesture open in the store.
    endDrag();
}

// May be called more than once: from the slider, from a value change that finds the row gone, and
// from the destructor. The flag is cleared before the store is told, so a repeated call does
// nothing.
void ModMatrixPanel::Row::endDrag()
{
    if (! dragging)
        return;
    dragging = false;
    owner.store.endAssignGesture();
}

// Finds where this row's pair sits in the store now. If the row has index 3 and an earlier entry
// was just removed, slot 3 no longer matches and the search returns 2. Callers treat a negative
// result as a row that is gone and write nothing.
int ModMatrixPanel::Row::liveIndex() const
{
    const auto& list = owner.store.getRows();
    if (index >= 0 && index < (int) list.size() && list[(size_t) index].modIdx == source
        && list[(size_t) index].target == destination)
        return index;
    return owner.indexOfPair (source, destination);
}

juce::String ModMatrixPanel::Row::assignmentLabel() const { return sourceName + " > " + destinationName; }

// Sets a depth in one step, as a gesture of its own. The notification must be synchronous:
// onValueChange then writes to the store between begin and end, whereas an asynchronous one would
// arrive after the gesture had closed.
void ModMatrixPanel::Row::applyDepth (double depth)
{
    const int live = liveIndex();
    if (live < 0)
        return;
    owner.store.beginAssignGesture ("Mod depth " + assignmentLabel());
    amount.setValue (juce::jlimit (-1.0, 1.0, depth), juce::sendNotificationSync);
    owner.store.endAssignGesture();
}

// Rebuilds the range texts from the knob's value and the assignments, and returns true only if
// something shown has changed, which tells callers whether the tooltip needs rebuilding.
bool ModMatrixPanel::Row::updateRange()
{
    juce::String newRange, newCombined;
    int newCount = 0;
    const float depth = (float) amount.getValue();
    const bool bipolar = bipolarKey.getToggleState();
    const bool keyRow = source == modSource::key;

    if (parameter != nullptr)
    {
        const float base = parameter->getValue();
        const auto suffix = pitchUnitSuffix (destination);
        // The mute flag is passed as false on purpose of display: a muted row still shows the
        // range it would cover when heard.
        const RangeEntry own { depth, bipolar, false, keyRow };
        newRange = varn::rangeText (*parameter, combinedTargetRange (base, &own, 1), rangeArrow(), suffix);
        if (keyRow)
        {
            const auto mapping = keyTrackMappingOf (owner.store.getProcessor(), destination, false);
            newRange = keyModLabel (depth, mapping.kind != palix::ModScaleSpec::none, mapping.tempoSynced != 0);
        }
        else if (bipolar)
        {
            newRange = utf8 ("\xc2\xb1 ") + newRange;
        }

        // The combined range takes in the rows that share this destination. This row's own entry
        // uses the values on its controls, which can be ahead of the store.
        std::vector<RangeEntry> entries;
        for (const auto& r : owner.store.getRows())
        {
            if (r.target != destination)
                continue;
            const bool isOwn = r.modIdx == source;
            entries.push_back ({ isOwn ? depth : r.depth, isOwn ? bipolar : r.bipolar, r.mute, r.modIdx == modSource::key });
            // Only unmuted rows count, and the combined text needs at least two of them. Three
            // rows with one muted give a count of 2 and a text; two rows with one muted give 1 and
            // none.
            newCount += r.mute ? 0 : 1;
        }
        if (newCount >= 2)
            newCombined = varn::rangeText (*parameter, combinedTargetRange (base, entries.data(), (int) entries.size()),
                                     rangeArrow(), suffix);
    }
    else if (isSmoothPitch (destination))
    {
        if (keyRow)
        {
            newRange = keyModLabel (depth, true, false);
        }
        else
        {
            // Full depth spans 48 semitones. A depth of 0.5 reads "0 → +24 st" in one direction
            // and "-24 → +24 st" when bipolar; -0.25 in one direction reads "0 → -12 st".
            const double d = std::abs (depth) * 48.0;
            newRange = bipolar ? signedWhole (-d) + rangeArrow() + signedWhole (d) + " st"
                               : "0" + rangeArrow() + signedWhole (depth < 0.0f ? -d : d) + " st";
        }
    }

    const bool changed = newRange != rangeText || newCombined != combinedText || newCount != combinedCount;
    rangeText = newRange;
    combinedText = newCombined;
    combinedCount = newCount;
    return changed;
}

// Uses the texts stored by updateRange, so that has to run first whenever the depth, polarity or
// parameter has changed.
void ModMatrixPanel::Row::updateTooltip()
{
    auto tip = sourceName + rangeArrow() + destinationName + tipSeparator() + "modulation assignment (" + destination + ")";
    if (muted)
        tip << tipSeparator() << "MUTED";
    tip << utf8 (" \xc2\xb7 click the source or the destination to change it");
    if (rangeText.isNotEmpty())
        tip << "\nRANGE " << rangeText;
    if (combinedText.isNotEmpty())
        tip << "\nCOMBINED WORST CASE (" << combinedCount << " assignments on this target) " << combinedText;
    setTooltip (tip);
}

void ModMatrixPanel::Row::refreshFrom (const ModAssign& assign)
{
    // The slider holds a double and the store a float, so after a drag the two can differ by
    // rounding. The slider then takes the stored value silently, and the next refresh finds them
    // equal.
    if (! juce::exactlyEqual (amount.getValue(), (double) assign.depth))
        amount.setValue (assign.depth, juce::dontSendNotification);
    bipolarKey.setToggleState (assign.bipolar, juce::dontSendNotification);
    bipolarKey.setButtonText (assign.bipolar ? utf8 ("\xc2\xb1") : juce::String ("+"));
    amount.bipolar = assign.bipolar;
    const bool muteChanged = assign.mute != muted;
    if (muteChanged)
    {
        muted = eye.muted = amount.muted = assign.mute;
        eye.repaint();
    }
    // updateRange must stand on the left: with the operands swapped, a mute change would skip it
    // and leave the old range texts in place.
    if (updateRange() || muteChanged)
        updateTooltip();
    amount.repaint();
    repaint();
}

// The gap between the slider and the next column: 34 px in the narrow layout and 38 px in the wide
// one, until the slider reaches its minimum width. After that the gap shrinks, and the limit keeps
// it from going negative.
juce::Rectangle<int> ModMatrixPanel::Row::percentArea() const
{
    const auto c = columnsFor (getWidth(), getHeight());
    const int left = c.slider.getRight() + 2;
    const int right = getWidth() - (c.wide ? 394 : 232);
    return { left, 0, std::max (0, right - left), getHeight() };
}

void ModMatrixPanel::Row::resized()
{
    const int rw = getWidth(), rh = getHeight();
    // The slider takes up the spare width, while the keys are placed from the right edge. These
    // offsets have to agree with the headings in the panel's paint and with the click zones below.
    amount.setBounds (columnsFor (rw, rh).slider);
    bipolarKey.setBounds (rw - 224, 4, 26, 20);
    eye.setBounds (rw - 54, 4, 24, 20);
    removeKey.setBounds (rw - 26, 4, 20, 20);
}

void ModMatrixPanel::Row::setHoverZone (juce::uint8 zone)
{
    if (zone == hoverZone)
        return;
    hoverZone = zone;
    setMouseCursor (zone != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ModMatrixPanel::Row::mouseMove (const juce::MouseEvent& e)
{
    const int x = e.getPosition().x, rw = getWidth();
    // Zone 1 is the source name and zone 2 the destination name. The second spans rw - 190 to rw -
    // 62, the same 128 px in which paint draws the name; mouseDown repeats both tests, so change
    // them together.
    setHoverZone (x >= 8 && x <= 85 ? 1 : (x >= rw - 190 && x < rw - 62 ? 2 : 0));
}

void ModMatrixPanel::Row::mouseExit (const juce::MouseEvent&) { setHoverZone (0); }

// The slider and keys are child components and take their own clicks, so only presses on the bare
// row arrive here.
void ModMatrixPanel::Row::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    const int x = e.getPosition().x, rw = getWidth();
    if (x >= 8 && x <= 85)
        owner.showRowSourceMenu (index);
    else if (x >= rw - 190 && x < rw - 62)
        owner.showDestinationMenu (index, -1);
}

void ModMatrixPanel::Row::paint (juce::Graphics& g)
{
    // Muting dims what the row paints itself; the slider and the eye dim through their own muted
    // flags.
    const float f = muted ? 0.42f : 1.0f;
    const int rw = getWidth(), rh = getHeight();
    const auto c = columnsFor (rw, rh);

    const juce::Rectangle<float> wellArea (1.0f, 1.0f, (float) rw - 2.0f, (float) rh - 2.0f);
    paintChamferedWellFill (g, wellArea, chamferSize (wellArea, 7.0f), cellTop, cellBot);

    const float mid = (float) rh * 0.5f;
    g.setColour (sourceColour.withAlpha (0.25f * f));
    g.fillRect (juce::Rectangle<float> (6.5f, mid - 9.5f, 6.0f, 19.0f));
    g.setColour (sourceColour.withAlpha (f));
    g.fillRect (juce::Rectangle<float> (8.0f, mid - 8.0f, 3.0f, 16.0f));

    drawGlyphFallbackText (g, sourceName, { 16.0f, 0.0f, 70.0f, (float) rh }, juce::Justification::centredLeft,
                           faded (hoverZone == 1 ? accent : ink, f), cachedFont (2, 9.0f, true, 0.04f), true);

    // The narrow layout has no range column, so the range goes beneath the destination name, whose
    // box gives up 10 px of height to make room.
    const bool rangeUnderName = ! c.wide && rangeText.isNotEmpty();
    drawGlyphFallbackText (g, destinationName,
                           { (float) rw - 190.0f, 0.0f, 128.0f, rangeUnderName ? (float) std::max (rh - 10, 0) : (float) rh },
                           juce::Justification::centredLeft, faded (hoverZone == 2 ? accent : softText, f),
                           cachedFont (2, 9.0f, false, 0.04f), true);

    if (rangeText.isNotEmpty())
    {
        const auto area = c.wide ? juce::Rectangle<float> ((float) rw - 382.0f, 0.0f, 150.0f, (float) rh)
                                 : juce::Rectangle<float> ((float) rw - 190.0f, 13.0f, 128.0f,
                                                           (float) std::max (std::max (rh - 13, 0) - 2, 0));
        drawGlyphFallbackText (g, rangeText, area, juce::Justification::centredLeft, faded (accentSoft, f),
                               cachedFont (2, 8.0f, false, 0.0f), true);
    }

    // Rounded to a whole percent before the sign is chosen, so a depth of -0.004 shows as "+0%".
    const auto n = (int) std::lround (amount.getValue() * 100.0);
    const auto percent = (n >= 0 ? "+" : "") + juce::String (n) + "%";
    g.setColour (faded (accent, f));
    g.setFont (cachedFont (2, 8.0f, true, 0.0f));
    g.drawText (percent, percentArea().toFloat(), juce::Justification::centredRight, false);
}

//==============================================================================
ModMatrixPanel::ModMatrixPanel (ModAssignStore& s) : store (s)
{
    store.addChangeListener (this);
    hoverRow = -1;
    // The listener only hears later changes, so the rows for the present list are built here.
    rebuildRows();
}

ModMatrixPanel::~ModMatrixPanel()
{
    // Listening stops before the rows go, because a row with an open drag still calls the store
    // from its destructor. Clearing the rows explicitly makes that happen while the panel is still
    // whole.
    store.removeChangeListener (this);
    rows.clear();
}

juce::AudioProcessorValueTreeState& ModMatrixPanel::tree() const { return store.getProcessor().parameters; }

juce::String ModMatrixPanel::sourceNameOf (int source) const
{
    return sourceNameFor ? sourceNameFor (source) : modSourceName (source);
}

// Rows keep a copy of their source name for painting, tooltips and gesture labels, so a renamed
// source shows up only after this call.
void ModMatrixPanel::refreshSourceNames()
{
    for (auto& row : rows)
    {
        const auto name = sourceNameOf (row->source);
        if (name == row->sourceName)
            continue;
        row->sourceName = name;
        row->updateTooltip();
        row->repaint();
    }
}

int ModMatrixPanel::firstRowOfSource (int source) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->source == source)
            return (int) i;
    return -1;
}

// Counts whole rows only: a height of 71 + 2 * rowPitch gives 3, and one pixel less gives 2. A
// smaller panel still counts one row, so the result is never zero.
int ModMatrixPanel::visibleRows() const noexcept
{
    const int h = getHeight();
    return h < 71 ? 1 : (h - 71) / rowPitch + 1;
}

bool ModMatrixPanel::scrolls() const noexcept { return rowCount() > visibleRows(); }

int ModMatrixPanel::usableWidth() const noexcept { return getWidth() - (scrolls() ? scrollStripWidth : 0); }

// Runs from the top of the first visible row to the bottom of the last, using the same division as
// visibleRows; the two must be changed together.
int ModMatrixPanel::trackHeight() const noexcept
{
    const int h = getHeight();
    return h < 71 ? rowHeight : ((h - 71) / rowPitch) * rowPitch + rowHeight;
}

void ModMatrixPanel::layoutRows()
{
    const int visible = visibleRows();
    // The list may have become shorter or the panel taller since the last layout. With 5 visible
    // rows, going from 12 rows to 9 pulls a first row of 7 back to 4.
    firstVisibleRow = juce::jlimit (0, std::max (0, rowCount() - visible), firstVisibleRow);
    const int w = usableWidth();
    for (int i = 0; i < rowCount(); ++i)
    {
        auto& row = *rows[(size_t) i];
        const int d = i - firstVisibleRow;
        if (d >= 0 && d < visible)
        {
            row.setBounds (0, firstRowY + rowPitch * d, w, rowHeight);
            row.setVisible (true);
        }
        else
        {
            row.setVisible (false);
        }
    }
}

void ModMatrixPanel::resized() { layoutRows(); }

void ModMatrixPanel::scrollToRow (int n)
{
    const int target = n < 0 ? 0 : std::min (n, std::max (0, rowCount() - visibleRows()));
    if (target == firstVisibleRow)
        return;
    firstVisibleRow = target;
    layoutRows();
    // The scroll strip is painted by the panel itself, so moving the rows is not enough.
    repaint();
}

void ModMatrixPanel::rebuildRows()
{
    // A row whose amount drag is open stays itself when its pair is still in the list, so
    // the drag goes on with it; every other row is made afresh.
    std::unique_ptr<Row> held;
    // If the pair of a dragged row has left the list, the row is not held, and its destructor
    // closes the gesture when the rows are cleared.
    for (auto& row : rows)
        if (row->dragging && indexOfPair (row->source, row->destination) >= 0)
            held = std::move (row);
    rows.clear();
    hoverRow = -1;

    const auto& list = store.getRows();
    rows.reserve (list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (held != nullptr && list[i].modIdx == held->source && list[i].target == held->destination)
        {
            // The held row is still a child of the panel, so it only needs its new index and fresh
            // values. Moving it into the list empties held, which makes the check above fail for
            // the remaining entries.
            held->index = (int) i;
            rows.push_back (std::move (held));
            const juce::ScopedValueSetter<bool> applying (applyingStore, true);
            rows.back()->refreshFrom (list[i]);
            continue;
        }
        rows.push_back (std::make_unique<Row> (*this, (int) i, list[i]));
        addAndMakeVisible (*rows.back());
    }
    layoutRows();
    repaint();
}

void ModMatrixPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& list = store.getRows();
    // The shape is the same when the pairs match in number and order. A changed source or
    // destination needs a new row, because the name, colour and parameter attachment are set up in
    // the constructor.
    bool sameShape = list.size() == rows.size();
    for (size_t i = 0; sameShape && i < list.size(); ++i)
        sameShape = rows[i]->source == list[i].modIdx && rows[i]->destination == list[i].target;
    if (! sameShape)
    {
        rebuildRows();
        return;
    }
    const juce::ScopedValueSetter<bool> applying (applyingStore, true);
    // All rows are refreshed, not just the edited one, since a row's combined range depends on the
    // other rows with the same target.
    for (size_t i = 0; i < list.size(); ++i)
        rows[i]->refreshFrom (list[i]);
}

int ModMatrixPanel::rowAt (juce::Point<int> p) const
{
    // Hidden rows keep the bounds from when they were last shown, so only the visible span may be
    // tested.
    const int last = std::min (rowCount(), firstVisibleRow + visibleRows());
    for (int i = firstVisibleRow; i < last; ++i)
        if (rows[(size_t) i]->getBounds().contains (p))
            return i;
    return -1;
}

//==============================================================================
void ModMatrixPanel::scrollFromStrip (const juce::MouseEvent& e)
{
    // The press position decides, not the current one: a drag begun on the strip goes on when the
    // pointer leaves it, and a drag begun elsewhere never scrolls.
    if (! scrolls() || e.getMouseDownPosition().x < getWidth() - scrollStripWidth)
        return;
    const float y = e.position.y;
    // Centres the thumb on the pointer. With 20 rows, 8 of them visible, and the pointer halfway
    // down the track, the first row becomes 20 * 0.5 - 4 = 6. Overshoot at either end is clamped
    // in scrollToRow.
    const float first = (float) rowCount() * (y - (float) firstRowY) / (float) std::max (trackHeight(), 1)
                        - (float) visibleRows() * 0.5f;
    scrollToRow (juce::roundToInt (first));
}

void ModMatrixPanel::mouseDown (const juce::MouseEvent& e)
{
    scrollFromStrip (e);
    const auto p = e.getPosition();
    // The test against firstRowY must precede the division, which truncates towards zero and would
    // count a click just above the list as row 0.
    if (e.mods.isRightButtonDown() || p.x >= usableWidth() || p.y < firstRowY)
        return;
    const int row = (p.y - firstRowY) / rowPitch;
    // The remainder rejects clicks in the gap between two rows.
    if (row >= visibleRows() || (p.y - firstRowY) % rowPitch >= rowHeight)
        return;
    if (firstVisibleRow + row < rowCount())
        return;
    if (store.size() < ModAssignStore::maxRows)
        showAddRowMenu (-1);
}

void ModMatrixPanel::mouseDrag (const juce::MouseEvent& e) { scrollFromStrip (e); }

void ModMatrixPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // One row is scrolled for each 0.05 of wheel travel, and the remainder is kept so that small
    // trackpad moves add up. A delta of 0.12 scrolls up two rows and leaves 0.02.
    wheelAccumulator += wheel.deltaY;
    int steps = 0;
    while (wheelAccumulator >= 0.05f)
    {
        wheelAccumulator -= 0.05f;
        --steps;
    }
    while (wheelAccumulator <= -0.05f)
    {
        wheelAccumulator += 0.05f;
        ++steps;
    }
    if (steps != 0)
        scrollToRow (firstVisibleRow + steps);
}

//==============================================================================
bool ModMatrixPanel::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("mod:");
}

void ModMatrixPanel::dragHoverAt (juce::Point<int> p)
{
    const int hover = rowAt (p);
    // Repaints only when the hover target changes. The dragHover test lets the first call through
    // even over no row, where hoverRow is already -1.
    if (dragHover && hover == hoverRow)
        return;
    dragHover = true;
    hoverRow = hover;
    repaint();
}

void ModMatrixPanel::itemDragEnter (const SourceDetails& details) { dragHoverAt (details.localPosition); }
void ModMatrixPanel::itemDragMove (const SourceDetails& details) { dragHoverAt (details.localPosition); }

void ModMatrixPanel::itemDragExit (const SourceDetails&)
{
    if (! dragHover && hoverRow == -1)
        return;
    dragHover = false;
    hoverRow = -1;
    repaint();
}

void ModMatrixPanel::itemDropped (const SourceDetails& details)
{
    // Clears the highlight before the row changes or a menu opens.
    itemDragExit (details);
    // A description such as "mod:3" carries the source index after the prefix; values outside the
    // known sources are dropped.
    const int n = details.description.toString().fromFirstOccurrenceOf ("mod:", false, false).getIntValue();
    if (n < 0 || n >= numModSources)
        return;
    if (const int row = rowAt (details.localPosition); row >= 0)
        setRowSource (row, n);
    else
        showAddRowMenu (n);
}

//==============================================================================
void ModMatrixPanel::paint (juce::Graphics& g)
{
    // Headings and empty slots use the usable width, because the rows get narrower when the scroll
    // strip appears.
    const int w = getWidth(), uw = usableWidth();
    const auto c = columnsFor (uw);

    drawEmbossedText (g, "MOD MATRIX", { 0.0f, 0.0f, 200.0f, 24.0f }, juce::Justification::centredLeft, softText,
                      cachedFont (1, 10.5f, true, 0.14f));

    if (w - 338 >= 100)
    {
        drawTabularText (g, assignmentCountText (rowCount()), { 104.0f, 0.0f, (float) (w - 338), 24.0f }, juce::Justification::centredLeft, 8.0f,
                         dimText, 0.06f);
    }

    const auto heading = [&] (const char* text, int x, int width, juce::Justification j)
    { drawTabularText (g, text, { (float) x, 24.0f, (float) width, 16.0f }, j, 8.0f, dimText, 0.1f); };
    heading ("SOURCE", 16, 78, juce::Justification::centredLeft);
    heading ("AMOUNT", 94, c.amountWidth, juce::Justification::centredLeft);
    if (c.wide)
        heading ("RANGE", uw - 382, 150, juce::Justification::centredLeft);
    heading ("POL", uw - 228, 34, juce::Justification::centred);
    heading ("DESTINATION", uw - 190, 128, juce::Justification::centredLeft);
    heading ("MUTE", uw - 62, 40, juce::Justification::centred);

    drawEtchedLine (g, 0.0f, 41.0f, (float) w, true);

    const int visible = visibleRows();
    // Starts after the last filled position: 3 rows with 8 visible leave slots 3 to 7 to draw.
    // While the list scrolls there are none, since layoutRows keeps the view filled.
    for (int row = std::max (0, rowCount() - firstVisibleRow); row < visible; ++row)
    {
        const int y = firstRowY + rowPitch * row;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 46));
        g.fillRect (1, 45 + rowPitch * row, std::max (uw - 2, 0), 25);
        if (rowCount() == 0 && row == 0)
        {
            drawTabularText (g, utf8 ("NO ASSIGNMENTS YET \xc2\xb7 CLICK A ROW OR DRAG A MOD SOURCE HERE"),
                             { 0.0f, (float) y, (float) uw, (float) rowHeight }, juce::Justification::centred, 8.0f,
                             softText, 0.06f);
            continue;
        }
        const auto dash = utf8 ("\xe2\x80\x94");
        drawTabularText (g, dash, { 16.0f, (float) y, 78.0f, (float) rowHeight }, juce::Justification::centredLeft, 8.0f,
                         dimText, 0.04f);
        drawTabularText (g, "0%", { 94.0f, (float) y, (float) c.amountWidth, (float) rowHeight },
                         juce::Justification::centredRight, 8.0f, dimText, 0.04f);
        drawTabularText (g, dash, { (float) uw - 190.0f, (float) y, 128.0f, (float) rowHeight },
                         juce::Justification::centredLeft, 8.0f, dimText, 0.04f);
    }

    if (scrolls())
    {
        // The thumb shows the visible share of the list. With a 200 px track, 20 rows, 8 visible
        // and first row 6, it starts 60 px down and is 80 px tall. The count cannot be zero here,
        // because scrolling requires more rows than are visible.
        const float track = (float) trackHeight(), n = (float) rowCount();
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
        g.fillRect (juce::Rectangle<float> ((float) w - 3.0f, (float) firstRowY, 1.5f, track));
        g.setColour (accent.withAlpha ((juce::uint8) 178));
        g.fillRect (juce::Rectangle<float> ((float) w - 3.0f, (float) firstRowY + (float) firstVisibleRow * track / n, 1.5f,
                                            (float) visible * track / n));
    }
}

// The drop highlight is drawn here because the rows are children and would cover anything drawn in
// paint. Over a row it rings that row; elsewhere it frames the whole panel, where a drop opens the
// add menu.
void ModMatrixPanel::paintOverChildren (juce::Graphics& g)
{
    if (! dragHover)
        return;
    if (auto* row = getRow (hoverRow))
    {
        strokeChamferRing (g, row->getBounds().toFloat().reduced (1.0f), 1.0f, accent, 1.5f);
        return;
    }
    g.setColour (accent);
    g.drawRect (getLocalBounds().toFloat().reduced (0.5f), 1.2f);
}
} // namespace varn
