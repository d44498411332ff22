// The small controls of a strip: the power and remove keys, the choice cells of stepped
// values (option cells, two-way switches, two-state keys) and the unit knob with its
// modulation ring, "mod:" drops and stepped snap.
#include "ui/fx/strip/FxSlotStrip.h"

#include "params/FxParamDisplay.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/osc/KeyMod.h"

#include <cmath>

namespace varn
{
namespace
{
// Draws a strip's small controls and turns presses, wheel steps, menu picks and drops into
// parameter or modulation edits. The power key and the choice cells keep a local copy of their
// parameter's value: a gesture writes to the parameter, and the attachment's callback then updates
// the copy, repaints and tells the owner. They must be bound first, since an unbound one ignores
// the write. An owner hook that announces an edit runs ahead of the write, so it still meets the
// old value. The unit knob splits a press by distance from its centre: the outer ring edits
// modulation held in a store, the inside goes to the base slider.
const juce::String& shortOptionName (const juce::String& name)
{
    static const std::pair<const char*, const char*> table[] = {
        { "HIGHPASS", "HI PASS" }, { "BANDPASS", "BANDPS" },   { "LOW SHELF", "LO SHLF" }, { "HIGH SHELF", "HI SHLF" },
        { "RING MOD", "RINGMOD" }, { "SCREAM LP", "SCRM LP" }, { "SCREAM BP", "SCRM BP" }, { "SAMPLE & HOLD", "S&H" },
        { "VOWEL MORPH", "VOWEL" },
    };
    // Built once, on the first call, so that a lookup during painting compares ready strings and
    // allocates nothing.
    static const auto forms = []
    {
        std::vector<std::pair<juce::String, juce::String>> v;
        for (const auto& [a, b] : table)
            v.emplace_back (a, b);
        return v;
    }();
    for (const auto& [a, b] : forms)
        if (a == name)
            return b;
    // Without a short form the argument itself comes back by reference, so the result lives only
    // as long as the string passed in. A caller must not pass a temporary and keep the reference.
    return name;
}
} // namespace

//==============================================================================
// Power key

void FxSlotStrip::PowerKey::bindParameter (juce::RangedAudioParameter& parameter)
{
    // The callback captures this and is owned by the key, so it ends with the key. An update that
    // leaves the state as it was stops at the comparison: binding a parameter that is off to a key
    // that is already off neither repaints nor calls onStateChanged.
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter,
        [this] (float v)
        {
            const bool now = v >= 0.5f;
            if (now == on)
                return;
            on = now;
            repaint();
            if (onStateChanged)
                onStateChanged();
        },
        nullptr);
    attachment->sendInitialUpdate();
}

// Does not touch the on flag itself. The write goes to the parameter and the flag follows through
// the attachment's callback, so a click and host automation take the same path.
void FxSlotStrip::PowerKey::toggle()
{
    if (attachment == nullptr)
        return;
    if (onBeforeToggle)
        onBeforeToggle();
    attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

juce::String FxSlotStrip::PowerKey::getTooltip() { return tooltipForParameter ("fx.0.on", nullptr); }

void FxSlotStrip::PowerKey::mouseDown (const juce::MouseEvent&) { toggle(); }

// Accepts the painted square plus a pixel around it and lets the rest of the margin fall through
// to what lies behind. At a width of 30 the square spans 6 to 24 and x from 5 to 24 is taken. The
// limits are derived from the same width minus 12 as in paint(), so both must change together.
bool FxSlotStrip::PowerKey::hitTest (int x, int y)
{
    return x >= 5 && y >= 5 && x < std::max (getWidth() - 12, 0) + 7 && y < std::max (getHeight() - 12, 0) + 7;
}

void FxSlotStrip::PowerKey::paint (juce::Graphics& g)
{
    paintPowerButton (g, { 6.0f, 6.0f, (float) std::max (getWidth() - 12, 0), (float) std::max (getHeight() - 12, 0) }, on);
}

//==============================================================================
// Remove key: acts on release inside the key

void FxSlotStrip::RemoveKey::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void FxSlotStrip::RemoveKey::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void FxSlotStrip::RemoveKey::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click does not arm the key, so its release finds pressed false
    // and onClick runs once, not twice.
    if (e.getNumberOfClicks() > 1)
        return;
    pressed = true;
    repaint();
}

