// The feedback layer: toasts (geometry, time, UNDO), the drag banner and the value hint, and
// one layer per editor: two hosts side by side keep their toasts and undo steps apart.
#include "ui/base/FeedbackLayer.h"

#include "ui/base/AttachedSlider.h"
#include "ui/base/DrawKit.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Styling.h"

#include "support/CountingAction.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::CountingAction;

// An event on a component as the framework makes it: the press was at `down`, `heldMs` ago,
// and the event is "dragged" once the pointer has moved 4 px or the press is older than
// 300 ms, as the framework decides.
juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> at, juce::Point<float> down, int heldMs = 0)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const bool dragged = at.getDistanceFrom (down) >= 4.0f || heldMs > 300;
    return juce::MouseEvent (source, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             down, now - juce::RelativeTime::milliseconds (heldMs), 1, dragged);
}

juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> at)
{
    return eventOn (c, at, at);
}

// A stand-in for one editor: its content with a few controls, its own undo history and its
// own layer whose UNDO undoes there.
struct Editor
{
    Editor()
    {
        content.setBounds (0, 0, 600, 400);
        slider.setBounds (40, 60, 48, 48);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 100.0, 1.0);
        slider.setValue (42.0);
        panel.setBounds (200, 60, 200, 100);
        inner.setBounds (10, 10, 40, 20);
        content.addAndMakeVisible (slider);
        content.addAndMakeVisible (panel);
        panel.addAndMakeVisible (inner);
        layer.attachTo (content);
        layer.onUndo = [this] { undoManager.undo(); };

        undoManager.beginNewTransaction ("Delete row");
        undoManager.perform (new CountingAction (undone));
    }

    juce::Component content, panel, inner;
    juce::Slider slider;
    varn::FeedbackLayer layer;
    juce::UndoManager undoManager;
    int undone = 0;
};

// The same in the editor's look, at the size of the gallery pictures.
struct StyledEditor : Editor
{
    StyledEditor()
    {
        content.setLookAndFeel (&lnf);
        content.setSize (520, 240);
    }
    ~StyledEditor() { content.setLookAndFeel (nullptr); }

    varn::VarnLookAndFeel lnf;
};

int toastWidthFor (const juce::String& text)
{
    return static_cast<int> (varn::cachedTextWidth (varn::cachedFont (varn::fontKind::barlow, 8.0f, true, 0.06f), text));
}

// ---- one layer per editor ---------------------------------------------------------------------------
TEST (FeedbackLayer, AttachesOnTopOfItsHostAndFollowsItsSize)
{
    Editor editor;
    EXPECT_EQ (editor.layer.getParentComponent(), &editor.content);
    EXPECT_EQ (editor.layer.getBounds(), editor.content.getLocalBounds());
    EXPECT_TRUE (editor.layer.isAlwaysOnTop());

    // Children added later stay below it.
    juce::Component page;
    editor.content.addAndMakeVisible (page);
    EXPECT_EQ (editor.content.getChildren().getLast(), &editor.layer);

    editor.content.setSize (800, 500);
    EXPECT_EQ (editor.layer.getBounds(), juce::Rectangle<int> (0, 0, 800, 500));

    // Found from any component inside the host, and from the host itself.
    EXPECT_EQ (varn::findFeedbackLayer (&editor.inner), &editor.layer);
    EXPECT_EQ (varn::findFeedbackLayer (&editor.content), &editor.layer);

    // Moving to another host leaves the first one.
    juce::Component other;
    other.setSize (300, 200);
    editor.layer.attachTo (other);
    EXPECT_EQ (varn::findFeedbackLayer (&editor.inner), nullptr);
    EXPECT_EQ (editor.layer.getBounds(), other.getLocalBounds());
    editor.layer.detach();
    EXPECT_EQ (editor.layer.getParentComponent(), nullptr);
}

