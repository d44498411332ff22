// The editor's window-wide helpers that are not pages: the layout chevrons, the keyboard-focus
// ring, the dimming layer under the settings sheet, the tooltip setting, and the two press
// listeners (operator selection, text-field focus release).
#include "ui/editor/NativeEditor.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/KnobCell.h"
#include "ui/editor/AboutPanel.h"
#include "ui/editor/EditorGeometry.h"

#include <array>
#include <cmath>

namespace varn
{
namespace
{
// The command modifier disqualifies a key too, so callers react to the bare key only and return
// false for shortcuts, which then travel on to the parent components.
bool noShiftCtrlAlt (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown() && ! m.isCommandDown();
}

// Walks from the component to the top of its parent chain and stops at the first disabled one, so
// a chevron in a disabled pane counts as disabled itself.
bool enabledWithParents (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isEnabled())
            return false;
    return true;
}

// The delay before a tip shows, by the processor's tooltip-delay index 0..3.
constexpr std::array<int, 4> tipDelays { 0, 150, 700, 1500 };
// One past the last entry of tipDelays. It has to be tested before the table is indexed, as
// applyTooltipSettings does.
constexpr int tooltipsOffIndex = 4;

// How far a chamfered outline's cut moves when the outline moves half a pixel out or in.
constexpr float halfPixelCut = 0.29289323f;
// Twice halfPixelCut, which is 2 minus the square root of 2: the growth of a 45 degree cut when
// its outline moves out by one whole pixel.
constexpr float onePixelCut = 0.58578646f;
} // namespace

// ---- layout chevrons --------------------------------------------------------------------------
NativeEditor::FxChevron::FxChevron() : juce::TextButton (juce::String())
{
    setWantsKeyboardFocus (true);
    // Tab can reach the chevron, but a mouse click leaves the keyboard focus where it was.
    setMouseClickGrabsKeyboardFocus (false);
    setChamfer (*this, -1.0);
}

NativeEditor::FxChevron::~FxChevron() = default;

bool NativeEditor::FxChevron::keyPressed (const juce::KeyPress& key)
{
    if (enabledWithParents (*this) && noShiftCtrlAlt (key)
        && (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey))
    {
        // triggerClick delivers the click through the message queue, so onClick runs after this
        // handler has returned.
        triggerClick();
        return true;
    }
    return false;
}

void NativeEditor::FxChevron::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto r = getLocalBounds().toFloat();
    const bool enabled = enabledWithParents (*this);
    if (active)
        paintAccentChip (g, r, isButtonDown && enabled, false, false);
    else
        fillVerticalGradient (g, r, { { 0.0f, withAlphaByte (warm, 13) }, { 1.0f, warm.withAlpha ((juce::uint8) 0) } });

    if (enabled && ! active && isMouseOver)
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (r);
    }
    if (hasKeyboardFocus (false))
    {
        // The chip draws its own focus outline. On the accent fill of an active chip it takes the
        // text colour, since an accent line would not show there.
        g.setColour (active ? withAlphaByte (onAccentText, 0xe6) : withAlphaByte (accent, 0xcc));
        g.drawRect (juce::Rectangle<float> (0.5f, 1.0f, std::max (r.getWidth() - 1.0f, 0.0f),
                                            std::max (r.getHeight() - 2.0f, 0.0f)),
                    1.0f);
    }

    const float cx = r.getWidth() * 0.5f;
    const float cy = r.getHeight() * 0.5f + (isButtonDown ? 0.5f : 0.0f);
    juce::Path arrow;
    if (! vertical)
    {
        // The sign mirrors the triangle about the centre: with 2.5 the base lies at cx - 2.5 and
        // the point at cx + 2.5, with -2.5 the two swap sides.
        const float tip = expanded ? -2.5f : 2.5f; // right, or left when expanded
        arrow.addTriangle (cx - tip, cy - 4.0f, cx - tip, cy + 4.0f, cx + tip, cy);
    }
    else
    {
        const float tip = expanded ? -2.5f : 2.5f; // down, or up when expanded
        arrow.addTriangle (cx - 4.0f, cy - tip, cx + 4.0f, cy - tip, cx, cy + tip);
    }
    juce::Colour colour (0xff4a453f);
    if (active)
        colour = (isMouseOver || isButtonDown) ? onAccentText : onAccentText.withMultipliedAlpha (0.75f);
    g.setColour (colour);
    g.fillPath (arrow);
}