void FxSlotStrip::RemoveKey::mouseDrag (const juce::MouseEvent& e)
{
    // The same test as in mouseDown: without it, a small movement during the second press would
    // set pressed again, as the pointer is inside.
    if (e.getNumberOfClicks() > 1)
        return;
    // Leaving the key with the button held disarms it and coming back arms it again, so a press
    // can be abandoned by releasing outside.
    const bool inside = getLocalBounds().contains (e.getPosition());
    if (inside != pressed)
    {
        pressed = inside;
        repaint();
    }
}

void FxSlotStrip::RemoveKey::mouseUp (const juce::MouseEvent& e)
{
    // The decision is taken before pressed is cleared, and the callback comes last: no member is
    // used after onClick, which leaves the owner free to drop this key in it.
    const bool fire = pressed && getLocalBounds().contains (e.getPosition());
    pressed = false;
    repaint();
    if (fire && onClick)
        onClick();
}

void FxSlotStrip::RemoveKey::paint (juce::Graphics& g) { paintCloseButton (g, getLocalBounds().toFloat(), hover, pressed); }

//==============================================================================
// Choice cell

namespace
{
// An attachment whose every change stores the value, repaints the cell and tells its owner.
std::unique_ptr<juce::ParameterAttachment> cellAttachment (juce::RangedAudioParameter& p, juce::Component& cell,
                                                           float& value, const std::function<void()>& onChange)
{
    // The callback holds references to the cell, the value and the onChange member, not copies.
    // All three must outlive the attachment, and an onChange assigned after binding is still
    // picked up.
    auto a = std::make_unique<juce::ParameterAttachment> (
        p,
        [&cell, &value, &onChange] (float v)
        {
            value = v;
            cell.repaint();
            if (onChange)
                onChange();
        },
        nullptr);
    // Delivers the present value at once, before the caller has stored the returned pointer. An
    // onChange that runs here therefore finds the cell's own attachment still empty.
    a->sendInitialUpdate();
    return a;
}
} // namespace

// Rebinding to the same parameter and list costs nothing, so it can be repeated freely. If either
// differs, the attachment is rebuilt. A null parameter leaves the cell showing its last value but
// unable to write.
void FxSlotStrip::ChoiceCell::bindParameter (juce::RangedAudioParameter* p, const juce::StringArray& list)
{
    if (p == parameter && list == options)
        return;
    // The new list must be in place before the attachment is made, because the initial update may
    // call onChange, and an owner asking for the current index there needs the matching options.
    options = list;
    parameter = p;
    attachment.reset();
    if (p != nullptr)
        attachment = cellAttachment (*p, *this, value, onChange);
}

void FxSlotStrip::ChoiceCell::bindSecond (juce::RangedAudioParameter* p)
{
    if (p == second)
        return;
    second = p;
    secondAttachment.reset();
    // Set ahead of the new attachment for the same reason: its initial update can already lead to
    // currentIndex(), which reads this flag.
    hasSecond = p != nullptr;
    if (p != nullptr)
        secondAttachment = cellAttachment (*p, *this, secondValue, onChange);
}

// Returns -1 for an empty list, otherwise an index inside it. A negative steppedType means the
// range 0 to 1 is cut into equal parts; other types leave the mapping to palix.
int FxSlotStrip::ChoiceCell::currentIndex() const
{
    const int n = options.size();
    if (n == 0)
        return -1;
    // With four options 0.5 gives floor (2.0) = 2, and 1.0 is first held to 0.999, giving floor
    // (3.996) = 3, the last option instead of one past it.
    if (steppedType < 0)
        return juce::jlimit (0, n - 1, (int) std::floor ((float) n * juce::jlimit (0.0f, 0.999f, value)));
    // A negative forcedValue means nothing is forced. A forced one replaces the parameter's value
    // for display and for stepping, but only in this stepped branch.
    const float v = forcedValue >= 0.0f ? forcedValue : value;
    const int k = palix::fxChoiceIndex (steppedType, knobIndex, v, hasSecond ? secondValue : 0.0f);
    return juce::jlimit (0, n - 1, k);
}

