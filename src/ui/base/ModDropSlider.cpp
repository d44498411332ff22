/*
 * Implements a slider that also shows and edits how its parameter is modulated, and draws the
 * icons and menu items for source types. The modulation rows live in the linked store: the slider
 * asks it which row to show, starts a ring drag on it and repaints when it reports a change. Style
 * 0 shows a ring, style 1 a bar with a marker that a timer moves while the slider is showing and
 * has a row. Mouse events go either to the modulation zone or to AttachedSlider, and a ring drag
 * keeps them until it ends. The icons are paths in a unit square, scaled when painted.
 */
#include "ui/base/ModDropSlider.h"

#include "engine/voice/ModMatrix.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/KnobCell.h"
#include "ui/base/Palette.h"
#include "ui/base/ParameterMenu.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
juce::Colour lightenTowardsWhite (juce::Colour c, float keep)
{
    // Shrinks each channel's distance to 255: with keep = 5/7 a value of 45 is 210 away, keeps 150
    // of that and becomes 105. Alpha is unchanged.
    auto ch = [keep] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}
} // namespace

ModDropSlider::ModDropSlider() = default;

ModDropSlider::~ModDropSlider()
{
    stopTimer();
    // The drag was begun on the linked store, so it is dropped before the link is cut.
    ringDrag.reset();
    disconnectModStoreClient (*this);
}

void ModDropSlider::setParameterId (const juce::String& id, int newStyle)
{
    parameterId = id;
    style = newStyle;
    // A destination of -1 turns off the ring drag, the drop and the parameter menu. liveMarkerX
    // asks for 0 or more, so any other negative value would only go without a live offset.
    destination = palix::modDestinationOf (id);
    getProperties().set ("pid", id);
}

bool ModDropSlider::isInRingZone (juce::Point<float> point) const
{
    // The bar zone spans the whole width; only the height counts.
    if (style != 0)
        return point.y >= barZoneTop;
    return varn::isInModRingZone (getLocalBounds().toFloat(), point);
}

float ModDropSlider::trackX (double p) const
{
    // The track leaves 5 px free at each end: at a width of 110, 0 maps to 5, 0.5 to 55 and 1 to
    // 105. The clamp keeps a modulated value beyond the range at the end of the track.
    return (float) (getWidth() - 10) * (float) juce::jlimit (0.0, 1.0, p) + 5.0f;
}

float ModDropSlider::liveMarkerX (double p) const
{
    // -1 means "no marker". It cannot be mistaken for a position, since trackX gives at least 5
    // once the slider is 10 px wide.
    if (processor == nullptr || ! isTimerRunning())
        return -1.0f;
    const float offset = destination >= 0 ? processor->getDestinationModValue (parameterId) : 0.0f;
    if (std::abs (offset) < 0.0001f)
        return -1.0f;
    return trackX (offset + p);
}

void ModDropSlider::updateLiveTimer()
{
    const auto* modStore = linkedStore();
    if (style == 1 && processor != nullptr && isShowing() && modStore != nullptr && modStore->indexOfRowForKnob (parameterId) >= 0)
    {
        // A running timer is left alone, so a store change does not reset the marker.
        if (! isTimerRunning())
        {
            liveX = -1.0f;
            startTimer (liveIntervalMs);
        }
        return;
    }
    stopTimer();
    liveX = -1.0f;
}

void ModDropSlider::timerCallback()
{
    const auto* modStore = linkedStore();
    // The conditions can end without a call to the slider, for instance when a parent is hidden;
    // updateLiveTimer then stops the timer.
    if (modStore == nullptr || ! isShowing() || modStore->indexOfRowForKnob (parameterId) < 0)
    {
        updateLiveTimer();
        return;
    }
    const float x = liveMarkerX (proportion());
    // Comparing whole pixels avoids a repaint for movement that could not be seen.
    if (juce::roundToInt (x) == juce::roundToInt (liveX))
        return;
    // Only the two small rectangles of the old and the new tick.
    if (liveX >= 0.0f)
        repaint (juce::roundToInt (liveX) - 3, 14, 6, 8);
    // The tick is 2 px wide and reaches from 15.5 to 20, so 6 by 8 px from 14 down covers it with
    // a margin.
    if (x >= 0.0f)
        repaint (juce::roundToInt (x) - 3, 14, 6, 8);
    liveX = x;
}

