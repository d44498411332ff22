/*
 * Runs the operator matrix panel: it binds knobs to parameters, switches between the ADV grid and
 * the EZ view, accepts dropped modulation sources and decides what to repaint. Components carry
 * their parameter id and operator number as properties, which the drop, rail and selection code
 * reads back. Twelve off-diagonal cells and four outs share one numbering from 0 to 15, used for
 * live offsets and wire levels. One timer polls the mode flag and the offsets, another the
 * operator scopes, and both compare with cached state so that an unchanged panel is not redrawn.
 */
#include "ui/fm/FmMatrixSection.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/ParameterMenu.h"
#include "ui/base/PollReads.h"
#include "ui/base/Showing.h"

namespace varn
{
namespace
{
juce::String letterOf (int op) { return ez::operatorLetter (op); }
// Numbers the off-diagonal cells row by row, skipping the diagonal: (0,1) is 0, (1,0) is 3, (1,2)
// is 4 and (3,2) is 11. Columns right of the diagonal move down by one. It must not be called with
// r equal to c.
int destinationOfCell (int r, int c) { return 3 * r + c - (c > r ? 1 : 0); }
} // namespace

// The order matters. Cells get their ids before the destination table reads them, ezView exists
// before setEzMode uses it, and the attachments come last because their initial updates write to
// finished cells.
FmMatrixSection::FmMatrixSection (PALIXAudioProcessor& p) : processor (p), parameters (p.parameters)
{
    setLookAndFeel (&cellLook);

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            auto& cell = getCell (r, c);
            setupMatrixSlider (cell);
            cell.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            juce::String id;
            if (r != c)
            {
                id = "mod." + letterOf (r) + "." + letterOf (c);
                cell.getProperties().set ("pid", id);
                cell.setTooltip (tooltipForParameter (id, &parameters));
                cell.onContextMenu = [this, id, &cell] { showCellMenu (id, cell); };
            }
            else
            {
                // The diagonal cell has no modulation pair of its own, so its knob drives the
                // operator's feedback.
                id = ez::opParameterId (r, "fb");
                cell.getProperties().set ("diagOp", r);
                cell.getProperties().set ("letter", letterOf (r));
                cell.onDragStart = [this, r] { setSelectedOp (r); };
                cell.getProperties().set ("pid", id);
                cell.setTooltip ("OSC " + letterOf (r) + tipSeparator()
                                 + juce::String::fromUTF8 ("click to select it (ENV1 amp tab + filter row follow) \xc2\xb7 drag \xe2\x86\x95 = its FEEDBACK (FB) \xc2\xb7 the LED switches it on / off \xc2\xb7 right-click = COPY / PASTE OSC, COPY ENV TO"));
                cell.onContextMenu = [this, r, id] { showOperatorMenu (r, id); };
            }
            // The row decides which operator a press selects, so an off-diagonal cell selects its
            // row's operator and not its column's.
            cell.getProperties().set ("selectOp", r);
            cell.addMouseListener (&pressSelect, false);
            installSliderHooks (cell, id);
        }

    for (int k = 0; k < 4; ++k)
    {
        auto& out = getOut (k);
        setupMatrixSlider (out);
        out.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        const auto id = "out." + letterOf (k);
        out.getProperties().set ("out", true);
        out.getProperties().set ("pid", id);
        out.getProperties().set ("selectOp", k);
        out.addMouseListener (&pressSelect, false);
        out.onContextMenu = [this, id, &out] { showCellMenu (id, out); };
        installSliderHooks (out, id);
        out.setTooltip (tooltipForParameter (id, &parameters));
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& badge = getBadge (k);
        const auto id = ez::opParameterId (k, "on");
        badge.setTooltip (tooltipForParameter (id, &parameters));
        badge.getProperties().set ("selectOp", k);
        badge.addMouseListener (&pressSelect, false);
        auto* on = parameters.getParameter (id);
        // Reads the parameter whenever asked, so the badge keeps no state of its own. A null
        // parameter counts as on, and toggling it does nothing.
        badge.isOn = [on] { return on == nullptr || on->getValue() > 0.5f; };
        badge.onToggle = [on]
        {
            if (on == nullptr)
                return;
            on->beginChangeGesture();
            on->setValueNotifyingHost (on->getValue() > 0.5f ? 0.0f : 1.0f);
            on->endChangeGesture();
        };
        addAndMakeVisible (badge);
    }