void NativeEditor::installChevrons()
{
    matrixChevron.vertical = true;
    fxChevron.onClick = [this]
    {
        // The click does nothing unless paneL is 2. The change is made on a copy and handed to
        // setPanes whole; panes is not written here.
        if (panes.paneL != 2)
            return;
        auto next = panes;
        next.paneFull = next.paneFull == 1 ? 0 : 1;
        setPanes (next, true);
    };
    matrixChevron.onClick = [this]
    {
        // A full-size FX pane (paneFull 1) blocks this chevron as well as a paneR other than 1.
        if (panes.paneR != 1 || panes.paneFull == 1)
            return;
        auto next = panes;
        next.paneMatFull = ! next.paneMatFull;
        setPanes (next, true);
    };
    content.addAndMakeVisible (fxChevron);
    content.addAndMakeVisible (matrixChevron);
}

void NativeEditor::applyChevron (FxChevron& chevron, bool active, bool expanded, const char* caption,
                                 const char* title, const char* help)
{
    chevron.active = active;
    chevron.expanded = expanded;
    if (chevron.getButtonText() != caption)
        chevron.setButtonText (caption); // repaints
    chevron.setEnabled (active);
    chevron.setTooltip (joinWithTipSeparator (title, juce::String::fromUTF8 (help)));
    // active and expanded are plain fields, so JUCE cannot notice their change; without this call
    // a chevron whose caption stays the same could keep its old arrow.
    chevron.repaint();
}