void ModDropSlider::visibilityChanged()
{
    AttachedSlider::visibilityChanged();
    updateLiveTimer();
}

void ModDropSlider::parentHierarchyChanged()
{
    AttachedSlider::parentHierarchyChanged();
    // The result is null when the slider is already linked, so this setup runs only when a new
    // link is made.
    if (auto* host = connectModStoreClient (*this, *this, *this))
    {
        processor = &host->getProcessor();
        updateLiveTimer();
        repaint();
    }
}

void ModDropSlider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message also follows a change of the selected source, which can give the knob another
    // row or none.
    updateLiveTimer();
    repaint();
}

int ModDropSlider::shownRow() const
{
    const auto* modStore = linkedStore();
    if (modStore == nullptr)
        return -1;
    // The dragged row stays on show even if the selection would now choose another one.
    if (ringDrag.active && ringDrag.rowIndex >= 0)
        return ringDrag.rowIndex;
    return modStore->indexOfRowForKnob (parameterId);
}

bool ModDropSlider::hitTest (int x, int y)
{
    if (style == 1 && (float) y >= barZoneTop)
    {
        const auto* modStore = linkedStore();
        // Without a row, or from y = 19 down, the bar zone refuses the mouse, so clicks there go
        // to whatever lies behind the slider.
        return y < 19 && modStore != nullptr && modStore->indexOfRowForKnob (parameterId) >= 0;
    }
    return AttachedSlider::hitTest (x, y);
}

void ModDropSlider::endRingDrag()
{
    // Disarmed before the early return, so the watch does not stay armed when no drag is active.
    ringWatch.disarm();
    if (! ringDrag.active)
        return;
    ringDrag.reset();
    repaint();
}

void ModDropSlider::mouseDown (const juce::MouseEvent& e)
{
    // A ring drag whose release never arrived (the window lost the mouse) ends first: the
    // drags of this press would go on moving its depth.
    endRingDrag();
    if (e.mods.isPopupMenu())
    {
        if (destination != -1)
        {
            showParameterMenu (*this, parameterId, parameter, linkedStore(), {}, {}, {});
            return;
        }
        AttachedSlider::mouseDown (e);
        return;
    }
    // Alt is left to the base class when a handler for it is set.
    if (destination != -1 && isInRingZone (e.position) && ! (e.mods.isAltDown() && onAltClick != nullptr))
    {
        // If there is nothing to toggle, the press goes on and may still start a drag.
        if (e.mods.isCtrlDown() && toggleModRingBipolar (linkedStore(), *this, parameterId))
        {
            repaint();
            return;
        }
        // In the bar style the horizontal weight is one over the track length: 0.01 at a width of
        // 110, 0.005 at 210. The lower limit of 1 keeps the divisor above zero on a very narrow
        // slider.
        const float weightX = style == 1 ? 1.0f / (float) std::max (1, getWidth() - 10) : 0.01f;
        // When no drag can begin, the press falls through and turns the slider as usual.
        if (ringDrag.begin (linkedStore(), parameterId, this, e.position, weightX, 0.01f))
        {
            ringWatch.arm (*this);
            repaint();
            return;
        }
    }
    AttachedSlider::mouseDown (e);
}

void ModDropSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The base class never saw the press that began this drag, so it gets neither the moves nor
    // the release.
    if (ringDrag.active)
    {
        ringDrag.drag (e.position, e.mods.isShiftDown());
        repaint();
        return;
    }
    AttachedSlider::mouseDrag (e);
}

void ModDropSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ringDrag.active)
    {
        endRingDrag();
        return;
    }
    AttachedSlider::mouseUp (e);
}

void ModDropSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The bar swallows a double-click even when nothing was toggled; on the ring it then reaches
    // the base class.
    if (destination != -1 && isInRingZone (e.position)
        && (toggleModRingBipolar (linkedStore(), *this, parameterId) || style == 1))
    {
        repaint();
        return;
    }
    AttachedSlider::mouseDoubleClick (e);
}

