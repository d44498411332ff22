/*
 * Lets a value be typed over a control and turns the text into a parameter or slider change.
 * wireSliderGestures installs two gestures: a double-click gathers the shown text and a commit
 * callback and opens a box through openValueEntry, while an Alt-click resets without a box.
 * Closing the box hands the typed text to that callback at most once. Parameter changes from
 * either gesture end in setParameterWithUndoStep. The box manages its own lifetime: it listens to
 * its parent and deletes itself after closing or when the parent goes.
 */
#include "ui/base/ValueEntry.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/AttachedSlider.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"

#include <cmath>

namespace varn
{
namespace
{
constexpr int boxHeight = 17;
constexpr float startFontHeight = 10.5f, minFontHeight = 8.0f, fontStep = 0.5f;

// Depth-first search, the component itself first. A closing box is passed over because it stays in
// the tree, hidden, until its deferred deletion runs.
valuegest::Box* findOpenBoxUnder (juce::Component& c)
{
    if (auto* box = dynamic_cast<valuegest::Box*> (&c); box != nullptr && ! box->isClosing())
        return box;
    for (auto* child : c.getChildren())
        if (auto* box = findOpenBoxUnder (*child))
            return box;
    return nullptr;
}

juce::Font boxFont (float height)
{
    return cachedFont (fontKind::tabular, height, true, 0.0f);
}

// The largest height from 10.5 down to 8, in steps of 0.5, at which the text fits the box.
float fittingFontHeight (const juce::String& text, int boxWidth)
{
    // A 58 pixel box leaves 52 for the text. Text still too wide at 8.5 gets 8 without another
    // check, so very long text may not fit.
    float height = startFontHeight;
    while (height > minFontHeight && cachedTextWidth (boxFont (height), text) > (float) (boxWidth - 6))
        height -= fontStep;
    return juce::jmax (minFontHeight, height);
}
} // namespace

//==============================================================================
namespace valuegest
{
Box::Box (Commit commit, const juce::String& original, juce::Component& owner)
    : onCommit (std::move (commit)), originalText (original), parent (&owner)
{
}

Box::~Box()
{
    if (parent != nullptr)
        parent->removeComponentListener (this);
}

// Runs its body once: `closing` is set before anything that could call back in here.
void Box::close (bool commit)
{
    if (closing)
        return;
    closing = true;

    const auto text = getText().trim();
    // The callback moves to a local and the listener is removed before it runs. If applying the
    // value deletes the parent, componentBeingDeleted is then not called, and the box is still
    // there for the deletion below.
    auto apply = std::move (onCommit);
    onCommit = nullptr;

    // Hidden first: the focus it loses on the way calls close again, which now does nothing.
    if (parent != nullptr)
        parent->removeComponentListener (this);
    parent = nullptr;
    setVisible (false);

    // Leaving the box with its text emptied or unchanged applies nothing, so merely opening and
    // closing it makes no edit.
    if (commit && text.isNotEmpty() && text != originalText && apply != nullptr)
        apply (text); // a refused text leaves the value as it was; the box closes either way

    // Deletion waits for a later message because close can be called from the box's own key and
    // focus callbacks, which are still running. The safe pointer covers a box that is gone by
    // then.
    juce::MessageManager::callAsync ([box = juce::Component::SafePointer<Box> (this)] { delete box.getComponent(); });
}

// A parent does not delete its children, so the box deletes itself here and drops the typed text.
// `closing` is set first so that a focus loss on the way makes close return at once. No member may
// be touched after the deletion.
void Box::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    parent = nullptr;
    closing = true;
    onCommit = nullptr;
    delete this;
}

Box* currentBox (const juce::Component& anyComponentOfTheEditor)
{
    return findOpenBoxUnder (*anyComponentOfTheEditor.getTopLevelComponent());
}
} // namespace valuegest

//==============================================================================
juce::String valueEntryTooltip()
{
    return "TYPE A VALUE" + tipSeparator()
           + "Return sets it (one undo step), Escape cancels; units work in any case (350ms, 2k, 1/8, 40%)";
}

