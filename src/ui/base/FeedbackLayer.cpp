/*
 * Shows short messages and drag hints in a layer laid over a host component. The layer is both a
 * child of the host and a mouse listener on its whole subtree, so it follows presses that the
 * controls handle themselves. A press arms a hint, the first real movement shows the banner,
 * further drags update the value text and the release clears both. Toasts run separately and end
 * by timer or by a press on them. Changes repaint only the areas concerned, so an old area has to
 * be known before the text or bounds behind it change.
 */
#include "ui/base/FeedbackLayer.h"

#include "ui/base/AttachedSlider.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

namespace varn
{
namespace
{
juce::Font toastFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.06f); }
juce::Font bannerFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.04f); }
juce::Font valueFont() { return cachedFont (fontKind::tabular, 10.0f, true, 0.02f); }

// The banner names typed entry and reset as well as fine dragging for an attached slider
// with both gesture actions, and for a slider in a narrower slot of a panel with tooltips.
bool namesEveryGesture (const juce::Slider& slider, const juce::Component* editorContent)
{
    if (auto* attached = dynamic_cast<const AttachedSlider*> (&slider);
        attached != nullptr && attached->onDoubleClick && attached->onAltClick)
        return true;
    auto* parent = slider.getParentComponent();
    // A slider as wide as its parent, or one placed directly in the editor content, gets the short
    // text.
    return parent != nullptr && parent != editorContent && dynamic_cast<juce::TooltipClient*> (parent) != nullptr
           && slider.getWidth() < parent->getWidth();
}
} // namespace

juce::String FeedbackLayer::fineText() { return "SHIFT = FINE"; }

juce::String FeedbackLayer::allGesturesText()
{
    return juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT");
}

FeedbackLayer::FeedbackLayer()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Clicks are accepted by the layer itself but not by children; hitTest then narrows this to
    // the toast, so the controls beneath stay usable.
    setInterceptsMouseClicks (true, false);
    setAlwaysOnTop (true);
}

FeedbackLayer::~FeedbackLayer()
{
    stopTimer();
    detach();
}

// ---- the host ----------------------------------------------------------------------------------
void FeedbackLayer::attachTo (juce::Component& newHost)
{
    if (host.getComponent() == &newHost)
        return;
    // Must come before host is replaced, since detach unregisters from the component that host
    // still names.
    detach();
    host = &newHost;
    newHost.addAndMakeVisible (this);
    // The true asks for events from all nested children as well; without it presses on the
    // controls inside the host would go unheard.
    newHost.addMouseListener (this, true);
    newHost.addComponentListener (this);
    fitToHost();
}

void FeedbackLayer::detach()
{
    // Runs while the layer is still a child of the host, so the repaints that remove the hint
    // still reach it.
    endDragHint();
    hintTarget = nullptr;
    hintArmed = false;
    if (auto* h = host.getComponent())
    {
        h->removeMouseListener (this);
        h->removeComponentListener (this);
        h->removeChildComponent (this);
    }
    host = nullptr;
}

void FeedbackLayer::fitToHost()
{
    if (auto* h = host.getComponent())
        setBounds (h->getLocalBounds());
}

void FeedbackLayer::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The layer's bounds are relative to the host, so a mere move of the host needs no update.
    if (wasResized && &component == host.getComponent())
        fitToHost();
}

void FeedbackLayer::componentBeingDeleted (juce::Component& component)
{
    if (&component == host.getComponent())
    {
        component.removeMouseListener (this);
        component.removeComponentListener (this);
        // Cleared so that a later detach or fitToHost does not reach for a host that is being
        // destroyed.
        host = nullptr;
    }
}

FeedbackLayer* findFeedbackLayer (const juce::Component* component)
{
    // Looks at the direct children of the component, then of each parent in turn, so the closest
    // layer upwards is found.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        for (auto* child : c->getChildren())
            if (auto* layer = dynamic_cast<FeedbackLayer*> (child))
                return layer;
    return nullptr;
}

void showToast (const juce::Component& origin, const juce::String& text)
{
    if (auto* layer = findFeedbackLayer (&origin))
        layer->showToast (text);
}

void showDeletedToast (const juce::Component& origin, const juce::String& name)
{
    if (auto* layer = findFeedbackLayer (&origin))
        layer->showDeletedToast (name);
}

// ---- toasts ------------------------------------------------------------------------------------
juce::Rectangle<int> FeedbackLayer::getToastBounds() const
{
    const int textWidth = static_cast<int> (cachedTextWidth (toastFont(), toastText));
    // The width follows the text plus 24, held between 120 and 360: text 100 wide gives 124, text
    // 50 wide gives 120.
    return { 14, getHeight() - 110, juce::jlimit (120, 360, textWidth + 24), 18 };
}