void FxSlotStrip::ChoiceCell::setIndex (int k)
{
    const int n = options.size();
    if (n == 0 || attachment == nullptr)
        return;
    // Wraps in both directions. The extra + n is needed because % keeps the sign in C++: with four
    // options, -1 becomes (-1 + 4) % 4 = 3.
    k = ((k % n) + n) % n;
    // A choice that depends on two parameters, or a key, is handed to the owner when it has set
    // onPick, and nothing is written here. Even then the cell must have its first attachment, or
    // the test above has already returned.
    if (onPick && (hasSecond || keyStyle))
    {
        onPick (k, n);
        return;
    }
    // Writes the middle of the option's part, away from the edges where rounding could tip it
    // over. Option 2 of 4 is stored as 0.625, which currentIndex() reads as floor (2.5) = 2.
    attachment->setValueAsCompleteGesture (steppedType < 0 ? ((float) k + 0.5f) / (float) n
                                                          : palix::fxChoiceValue (steppedType, knobIndex, k, n));
}

void FxSlotStrip::ChoiceCell::showOptionsMenu()
{
    juce::PopupMenu menu;
    const int current = currentIndex();
    // Item ids start at 1 because the menu reports 0 when it is dismissed.
    for (int i = 0; i < options.size(); ++i)
        menu.addItem (i + 1, options[i], true, i == current);
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu is asynchronous, so the cell may be deleted while it is open; the callback must go
    // through the weak reference and not capture this.
    juce::WeakReference<ChoiceCell> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [weak] (int result)
                        {
                            auto* cell = weak.get();
                            // Checked against the list as it is now, since the cell can be rebound
                            // to a shorter one while the menu is showing.
                            if (cell == nullptr || result < 1 || result > cell->options.size())
                                return;
                            if (cell->onBeforeEdit)
                                cell->onBeforeEdit();
                            // Picking the ticked entry still announces the edit through
                            // onBeforeEdit but writes nothing.
                            if (result != cell->currentIndex() + 1)
                                cell->setIndex (result - 1);
                        });
}

void FxSlotStrip::ChoiceCell::mouseDown (const juce::MouseEvent& e)
{
    if (keyStyle)
    {
        if (e.mods.isRightButtonDown())
            return;
        if (onBeforeEdit)
            onBeforeEdit();
        // Anything other than index 1 counts as up, so a press moves between 0 and 1.
        setIndex (currentIndex() != 1 ? 1 : 0);
        return;
    }
    if (twoWay())
    {
        if (onBeforeEdit)
            onBeforeEdit();
        setIndex (e.x < getWidth() / 2 ? 0 : 1);
        return;
    }
    // The outer 12 pixels on each side are the arrows. They step through setIndex(), which wraps,
    // so the left arrow on the first option leads to the last. The area between them opens the
    // menu.
    if (e.x < 12 || e.x >= getWidth() - 12)
    {
        if (onBeforeEdit)
            onBeforeEdit();
        setIndex (currentIndex() + (e.x < 12 ? -1 : 1));
        return;
    }
    showOptionsMenu();
}

// Gathers wheel travel into whole steps, so that fine trackpad movement is not lost and one event
// can move several options. Unlike the arrows it stops at the ends of the list.
void FxSlotStrip::ChoiceCell::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int n = options.size();
    const bool wheelable = ! keyStyle && (n > 2 || (n == 2 && steppedType >= 0));
    if (! wheelable || wheel.deltaY == 0.0f)
    {
        // The base class passes the event to the parent, so keys and unstepped two-option cells do
        // not block scrolling of what contains them.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    // A change of direction drops the leftover travel, otherwise the first movement back would
    // have to cancel it before it counted.
    if ((wheelAccumulator > 0.0f) != (wheel.deltaY > 0.0f))
        wheelAccumulator = 0.0f;
    // A delta of 0.3 adds 1.5, which gives one step and leaves 0.5 for the next event. Exactly 1.0
    // is not yet a step.
    wheelAccumulator += 5.0f * wheel.deltaY;
    int up = 0, down = 0;
    while (wheelAccumulator > 1.0f)
    {
        wheelAccumulator -= 1.0f;
        ++up;
    }
    while (wheelAccumulator < -1.0f)
    {
        wheelAccumulator += 1.0f;
        ++down;
    }
    if (up == 0 && down == 0)
        return;
    if (onBeforeEdit)
        onBeforeEdit();
    const int current = currentIndex();
    // Scrolling up moves towards the start of the list.
    const int next = juce::jlimit (0, n - 1, current - up + down);
    if (next != current)
        setIndex (next);
}