TEST (FeedbackLayer, TwoEditorsKeepTheirToastsAndUndoApart)
{
    Editor first, second;
    varn::showDeletedToast (second.inner, "Osc a > cutoff");

    EXPECT_FALSE (first.layer.isToastShown());
    ASSERT_TRUE (second.layer.isToastShown());
    EXPECT_TRUE (second.layer.isUndoToast());
    EXPECT_EQ (second.layer.getToastText(), juce::String::fromUTF8 ("DELETED OSC A > CUTOFF  \xc2\xb7  UNDO"));

    // A click on the second editor's toast undoes in the second editor only.
    const auto toast = second.layer.getToastBounds();
    second.layer.mouseDown (eventOn (second.layer, toast.getCentre().toFloat()));
    EXPECT_EQ (second.undone, 1);
    EXPECT_EQ (first.undone, 0);
    EXPECT_FALSE (second.layer.isToastShown());

    // The layer hears its own press a second time as the host's listener: nothing more.
    second.layer.mouseDown (eventOn (second.layer, toast.getCentre().toFloat()));
    EXPECT_EQ (second.undone, 1);

    varn::showToast (first.slider, "MOD MATRIX FULL: REMOVE A ROW FIRST");
    EXPECT_TRUE (first.layer.isToastShown());
    EXPECT_FALSE (second.layer.isToastShown());
}

TEST (FeedbackLayer, WithoutALayerNothingIsShown)
{
    juce::Component lonely;
    lonely.setSize (100, 100);
    EXPECT_EQ (varn::findFeedbackLayer (&lonely), nullptr);
    varn::showToast (lonely, "NOTHING");
    varn::showDeletedToast (lonely, "NOTHING");

    // A host that goes away first leaves the layer detached.
    varn::FeedbackLayer layer;
    {
        juce::Component host;
        host.setSize (100, 100);
        layer.attachTo (host);
    }
    EXPECT_EQ (layer.getHost(), nullptr);
    EXPECT_EQ (layer.getParentComponent(), nullptr);
}

// ---- toasts -------------------------------------------------------------------------------------
TEST (FeedbackLayer, ToastGeometry)
{
    Editor editor;
    auto& layer = editor.layer;

    struct Row
    {
        juce::String text;
        int width;
    };
    const juce::String medium ("EQ: ALL 6 BANDS IN USE, REALLY ALL OF THEM");
    juce::String wide;
    while (toastWidthFor (wide) <= 336)
        wide << "FX POOL FULL: NOTHING COPIED ";
    const Row rows[] { { "OK", 120 }, { medium, std::max (120, toastWidthFor (medium) + 24) }, { wide, 360 } };
    ASSERT_GT (toastWidthFor (medium) + 24, 120);
    ASSERT_LT (toastWidthFor (medium) + 24, 360);

    for (const auto& row : rows)
    {
        layer.showToast (row.text);
        EXPECT_EQ (layer.getToastText(), row.text); // shown as it stands
        EXPECT_FALSE (layer.isUndoToast());
        EXPECT_EQ (layer.getToastBounds(), juce::Rectangle<int> (14, 400 - 110, row.width, 18)) << row.text;
    }

    // Only the toast takes the mouse, and only while shown.
    const auto toast = layer.getToastBounds();
    EXPECT_TRUE (layer.hitTest (toast.getX() + 1, toast.getY() + 1));
    EXPECT_FALSE (layer.hitTest (toast.getX() - 1, toast.getY() + 1));
    EXPECT_FALSE (layer.hitTest (300, 20));
    layer.hideToast();
    EXPECT_FALSE (layer.hitTest (toast.getX() + 1, toast.getY() + 1));
}