    ezView = std::make_unique<FmMatrixEz> (p);
    ezView->onSelectOperator = [this] (int op) { setSelectedOp (op); };
    ezView->selectedOperator = [this] { return selectedOp; };
    addChildComponent (*ezView);

    toggle.onModeChange = [this] (bool ez)
    {
        // The flag is stored before the view changes, because pollLiveModulation takes it as the
        // truth and would switch the panel back.
        processor.advancedFm.store (! ez);
        setEzMode (ez);
    };
    addAndMakeVisible (toggle);

    for (int d = 0; d < 16; ++d)
    {
        // Finds the slider for a destination by trying the cells until the number fits; 5, for
        // example, is cell (1,3). Each number below 12 has a cell, so the return after the loops
        // just satisfies the compiler.
        auto& slider = d < 12 ? [this, d]() -> RcSlider&
        {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (r != c && destinationOfCell (r, c) == d)
                        return getCell (r, c);
            return getCell (0, 1);
        }()
                              : getOut (d - 12);
        destinationIds[static_cast<size_t> (d)] = slider.getProperties()["pid"].toString();
        destinationIndex[static_cast<size_t> (d)] = palix::modDestinationOf (destinationIds[static_cast<size_t> (d)]);
        slider.onValueChange = [this, d] { destinationValueChanged (d); };
    }

    setSelectedOp (0);
    // The mode comes from the processor, so a reopened panel shows the view last chosen.
    setEzMode (! processor.advancedFm.load());
    startTimer (slowPollMs);
    scopeTimer.startTimer (33);

    for (int m = 0; m < 4; ++m)
    {
        // These words feed the ratio text or the on state. "out" feeds neither, and its changes
        // just repaint the diagonal cell and its badge.
        for (const char* word : { "tune", "coarse", "fine", "semi", "oct", "freq", "multi", "on", "out" })
        {
            const juce::String w (word);
            const auto id = w == "out" ? "out." + letterOf (m) : ez::opParameterId (m, w);
            if (auto* parameter = parameters.getParameter (id))
            {
                attachments.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, [this, m] (float) { updateRatioText (m); }));
                attachments.back()->sendInitialUpdate();
            }
        }
        if (auto* src = parameters.getParameter (ez::opParameterId (m, "src")))
        {
            attachments.push_back (std::make_unique<juce::ParameterAttachment> (*src, [this, m] (float v) { updateSourceIcon (m, v); }));
            attachments.back()->sendInitialUpdate();
        }
    }
}

FmMatrixSection::~FmMatrixSection()
{
    scopeTimer.stopTimer();
    // The request is withdrawn just when this panel raised it.
    if (scopeActive)
        processor.scopeWanted.store (false);
    amountEntry.reset();
    ezView.reset();
    // Rails may still have to end a gesture, so they are deleted while the store is connected.
    rails.clear();
    attachments.clear();
    for (auto& cell : cells)
        cell.removeMouseListener (&pressSelect);
    for (auto& out : outs)
        out.removeMouseListener (&pressSelect);
    for (auto& badge : badges)
        badge.removeMouseListener (&pressSelect);
    // cellLook is a member, and JUCE wants a look-and-feel detached before it is destroyed.
    setLookAndFeel (nullptr);
    stopTimer();
    disconnectModStoreClient (*this);
}

void FmMatrixSection::setupMatrixSlider (RcSlider& slider)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    slider.setPopupDisplayEnabled (true, true, this, 2000);
    slider.textFromValueFunction = [] (double value) { return palix::formatPercent (value); };
    addAndMakeVisible (slider);
}

void FmMatrixSection::installSliderHooks (RcSlider& slider, const juce::String& id)
{
    auto* parameter = parameters.getParameter (id);
    slider.parameter = parameter;
    if (parameter != nullptr)
        slider.attachment = std::make_unique<SliderBinding> (*parameter, slider, nullptr);
    // Set once more after the binding is made, so the percent format holds whatever formatter the
    // binding may have put in place.
    slider.textFromValueFunction = [] (double value) { return palix::formatPercent (value); };
    slider.onDoubleClick = [this, id, &slider] { openAmountEntry (id, slider); };
    // Alt-click runs the parameter menu's reset action without opening the menu.
    slider.onAltClick = [this, id, parameter]
    {
        performParameterMenu (processor, id, parameter, getStore(), {}, {}, ParamMenuExtras {}, parammenu::reset, this);
    };
}