void FeedbackLayer::showToast (const juce::String& text)
{
    // The bounds are computed from toastText, so the old area is marked before the text changes.
    // Otherwise the ends of a longer old toast would stay on screen.
    if (toastShown)
        repaint (getToastBounds().expanded (6));
    toastText = text;
    undoToast = false;
    presentToast();
}

void FeedbackLayer::showDeletedToast (const juce::String& name)
{
    if (toastShown)
        repaint (getToastBounds().expanded (6));
    toastText = "DELETED " + name.toUpperCase() + juce::String::fromUTF8 ("  \xc2\xb7  UNDO");
    undoToast = true;
    presentToast();
}

void FeedbackLayer::presentToast()
{
    toastShown = true;
    repaint (getToastBounds().expanded (6));
    // Starting again resets the countdown, so a toast that replaces another gets its full time.
    startTimer (toastMilliseconds);
}

void FeedbackLayer::hideToast()
{
    if (! toastShown)
        return;
    stopTimer();
    toastShown = false;
    // toastText is left in place, so the bounds still describe the area to be cleared.
    repaint (getToastBounds().expanded (6));
}

void FeedbackLayer::timerCallback() { hideToast(); }

// Outside a visible toast the layer reports no hit, and the mouse goes to the components beneath
// it.
bool FeedbackLayer::hitTest (int x, int y) { return toastShown && getToastBounds().contains (x, y); }

// ---- drag hints --------------------------------------------------------------------------------
juce::Rectangle<int> FeedbackLayer::getBannerBounds() const { return { getWidth() / 2 - 190, 42, 380, 12 }; }

// Places the box right of and above the mouse, with a 2 px margin to the layer's edges. For text
// 40 wide in a 300 x 200 layer with the mouse at (280, 100), w is 54, x is limited from 292 to
// 244, so the box ends at 298, and y is 74. With the mouse at y = 20, the result of -6 is raised
// to 2.
juce::Rectangle<int> FeedbackLayer::valueHintBoundsFor (const juce::String& text, juce::Point<int> m, int width, int height)
{
    const int w = static_cast<int> (juce::jlimit (36.0f, 140.0f, cachedTextWidth (valueFont(), text) + 14.0f));
    const int innerW = std::max (0, width - 4), innerH = std::max (0, height - 4);
    const int x = m.x + 12 <= 1 ? 2 : std::min (m.x + 12, innerW - w < 1 ? 2 : innerW - w + 2);
    const int y = m.y - 26 < 2 ? 2 : std::min (m.y - 26, std::max (0, innerH - 16) + 2);
    // A layer smaller than the box shrinks it, down to zero size.
    return { x, y, std::min (innerW, w), std::min (innerH, 16) };
}

void FeedbackLayer::showHint (const juce::String& text)
{
    if (bannerShown)
        showHintAt (text, getMouseXYRelative());
}

void FeedbackLayer::showHintAt (const juce::String& text, juce::Point<int> m)
{
    if (! bannerShown)
        return;
    // Kept because both the place the box leaves and the one it moves to need a repaint.
    const auto old = valueHintBounds;
    valueText = text;
    valueHintBounds = valueHintBoundsFor (text, m, getWidth(), getHeight());
    if (old.getWidth() > 0 && old.getHeight() > 0)
        repaint (old.expanded (2));
    repaint (valueHintBounds.expanded (2));
}

// Walks from the pressed component up to the editor content and arms the first hint found. Nothing
// is shown yet; mouseDrag does that once the mouse has moved.
void FeedbackLayer::beginDragHint (juce::Component* pressed)
{
    endDragHint();
    hintTarget = nullptr;
    hintArmed = false;

    const auto arm = [this] (juce::Component* target, const juce::String& text)
    {
        hintTarget = target;
        bannerText = text;
        hintArmed = true;
    };

    auto* editorContent = getParentComponent();
    for (auto* c = pressed; c != nullptr && c != editorContent; c = c->getParentComponent())
    {
        // The dragHint property counts only on the pressed component itself. Further up the walk
        // looks only for a slider, so a press on a part inside a slider still finds it.
        const auto ownHint = c == pressed ? textProperty (*c, props::dragHint) : juce::String();
        auto* slider = dynamic_cast<juce::Slider*> (c);
        if (slider != nullptr)
        {
            // Tested before the enabled state, so a slider's own hint is armed even while it is
            // disabled.
            if (ownHint.isNotEmpty())
                return arm (c, ownHint);
            auto* parent = c->getParentComponent();
            // Returning here leaves nothing armed, and a drag on a disabled slider shows no
            // banner.
            if (! c->isEnabled() || (parent != nullptr && ! parent->isEnabled()))
                return;
            return arm (c, namesEveryGesture (*slider, editorContent) ? allGesturesText() : fineText());
        }
        if (ownHint.isNotEmpty())
            return arm (c, ownHint);
    }
}

