// The look of the framework's controls: text and toggle buttons, combo boxes, text editors
// (plain and LCD), rotary sliders as knobs or stepped boxes, and the call-out background.
// Most checks paint a control through the look-and-feel and through the drawing kit's own
// painters and compare the two pictures pixel for pixel.
#include "ui/base/LookAndFeel.h"

#include "ui/base/DrawKit.h"
#include "ui/base/Styling.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::countChangedPixels;
using varn::test::countDifferingPixels;
using varn::test::paintToImage;
using Rect = juce::Rectangle<float>;

// GoogleTest builds a new fixture for each test, so no look-and-feel state carries over from one
// test to the next. The member also outlives the controls declared inside a test body, which may
// therefore point at it until they are destroyed.
struct ControlsLook : ::testing::Test
{
    varn::VarnLookAndFeel lnf;
};

// ---- buttons --------------------------------------------------------------------------------------
TEST_F (ControlsLook, TextButtonStates)
{
    // The mixed-case name is deliberate input: the expected picture spells "INIT", so the
    // comparison also proves that the look turns captions into capitals.
    juce::TextButton button ("Init");
    button.setBounds (0, 0, 60, 22);
    // The key cap is the 60 x 22 button inset by one pixel on each side, while the caption is
    // centred in the full, uninset area.
    const Rect r (1, 1, 58, 20);
    const auto font = varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.12f);

    // The toggled flag is set on the button itself; the other two reach the look as arguments, so
    // no mouse is needed to reach those states.
    struct Row
    {
        bool toggled, highlighted, down;
    };
    for (const Row row : { Row { false, false, false }, Row { false, true, false }, Row { false, false, true },
                           Row { true, false, false }, Row { true, true, true } })
    {
        // The same button serves all the rows, so the state is set each time, false included;
        // otherwise a latched row would leak into the next one.
        button.setToggleState (row.toggled, juce::dontSendNotification);
        const auto viaLookAndFeel = paintToImage (60, 22, 2.0f, [&] (juce::Graphics& g)
        {
            // The red has no counterpart in the expected picture, so the comparison fails if the
            // look lets the button's background colour show.
            lnf.drawButtonBackground (g, button, juce::Colours::red, row.highlighted, row.down);
            lnf.drawButtonText (g, button, row.highlighted, row.down);
        });
        const auto expected = paintToImage (60, 22, 2.0f, [&] (juce::Graphics& g)
        {
            // A toggled button outside an alert is a pressed key with an accent caption.
            varn::paintKeyCap (g, r, row.down || row.toggled, row.highlighted);
            // The caption drops by one pixel for a button held down, not for one that is merely
            // toggled. Row { true, false, false } thus has a pressed cap with its text at y = 0,
            // while { true, true, true } has the text at y = 1.
            const Rect area (0, row.down ? 1.0f : 0.0f, 60, 22);
            if (row.toggled)
                varn::drawSoftBoldText (g, "INIT", area, juce::Justification::centred, varn::accent, font);
            else
                varn::drawEmbossedText (g, "INIT", area, juce::Justification::centred, varn::offCaption, font);
        });
        EXPECT_EQ (countDifferingPixels (viaLookAndFeel, expected, 0), 0)
            << row.toggled << row.highlighted << row.down;
    }
}