juce::RangedAudioParameter* FmMatrixSection::parameterOf (const juce::String& id) const
{
    return parameters.getParameter (id);
}

//==============================================================================
void FmMatrixSection::resized()
{
    // Cells stand 100 px apart across and 50 px down, so cell (1,2) is at (205, 54). The outs form
    // a fifth row, and badge k sits 3 px inside the corner of diagonal cell k. ezView is used
    // unchecked here, so the panel may be sized only once the constructor has made it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            getCell (r, c).setBounds (5 + 100 * c, 4 + 50 * r, 90, 40);
    for (int k = 0; k < 4; ++k)
    {
        getOut (k).setBounds (5 + 100 * k, 213, 90, 40);
        getBadge (k).setBounds (8 + 100 * k, 7 + 50 * k, 14, 14);
    }
    layoutRails();
    ezView->setBounds (getLocalBounds());
    toggle.setBounds (3, 196, 42, 16);
}

void FmMatrixSection::setSelectedOp (int op)
{
    op = juce::jlimit (0, 3, op);
    // Stopping on an unchanged selection also lets onOpSelected call back in here without an
    // endless loop.
    if (op == selectedOp)
        return;
    selectedOp = op;
    for (int i = 0; i < 4; ++i)
        getCell (i, i).getProperties().set ("selected", i == op);
    if (ezView != nullptr)
        for (int k = 0; k < 4; ++k)
            ezView->getCard (k).repaint();
    if (! ezMode)
        repaint();
    if (onOpSelected)
        onOpSelected (op);
}

void FmMatrixSection::setEzMode (bool ez)
{
    // modeApplied makes the first call count as a change even if ezMode already has the wanted
    // value.
    const bool changed = ! (ez == ezMode && modeApplied);
    ezMode = ez;
    modeApplied = true;
    for (auto& cell : cells)
        cell.setVisible (! ez);
    for (auto& out : outs)
        out.setVisible (! ez);
    for (auto& badge : badges)
        badge.setVisible (! ez);
    for (auto& rail : rails)
        rail->setVisible (! ez);
    ezView->setVisible (ez);
    ezView->setActive (ez);
    if (ez)
        ezView->refresh (true);
    if (toggle.ezShown != ez)
    {
        toggle.ezShown = ez;
        toggle.repaint();
    }
    if (changed)
    {
        // Knob changes are ignored while EZ is shown, so the cached levels may be stale; the next
        // poll in ADV mode reads them afresh.
        levelsValid = false;
        invalidateChrome (*this);
        repaint();
    }
}

juce::Rectangle<int> FmMatrixSection::outPreviewBounds (int k) const
{
    const auto b = outs[static_cast<size_t> (k & 3)].getBounds();
    return { b.getX() + 4, b.getY() + 2, std::max (0, b.getWidth() - 8), std::max (0, b.getHeight() - 11) };
}

juce::Rectangle<int> FmMatrixSection::destinationBounds (int d) const
{
    // The 4 px margin takes in what is drawn just around a cell. Cells are 10 px apart, so the
    // grown areas of neighbours do not overlap.
    if (d >= 12)
        return outs[static_cast<size_t> (d - 12)].getBounds().expanded (4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != c && destinationOfCell (r, c) == d)
                return cells[static_cast<size_t> (r * 4 + c)].getBounds().expanded (4);
    return {};
}

juce::Component* FmMatrixSection::targetAt (juce::Point<int> p)
{
    // With the grid hidden there is no target, so a drop changes nothing.
    if (ezMode)
        return nullptr;
    // Diagonal cells count as targets too; a drop there modulates the feedback.
    for (auto& cell : cells)
        if (cell.getBounds().contains (p))
            return &cell;
    for (auto& out : outs)
        if (out.getBounds().contains (p))
            return &out;
    return nullptr;
}