void FxSlotStrip::ChoiceCell::mouseEnter (const juce::MouseEvent&)
{
    if (keyStyle)
    {
        hover = true;
        repaint();
    }
}

void FxSlotStrip::ChoiceCell::mouseExit (const juce::MouseEvent&)
{
    if (keyStyle)
    {
        hover = false;
        repaint();
    }
}

void FxSlotStrip::ChoiceCell::visitRegions (const Visitor& visit)
{
    const int k = currentIndex();
    const auto name = juce::isPositiveAndBelow (k, options.size()) ? options[k] : juce::String();
    auto tip = helpText;
    if (steppedType >= 0 && name.isNotEmpty())
        tip << " (now " << name << ")";
    visit (getLocalBounds(), name, tip);
}

void FxSlotStrip::ChoiceCell::paint (juce::Graphics& g)
{
    const float d = (float) std::max (getWidth() - 2, 0), b = (float) std::max (getHeight() - 2, 0);
    const int k = currentIndex();
    if (keyStyle)
    {
        const bool down = k == 1;
        const juce::Rectangle<float> r (0.0f, 0.0f, d, b);
        paintKeyCap (g, r, down, hover && ! down);
        const auto font = fontForText (cachedFont (1, 8.0f, true, 0.06f), label);
        // The accent colour marks a key that is down and in effect; an inert key keeps its dim
        // label even when down.
        if (! down || inert)
        {
            g.setFont (font);
            g.setColour (inert ? dimText : softText);
            g.drawText (label, r, juce::Justification::centred, false);
        }
        else
            drawSoftBoldText (g, label, r, juce::Justification::centred, accent, font);
        return;
    }
    if (twoWay())
    {
        paintWell (g, { 0.0f, 0.0f, d, b }, varn::slot, varn::slot);
        const auto font = cachedFont (1, 7.0f, true, 0.1f);
        const float gw = std::max (d - 2.0f, 0.0f);
        // The two halves share the well's inner width: with d at 62, gw is 60 and the segments
        // start at 2 and 32, each 30 wide.
        const juce::Rectangle<float> segs[2] = { { 2.0f, 3.0f, gw / 2.0f, std::max (b - 4.0f, 0.0f) },
                                                 { gw + 2.0f - gw / 2.0f, 3.0f, gw / 2.0f, std::max (b - 4.0f, 0.0f) } };
        for (int i = 0; i < 2; ++i)
        {
            g.setFont (fontForText (font, options[i]));
            if (i == k)
            {
                paintSmallCap (g, segs[i]);
                const auto c = legibleOnPalette (textColour);
                // Two faint copies half a pixel to either side thicken the chosen label; the solid
                // one drawn after the branch must come on top.
                g.setColour (c.withAlpha ((juce::uint8) 76));
                g.drawText (options[i], segs[i].translated (-0.5f, 0.0f), juce::Justification::centred, false);
                g.drawText (options[i], segs[i].translated (0.5f, 0.0f), juce::Justification::centred, false);
                g.setColour (c);
            }
            else
                g.setColour (dimText);
            g.drawText (options[i], segs[i], juce::Justification::centred, false);
        }
        return;
    }

    paintWell (g, { 1.0f, 1.0f, d, b }, lcdTop, glass);
    const auto name = juce::isPositiveAndBelow (k, options.size()) ? options[k] : juce::String();
    const auto& shortName = shortOptionName (name);
    // Must be emptied first, since the size loop runs only while it is empty: text left from the
    // last paint would skip the fitting.
    fittedText.clear();
    // Equals the width of textArea below, getWidth() - 16 in both, so text that passes the test
    // also fits where it is drawn.
    const float room = (float) getWidth() - 16.0f;
    // The full name is tried at every size from 8 down to 6.5 before the short form gets its turn,
    // so a smaller full name wins over a larger abbreviation. The small tolerance in the loop
    // keeps 6.5 itself included.
    for (const auto* candidate : { &name, &shortName })
    {
        for (float h = 8.0f; h >= 6.5f - 1.0e-3f && fittedText.isEmpty(); h -= 0.25f)
            if (cachedTextWidth (cachedFont (2, h, true, h >= 8.0f ? 0.02f : 0.0f), *candidate) <= room)
            {
                fittedText = *candidate;
                fittedHeight = h;
            }
        if (fittedText.isNotEmpty())
            break;
    }
    // Not even the short form fits at the smallest size, so it is drawn at that size regardless
    // and the cell is never left blank for a named option.
    if (fittedText.isEmpty())
    {
        fittedText = shortName;
        fittedHeight = 6.5f;
    }
    const auto font = fontForText (cachedFont (2, fittedHeight, true, fittedHeight >= 8.0f ? 0.02f : 0.0f), fittedText);
    const juce::Rectangle<float> textArea (8.0f, 1.0f, std::max (d - 14.0f, 0.0f), b);
    if (inert)
    {
        g.setFont (font);
        g.setColour (dimText);
        g.drawText (fittedText, textArea, juce::Justification::centred, false);
    }
    else
        drawSoftBoldText (g, fittedText, textArea, juce::Justification::centred, accent, font);

    const float cy = b / 2.0f + 1.0f;
    g.setColour (inert ? mutedText : dimText);
    juce::Path arrows;
    arrows.addTriangle (4.0f, cy, 7.0f, cy - 3.0f, 7.0f, cy + 3.0f);
    arrows.addTriangle (d - 2.0f, cy, d - 5.0f, cy - 3.0f, d - 5.0f, cy + 3.0f);
    g.fillPath (arrows);
}