juce::Rectangle<float> ModDropSlider::modBarBounds() const
{
    const auto* modStore = linkedStore();
    const int row = shownRow();
    // The index can come from the drag, so it is checked against the present size of the list.
    if (style != 1 || modStore == nullptr || row < 0 || row >= modStore->size())
        return {};
    const auto& r = modStore->getRows()[(size_t) row];
    const double v = proportion();
    // For a value of 0.5 and a depth of 0.25 the bar runs from 0.5 to 0.75, or from 0.25 to 0.75
    // when bipolar. A negative depth puts hi below lo, hence the swap.
    double lo = r.bipolar ? v - r.depth : v, hi = v + r.depth;
    if (lo > hi)
        std::swap (lo, hi);
    const float x = trackX (lo);
    // At least 2 px, so that a depth of zero or a range clamped at the end of the track still
    // shows.
    const float width = std::max (2.0f, trackX (hi) - x);
    return ringDrag.active ? juce::Rectangle<float> (x, 16.5f, width, 3.0f) : juce::Rectangle<float> (x, 17.0f, width, 2.0f);
}

void ModDropSlider::paintOverChildren (juce::Graphics& g)
{
    const auto* modStore = linkedStore();
    if (modStore != nullptr && style == 1)
    {
        if (const int row = shownRow(); row >= 0 && row < modStore->size())
        {
            const auto colour = modSourceColour (modStore->getRows()[(size_t) row].modIdx);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
            // The dark groove has the height of the bar during a drag; at rest the bar is 1 px
            // thinner.
            g.fillRect (juce::Rectangle<float> (5.0f, 16.5f, (float) getWidth() - 10.0f, 3.0f));
            g.setColour (colour.withAlpha ((juce::uint8) (ringDrag.active ? 255 : 242)));
            g.fillRect (modBarBounds());
            if (liveX >= 0.0f)
            {
                g.setColour (lightenTowardsWhite (colour, 5.0f / 7.0f));
                g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (liveX) - 1.0f, 15.5f, 2.0f, 4.5f));
            }
        }
    }
    else if (modStore != nullptr && style == 0)
    {
        // -1 tells the ring that no drag is running.
        const int dragSource = ringDrag.active && ringDrag.rowIndex >= 0 ? ringDrag.source : -1;
        paintModRing (g, modStore, parameterId, getLocalBounds().toFloat(), proportion(), 0.0f, dragSource);
    }
    // Looks for any unmuted row, so the marker also appears when several sources share the
    // parameter and no single row can be shown as a bar.
    if (style == 1 && modStore != nullptr && modStore->hasActiveRowFor (parameterId))
        paintModulatedMarker (g, { 2.0f, 18.0f });
    if (dragHover)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 230));
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f), 1.5f);
    }
}

bool ModDropSlider::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("mod:") && destination != -1;
}

void ModDropSlider::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void ModDropSlider::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void ModDropSlider::itemDropped (const SourceDetails& details)
{
    // Cleared before the checks, so the frame goes away even when the drop is refused.
    dragHover = false;
    repaint();
    const int source = modSourceFromDragText (details.description.toString());
    auto* modStore = linkedStore();
    if (source < 0 || modStore == nullptr || destination == -1)
        return;
    if (auto* host = findModAssignHost (*this))
        host->focusParameter (parameterId);
    // Adds nothing when the source already has a row on this parameter or the list is full.
    modStore->addRow (source, parameterId);
}

juce::String ModDropSlider::getTooltip()
{
    return knobTooltipWithModHint (AttachedSlider::getTooltip(), linkedStore(), parameterId);
}

void updateModDropSliderTimers (juce::Component& root)
{
    // A slider gets no visibilityChanged when one of its parents is shown, so its timer has to be
    // started from outside. The walk goes through all descendants but leaves out the root itself.
    for (auto* child : root.getChildren())
    {
        if (auto* slider = dynamic_cast<ModDropSlider*> (child))
            slider->updateLiveTimer();
        updateModDropSliderTimers (*child);
    }
}

