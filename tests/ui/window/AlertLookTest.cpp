// Styled alert windows: the title, rule and message the look-and-feel draws, the Return-key
// button as an accent chip, LCD inputs, and the focus rings of combo boxes and LCD fields
// (which need real windows, hence a display).
#include "ui/base/CallOut.h"
#include "ui/base/DrawKit.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Styling.h"

#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

// Declared outside the unnamed namespace so that it refers to the definition in another source
// file; inside, it would name a separate local function.
bool haveDisplay();

namespace
{
using varn::test::countChangedPixels;
using varn::test::countDifferingPixels;
using varn::test::paintToImage;
using Rect = juce::Rectangle<float>;

// The area is in image pixels, so callers who paint at scale 2 double their coordinates. Clipping
// it to the image keeps getPixelAt in bounds. The limits accept only nearly pure accent; blended
// edges of the letters mostly fall outside them.
int countAccentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getRed() > 200 && c.getGreen() > 60 && c.getGreen() < 140 && c.getBlue() < 60;
        }
    return n;
}

// Pixels with a clear orange cast (the accent, also when blended over the dark wells).
int countWarmPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Looser than countAccentPixels, since a translucent ring darkens over a well: a pixel of red
    // 110, green 60, blue 40 counts here (110 - 40 = 70) but is far below the red limit of 200
    // there.
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getAlpha() > 0 && c.getRed() > 90 && c.getRed() - c.getBlue() > 60;
        }
    return n;
}

// The rows of the area that hold light (text) pixels.
int textRows (const juce::Image& image, juce::Rectangle<int> area)
{
    // Counts pixel rows, not lines of text, so one line painted at scale 2 gives many rows. A row
    // counts once, at its first pixel whose strongest channel is above 0.45, about 115 of 255.
    int rows = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        bool lit = false;
        for (int x = area.getX(); x < area.getRight() && ! lit; ++x)
            lit = image.getPixelAt (x, y).getBrightness() > 0.45f;
        rows += lit;
    }
    return rows;
}

// Holds one styled alert whose owner carries the look-and-feel under test. The look-and-feel is
// declared first and so destroyed last, after the components that point to it.
struct Alerts : ::testing::Test
{
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, so no alert is built without
        // a display.
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // Must come before styleAlertWindow, which takes the alert's look-and-feel from the owner.
        owner.setLookAndFeel (&lnf);
        alert = std::make_unique<juce::AlertWindow> ("Delete preset", "Delete the preset \"Glass Pad\"? This cannot be undone.",
                                                     juce::MessageBoxIconType::NoIcon);
        alert->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
        alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        varn::styleAlertWindow (*alert, &owner, "Delete the preset \"Glass Pad\"? This cannot be undone.");
        // Styling alone leaves no line limit, so the fixture sets one itself.
        alert->getProperties().set (varn::props::varnMaxLines, 3);
    }

    void TearDown() override
    {
        // TearDown also runs after a skip, when alert is still null and the reset does nothing.
        // Otherwise the alert goes first, while the look-and-feel it uses still exists.
        alert.reset();
        owner.setLookAndFeel (nullptr);
    }

    varn::VarnLookAndFeel lnf;
    juce::Component owner;
    std::unique_ptr<juce::AlertWindow> alert;
};