// The returned box deletes itself after closing, so a caller must not delete it or keep a plain
// pointer to it. Null means that the parent vanished while the previous box applied its text.
valuegest::Box* openValueEntry (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& text,
                                valuegest::Box::Commit onCommit, const juce::String& tooltip, int maxLength,
                                const juce::String& allowedChars)
{
    // One box per editor: the open one applies its text first. That may change the panel
    // the new box is meant for, so the parent is checked again afterwards.
    const juce::Component::SafePointer<juce::Component> safeParent (&parent);
    if (auto* open = valuegest::currentBox (parent))
        open->close (true);
    if (safeParent == nullptr)
        return nullptr;

    auto* box = new valuegest::Box (std::move (onCommit), text, parent);
    box->getProperties().set (varnLcdId(), true);
    box->setJustification (juce::Justification::centred);
    box->setIndents (2, 1);
    box->setColour (juce::TextEditor::textColourId, accent);
    box->setColour (juce::TextEditor::highlightColourId, withAlphaByte (accent, 0x59));
    box->setColour (juce::TextEditor::highlightedTextColourId, brightText);
    // A length of 0 means no limit, and an empty set of characters allows them all.
    box->setInputRestrictions (juce::jmax (0, maxLength), allowedChars);
    box->setSelectAllWhenFocused (true);
    box->setTooltip (tooltip.isNotEmpty() ? tooltip : valueEntryTooltip());

    box->setText (text, false);
    // Return and losing focus both apply the text; only Escape discards it.
    box->onReturnKey = [box] { box->close (true); };
    box->onFocusLost = [box] { box->close (true); };
    box->onEscapeKey = [box] { box->close (false); };

    parent.addAndMakeVisible (box);
    parent.addComponentListener (box);
    box->setBounds (bounds);

    // Needs the final width and the text already in place, so it follows setBounds and setText.
    box->applyFontToAllText (boxFont (fittingFontHeight (text, box->getWidth())));

    box->grabKeyboardFocus();
    return box;
}

// Centres the box on the control, in the parent's coordinates. With limits 58 and 96, a control at
// x 20 and 40 wide gives 54, raised to 58, and left 20 + 20 - 29 = 11.
juce::Rectangle<int> valueEntryBounds (const juce::Component& control, int minWidth, int maxWidth)
{
    const auto b = control.getBounds();
    int width = b.getWidth() + 14;
    // minWidth wins when maxWidth is smaller.
    width = width < minWidth ? minWidth : juce::jmin (width, juce::jmax (minWidth, maxWidth));

    int left = b.getX() + b.getWidth() / 2 - width / 2;
    int top = b.getY() + b.getHeight() / 2 - 8;
    int height = boxHeight;

    if (const auto* parent = control.getParentComponent())
    {
        const int pw = parent->getWidth(), ph = parent->getHeight();
        // Shifts the box inside the parent, then cuts it to size: a 58 wide box in a 50 wide
        // parent gets left 0 and width 50.
        left = juce::jlimit (0, juce::jmax (0, pw - width), left);
        top = ph >= boxHeight + 1 ? juce::jlimit (0, ph - boxHeight, top) : 0;
        width = juce::jmin (pw, width);
        height = juce::jmin (ph, boxHeight);
    }
    return { left, top, width, height };
}

juce::AudioProcessorValueTreeState* parameterTreeOf (const juce::Component& component)
{
    if (auto* host = findModAssignHost (component))
        return &host->getProcessor().parameters;
    return nullptr;
}

// `normalised` is in 0..1. The commits on both sides keep this change apart from edits before and
// after it; without a tree the parameter is still set.
void setParameterWithUndoStep (juce::Component& component, juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter == nullptr)
        return;
    auto* tree = parameterTreeOf (component);
    if (tree != nullptr)
        palix::commitParameterStep (*tree);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
    if (tree != nullptr)
        palix::commitParameterStep (*tree);
}