// Covers the four combinations of on and highlighted, then a button too short for the full-size
// LED.
TEST_F (ControlsLook, ToggleButtonIsAnLedWithItsCaption)
{
    juce::ToggleButton toggle ("Retrigger");
    toggle.setBounds (0, 0, 90, 20);
    const auto font = varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.12f);
    for (const bool on : { false, true })
        for (const bool highlighted : { false, true })
        {
            toggle.setToggleState (on, juce::dontSendNotification);
            const auto viaLookAndFeel = paintToImage (90, 20, 2.0f, [&] (juce::Graphics& g)
                                                      { lnf.drawToggleButton (g, toggle, highlighted, false); });
            const auto expected = paintToImage (90, 20, 2.0f, [&] (juce::Graphics& g)
            {
                // The LED is 14 px across and centred on the height: 20 / 2 - 14 / 2 = 3 from the
                // top. Highlighting leaves the LED alone and changes just the caption's colour.
                varn::paintLedButton (g, { 1, 10 - 7, 14, 14 }, on, on);
                // The caption starts 6 px past the LED's diameter, 14 + 6 = 20, and takes the
                // remaining 90 - 20 = 70 px.
                varn::drawEmbossedText (g, "RETRIGGER", { 20, 0, 70, 20 }, juce::Justification::centredLeft,
                                        highlighted ? varn::ink : varn::softText, font);
            });
            EXPECT_EQ (countDifferingPixels (viaLookAndFeel, expected, 0), 0) << on << highlighted;
        }

    // A short button keeps the LED inside: d = h - 2.
    toggle.setToggleState (false, juce::dontSendNotification);
    toggle.setBounds (0, 0, 60, 10);
    const auto small = paintToImage (60, 10, 1.0f, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
    EXPECT_EQ (countDifferingPixels (small, paintToImage (60, 10, 1.0f, [&] (juce::Graphics& g)
    {
        // With a height of 10 the diameter is 10 - 2 = 8, so the caption moves left to 8 + 6 = 14
        // and keeps 60 - 14 = 46 px.
        varn::paintLedButton (g, { 1, 1, 8, 8 }, false, false);
        varn::drawEmbossedText (g, "RETRIGGER", { 14, 0, 46, 10 }, juce::Justification::centredLeft, varn::softText, font);
    }), 0), 0);
}

// ---- combo boxes and text editors -------------------------------------------------------------------
TEST_F (ControlsLook, ComboBoxWellArrowAndLabel)
{
    juce::ComboBox box;
    // The box lays out its label through its own look-and-feel, so the label checks further down
    // depend on this call. The direct drawComboBox call does not.
    box.setLookAndFeel (&lnf);
    box.setBounds (0, 0, 120, 22);
    // The four numbers after the pressed flag are the button area: x 90, y 0, 30 wide, 22 high.
    const auto viaLookAndFeel = paintToImage (120, 22, 2.0f, [&] (juce::Graphics& g)
                                              { lnf.drawComboBox (g, 120, 22, false, 90, 0, 30, 22, box); });
    const auto expected = paintToImage (120, 22, 2.0f, [&] (juce::Graphics& g)
    {
        const Rect r (1, 1, 118, 20);
        varn::paintChamferedWellFill (g, r, varn::chamferSize (r, 7), varn::lcdTop, varn::glass);
        juce::Path arrow;
        // The arrow is 7 px wide and 4 px high, centred on x = 109. That is 11 px from the right
        // edge of the box, not the middle (105) of the button area passed in.
        arrow.addTriangle (105.5f, 9.5f, 112.5f, 9.5f, 109, 13.5f);
        g.setColour (varn::dimText);
        g.fillPath (arrow);
    });
    EXPECT_EQ (countDifferingPixels (viaLookAndFeel, expected, 0), 0);

    // The label: inside the well, left of the arrow, in the list font and bright text.
    juce::Label* label = nullptr;
    // The box does not expose its label, so it is looked up among the children by type.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    // An ASSERT rather than an EXPECT, because the lines below dereference the pointer and the
    // test has to stop here if no label was found.
    ASSERT_NE (label, nullptr);
    // The label spans x from 8 to 104, which stops it 1.5 px short of the arrow's left tip at
    // 105.5.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8, 1, 96, 20));
    EXPECT_EQ (label->getFont(), varn::cachedFont (varn::fontKind::tabular, 10, false, 0.04f));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), varn::brightText);
    box.setLookAndFeel (nullptr);
}