TEST_F (Alerts, StyleTakesTheOwnersLookAndKeepsOnTop)
{
    EXPECT_EQ (&alert->getLookAndFeel(), &lnf);
    EXPECT_TRUE (alert->isAlwaysOnTop());
    EXPECT_EQ (alert->getProperties()[varn::props::varnMessage].toString(), "Delete the preset \"Glass Pad\"? This cannot be undone.");

    // The owner's nearest ancestor with a look-and-feel counts; without an owner, the default.
    juce::Component child;
    // The child has no look-and-feel of its own, so the second alert can get lnf only through the
    // child's parent.
    owner.addChildComponent (child);
    juce::AlertWindow second ("Second", "Message", juce::MessageBoxIconType::NoIcon);
    varn::styleAlertWindow (second, &child, "Message");
    EXPECT_EQ (&second.getLookAndFeel(), &lnf);
    juce::AlertWindow third ("Third", "Message", juce::MessageBoxIconType::NoIcon);
    varn::styleAlertWindow (third, nullptr, "Message");
    EXPECT_EQ (&third.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    // The third alert never had the property set, and a missing one reads as 0.
    EXPECT_EQ (varn::intProperty (third, varn::props::varnMaxLines), 0);
}

TEST_F (Alerts, ReturnKeyButtonIsTheAccentChip)
{
    auto* deleteButton = dynamic_cast<juce::TextButton*> (alert->getButton ("Delete"));
    auto* cancelButton = dynamic_cast<juce::TextButton*> (alert->getButton ("Cancel"));
    ASSERT_NE (deleteButton, nullptr);
    ASSERT_NE (cancelButton, nullptr);
    EXPECT_TRUE (varn::isInsideAlertWindow (*deleteButton));
    // The window itself does not count as being inside an alert; only components it contains do.
    EXPECT_FALSE (varn::isInsideAlertWindow (*alert));
    EXPECT_TRUE (varn::isAlertDefaultButton (*deleteButton));
    EXPECT_FALSE (varn::isAlertDefaultButton (*cancelButton));
    // Same caption and same Return shortcut as the alert's button, but no alert around it: the
    // shortcut alone does not make a default button.
    juce::TextButton outside ("Delete");
    outside.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (varn::isAlertDefaultButton (outside));

    const int w = deleteButton->getWidth(), h = deleteButton->getHeight();
    const Rect r (1, 1, static_cast<float> (w - 2), static_cast<float> (h - 2));
    const auto font = varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.12f);
    for (const bool down : { false, true })
    {
        // Background and caption are painted through the look-and-feel, then compared at zero
        // tolerance with the same picture built from the drawing helpers. Any change to the inset,
        // font, colour or offset must therefore be made on both sides.
        const auto viaLookAndFeel = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
        {
            lnf.drawButtonBackground (g, *deleteButton, {}, false, down);
            lnf.drawButtonText (g, *deleteButton, false, down);
        });
        const auto expected = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
        {
            varn::paintAccentChip (g, r, down, false, false);
            g.setFont (font);
            g.setColour (varn::onAccentText);
            // The pressed caption moves down by one unit, which is two pixels at scale 2. The
            // button is named "Delete", so the capitals come from the look-and-feel.
            g.drawText ("DELETE", Rect (0, down ? 1.0f : 0.0f, static_cast<float> (w), static_cast<float> (h)),
                        juce::Justification::centred, false);
        });
        EXPECT_EQ (countDifferingPixels (viaLookAndFeel, expected, 0), 0) << down;
    }

    // Inside an alert a latched button is drawn unpressed with the plain caption.
    cancelButton->setToggleState (true, juce::dontSendNotification);
    // Both pictures use the Delete button's w and h as canvas, so they have one size, while the
    // expected cap is laid out from Cancel's own cw and ch.
    const auto latched = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
    {
        lnf.drawButtonBackground (g, *cancelButton, {}, false, false);
        lnf.drawButtonText (g, *cancelButton, false, false);
    });
    const int cw = cancelButton->getWidth(), ch = cancelButton->getHeight();
    const auto plain = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
    {
        varn::paintKeyCap (g, { 1, 1, static_cast<float> (cw - 2), static_cast<float> (ch - 2) }, false, false);
        varn::drawEmbossedText (g, "CANCEL", { 0, 0, static_cast<float> (cw), static_cast<float> (ch) }, juce::Justification::centred,
                                varn::offCaption, font);
    });
    EXPECT_EQ (countDifferingPixels (latched, plain, 0), 0);
    EXPECT_EQ (lnf.getAlertWindowButtonHeight(), 24);
}

TEST_F (Alerts, InputsInsideAnAlertAreLcdFields)
{
    alert->addTextEditor ("name", "Glass Pad 2");
    auto* editor = alert->getTextEditor ("name");
    ASSERT_NE (editor, nullptr);
    // The editor carries no LCD flag of its own, so being inside the alert is what makes
    // isLcdEditor true.
    EXPECT_FALSE (varn::flagProperty (*editor, varn::varnLcdId()));
    EXPECT_TRUE (varn::isLcdEditor (*editor));

    const int w = editor->getWidth(), h = editor->getHeight();
    // Calls the fill method directly instead of painting the editor, so its text, caret and
    // outline stay out of the comparison.
    const auto fill = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g) { lnf.fillTextEditorBackground (g, w, h, *editor); });
    const auto expected = paintToImage (w, h, 2.0f, [&] (juce::Graphics& g)
    {
        const Rect r (1, 1, static_cast<float> (w - 2), static_cast<float> (h - 2));
        varn::paintChamferedWellFill (g, r, varn::chamferSize (r, 7), varn::lcdTop, varn::glass);
    });
    EXPECT_EQ (countDifferingPixels (fill, expected, 0), 0);
}