void FmMatrixSection::updateSourceIcon (int op, float value)
{
    const int s = juce::jlimit (0, 7, (int) std::lround (value));
    auto& cell = getCell (op, op);
    if ((int) cell.getProperties().getWithDefault ("srcIcon", -1) != s)
    {
        cell.getProperties().set ("srcIcon", s);
        cell.repaint();
    }
    // Sources 1 and 2 share the noise flag and 2 also sets the input flag; the three below 3 share
    // icon 0. Going from 1 to 2 thus changes the input flag alone, which is enough to redraw the
    // preview. pollOpScopes relies on the noise flag.
    const bool noise = s == 1 || s == 2, input = s == 2;
    const int icon = s < 3 ? 0 : s;
    const auto i = static_cast<size_t> (op);
    if (noise == noiseOrInput[i] && input == audioInput[i] && icon == iconKind[i])
        return;
    noiseOrInput[i] = noise;
    audioInput[i] = input;
    iconKind[i] = icon;
    repaint (outPreviewBounds (op));
}

//==============================================================================
void FmMatrixSection::PressSelect::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == nullptr)
        return;
    // One listener serves cells, outs and badges. A component without the property gives -1 and
    // leaves the selection alone.
    const int v = (int) e.eventComponent->getProperties().getWithDefault ("selectOp", -1);
    if (v >= 0)
        panel.setSelectedOp (v);
}

void FmMatrixSection::OnBadge::mouseDown (const juce::MouseEvent&)
{
    if (onToggle)
        onToggle();
    repaint();
}

FmMatrixSection::OnBadge::~OnBadge() = default;

//==============================================================================
void FmMatrixSection::parentHierarchyChanged()
{
    // The rails are first built here and not in the constructor, since a store can be connected
    // only once the panel has its place in the component tree.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
    {
        levelsValid = false;
        rebuildRails();
        repaint();
    }
}

void FmMatrixSection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The rail under the mouse must survive its own depth changes; the repaint still shows them.
    if (! railDrag)
        rebuildRails();
    repaint();
}

void FmMatrixSection::visitRegions (const Visitor& visit)
{
    if (ezView == nullptr || ! ezView->isVisible())
        return;
    const auto offset = ezView->getPosition();
    // The EZ view reports regions in its own coordinates, so they are shifted into the panel's.
    ezView->visitTipRegions ([&] (juce::Rectangle<int> r, const juce::String& caption, const juce::String& tip)
                             { visit (r + offset, caption, tip); });
}

bool FmMatrixSection::isInterestedInDragSource (const SourceDetails& details)
{
    return ! ezMode && details.description.toString().startsWith ("mod:");
}

void FmMatrixSection::itemDragMove (const SourceDetails& details)
{
    auto* t = targetAt (details.localPosition);
    // Drag moves come often, so the panel is repainted just when the target under the mouse
    // changes.
    if (t != dropTarget)
    {
        dropTarget = t;
        repaint();
    }
}

void FmMatrixSection::itemDragExit (const SourceDetails&)
{
    dropTarget = nullptr;
    repaint();
}

void FmMatrixSection::itemDropped (const SourceDetails& details)
{
    // Only a source of the 32 becomes a row; anything else would be a row the engine cannot play.
    const int source = modSourceFromDragText (details.description.toString());
    auto* t = targetAt (details.localPosition);
    auto* store = getStore();
    if (t != nullptr && store != nullptr && source >= 0)
    {
        const auto id = t->getProperties()["pid"].toString();
        if (id.isNotEmpty())
        {
            // An id that belongs to no operator gives a negative number and leaves the selection
            // as it was.
            if (const int op = operatorIndexOfId (id); op >= 0)
                setSelectedOp (op);
            store->addRow (source, id);
        }
    }
    dropTarget = nullptr;
    repaint();
}

//==============================================================================
float FmMatrixSection::displayedValue (int d) const
{
    const auto& slider = d < 12 ? [this, d]() -> const RcSlider&
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (r != c && destinationOfCell (r, c) == d)
                    return cells[static_cast<size_t> (r * 4 + c)];
        return cells[1];
    }()
                                : outs[static_cast<size_t> (d - 12)];
    // Knob value plus live modulation, held to the range: 0.8 with an offset of 0.5 shows as 1.0.
    return juce::jlimit (-1.0f, 1.0f, (float) slider.getValue() + liveOffsets[static_cast<size_t> (d)]);
}

FmMatrixSection::Levels FmMatrixSection::levelsNow() const
{
    Levels levels {};
    for (int d = 0; d < 16; ++d)
    {
        const float c = std::max (0.0f, displayedValue (d));
        // Rounds to 32 steps so that tiny movements do not redraw the wires. Up to 0.005 is level
        // 0, 0.5 is 16, and 0.006 would round to 0 but is raised to 1 so the wire still counts as
        // present. Negative values give 0.
        levels[static_cast<size_t> (d)] = c <= 0.005f ? 0 : (std::uint8_t) juce::jlimit (1, 32, juce::roundToInt (c * 32.0f));
    }
    return levels;
}