TEST (FeedbackLayer, ToastLivesFourSecondsFromItsLastShowing)
{
    Editor editor;
    auto& layer = editor.layer;
    layer.showToast ("FIRST");
    EXPECT_TRUE (layer.isTimerRunning());
    EXPECT_EQ (layer.getTimerInterval(), 4000);

    // A new toast replaces the old at once and runs its own four seconds.
    layer.showDeletedToast ("row");
    EXPECT_TRUE (layer.isUndoToast());
    EXPECT_EQ (layer.getTimerInterval(), 4000);

    layer.timerCallback();
    EXPECT_FALSE (layer.isToastShown());
    EXPECT_FALSE (layer.isTimerRunning());

    // A plain toast hides when clicked and undoes nothing.
    layer.showToast ("PLAIN");
    layer.mouseDown (eventOn (layer, layer.getToastBounds().getCentre().toFloat()));
    EXPECT_FALSE (layer.isToastShown());
    EXPECT_EQ (editor.undone, 0);

    // An UNDO toast without a callback just hides.
    layer.onUndo = nullptr;
    layer.showDeletedToast ("row");
    layer.mouseDown (eventOn (layer, layer.getToastBounds().getCentre().toFloat()));
    EXPECT_FALSE (layer.isToastShown());
}

// ---- drag hints -----------------------------------------------------------------------------------
// Press, drag and release on a component, as the host's listener hears them.
struct Gesture
{
    varn::FeedbackLayer& layer;
    juce::Component& on;

    juce::Point<float> down { 5, 5 }, last { 5, 5 };

    void press() { layer.mouseDown (eventOn (on, down)); }
    void drag (juce::Point<float> at = { 5, 30 }, int heldMs = 50)
    {
        last = at;
        layer.mouseDrag (eventOn (on, at, down, heldMs));
    }
    void release() { layer.mouseUp (eventOn (on, last, down, 500)); }
};

TEST (FeedbackLayer, BannerAppearsOnlyOnceTheMouseMoves)
{
    Editor editor;
    Gesture gesture { editor.layer, editor.slider };
    gesture.press();
    // A drag event without movement, 400 ms into the press (a key pressed while the mouse is
    // held still brings one): the framework calls it dragged, but the pointer has not moved.
    gesture.drag ({ 5, 5 }, 400);
    EXPECT_FALSE (editor.layer.isBannerShown());
    // 2 px soon after the press: the framework does not call that dragged yet, but it moved.
    gesture.drag ({ 5, 7 });
    EXPECT_TRUE (editor.layer.isBannerShown());

    gesture.drag();
    ASSERT_TRUE (editor.layer.isBannerShown());
    EXPECT_EQ (editor.layer.getBannerText(), "SHIFT = FINE");
    EXPECT_EQ (editor.layer.getBannerBounds(), juce::Rectangle<int> (600 / 2 - 190, 42, 380, 12));
    // The value follows the pointer: 12 right of and 26 above it, in layer coordinates.
    EXPECT_EQ (editor.layer.getValueText(), editor.slider.getTextFromValue (42.0));
    const auto pointer = editor.slider.getPosition() + juce::Point<int> (5, 30);
    EXPECT_EQ (editor.layer.getValueHintBounds().getPosition(), pointer + juce::Point<int> (12, -26));

    editor.slider.setValue (77.0);
    gesture.drag();
    EXPECT_EQ (editor.layer.getValueText(), editor.slider.getTextFromValue (77.0));

    gesture.release();
    EXPECT_FALSE (editor.layer.isBannerShown());
    EXPECT_TRUE (editor.layer.getValueText().isEmpty());
    EXPECT_TRUE (editor.layer.getValueHintBounds().isEmpty());

    // Outside a drag a panel's hint does nothing.
    editor.layer.showHint ("12.0 dB");
    EXPECT_TRUE (editor.layer.getValueText().isEmpty());
}