TEST_F (Alerts, TitleRuleAndMessage)
{
    const int w = 360, h = 160;
    const juce::Rectangle<int> textArea (0, 20, w, 90);
    juce::TextLayout layout;
    // Stands for the layout the framework hands to drawAlertBox. Its text differs from the alert's
    // message, and it is used only once the message property has been removed.
    juce::AttributedString framework ("Framework layout text");
    framework.setColour (varn::ink);
    framework.setFont (lnf.getAlertWindowMessageFont());
    layout.createLayout (framework, static_cast<float> (w - 32));

    alert->setSize (w, h);
    // Paints the alert with the properties it has at the time of the call, so each step below sets
    // or removes a property first and then draws.
    const auto draw = [&] { return paintToImage (w, h, 2.0f, [&] (juce::Graphics& g) { lnf.drawAlertBox (g, *alert, textArea, layout); }); };

    // With a message: the upper-case title in the accent colour above an etched rule.
    const auto styled = draw();
    // Repeats the title height that drawAlertBox is expected to use, at most the 90 units of the
    // text area. The rule and message positions below are derived from it, so a change of the
    // title's layout must be followed here.
    const int th = std::min (textArea.getHeight(), static_cast<int> (lnf.getAlertWindowTitleFont().getHeight() + 4.0f));
    EXPECT_GT (countAccentPixels (styled, { 2 * 16, 2 * 20, 2 * 200, 2 * th }), 30);
    // The rule lies 2 units under the title, in doubled pixels: with a title height of 20 this
    // would be row 2 * (20 + 20 + 2) = 84.
    const auto ruleRow = 2 * (20 + th + 2);
    EXPECT_LT (styled.getPixelAt (2 * 100, ruleRow).getBrightness(), 0.05f); // the dark half of the rule

    // The line limit: one line holds less of the message than three; a missing limit is 0.
    const juce::String longMessage ("A long message that needs several lines: the preset folder holds a file of the same "
                                    "name, and replacing it loses the older sound for good. Its undo history goes too, "
                                    "and so do the A/B slots that hold it; copy it to another folder first to keep it, or "
                                    "pick a new name for the preset you are saving now.");
    alert->getProperties().set (varn::props::varnMessage, longMessage);
    // Starts 8 units below the title, clear of the rule, and ends at the bottom of the text area
    // whatever the title height: 20 + th + 8 + (90 - th - 8) = 110 units, or pixel row 220.
    const juce::Rectangle<int> messageArea (0, 2 * (20 + th + 8), 2 * w, 2 * (90 - th - 8));
    alert->getProperties().set (varn::props::varnMaxLines, 1);
    const int oneLine = textRows (draw(), messageArea);
    alert->getProperties().set (varn::props::varnMaxLines, 3);
    const int threeLines = textRows (draw(), messageArea);
    varn::test::writeGalleryImage (draw(), "alert", "box-three-lines", 2.0f);
    // Rules out an empty message area, which would make the comparison with three lines
    // meaningless.
    EXPECT_GT (oneLine, 6);
    EXPECT_GT (threeLines, 2 * oneLine);
    alert->getProperties().set (varn::props::varnMaxLines, 0);
    // Drawn while the property is an explicit 0, before it is removed, so the next check compares
    // 0 with a missing limit.
    const auto zero = draw();
    alert->getProperties().remove (varn::props::varnMaxLines);
    EXPECT_EQ (countDifferingPixels (draw(), zero, 0), 0);

    // Without a message: the framework's layout, no title, no rule, on the same plate.
    alert->getProperties().remove (varn::props::varnMessage);
    const auto plain = draw();
    EXPECT_EQ (countAccentPixels (plain, { 0, 0, 2 * w, 2 * h }), 0);
    EXPECT_GT (countDifferingPixels (plain, styled, 8), 100);
    // The point is unit (340, 150), below the text area's end at 110, so neither layout can reach
    // it and only the plate shows.
    EXPECT_EQ (plain.getPixelAt (2 * w - 40, 2 * h - 20), styled.getPixelAt (2 * w - 40, 2 * h - 20)); // the plate
}