void FmMatrixSection::cacheWireLevels()
{
    // The offsets must be read first, because levelsNow works from them.
    liveOffsets = readLiveOffsets (processor, destinationIndex);
    levelsValid = true;
    wireLevels = levelsNow();
}

void FmMatrixSection::destinationValueChanged (int d)
{
    if (ezMode)
        return;
    const auto levels = levelsNow();
    if (levelsValid)
    {
        if (! updateWireLevels (levels))
            repaint (destinationBounds (d));
    }
    else
    {
        // levelsValid stays false here, so the next poll still reads the live offsets before
        // trusting the cache.
        wireLevels = levels;
        repaint();
    }
}

void FmMatrixSection::timerCallback()
{
    pollLiveModulation();
}

void FmMatrixSection::pollLiveModulation()
{
    // The flag may have changed outside this panel, so the view follows it before anything is
    // polled for the wrong mode.
    const bool flagEz = ! processor.advancedFm.load();
    if (flagEz != ezMode)
        setEzMode (flagEz);
    if (ezMode)
    {
        ezView->pollLiveModulation();
        return;
    }
    if (! levelsValid)
    {
        cacheWireLevels();
        repaint();
        return;
    }
    const auto live = readLiveOffsets (processor, destinationIndex);
    // Equal offsets mean no live movement, and knob turns are handled by destinationValueChanged.
    if (live == liveOffsets)
        return;
    const auto old = liveOffsets;
    liveOffsets = live;
    const auto levels = levelsNow();
    // When updateWireLevels returns false, just the destinations whose shown value moved are
    // repainted.
    if (! updateWireLevels (levels))
        for (int d = 0; d < 16; ++d)
        {
            const auto i = static_cast<size_t> (d);
            const float base = displayedValue (d) - live[i];
            if (juce::jlimit (-1.0f, 1.0f, base + old[i]) != juce::jlimit (-1.0f, 1.0f, base + live[i]))
                repaint (destinationBounds (d));
        }
}

void FmMatrixSection::pollOpScopes()
{
    const bool showing = ! ezMode && visibleWithParents (*this);
    if (showing != scopeActive)
    {
        scopeActive = showing;
        // The processor is told just when visibility changes. Clearing the stored curves and the
        // serial makes a later showing start from silence with a full copy.
        processor.scopeWanted.store (showing);
        if (! showing)
        {
            opScopes = {};
            scopeSerial = 0; // the next look copies the snapshot afresh
            return;
        }
    }
    if (! scopeActive)
        return;
    // Only a newly published snapshot is copied and compared.
    float copy[256];
    // The buffer holds 64 samples for each of four operators, so operator 2 starts at index 128.
    if (! processor.readOperatorScope (copy, &scopeSerial))
        return;
    for (int k = 0; k < 4; ++k)
    {
        auto& stored = opScopes[static_cast<size_t> (k)];
        bool changed = false, oldSilent = true, newSilent = true;
        for (int i = 0; i < 64; ++i)
        {
            const float s = copy[k * 64 + i];
            // Differences up to 0.01 are neither stored nor drawn. Comparison is with the last
            // stored curve, so a slow drift adds up until it passes the threshold.
            changed = changed || std::abs (s - stored[static_cast<size_t> (i)]) > 0.01f;
            oldSilent = oldSilent && stored[static_cast<size_t> (i)] == 0.0f;
            newSilent = newSilent && s == 0.0f;
        }
        auto store = [&] { std::copy (copy + k * 64, copy + k * 64 + 64, stored.begin()); };
        // Noise differs in nearly every snapshot, so it would repaint without end. It is stored
        // quietly unless the operator falls silent or starts to sound.
        if (noiseOrInput[static_cast<size_t> (k)] && oldSilent == newSilent)
            store();
        else if (changed || (newSilent && ! oldSilent))
        {
            store();
            // With the out level at zero the curve is stored but not redrawn; raising the knob
            // repaints that area anyway.
            if (fmAmountToLevel (displayedValue (12 + k)) > 0.0f)
                repaint (outPreviewBounds (k));
        }
    }
}
} // namespace varn