TEST_F (ControlsLook, TextEditorLcdStyle)
{
    juce::TextEditor plain, lcd;
    // The style is chosen by a property on the component, so an ordinary juce::TextEditor becomes
    // an LCD one without a subclass.
    lcd.getProperties().set (varn::varnLcdId(), true);
    EXPECT_FALSE (varn::isLcdEditor (plain));
    EXPECT_TRUE (varn::isLcdEditor (lcd));
    // The framework's fill and outline look up their colours through the editor, which asks its
    // look-and-feel. Without this line the black outline and the glass fill expected below would
    // come from the default look instead.
    plain.setLookAndFeel (&lnf);

    const auto lcdFill = paintToImage (100, 20, 2.0f, [&] (juce::Graphics& g) { lnf.fillTextEditorBackground (g, 100, 20, lcd); });
    const auto expected = paintToImage (100, 20, 2.0f, [&] (juce::Graphics& g)
    {
        const Rect r (1, 1, 98, 18);
        varn::paintChamferedWellFill (g, r, varn::chamferSize (r, 7), varn::lcdTop, varn::glass);
    });
    EXPECT_EQ (countDifferingPixels (lcdFill, expected, 0), 0);

    // Unfocused, an LCD editor has no outline; a plain one has the framework's 1 px outline.
    EXPECT_EQ (countChangedPixels (paintToImage (100, 20, 1.0f, [&] (juce::Graphics& g) { lnf.drawTextEditorOutline (g, 100, 20, lcd); })), 0);
    const auto plainOutline = paintToImage (100, 20, 1.0f, [&] (juce::Graphics& g) { lnf.drawTextEditorOutline (g, 100, 20, plain); });
    EXPECT_EQ (plainOutline.getPixelAt (50, 0).getARGB(), varn::black.getARGB());
    // The middle stays fully transparent: the outline call must not fill the editor, since the
    // background is painted by a separate call.
    EXPECT_EQ (plainOutline.getPixelAt (50, 10).getAlpha(), 0);
    // A plain editor's fill is the framework's: its background colour.
    const auto plainFill = paintToImage (100, 20, 1.0f, [&] (juce::Graphics& g) { lnf.fillTextEditorBackground (g, 100, 20, plain); });
    EXPECT_EQ (plainFill.getPixelAt (50, 10).getARGB(), varn::glass.getARGB());
    plain.setLookAndFeel (nullptr);
}

// ---- rotary sliders ---------------------------------------------------------------------------------
TEST_F (ControlsLook, KnobStyleFromProperties)
{
    // The properties set in this test pile up and none is removed, so each step also checks which
    // property wins over those set before it.
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0, 0.1);
    slider.setValue (2.5);
    auto& props = slider.getProperties();

    // The style is a copy taken at the time of the call. It has to be fetched again after a
    // property changes; an older copy keeps its old values.
    auto style = varn::knobStyleFor (slider);
    EXPECT_FALSE (style.large);
    EXPECT_TRUE (style.text.isEmpty());
    EXPECT_TRUE (style.enabled);

    props.set (varn::props::centreLabel, "FREQ");
    EXPECT_EQ (varn::knobStyleFor (slider).text, "FREQ");
    props.set (varn::centerLabelId(), "CUT");
    style = varn::knobStyleFor (slider);
    EXPECT_EQ (style.text, "CUT"); // "centerLabel" wins over "centreLabel"
    EXPECT_TRUE (style.large);

    // Both label properties are still set here, so this shows that the value text takes precedence
    // over a fixed label.
    props.set (varn::props::valueInside, true);
    EXPECT_EQ (varn::knobStyleFor (slider).text, slider.getTextFromValue (2.5));

    // A legend above the knob empties the centre and takes away the large form, although
    // valueInside and both labels are still set.
    props.set (varn::legendAboveId(), true);
    style = varn::knobStyleFor (slider);
    EXPECT_TRUE (style.text.isEmpty());
    EXPECT_FALSE (style.large);
    // The ring face in turn overrides the legend above, and the value text returns to the centre.
    props.set (varn::ringFaceId(), true);
    EXPECT_EQ (varn::knobStyleFor (slider).text, slider.getTextFromValue (2.5));

    props.set (varn::props::bipolar, true);
    props.set (varn::props::centreTick, true);
    props.set (varn::labelWarnId(), true);
    // Unlike the other style fields checked here, the enabled state comes from the slider itself
    // and not from a property.
    slider.setEnabled (false);
    style = varn::knobStyleFor (slider);
    EXPECT_TRUE (style.bipolar);
    EXPECT_TRUE (style.centreTick);
    EXPECT_TRUE (style.warn);
    EXPECT_FALSE (style.enabled);
}