//==============================================================================
std::pair<juce::Path, juce::Path> sourceIconPaths (int type)
{
    // Coordinates run from 0 to 1 and are scaled by the painter. The first path is to be stroked,
    // the second filled; an unknown type leaves both empty.
    juce::Path stroke, fill;
    constexpr float pi = juce::MathConstants<float>::pi;
    // Each call starts a sub-path of its own, so separate lines are not joined.
    auto polyline = [&stroke] (std::initializer_list<juce::Point<float>> points) {
        bool first = true;
        for (auto p : points)
        {
            if (first)
                stroke.startNewSubPath (p);
            else
                stroke.lineTo (p);
            first = false;
        }
    };
    switch (type)
    {
        case 1:
        {
            const float ys[] = { 0.52f, 0.18f, 0.74f, 0.34f, 0.88f, 0.14f, 0.62f, 0.28f, 0.80f, 0.46f };
            for (int i = 0; i < 10; ++i)
            {
                const juce::Point<float> p { 0.07f + 0.86f * (float) i / 9.0f, ys[i] };
                if (i == 0)
                    stroke.startNewSubPath (p);
                else
                    stroke.lineTo (p);
            }
            break;
        }
        case 2:
            polyline ({ { 0.07f, 0.5f }, { 0.4f, 0.5f } });
            polyline ({ { 0.27f, 0.34f }, { 0.42f, 0.5f }, { 0.27f, 0.66f } });
            for (int i = 0; i <= 20; ++i)
            {
                const float t = (float) i / 20.0f;
                // The product of sines is zero at both ends, so the wave starts and ends on the
                // middle line; at t = 0.5 it is -1 and y is 0.82.
                const juce::Point<float> p { 0.52f + 0.41f * t, 0.5f - 0.32f * std::sin (pi * t) * std::sin (3.0f * pi * t) };
                if (i == 0)
                    stroke.startNewSubPath (p);
                else
                    stroke.lineTo (p);
            }
            break;
        case 3:
            polyline ({ { 0.08f, 0.64f }, { 0.4f, 0.22f }, { 0.92f, 0.64f } });
            polyline ({ { 0.08f, 0.5f }, { 0.08f, 0.78f } });
            polyline ({ { 0.92f, 0.5f }, { 0.92f, 0.78f } });
            // Centred on (0.4, 0.22), the peak of the line above.
            fill.addEllipse (0.298f, 0.118f, 0.204f, 0.204f);
            break;
        case 4:
            for (int i = 0; i <= 32; ++i)
            {
                const float t = (float) i / 32.0f;
                const float a = (t - 0.26f) / 0.09f, b = (t - 0.68f) / 0.07f;
                // Two humps, at t = 0.26 and t = 0.68. The first reaches the limit of 1 and y =
                // 0.14, the second about 0.70 and y = 0.34. The limit stops the overlapping tails
                // from lifting the curve any higher.
                const juce::Point<float> p { 0.08f + 0.84f * t,
                                             0.8f - 0.66f * std::min (1.0f, 1.0f / (a * a + 1.0f) + 0.66f / (b * b + 1.0f)) };
                if (i == 0)
                    stroke.startNewSubPath (p);
                else
                    stroke.lineTo (p);
            }
            polyline ({ { 0.08f, 0.88f }, { 0.92f, 0.88f } });
            break;
        case 5:
        {
            const float hs[] = { 0.14f, 0.30f, 0.20f, 0.36f, 0.11f };
            for (int i = 0; i < 5; ++i)
            {
                // The five bars stand from 0.28 to 0.72, between the brackets drawn after them.
                const float x = 0.28f + 0.11f * (float) i;
                polyline ({ { x, 0.5f - hs[i] }, { x, 0.5f + hs[i] } });
            }
            polyline ({ { 0.17f, 0.16f }, { 0.08f, 0.16f }, { 0.08f, 0.84f }, { 0.17f, 0.84f } });
            polyline ({ { 0.83f, 0.16f }, { 0.92f, 0.16f }, { 0.92f, 0.84f }, { 0.83f, 0.84f } });
            break;
        }
        case 6:
        {
            // Each entry holds left, top, width and height of one dot.
            const float e[][4] = { { 0.118f, 0.178f, 0.204f, 0.204f }, { 0.442f, 0.122f, 0.156f, 0.156f },
                                   { 0.68f, 0.2f, 0.24f, 0.24f },      { 0.214f, 0.454f, 0.252f, 0.252f },
                                   { 0.556f, 0.476f, 0.168f, 0.168f }, { 0.788f, 0.708f, 0.144f, 0.144f },
                                   { 0.088f, 0.748f, 0.144f, 0.144f }, { 0.418f, 0.738f, 0.204f, 0.204f } };
            for (const auto& r : e)
                fill.addEllipse (r[0], r[1], r[2], r[3]);
            break;
        }
        case 7:
            stroke = wavesIconPath ({ 0.07f, 0.07f, 0.86f, 0.86f });
            break;
        default:
            break;
    }
    return { stroke, fill };
}