bool parseTypedValue (juce::Component& component, juce::RangedAudioParameter* parameter, const juce::String& text)
{
    const auto typed = text.trim();
    if (parameter == nullptr || typed.isEmpty())
        return false;

    const float raw = parameter->getValueForText (typed);
    // Checked before the clamp, since NaN would pass through jlimit unchanged.
    if (! std::isfinite (raw))
        return false;
    const float value = juce::jlimit (0.0f, 1.0f, raw);

    // A word (a choice's name) counts only when it matches the parameter's own text for the
    // value it read as: without this any unknown word would set the parameter's fallback.
    if (! palix::parseValueText (typed).found)
    {
        const auto said = palix::normaliseValueText (typed);
        const auto shown = palix::normaliseValueText (parameter->getText (value, 0));
        // Either text may be the beginning of the other: for "triangle", both "tri" and "triangle
        // wave" count, but "square" does not. An empty shown text is refused because every text
        // starts with it.
        if (shown.isEmpty() || ! (said.startsWith (shown) || shown.startsWith (said)))
            return false;
    }

    setParameterWithUndoStep (component, parameter, value);
    return true;
}

valuegest::Box* openValueEntryForSlider (juce::Slider& slider, juce::RangedAudioParameter* parameter,
                                         const valuegest::Hooks& hooks)
{
    auto* parent = slider.getParentComponent();
    if (parent == nullptr || ! slider.isShowing() || ! slider.isEnabled() || ! parent->isEnabled())
        return nullptr;

    juce::String text;
    if (hooks.text != nullptr)
        text = hooks.text();
    else if (parameter != nullptr)
        text = parameter->getCurrentValueAsText();
    else
        text = slider.getTextFromValue (slider.getValue());

    // The box belongs to the slider's parent and may outlive the slider, hence the safe pointer.
    // `parameter` is held plainly and must outlive the box. A custom commit takes precedence over
    // the parameter, and the parameter over the slider's own value.
    auto commit = [safeSlider = juce::Component::SafePointer<juce::Slider> (&slider), parameter,
                   custom = hooks.commit] (const juce::String& typed)
    {
        auto* s = safeSlider.getComponent();
        if (s == nullptr)
            return false;
        if (custom != nullptr)
            return custom (typed);
        if (parameter != nullptr)
            return parseTypedValue (*s, parameter, typed);
        const double v = s->getValueFromText (typed);
        if (! std::isfinite (v))
            return false;
        s->setValue (v, juce::sendNotificationSync);
        return true;
    };

    return openValueEntry (*parent, valueEntryBounds (slider, 58, 96), text, std::move (commit), {}, 16,
                           hooks.allowedChars);
}

// The hooks are copied into both actions, but `parameter` must stay valid for as long as the
// slider can call them.
void wireSliderGestures (AttachedSlider& slider, juce::RangedAudioParameter* parameter, const valuegest::Hooks& hooks)
{
    // The actions live in the slider, so they may hold it by reference.
    slider.onDoubleClick = [&slider, parameter, hooks] { openValueEntryForSlider (slider, parameter, hooks); };
    slider.onAltClick = [&slider, parameter, hooks]
    {
        // An override replaces the whole reset, so afterReset is not called either.
        if (hooks.resetOverride != nullptr)
        {
            hooks.resetOverride();
            return;
        }
        if (parameter == nullptr)
        {
            if (slider.isDoubleClickReturnEnabled())
                slider.setValue (slider.getDoubleClickReturnValue(), juce::sendNotificationSync);
            return;
        }
        // A default from the hook must be normalised, like the parameter's own.
        const float v = hooks.defaultValue != nullptr ? hooks.defaultValue (*parameter) : parameter->getDefaultValue();
        setParameterWithUndoStep (slider, parameter, v);
        if (hooks.afterReset != nullptr)
            hooks.afterReset();
    };
}
} // namespace varn