TEST_F (ControlsLook, RotarySliderDrawsTheKnobFace)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 60, 60);
    slider.getProperties().set (varn::centerLabelId(), "CUT");
    const float start = -2.4f, end = 2.4f;
    // The rectangle, position and angles are passed as arguments, as the framework would do; the
    // slider supplies the properties and the enabled state.
    const auto viaLookAndFeel = paintToImage (60, 60, 2.0f, [&] (juce::Graphics& g)
                                              { lnf.drawRotarySlider (g, 0, 0, 60, 60, 0.3f, start, end, slider); });
    // The knob is centred in the rectangle, and its radius of 25 is half the side, 30, less 5.
    const auto expected = paintToImage (60, 60, 2.0f, [&] (juce::Graphics& g)
                                        { varn::paintKnobFace (g, slider, { 30, 30 }, 25.0f, 0.3f, start, end, varn::knobStyleFor (slider)); });
    EXPECT_EQ (countDifferingPixels (viaLookAndFeel, expected, 0), 0);

    // An 8 px knob gets the minimum radius 4.
    const auto tiny = paintToImage (8, 8, 4.0f, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 8, 8, 0.5f, start, end, slider); });
    // The slider's own bounds are still 60 x 60, so the size is seen to follow the rectangle
    // passed in. A radius of 4 fills the 8 px square right to its edges.
    const auto tinyExpected = paintToImage (8, 8, 4.0f, [&] (juce::Graphics& g)
                                            { varn::paintKnobFace (g, slider, { 4, 4 }, 4.0f, 0.5f, start, end, varn::knobStyleFor (slider)); });
    EXPECT_EQ (countDifferingPixels (tiny, tinyExpected, 0), 0);
}

TEST_F (ControlsLook, StepperIgnoresTheKnobProperties)
{
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange (0.0, 4.0, 1.0);
    slider.setValue (3.0);
    // This property makes drawRotarySlider paint a step box instead of a knob. The label and
    // bipolar properties set next are decoys: the expected box is built without them.
    slider.getProperties().set (varn::stepperId(), true);
    slider.getProperties().set (varn::centerLabelId(), "IGNORED");
    slider.getProperties().set (varn::props::bipolar, true);

    // Both lambdas paint afresh on each call and capture the slider by reference, so the second
    // draw() sees the colour property that is set in between.
    const auto draw = [&] { return paintToImage (64, 20, 2.0f, [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, 64, 20, 0.75f, -2.4f, 2.4f, slider); }); };
    const auto box = [&] (juce::Colour colour)
    { return paintToImage (64, 20, 2.0f, [&] (juce::Graphics& g) { varn::paintStepBox (g, { 0, 0, 64, 20 }, slider.getTextFromValue (3.0), true, colour); }); };

    // With no stepperColour property the box falls back to the accent colour.
    EXPECT_EQ (countDifferingPixels (draw(), box (varn::accent), 0), 0);
    const juce::Colour teal (0xff22ccaa);
    // An opaque ARGB value such as 0xff22ccaa is above the largest signed 32-bit integer, so it is
    // stored in the property as a 64-bit one to keep it positive.
    slider.getProperties().set (varn::props::stepperColour, static_cast<juce::int64> (teal.getARGB()));
    EXPECT_EQ (countDifferingPixels (draw(), box (teal), 0), 0);
}