void paintSourceIcon (juce::Graphics& g, int type, juce::Rectangle<float> area, juce::Colour colour, bool glow)
{
    if (type < 1 || type > 7)
        return;
    const float side = std::min (area.getWidth(), area.getHeight());
    // The icon keeps its proportions: in an area of 20 by 14 it fills the 14 px square in the
    // middle.
    const auto square = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const auto toArea = juce::AffineTransform::scale (side).translated (square.getX(), square.getY());
    auto [stroke, fill] = sourceIconPaths (type);
    // The paths are scaled before they are stroked, so the line width below is in pixels and is
    // not scaled with them.
    stroke.applyTransform (toArea);
    fill.applyTransform (toArea);
    // A side of 14 gives 1.26 px; a side of 8 is raised to 1 and one of 30 is held at 2.2.
    const float width = juce::jlimit (1.0f, 2.2f, 0.09f * side);

    // Painted first, so the icon itself lies over its wider, faint outline.
    if (glow)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x38));
        g.strokePath (stroke, juce::PathStrokeType (width + 2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.fillPath (fill);
    }
    g.setColour (colour);
    g.strokePath (stroke, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    g.fillPath (fill);
}

namespace specialicons
{
namespace
{
juce::Font itemFont()
{
    return cachedFont (fontKind::tabular, 10.0f, false, 0.04f);
}
} // namespace

// The true passed to CustomComponent lets the menu trigger the item on a click without code here.
MenuItem::MenuItem (int type, const juce::String& text, bool isTicked, bool isEnabled)
    : juce::PopupMenu::CustomComponent (true), iconType (type), caption (text), ticked (isTicked), enabled (isEnabled)
{
}

void MenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The 64 px cover the text's start at 41 and the margins taken off in paint: for a caption of
    // 100 px the item is 164 wide and the text gets 106.
    idealWidth = (int) std::ceil (cachedTextWidth (itemFont(), caption)) + 64;
    idealHeight = 22;
}

void MenuItem::paint (juce::Graphics& g)
{
    const float W = std::max (0.0f, (float) getWidth() - 6.0f), H = std::max (0.0f, (float) getHeight() - 2.0f);
    // A disabled item is not highlighted, even under the mouse.
    const bool lit = isItemHighlighted() && enabled;
    if (lit)
        paintAccentChip (g, { 3.0f, 1.0f, W, H }, false, false, false);
    const auto colour = enabled ? (lit ? onAccentText : ink) : mutedText;
    if (ticked)
    {
        if (lit)
        {
            g.setColour (colour);
            // On the highlight the tick is a plain dot in the text colour. It has the same centre
            // as the LED drawn otherwise, x = 11.5 and y = H / 2 + 1, so it does not jump.
            g.fillEllipse (9.0f, H / 2.0f - 1.5f, 5.0f, 5.0f);
        }
        else
        {
            paintLed (g, { 11.5f, H / 2.0f + 1.0f }, 5.0f, true, 1.0f);
        }
    }
    paintSourceIcon (g, iconType, { 21.0f, H / 2.0f - 6.0f, 14.0f, 14.0f }, colour, false);
    g.setColour (colour);
    g.setFont (itemFont());
    // The limits at zero keep the width from going negative in a very narrow menu; a caption that
    // does not fit ends in an ellipsis.
    g.drawText (caption, juce::Rectangle<float> (41.0f, 1.0f, std::max (0.0f, std::max (0.0f, W - 38.0f) - 14.0f), H),
                juce::Justification::centredLeft, true);
}
} // namespace specialicons
} // namespace varn