//==============================================================================
// Unit knob

FxSlotStrip::TipSlider::TipSlider() = default;

// Undoes the connection made in parentHierarchyChanged(), so that the store does not keep a client
// that is gone.
FxSlotStrip::TipSlider::~TipSlider() { disconnectModStoreClient (*this); }

// A linked store takes precedence over the host's. The result is null when there is neither, for
// instance before the knob has been placed under a host, so callers must cope with null.
ModAssignStore* FxSlotStrip::TipSlider::store() const
{
    if (auto* linked = linkedStore())
        return linked;
    auto* host = findModAssignHost (*this);
    return host != nullptr ? &host->getModAssignStore() : nullptr;
}

ParamMenuExtras FxSlotStrip::TipSlider::menuSite() const
{
    ParamMenuExtras site = menuSiteProvider ? menuSiteProvider() : ParamMenuExtras {};
    // The active test can only withdraw modulation that the provider allowed, not grant it.
    site.allowModulation = site.allowModulation && (! activeTest || activeTest());
    return site;
}

// Runs the reset command of the parameter menu without showing the menu, so both ways of resetting
// share one implementation.
void FxSlotStrip::TipSlider::resetToDefault()
{
    if (parameterId.isEmpty() || ! isEnabled())
        return;
    if (auto* host = findModAssignHost (*this))
        performParameterMenu (host->getProcessor(), parameterId, parameter, store(), {}, {}, menuSite(),
                              parammenu::reset, this);
}

// The ring is everything farther from the centre than the half size less 4 pixels, corners
// included. For a 40 by 40 knob that means more than 16 pixels.
bool FxSlotStrip::TipSlider::onRing (juce::Point<float> p) const
{
    return p.getDistanceFrom (getLocalBounds().toFloat().getCentre()) > (float) std::min (getWidth(), getHeight()) / 2.0f - 4.0f;
}