// ---- call-out boxes ---------------------------------------------------------------------------------
TEST_F (ControlsLook, CallOutBackgroundCutsTheBodyCorners)
{
    // Declared before the box because the box refers to both of them; being destroyed in reverse
    // order, the box goes first.
    juce::Component parent, content;
    parent.setBounds (0, 0, 320, 240);
    content.setSize (120, 60);
    juce::CallOutBox box (content, { 150, 10, 20, 10 }, &parent); // below the target: the arrow on top
    box.setLookAndFeel (&lnf);

    const auto image = varn::test::paintComponentToImage (box, 2.0f);
    // The bubble's body runs 4.5 px outside the content, so 120 x 60 becomes 129 x 69. The content
    // is a child of the box, which puts these bounds in the coordinates of the painted picture.
    const auto body = content.getBounds().toFloat().expanded (4.5f);
    // Takes positions in component units and doubles them, because the picture was painted at
    // scale 2.
    const auto at = [&image] (float x, float y) { return image.getPixelAt (juce::roundToInt (2 * x), juce::roundToInt (2 * y)); };
    // The top-left and bottom-right corners of the body are cut away; the others are not.
    EXPECT_EQ (at (body.getX() + 1, body.getY() + 1).getAlpha(), 0);
    EXPECT_EQ (at (body.getRight() - 1, body.getBottom() - 1).getAlpha(), 0);
    // These two corners are sampled 2 px inside the body. The limit of 200 instead of 255 accepts
    // a fill that is not quite opaque.
    EXPECT_GT (at (body.getRight() - 2, body.getY() + 2).getAlpha(), 200);
    EXPECT_GT (at (body.getX() + 2, body.getBottom() - 2).getAlpha(), 200);
    EXPECT_GT (at (body.getCentreX(), body.getCentreY()).getAlpha(), 200);
    varn::test::writeGalleryImage (image, "callout", "box", 2.0f);

    // A body that misses the outline entirely gives no chamfer: no corner is cut.
    juce::Path away;
    away.addRectangle (200, 150, 60, 40);
    // The framework's signature takes a cache image by non-const reference, so a named image has
    // to be passed even though nothing reads it here.
    juce::Image unused;
    const auto flat = paintToImage (300, 220, 1.0f, [&] (juce::Graphics& g) { lnf.drawCallOutBoxBackground (box, g, away, unused); });
    // The path covers x 200 to 260 and y 150 to 190. The two samples lie just inside its top-left
    // and bottom-right corners, the ones that are cut on a real body.
    EXPECT_GT (flat.getPixelAt (201, 151).getAlpha(), 200);
    EXPECT_GT (flat.getPixelAt (258, 188).getAlpha(), 200);
    box.setLookAndFeel (nullptr);
}

