// The pitch and mod wheels, their look, the chips that drag the wheels' modulation sources
// onto knobs, and the MIDI learn menu the bar opens on a right-click.
#include "ui/keys/KeyboardBar.h"

#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ModAssignStore.h"

namespace varn
{
// ---- wheel slider -----------------------------------------------------------------------------
KeyboardBar::WheelSlider::WheelSlider() = default;

KeyboardBar::WheelSlider::~WheelSlider() { onRightClick = nullptr; }

// A right press only runs onRightClick and returns before leftPress is set, so letting it go does
// not send the wheel to zero.
void KeyboardBar::WheelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    leftPress = true;
    // The plain slider press: an alt press drags like any other on a wheel.
    pressSliderPlainly (e);
}

void KeyboardBar::WheelSlider::mouseUp (const juce::MouseEvent& e)
{
    openPressEnding(); // the spring back, before the drag ends
    AttachedSlider::mouseUp (e);
}

// Clearing leftPress at the end makes a second call for the same press do nothing. The zero is
// sent synchronously so that listeners have it before AttachedSlider::mouseUp runs; an
// asynchronous one could arrive after the drag was over.
void KeyboardBar::WheelSlider::openPressEnding()
{
    if (springBack && leftPress)
        setValue (0.0, juce::sendNotificationSync);
    leftPress = false;
}

// ---- wheel look -------------------------------------------------------------------------------
void KeyboardBar::WheelLnf::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                              juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Three pixels are left free on each side, so a slider 30 wide has a body of 24. The limit at
    // zero keeps a slider smaller than its margins from giving a negative size.
    const float w = (float) juce::jmax (slider.getWidth() - 6, 0);
    const float h = (float) juce::jmax (slider.getHeight() - 6, 0);
    const juce::Rectangle<float> body (3.0f, 3.0f, w, h);
    {
        // The clip holds for this block only. The stripes need it, while the thumb's glow is
        // painted after it is restored and may spread past the body.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<int> (3, 3, juce::roundToInt (w), juce::roundToInt (h)));
        g.setColour (shiftLabLightness (0xff1a1816, 4.5f));
        g.fillRect (body);
        g.setColour (juce::Colour (0xff2e2a27));
        // The last stripe can run over the end: with h at 41 the body stops at 44, but a stripe
        // starts at 43 and would reach 45 without the clip.
        for (float y = 3.0f; y < h + 3.0f; y += 4.0f)
            g.fillRect (juce::Rectangle<float> (3.0f, y, w, 2.0f));
        fillVerticalGradient (g, body,
                              { { 0.0f, juce::Colours::black.withAlpha ((juce::uint8) 191) },
                                { 0.3f, juce::Colours::black.withAlpha ((juce::uint8) 0) },
                                { 0.5f, juce::Colours::white.withAlpha ((juce::uint8) 15) },
                                { 0.7f, juce::Colours::black.withAlpha ((juce::uint8) 0) },
                                { 1.0f, juce::Colours::black.withAlpha ((juce::uint8) 191) } });
    }
    // The position is held to the body first and then moved up by half the thumb's height to
    // centre it. With h at 100, a position of 0 puts the thumb at 1.5 to 4.5, so at either end it
    // stands half outside the body.
    const float ty = juce::jmin (juce::jmax (sliderPos, 3.0f), h + 3.0f) - 1.5f;
    const juce::Rectangle<float> thumb (3.0f, ty, w, 3.0f);
    paintGlowAround (g, thumb, 6.0f, 0.55f, accent);
    g.setColour (accent);
    g.fillRect (thumb);
}

// ---- wheel chip -------------------------------------------------------------------------------
KeyboardBar::WheelChip::WheelChip() { setMouseCursor (juce::MouseCursor::DraggingHandCursor); }

KeyboardBar::WheelChip::~WheelChip()
{
    help.clear();
    title.clear();
}

void KeyboardBar::WheelChip::paint (juce::Graphics& g) { paintChromeUnlessCached (g); }