// Sorts a press in order: context menu, polarity toggle on the ring, depth drag on the ring, then
// the ordinary slider. If the ring has nothing to toggle or drag, the press falls through and
// turns the knob.
void FxSlotStrip::TipSlider::mouseDown (const juce::MouseEvent& e)
{
    // A ring drag whose release never arrived (the window lost the mouse) ends first: the
    // drags of this press would go on moving its depth.
    endRingDrag();
    if (isEnabled() && onBeforeEdit)
        onBeforeEdit();
    if (parameterId.isNotEmpty() && isEnabled())
    {
        if (e.mods.isRightButtonDown())
        {
            showParameterMenu (*this, parameterId, parameter, store(), {}, {}, menuSite());
            return;
        }
        // Alt is left to the base slider when an onAltClick handler is set, even on the ring.
        if (onRing (e.position) && ! (e.mods.isAltDown() && onAltClick))
        {
            if (e.mods.isCommandDown() && toggleModRingBipolar (store(), *this, parameterId))
                return;
            if (ringDrag.begin (store(), parameterId, this, e.position, 0.01f, 0.01f))
            {
                ringWatch.arm (*this);
                repaint();
                return;
            }
        }
    }
    AttachedSlider::mouseDown (e);
}

void FxSlotStrip::TipSlider::mouseDrag (const juce::MouseEvent& e)
{
    // The base slider was not given the press that began a ring drag, so its drags are kept from
    // it too, and mouseUp() does the same with the release.
    if (ringDrag.active)
    {
        ringDrag.drag (e.position, e.mods.isShiftDown());
        repaint();
        return;
    }
    AttachedSlider::mouseDrag (e);
}

void FxSlotStrip::TipSlider::endRingDrag()
{
    // The watch is disarmed before the early return, so it is off after this call whether or not a
    // drag was running.
    ringWatch.disarm();
    if (! ringDrag.active)
        return;
    ringDrag.reset();
    repaint();
}

void FxSlotStrip::TipSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ringDrag.active)
    {
        endRingDrag();
        return;
    }
    AttachedSlider::mouseUp (e);
}

void FxSlotStrip::TipSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (parameterId.isNotEmpty() && onRing (e.position) && toggleModRingBipolar (store(), *this, parameterId))
        return;
    if (isEnabled())
        AttachedSlider::mouseDoubleClick (e);
}

void FxSlotStrip::TipSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Mirrors the cases in which a JUCE slider ignores the wheel: disabled, scrolling switched off
    // or a button held. No edit is announced for an event that will not move the value.
    if (isEnabled() && isScrollWheelEnabled() && ! e.mods.isAnyMouseButtonDown() && onBeforeEdit)
        onBeforeEdit();
    AttachedSlider::mouseWheelMove (e, wheel);
}

namespace
{
// Compares the floating-point fields with a tolerance, so that rounding in a recomputed mapping
// does not count as a change and cause a repaint.
bool sameMapping (const palix::ModScaleSpec& a, const palix::ModScaleSpec& b)
{
    const auto near = [] (float x, float y) { return std::abs (x - y) <= 1.0e-6f; };
    return a.kind == b.kind && near (a.octaves, b.octaves) && a.mapping == b.mapping && near (a.direction, b.direction)
           && near (a.floorValue, b.floorValue) && a.hasFloor == b.hasFloor && a.tempoSynced == b.tempoSynced;
}
} // namespace

// Packs the unit's type, sync switch and reverb mode into one number that is cheap to compare.
// Type index 3 with sync on and no IR mode gives 3 * 4 + 2 + 0 = 14. Missing sync or p5 parameters
// count as 0, and -1 means the host, id or type is not available.
int FxSlotStrip::TipSlider::currentModeKey() const
{
    auto* host = findModAssignHost (*this);
    if (host == nullptr || parameterId.isEmpty())
        return -1;
    auto& parameterTree = host->getProcessor().parameters;
    // Keeps the trailing dot, so an id such as fx.0.p5 yields fx.0. and the sibling ids can be
    // appended directly.
    const auto unit = parameterId.upToLastOccurrenceOf (".", true, false);
    auto* t = parameterTree.getParameter (unit + "type");
    if (t == nullptr)
        return -1;
    auto* s = parameterTree.getParameter (unit + "sync");
    auto* p5 = parameterTree.getParameter (unit + "p5");
    const int index = (int) std::lround (t->convertFrom0to1 (t->getValue()));
    return index * 4 + (s != nullptr && s->getValue() > 0.5f ? 2 : 0) + (p5 != nullptr && palix::isReverbIrMode (p5->getValue()) ? 1 : 0);
}