// ---- focus ring -------------------------------------------------------------------------------
NativeEditor::FocusRing::FocusRing (NativeEditor& owner) : editor (owner)
{
    // The ring lies over the controls it outlines, so presses must fall through it to them.
    setInterceptsMouseClicks (false, false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

// The desktop keeps a plain pointer to each listener, so the ring has to be taken off the list
// before it is gone.
NativeEditor::FocusRing::~FocusRing() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void NativeEditor::FocusRing::mouseDown (const juce::MouseEvent&)
{
    // installWindowHelpers registers the ring as a mouse listener for content and everything
    // nested in it, so a press there lands here. It disarms the ring, which stays hidden until
    // armed is set again.
    if (! armed)
        return;
    armed = false;
    editor.updateFocusRing();
}

void NativeEditor::FocusRing::globalFocusChanged (juce::Component*) { editor.updateFocusRing(); }

void NativeEditor::FocusRing::paint (juce::Graphics& g)
{
    if (ring.isEmpty())
        return;
    const auto r = ring.toFloat();
    // A cut of one pixel or less is drawn as a square corner.
    const float e = ringChamfer > 1.0f ? ringChamfer : 0.0f;
    // The dark line runs half a pixel outside the ring and the orange one half a pixel inside.
    // Their cuts shift by halfPixelCut to keep the slanted edges parallel: a ringChamfer of 7.586
    // gives 7.879 outside and 7.293 inside.
    strokeChamferedRect (g, r.expanded (0.5f), e > 0.0f ? e + halfPixelCut : 0.0f,
                         withAlphaByte (juce::Colours::black, 0xe6), 1.0f, true);
    strokeChamferedRect (g, r.reduced (0.5f), e > 0.0f ? std::max (e - halfPixelCut, 0.0f) : 0.0f,
                         juce::Colour (0xffff8a3d), 1.5f, true);
}

// Works out the rectangle and corner cut the ring should have now and repaints only when either
// differs from the stored pair. When the focus is not on a visible button, slider or combo box
// below the ring's parent, or the ring is not armed, the rectangle stays empty and paint draws
// nothing.
void NativeEditor::updateFocusRing()
{
    juce::Rectangle<int> next;
    float chamfer = 0.0f;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* parent = focusRing.getParentComponent();
    const bool ringable = focused != nullptr
                          && (dynamic_cast<juce::Button*> (focused) != nullptr
                              || dynamic_cast<juce::Slider*> (focused) != nullptr
                              || dynamic_cast<juce::ComboBox*> (focused) != nullptr);
    if (focusRing.armed && ringable && parent != nullptr && parent->isParentOf (focused) && focused->isShowing()
        && focused->getWidth() >= 1)
    {
        // The focused control may sit several levels down, so its bounds are converted to the
        // ring's coordinates, grown by one pixel and cut to the ring's own area.
        const auto inRing = focusRing.getLocalArea (focused, focused->getLocalBounds());
        next = inRing.expanded (1).getIntersection (focusRing.getLocalBounds());
        if (next.isEmpty())
            next = {};
        const auto& props = focused->getProperties();
        if (! next.isEmpty() && props.contains (varnChamferId()))
        {
            const auto v = static_cast<float> (static_cast<double> (props[varnChamferId()]));
            const auto b = focused->getLocalBounds().toFloat();
            const float m = std::min (b.getWidth(), b.getHeight());
            // A negative property lets chamferSize derive the cut from the bounds; other values
            // are limited to a quarter of the shorter side. A value of 12 on a 100 by 24 control
            // gives 6, and onePixelCut makes it 6.586 because the ring lies one pixel further out.
            const float c = v < 0.0f ? chamferSize (b, 7.0f) : std::min (m / 4.0f, v);
            chamfer = c > 0.0f ? c + onePixelCut : 0.0f;
        }
    }
    if (next == focusRing.ring && chamfer == focusRing.ringChamfer)
        return;
    // The old area has to be invalidated before ring is overwritten, or the previous outline would
    // stay on screen. The margin of 2 covers the strokes, which reach outside the rectangle.
    focusRing.repaint (focusRing.ring.expanded (2));
    focusRing.ring = next;
    focusRing.ringChamfer = chamfer;
    focusRing.repaint (next.expanded (2));
}

// ---- settings overlay -------------------------------------------------------------------------
NativeEditor::SettingsOverlay::SettingsOverlay()
{
    // Being focusable lets the overlay receive Escape in keyPressed once setSettingsOpen has given
    // it the focus.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

NativeEditor::SettingsOverlay::~SettingsOverlay() = default;

void NativeEditor::SettingsOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onDismiss)
        onDismiss();
}

bool NativeEditor::SettingsOverlay::hitTest (int x, int y)
{
    if (! passThrough)
        return true;
    // Returning false lets the press reach what lies underneath, so the chip that opened the sheet
    // can also close it. The point is in the overlay's coordinates while isOverSettingsChip
    // measures in those of content, so the two must share their origin.
    return ! passThrough ({ x, y });
}

void NativeEditor::SettingsOverlay::paint (juce::Graphics& g)
{
    g.fillAll (withAlphaByte (juce::Colours::black, 0x9e));
}

bool NativeEditor::SettingsOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && noShiftCtrlAlt (key))
    {
        if (onDismiss)
            onDismiss();
        // Escape counts as handled even when no onDismiss is set, so it does not travel on to the
        // parents.
        return true;
    }
    return false;
}