void FeedbackLayer::endPressHint()
{
    endDragHint();
    hintTarget = nullptr;
    hintArmed = false;
}

void FeedbackLayer::endDragHint()
{
    // With nothing on screen there is no area to repaint, so a plain click costs no redraw.
    if (! bannerShown && valueText.isEmpty())
    {
        dragComponent = nullptr;
        return;
    }
    // Copied before the reset below, because this area has to be repainted once the value text is
    // gone.
    const auto old = valueHintBounds;
    bannerShown = false;
    valueText = {};
    dragComponent = nullptr;
    repaint (getBannerBounds().expanded (2));
    if (old.getWidth() > 0 && old.getHeight() > 0)
        repaint (old.expanded (2));
    valueHintBounds = {};
}

void FeedbackLayer::mouseDown (const juce::MouseEvent& e)
{
    if (e.originalComponent != this)
    {
        motion.press();
        beginDragHint (e.originalComponent);
        return;
    }
    // A press on the toast itself (the only place the layer takes the mouse). The layer
    // hears its own press twice (directly and as the host's listener): the second finds
    // the toast hidden.
    if (! toastShown)
        return;
    const bool undo = undoToast;
    hideToast();
    if (undo && onUndo)
        onUndo();
}

void FeedbackLayer::mouseDrag (const juce::MouseEvent& e)
{
    if (e.originalComponent == this)
        return;
    const bool moved = motion.drag (e);
    if (hintTarget == nullptr && ! hintArmed)
        return;
    // Waits for real movement, so a click without a drag never flashes the banner. Once
    // dragComponent is set, later drag events skip this block.
    if (dragComponent == nullptr && hintArmed && moved)
    {
        dragComponent = hintTarget.get();
        bannerShown = true;
        repaint (getBannerBounds().expanded (2));
    }
    auto* slider = dynamic_cast<juce::Slider*> (dragComponent.get());
    // Sliders with their own popup or a dragHint text are left out, so the value is not shown
    // twice or over another hint. The event position is relative to the control and is converted
    // to this layer's coordinates.
    if (slider != nullptr && slider->getCurrentPopupDisplay() == nullptr && textProperty (*slider, props::dragHint).isEmpty())
        showHintAt (slider->getTextFromValue (slider->getValue()), e.getEventRelativeTo (this).getPosition());
}

void FeedbackLayer::mouseUp (const juce::MouseEvent& e)
{
    // Leaves hintTarget and hintArmed as they are; the next press resets them in beginDragHint.
    if (e.originalComponent != this)
        endDragHint();
}

// ---- paint -------------------------------------------------------------------------------------
void FeedbackLayer::paint (juce::Graphics& g)
{
    if (bannerShown)
    {
        const auto r = getBannerBounds().toFloat();
        paintWell (g, r, lcdTop, glass);
        g.setColour (withAlphaByte (accent, 0x59));
        g.drawRect (r, 1.0f);
        drawGlyphFallbackText (g, bannerText, r, juce::Justification::centred, softText, bannerFont());
    }

    if (valueText.isNotEmpty())
    {
        const auto r = valueHintBounds.toFloat();
        fillVerticalGradient (g, r, { { 0.0f, glassTop }, { 1.0f, glass } });
        g.setColour (withAlphaByte (accent, 0x8c));
        g.drawRect (r, 1.0f);
        g.setColour (withAlphaByte (warm, 0x1a));
        // A highlight one pixel high, set just inside the border so that it does not cover the
        // outline drawn before it.
        g.fillRect (r.getX() + 1.0f, r.getY() + 1.0f, r.getWidth() - 2.0f, 1.0f);
        drawGlyphFallbackText (g, valueText, r, juce::Justification::centred, accentText, valueFont());
    }

    // Drawn last, so a toast covers a hint where the two overlap.
    if (toastShown)
    {
        const auto r = getToastBounds().toFloat();
        paintKeyCap (g, r, false, false);
        juce::Path outline;
        // The half pixel inset centres the one pixel stroke within a pixel row. On the whole
        // coordinate it would spread over two rows and look blurred.
        outline.addRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                              std::max (0.0f, r.getHeight() - 1.0f));
        g.setColour (withAlphaByte (accent, 0x8c));
        g.strokePath (outline, juce::PathStrokeType (1.0f));
        drawSoftBoldText (g, toastText, r, juce::Justification::centred, accentText, toastFont());
    }
}
} // namespace varn