// Recomputes the cached key mappings and reports whether they differ from the old ones. Without a
// host or an id both fall back to the default mapping, which clears what was cached.
bool FxSlotStrip::TipSlider::refreshModState()
{
    palix::ModScaleSpec mapping, free;
    auto* host = findModAssignHost (*this);
    if (host != nullptr && parameterId.isNotEmpty())
    {
        mapping = keyTrackMappingOf (host->getProcessor(), parameterId, false);
        if (mapping.tempoSynced != 0)
            free = keyTrackMappingOf (host->getProcessor(), parameterId, true);
    }
    // Stored together with the mappings, as it records the mode they were computed for;
    // paintOverChildren() relies on the pair matching.
    modeKey = currentModeKey();
    const bool changed = ! sameMapping (mapping, keyMapping) || ! sameMapping (free, keyMappingFree);
    keyMapping = mapping;
    keyMappingFree = free;
    return changed;
}

void FxSlotStrip::TipSlider::parentHierarchyChanged()
{
    AttachedSlider::parentHierarchyChanged();
    // The host is looked up from the knob's place in the component tree, so the connection has to
    // be renewed whenever that place changes.
    connectModStoreClient (*this, *this, *this);
    if (refreshModState() && ringShown)
        repaint();
}

void FxSlotStrip::TipSlider::paintOverChildren (juce::Graphics& g)
{
    auto* st = store();
    const auto area = getLocalBounds().toFloat();
    // Remembered for the callbacks outside painting: it tells them whether the last paint drew a
    // ring.
    ringShown = st != nullptr && parameterId.isNotEmpty() && st->findRowForTarget (parameterId) != nullptr;
    if (ringShown)
    {
        // The mappings are rebuilt only when the unit's mode has changed since they were computed,
        // so an ordinary repaint costs just the key comparison.
        if (currentModeKey() != modeKey)
            refreshModState();
        // A synced time takes no key shift: its ring marks the free mapping's place.
        float depth = 0.0f;
        if (keyMapping.kind != palix::ModScaleSpec::none)
            depth = keyTrackUnitDepth (keyMapping, parameter);
        else if (keyMapping.tempoSynced != 0 && keyMappingFree.kind != palix::ModScaleSpec::none)
            depth = -1.0f / 12.0f;
        const double proportion = valueToProportionOfLength (getValue());
        // The last argument names the source being dragged, or -1 when no ring drag is running.
        paintModRing (g, st, parameterId, area, proportion, depth, ringDrag.active ? ringDrag.source : -1);
        if (liveValid)
            paintModDot (g, st, parameterId, area, proportion, liveValue);
    }
    if (dropHover)
    {
        g.setColour (withAlphaByte (accent, 0xE6));
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                                            std::max (area.getHeight() - 2.0f, 0.0f)),
                    1.5f);
    }
}

juce::String FxSlotStrip::TipSlider::getTooltip()
{
    const auto text = tooltipProvider ? tooltipProvider() : AttachedSlider::getTooltip();
    return knobTooltipWithModHint (text, store(), parameterId);
}

bool FxSlotStrip::TipSlider::isInterestedInDragSource (const SourceDetails& details)
{
    // The prefix keeps other drags away, and a knob whose active test fails refuses modulation
    // here just as it does in menuSite().
    return details.description.toString().startsWith ("mod:") && parameterId.isNotEmpty() && (! activeTest || activeTest());
}

void FxSlotStrip::TipSlider::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void FxSlotStrip::TipSlider::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void FxSlotStrip::TipSlider::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit() after a drop, so the highlight has to be cleared here as
    // well.
    dropHover = false;
    if (isEnabled() && onBeforeEdit)
        onBeforeEdit();
    if (auto* st = store())
    {
        const auto text = details.description.toString();
        // The number after the prefix selects the source: "mod:3" adds a row from source 3 to this
        // knob's parameter.
        st->addRow (text.fromFirstOccurrenceOf ("mod:", false, false).getIntValue(), parameterId);
    }
    repaint();
}

void FxSlotStrip::TipSlider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Both tests are needed: ringShown catches a row just removed, whose ring must be wiped, and
    // hasModulationRow() one just added, whose ring is not drawn yet.
    if (ringShown || hasModulationRow())
        repaint();
}
} // namespace varn