void NativeEditor::attachSettingsChip (juce::Button* chip)
{
    // The previous chip loses its handler first, so only one chip at a time drives the sheet.
    // Passing null just detaches.
    if (settingsChip != nullptr)
        settingsChip->onClick = nullptr;
    settingsChip = chip;
    if (chip == nullptr)
        return;
    // A chip attached while the sheet is open must show that at once; dontSendNotification keeps
    // this from counting as a click.
    chip->setToggleState (settingsOpen, juce::dontSendNotification);
    chip->onClick = [this] { setSettingsOpen (! settingsOpen); };
}

bool NativeEditor::isOverSettingsChip (juce::Point<int> p) const
{
    if (settingsChip == nullptr)
        return false;
    return content.getLocalArea (settingsChip, settingsChip->getLocalBounds()).contains (p);
}

void NativeEditor::setSettingsOpen (bool open)
{
    // Chip, close button, Escape and outside presses all end up here, so a request for the state
    // already in force must change nothing.
    if (open == settingsOpen)
        return;
    settingsOpen = open;
    if (settingsChip != nullptr)
        settingsChip->setToggleState (open, juce::dontSendNotification);
    if (open)
    {
        // The sheet shows what the processor holds now, whatever changed while it was closed.
        systemPage.refreshTooltipSelection();
        systemPage.fxVisualsSelector().setSelected (processorRef.getFxVisualsMode()); // repaints on a change
        systemPage.refreshMidiMap();
        systemPage.refreshChipTexts();
        systemPage.refreshRandomiser();
        // The sheet is laid out before it becomes visible, so it does not appear with stale
        // bounds.
        layoutChildren();
        settingsOverlay.setVisible (true);
        settingsOverlay.toFront (false);
        // The focus ring and the toasts stay above the sheet, so that Tab through its
        // controls still shows where the focus is.
        focusRing.toFront (false);
        feedback.toFront (false);
        // This comes last because a component can take the keyboard focus only while it is
        // showing. The toFront calls above pass false so that they do not move the focus
        // themselves.
        settingsOverlay.grabKeyboardFocus();
    }
    else
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // This must be known before the overlay is hidden, because hiding a component that holds
        // the focus moves the focus away. If the focus was outside the sheet, it is left alone.
        const bool focusInside = focused != nullptr
                                 && (focused == &settingsOverlay || settingsOverlay.isParentOf (focused));
        settingsOverlay.setVisible (false);
        if (focusInside)
            grabKeyboardFocus();
    }
    // The sheet's own visibility stays on; its load readout runs only while the overlay shows it.
    systemPage.updateTimer();
    content.repaint (settingsOverlay.getBounds());
}

// ---- tooltips ---------------------------------------------------------------------------------
void NativeEditor::applyTooltipSettings()
{
    const int index = processorRef.getTipDelay();
    if (index == tooltipsOffIndex)
    {
        // Switching tips off destroys the window; lastTipDelayIndex keeps the last delay in use,
        // so that switching them on again can restore it.
        tooltipWindow.reset();
    }
    else
    {
        // An index below 0 gives no delay and one above the table uses the last entry: 2 gives 700
        // ms, 7 gives 1500 ms.
        tipDelayMs = index < 0 ? 0 : tipDelays[static_cast<size_t> (std::min (index, 3))];
        lastTipDelayIndex = index;
        if (tooltipWindow != nullptr)
            tooltipWindow->setMillisecondsBeforeTipAppears (tipDelayMs);
        else
            tooltipWindow = std::make_unique<juce::TooltipWindow> (&content, tipDelayMs);
    }
    systemPage.refreshTooltipSelection();
}

// ---- press listeners --------------------------------------------------------------------------
juce::String NativeEditor::findPressedParameterId (const juce::Component* pressed, const juce::Component* stop)
{
    static const juce::Identifier idProperties[] = { "pid", "paramId" };
    // The walk goes upwards from the pressed component and ends before stop, so the nearest
    // component that names a parameter wins.
    for (auto* p = pressed; p != nullptr && p != stop; p = p->getParentComponent())
    {
        for (const auto& name : idProperties)
        {
            const auto& value = p->getProperties()[name];
            if (value.isString() && value.toString().isNotEmpty())
                return value.toString();
        }
        // A knob cell ends the walk with its own id, even an empty one; its parents are not asked.
        if (auto* cell = dynamic_cast<const VarnKnobCell*> (p))
            return cell->getParameterId();
        // A component's name counts only when operatorIndexOfId recognises it, so ordinary names
        // are passed over.
        if (operatorIndexOfId (p->getName()) >= 0)
            return p->getName();
    }
    return {};
}