TEST (FeedbackLayer, BannerTexts)
{
    Editor editor;
    auto& layer = editor.layer;
    const auto bannerFor = [&layer] (juce::Component& pressed) -> juce::String
    {
        Gesture gesture { layer, pressed };
        gesture.press();
        gesture.drag();
        const auto text = layer.isBannerShown() ? layer.getBannerText() : juce::String ("(none)");
        gesture.release();
        return text;
    };

    // A slider's own hint, and no value hint beside it.
    editor.slider.getProperties().set (varn::props::dragHint, "DRAG = SWEEP");
    {
        Gesture gesture { layer, editor.slider };
        gesture.press();
        gesture.drag();
        EXPECT_EQ (layer.getBannerText(), "DRAG = SWEEP");
        EXPECT_TRUE (layer.getValueText().isEmpty());
        gesture.release();
    }
    editor.slider.getProperties().remove (varn::props::dragHint);

    // Disabled sliders (or a slider in a disabled parent) show nothing.
    editor.slider.setEnabled (false);
    EXPECT_EQ (bannerFor (editor.slider), "(none)");
    editor.slider.setEnabled (true);

    // A press inside a slider (its text box) gets the slider's texts.
    juce::Component insideSlider;
    editor.slider.addAndMakeVisible (insideSlider);
    insideSlider.setBounds (0, 0, 10, 10);
    EXPECT_EQ (bannerFor (insideSlider), "SHIFT = FINE");

    // Any other component: only its own "dragHint" counts, not a parent's.
    EXPECT_EQ (bannerFor (editor.inner), "(none)");
    editor.panel.getProperties().set (varn::props::dragHint, "DRAG = MOVE NODE");
    EXPECT_EQ (bannerFor (editor.panel), "DRAG = MOVE NODE");
    EXPECT_EQ (bannerFor (editor.inner), "(none)");

    // A slider that sits in a narrower slot of a panel with tooltips names every gesture.
    struct TipPanel : juce::Component, juce::SettableTooltipClient
    {
    } tipPanel;
    juce::Slider cellKnob;
    editor.content.addAndMakeVisible (tipPanel);
    tipPanel.setBounds (0, 200, 120, 60);
    tipPanel.addAndMakeVisible (cellKnob);
    cellKnob.setBounds (0, 0, 40, 40);
    EXPECT_EQ (bannerFor (cellKnob), varn::FeedbackLayer::allGesturesText());
    cellKnob.setBounds (0, 0, 120, 40);
    EXPECT_EQ (bannerFor (cellKnob), "SHIFT = FINE");

    // An attached slider names every gesture once both its actions are installed.
    varn::AttachedSlider attached;
    editor.content.addAndMakeVisible (attached);
    attached.setBounds (300, 200, 48, 48);
    attached.onDoubleClick = [] {};
    EXPECT_EQ (bannerFor (attached), "SHIFT = FINE");
    attached.onAltClick = [] {};
    EXPECT_EQ (bannerFor (attached), varn::FeedbackLayer::allGesturesText());
    EXPECT_EQ (varn::FeedbackLayer::allGesturesText(),
               juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
}

TEST (FeedbackLayer, ValueHintStaysTwoPixelsInside)
{
    const juce::String text ("100 %");
    const int w = static_cast<int> (juce::jlimit (36.0f, 140.0f,
                                                  varn::cachedTextWidth (varn::cachedFont (varn::fontKind::tabular, 10, true, 0.02f), text) + 14.0f));
    struct Row
    {
        juce::Point<int> mouse;
        juce::Rectangle<int> expected;
    };
    const Row rows[] {
        { { 100, 100 }, { 112, 74, w, 16 } },
        { { 598, 100 }, { 600 - 4 - w + 2, 74, w, 16 } }, // pulled left near the right edge
        { { 100, 10 }, { 112, 2, w, 16 } },               // near the top it sits at y = 2
        { { -20, 100 }, { 2, 74, w, 16 } },               // left of the layer
        { { 100, 450 }, { 112, 400 - 4 - 16 + 2, w, 16 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (varn::FeedbackLayer::valueHintBoundsFor (text, row.mouse, 600, 400), row.expected) << row.mouse.toString();

    // Long texts are capped at 140; a tiny layer clips the box to its inside.
    juce::String longText;
    for (int i = 0; i < 40; ++i)
        longText << "9";
    EXPECT_EQ (varn::FeedbackLayer::valueHintBoundsFor (longText, { 10, 100 }, 600, 400).getWidth(), 140);
    EXPECT_EQ (varn::FeedbackLayer::valueHintBoundsFor (text, { 0, 0 }, 20, 10), juce::Rectangle<int> (2, 2, 16, 6));
}

// ---- pictures -------------------------------------------------------------------------------------
// What was drawn covers the area and spills at most a shadow's 3 px beyond it.
bool covers (juce::Rectangle<int> drawn, juce::Rectangle<int> area)
{
    return drawn.contains (area) && area.expanded (3).contains (drawn);
}

TEST (FeedbackLayer, ArrowsInABannerTakeTheTwinAloneAndTheLineKeepsItsFont)
{
    // The filter response's hint: only the two arrows are Space Mono, the rest stays Barlow,
    // so the line is as wide as its Barlow pieces and the two arrows.
    StyledEditor editor;
    auto& layer = editor.layer;
    const auto hint = juce::String::fromUTF8 ("DRAG \xe2\x86\x94 = CUTOFF  \xc2\xb7  \xe2\x86\x95 = RES  \xc2\xb7  SHIFT = FINE");
    editor.slider.getProperties().set (varn::props::dragHint, hint);
    Gesture gesture { layer, editor.slider };
    gesture.press();
    gesture.drag ({ 20, 40 });
    ASSERT_TRUE (layer.isBannerShown());
    ASSERT_EQ (layer.getBannerText(), hint);

    const auto background = varn::chassis;
    const float scale = 4.0f;
    const auto image = varn::test::paintComponentToImage (layer, scale, background);
    varn::test::writeGallery ("feedback", "drag-banner-arrows", editor.content, 2.0f, background);

    // The text's ink inside the banner's frame: each row against its own fill at the left.
    const auto inner = (layer.getBannerBounds().toFloat().reduced (2.0f) * scale).toNearestInt();
    int left = inner.getRight(), right = inner.getX();
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
    {
        const auto fill = image.getPixelAt (inner.getX(), y);
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - fill.getRed()) + std::abs (c.getGreen() - fill.getGreen()) > 60)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
            }
        }
    }
    const auto font = varn::cachedFont (varn::fontKind::barlow, 8.0f, true, 0.04f);
    const float perGlyph = varn::glyphFallbackLineWidth (font, hint);
    ASSERT_GT (right, left);
    EXPECT_NEAR ((float) (right - left) / scale, perGlyph, 2.0f);
    EXPECT_GT (varn::cachedTextWidth (varn::monoFontLike (font), hint), perGlyph + 20.0f); // the whole line in the twin
    EXPECT_NEAR ((float) (left + right) / 2.0f / scale, layer.getBannerBounds().toFloat().getCentreX(), 1.5f);
    gesture.release();
}