// ---- focus rings (real windows) -----------------------------------------------------------------
struct FocusWindow : juce::Component
{
    FocusWindow()
    {
        setSize (300, 100);
        addAndMakeVisible (combo);
        combo.setBounds (10, 10, 120, 22);
        addAndMakeVisible (field);
        field.setBounds (150, 10, 120, 22);
        // This field is not inside an alert, so it has to carry the LCD flag itself to get the
        // ring.
        field.getProperties().set (varn::varnLcdId(), true);
        // A component can take the keyboard focus only when it is showing in a native window, so
        // an offscreen component would not do here.
        addToDesktop (0);
        setVisible (true);
    }
    // Members are destroyed before the base class, so the native window is closed here, while
    // combo and field still exist.
    ~FocusWindow() override { removeFromDesktop(); }

    juce::ComboBox combo;
    juce::TextEditor field;
};

TEST_F (Alerts, FocusRings)
{
    FocusWindow window;
    window.setLookAndFeel (&lnf);
    // Focus moves only inside a window that has it, and the X server hands it over late.
    ASSERT_TRUE (varn::test::takeKeyboardFocus (window)) << "the X server never gave the window the focus";
    window.combo.grabKeyboardFocus();
    ASSERT_TRUE (window.combo.hasKeyboardFocus (true));

    // Draws the box straight through the look-and-feel, with the focus state the real combo has at
    // the time of the call. The 120 by 22 units give a picture of 240 by 44 pixels.
    const auto comboImage = [&] { return paintToImage (120, 22, 2.0f, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 120, 22, false, 0, 0, 0, 0, window.combo); }); };
    // Taken now because the focus moves on to the field further down.
    const auto focused = comboImage();
    varn::test::writeGallery ("controls", "focused-combo", window, 2.0f, varn::chassis);
    EXPECT_GT (countWarmPixels (focused, { 0, 0, 240, 44 }), 100);
    const auto fieldImage = [&] { return paintToImage (120, 22, 2.0f, [&] (juce::Graphics& g) { lnf.drawTextEditorOutline (g, 120, 22, window.field); }); };
    // The combo has the focus here, and an LCD field without it gets no outline at all, not even a
    // faint one.
    EXPECT_EQ (countChangedPixels (fieldImage()), 0);

    // Takes the focus away from the combo, which the last check relies on: the same comboImage
    // call must then show no warm pixel.
    window.field.grabKeyboardFocus();
    ASSERT_TRUE (window.field.hasKeyboardFocus (true));
    const auto ring = fieldImage();
    varn::test::writeGallery ("controls", "focused-lcd-field", window, 2.0f, varn::chassis);
    EXPECT_GT (countChangedPixels (ring), 100);
    // Pixel (120, 2) is unit (60, 1) at scale 2: halfway along the field and one unit in from its
    // edge. The picture starts transparent, so the alpha read back is that of the ring alone.
    EXPECT_EQ (ring.getPixelAt (120, 2).getAlpha(), 0x73); // accent at 0x73 on the top edge's pixel row
    EXPECT_EQ (countWarmPixels (comboImage(), { 0, 0, 240, 44 }), 0);
    window.setLookAndFeel (nullptr);
}

TEST_F (Alerts, Gallery)
{
    // Compares nothing; it writes pictures of whole alerts to look at, one styled with a labelled
    // input and one left as the framework lays it out.
    alert->addTextEditor ("name", "Glass Pad 2", "NAME");
    // Only the width is fixed; the height stays what the alert worked out after the input was
    // added.
    alert->setSize (360, alert->getHeight());
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("alert", "styled", *alert, scale);

    juce::AlertWindow plain ("Plain", "An alert the caller did not style: the framework's own text layout.",
                             juce::MessageBoxIconType::NoIcon);
    // Set by hand because this alert does not go through styleAlertWindow. It therefore has no
    // message property, and drawAlertBox falls back to the framework's layout.
    plain.setLookAndFeel (&lnf);
    plain.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    varn::test::writeGallery ("alert", "plain", plain, 2.0f);
    plain.setLookAndFeel (nullptr);
}
} // namespace