// ---- pictures ---------------------------------------------------------------------------------------
TEST_F (ControlsLook, Gallery)
{
    juce::Component sheet;
    // Set on the sheet alone: child components without a look of their own take their parent's.
    sheet.setLookAndFeel (&lnf);
    sheet.setSize (560, 250);
    // Owns the controls, since a juce::Component does not delete its children.
    juce::OwnedArray<juce::Component> parts;
    // Takes ownership of the new control, shows it on the sheet and returns it as a plain
    // Component. Callers cast the reference back with dynamic_cast, which throws if the type is
    // wrong.
    const auto place = [&] (juce::Component* c, juce::Rectangle<int> r) -> juce::Component&
    {
        parts.add (c);
        sheet.addAndMakeVisible (c);
        c->setBounds (r);
        return *c;
    };

    // Hover and press normally follow the mouse. This button ignores the flags the framework
    // passes to paintButton and uses its stored ones, so a still picture can show those states.
    struct FixedButton : juce::TextButton
    {
        FixedButton (const juce::String& caption, bool isOver, bool isDown) : juce::TextButton (caption), over (isOver), down (isDown) {}
        void paintButton (juce::Graphics& g, bool, bool) override
        {
            getLookAndFeel().drawButtonBackground (g, *this, {}, over, down);
            getLookAndFeel().drawButtonText (g, *this, over, down);
        }
        bool over, down;
    };
    int x = 10;
    for (const auto& [name, over, down, toggled] : { std::tuple { "Init", false, false, false }, std::tuple { "Hover", true, false, false },
                                                    std::tuple { "Down", false, true, false }, std::tuple { "Latched", false, false, true } })
    {
        auto& b = place (new FixedButton (name, over, down), { x, 10, 60, 22 });
        dynamic_cast<juce::Button&> (b).setToggleState (toggled, juce::dontSendNotification);
        // A 60 px button and a 10 px gap: the four start at 10, 80, 150 and 220, and the last ends
        // at 280, before the toggles at 300.
        x += 70;
    }
    auto& toggleOff = place (new juce::ToggleButton ("Retrigger"), { 300, 10, 100, 20 });
    auto& toggleOn = place (new juce::ToggleButton ("Legato"), { 410, 10, 100, 20 });
    dynamic_cast<juce::Button&> (toggleOn).setToggleState (true, juce::dontSendNotification);
    juce::ignoreUnused (toggleOff);

    auto& combo = dynamic_cast<juce::ComboBox&> (place (new juce::ComboBox(), { 10, 50, 140, 22 }));
    // Item ids start at 1 because the combo box reserves 0 for no selection.
    combo.addItem ("LOW PASS 24", 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    auto& plainEditor = dynamic_cast<juce::TextEditor&> (place (new juce::TextEditor(), { 170, 50, 120, 22 }));
    plainEditor.setText ("Plain editor");
    auto& lcdEditor = dynamic_cast<juce::TextEditor&> (place (new juce::TextEditor(), { 310, 50, 120, 22 }));
    lcdEditor.getProperties().set (varn::varnLcdId(), true);
    lcdEditor.setText ("440.0 Hz");

    // Places a rotary slider with the given properties. The names are plain strings that must
    // match the identifiers the look reads; a misspelt one would be ignored silently and show up
    // only in the picture.
    const auto knob = [&] (juce::Rectangle<int> r, std::initializer_list<std::pair<const char*, juce::var>> properties, double value,
                           bool enabled = true)
    {
        auto& s = dynamic_cast<juce::Slider&> (place (new juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), r));
        // The range has to come before the value. A new slider runs from 0 to 10, so a value such
        // as -0.3 set first would be clamped to 0.
        s.setRange (-1.0, 1.0, 0.01);
        s.setValue (value, juce::dontSendNotification);
        s.setEnabled (enabled);
        for (const auto& [name, v] : properties)
            s.getProperties().set (name, v);
    };
    knob ({ 10, 90, 48, 48 }, {}, 0.4);
    knob ({ 70, 90, 48, 48 }, { { "bipolar", true }, { "centreTick", true } }, -0.3);
    knob ({ 130, 90, 64, 64 }, { { "centerLabel", "CUT" } }, 0.6);
    knob ({ 210, 90, 64, 64 }, { { "valueInside", true } }, 0.25);
    knob ({ 290, 90, 64, 64 }, { { "centerLabel", "DRIVE" }, { "labelWarn", true } }, 0.9);
    knob ({ 370, 90, 64, 64 }, { { "centerLabel", "OFF" } }, 0.1, false);
    // The last row shows steppers: the default colour, a colour of its own, and a disabled one.
    knob ({ 10, 170, 80, 20 }, { { "stepper", true } }, 0.5);
    knob ({ 100, 170, 80, 20 }, { { "stepper", true }, { "stepperColour", static_cast<juce::int64> (0xff22ccaa) } }, -0.5);
    knob ({ 190, 170, 80, 20 }, { { "stepper", true } }, 0.0, false);

    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("controls", "all", sheet, scale, varn::chassis);
    // The controls are deleted while the sheet and its look-and-feel still exist, so they can
    // detach themselves from a live parent.
    parts.clear();
    sheet.setLookAndFeel (nullptr);
}
} // namespace