void NativeEditor::OpPressSelect::mouseDown (const juce::MouseEvent& e)
{
    // The listener covers nested children, so eventComponent is the control really pressed, not
    // content.
    const auto id = findPressedParameterId (e.eventComponent, &editor.content);
    if (id.isNotEmpty())
        editor.selectOperatorForParameter (id);
}

void NativeEditor::FieldFocusReleaser::mouseDown (const juce::MouseEvent& e)
{
    auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    // The cast gives null both without a focus and when something other than a text field has it.
    // Fields that do not carry the property keep their focus.
    if (field == nullptr || ! static_cast<bool> (field->getProperties()["releaseFocusOutside"]))
        return;
    auto* pressed = e.eventComponent;
    // A text editor is built from inner components, so a press on one of those still counts as
    // inside the field.
    if (pressed == field || field->isParentOf (pressed))
        return;
    field->giveAwayKeyboardFocus();
}

void NativeEditor::installWindowHelpers()
{
    // Added hidden and before the ring, which therefore starts out above it.
    content.addChildComponent (settingsOverlay);
    content.addAndMakeVisible (focusRing);
    content.addMouseListener (&opPressSelect, true);
    content.addMouseListener (&focusRing, true);
    content.addMouseListener (&fieldFocusReleaser, true);


    if (auto* tooltips = processorRef.parameters.getParameter ("global.tooltips"))
    {
        tooltipsAttachment = std::make_unique<juce::ParameterAttachment> (
            *tooltips,
            [this] (float v)
            {
                if (v < 0.5f)
                    processorRef.setTipDelay (tooltipsOffIndex);
                else if (processorRef.getTipDelay() == tooltipsOffIndex)
                    processorRef.setTipDelay (juce::jlimit (0, 4, lastTipDelayIndex));
                applyTooltipSettings();
            });
        // Runs the callback once with the current value, so the tooltip window exists from the
        // start. Without the parameter, the branch below applies the stored delay directly.
        tooltipsAttachment->sendInitialUpdate();
    }
    else
    {
        applyTooltipSettings();
    }
}
void NativeEditor::installSettingsSheet()
{
    settingsOverlay.addAndMakeVisible (systemPage);
    settingsOverlay.onDismiss = [this]
    {
        // An about page open inside the sheet goes first; the next dismissal closes the sheet.
        if (systemPage.getAboutPanel().isVisible())
        {
            systemPage.closeAboutPage();
            return;
        }
        setSettingsOpen (false);
    };
    settingsOverlay.passThrough = [this] (juce::Point<int> p) { return isOverSettingsChip (p); };
    systemPage.onClose = [this] { setSettingsOpen (false); };
    systemPage.onTooltipDelayChanged = [this] { applyTooltipSettings(); };
    // Comes after the overlay's callbacks are set, so a first click finds the sheet fully wired.
    attachSettingsChip (&header.settingsChip);
}

// The reverse of installSettingsSheet: it drops the callbacks that capture this editor. Without
// passThrough the overlay takes presses over its whole area, and without onDismiss they do
// nothing.
void NativeEditor::clearSettingsSheet()
{
    attachSettingsChip (nullptr);
    settingsOverlay.onDismiss = nullptr;
    settingsOverlay.passThrough = nullptr;
    systemPage.onClose = nullptr;
    systemPage.onTooltipDelayChanged = nullptr;
}
} // namespace varn