void KeyboardBar::WheelChip::paintChrome (juce::Graphics& g)
{
    const float w = (float) getWidth();
    if (isModChip)
        drawEmbossedText (g, "MOD", { 0.0f, 1.0f, w, 10.0f }, juce::Justification::centred, juce::Colour (0xffc3bdb8),
                          cachedFont (fontKind::barlow, 9.0f, true, 0.04f));
    paintWell (g, { 8.0f, 13.0f, 28.0f, 7.0f }, slot, slot);
    g.setColour (juce::Colour (0xff6a625a));
    // The six dots run from 14.7 to 29.3, which centres them on x = 22, the middle of the well
    // drawn above. Moving the well means moving these numbers too.
    for (int i = 0; i < 6; ++i)
        g.fillRect (juce::Rectangle<float> (14.7f + 2.6f * (float) i, 15.7f, 1.6f, 1.6f));
}

bool KeyboardBar::WheelChip::hitTest (int x, int y)
{
    // The mod chip takes the mouse over its whole height from hitLeft on. The other chip takes it
    // only around its well, whose right edge is 36, and leaves the rest to whatever lies behind.
    return x >= hitLeft && (isModChip || (x < 36 && y > 11));
}

void KeyboardBar::WheelChip::visitRegions (const Visitor& visit)
{
    // The dash is given as UTF-8 bytes, so it has to go through fromUTF8; a plain juce::String
    // made from a char pointer expects ASCII.
    visit ({ hitLeft, 0, getWidth() - hitLeft, getHeight() }, isModChip ? "MOD" : "BEND",
           title + juce::String::fromUTF8 (" \xe2\x80\x94 ") + help);
}

void KeyboardBar::WheelChip::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep coming while the mouse moves, so this flag lets one press start one drag.
    // mouseUp clears it for the next press.
    if (dragging)
        return;
    // A movement of 6 pixels still counts as a click, and 7 starts the drag.
    if (juce::roundToInt (e.getDistanceFromDragStart()) <= 6)
        return;
    // This is checked before the flag is set, so a chip without a container stays ready and looks
    // again on the next move.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    dragging = true;
    // The description carries the source as text, "mod:3" for index 3, and drop targets have only
    // this to go by, so its form must stay in step with them. The final false keeps the drag from
    // leaving for other windows.
    container->startDragging ("mod:" + juce::String (sourceIndex), this,
                              makeSourceDragImage (modSourceName (sourceIndex), modSourceColour (sourceIndex)), false);
}

void KeyboardBar::WheelChip::mouseUp (const juce::MouseEvent&) { dragging = false; }

// ---- the learn menu ---------------------------------------------------------------------------
std::vector<std::pair<int, juce::String>> KeyboardBar::learnMenuItems (const juce::String& parameterId) const
{
    // Minus one stands for no mapping. CC0 is a real controller, which is why the tests below use
    // >= 0.
    int cc = -1;
    // The var is kept in a local because it holds a reference to the object that the pointer below
    // looks into.
    const auto map = processor.midiMapToVar();
    if (auto* object = map.getDynamicObject())
    {
        const juce::Identifier key (parameterId);
        if (object->hasProperty (key) && ! object->getProperty (key).isVoid())
            cc = (int) object->getProperty (key);
    }
    // The ids are the results applyLearnMenuResult acts on, so both must change together. A
    // parameter on CC74 gets "MIDI LEARN (currently CC74)" and "UNLEARN CC74"; an unmapped one
    // gets the first item alone. Id 0 is left out because JUCE returns it for a dismissed menu.
    std::vector<std::pair<int, juce::String>> items;
    items.emplace_back (1, cc >= 0 ? "MIDI LEARN (currently CC" + juce::String (cc) + ")" : juce::String ("MIDI LEARN"));
    if (cc >= 0)
        items.emplace_back (2, "UNLEARN CC" + juce::String (cc));
    return items;
}

void KeyboardBar::applyLearnMenuResult (const juce::String& parameterId, int result)
{
    if (result == 1)
        processor.armMidiLearn (parameterId, {});
    else if (result == 2)
        processor.unlearnCcWithUndo (parameterId);
}

void KeyboardBar::showLearnMenu (const juce::String& parameterId, juce::Component& target)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    for (const auto& [id, text] : learnMenuItems (parameterId))
        menu.addItem (id, text, true, false);
    // The menu outlives this call, and the bar may be deleted while it is open. The callback
    // therefore holds a safe pointer, which turns null, and its own copy of the parameter id.
    juce::Component::SafePointer<KeyboardBar> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe, parameterId] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->applyLearnMenuResult (parameterId, result);
                        });
}
} // namespace varn