TEST (FeedbackLayer, Gallery)
{
    StyledEditor editor;
    auto& layer = editor.layer;
    const auto background = varn::chassis;
    const auto layerImage = [&] { return varn::test::paintComponentToImage (layer, 1.0f, background); };

    layer.showToast ("EQ: ALL 6 BANDS IN USE");
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("feedback", "toast", editor.content, scale, background);
    auto image = layerImage();
    EXPECT_TRUE (covers (varn::test::changedBounds (image, background, 2), layer.getToastBounds()));

    layer.showDeletedToast ("M1 > Filter 1 cutoff");
    varn::test::writeGallery ("feedback", "toast-undo", editor.content, 2.0f, background);

    juce::String wide;
    while (toastWidthFor (wide) <= 400)
        wide << "FX POOL FULL: NOTHING COPIED ";
    layer.showToast (wide);
    varn::test::writeGallery ("feedback", "toast-long", editor.content, 2.0f, background);
    image = layerImage();
    EXPECT_EQ (varn::test::changedBounds (image, background, 2).getRight(), 14 + 360); // curtailed, not wider
    layer.hideToast();

    Gesture gesture { layer, editor.slider };
    gesture.press();
    gesture.drag ({ 20, 40 });
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("feedback", "drag-banner-value", editor.content, scale, background);
    image = layerImage();
    const auto drawn = varn::test::changedBounds (image, background, 2);
    EXPECT_TRUE (covers (drawn, layer.getBannerBounds().getUnion (layer.getValueHintBounds())));
    gesture.release();
    EXPECT_EQ (varn::test::countChangedPixels (layerImage(), background, 2), 0);
}
} // namespace
