#include "ui/mod/ModPanelFixture.h"
#include "ui/base/Palette.h"

#include "params/ParameterHelp.h"

// The envelope editor inside the modulation column: dragging its points and segments, the
// linked operator envelopes, the live voice dots and the time zoom, each checked for host
// gestures and undo steps.
namespace
{
using varn::EnvelopeSection;
using varn::test::click;
using varn::test::deliverPendingMessages;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;

const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");

class Envelope : public ModPanel
{
protected:
    Envelope()
    {
        for (const char* letter : { "A", "B", "C", "D" })
        {
            const juce::String prefix = juce::String ("env.") + letter + ".amp.";
            hostSet (prefix + "attack", 0.5f);
            hostSet (prefix + "decay", 0.5f);
            hostSet (prefix + "sustain", 0.5f);
            hostSet (prefix + "release", 0.5f);
        }
    }

    EnvelopeSection& showOsc (int k)
    {
        section.setEnvelopeOscillator (k);
        section.selectSource (4);
        return section.getAmpEnvelope (k);
    }

    void drag (EnvelopeSection& e, juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys mods = {})
    {
        e.mouseDown (mouseAt (e, from, mods));
        e.mouseDrag (mouseAt (e, from + by, mods, from));
        e.mouseUp (mouseAt (e, from + by, mods, from));
    }
};
} // namespace

TEST_F (Envelope, DrawsItsEnvelopeOverTheTimeAxis)
{
    auto& e = showOsc (0);
    EXPECT_EQ (e.getTitle(), "ENV1 " + dot + " OSC A");
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (125, 49, 449, 240));
    EXPECT_EQ (e.getProperties()["dragHint"].toString(), juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = FIT VIEW"));
    EXPECT_NEAR (e.fitSpan(), 1.5f * 1.15f, 1.0e-5f);
    const auto gm = e.layoutGeometry();
    EXPECT_FLOAT_EQ (gm.plotH, 202.0f);
    EXPECT_NEAR (gm.pxPerSec, 425.0f / 1.725f, 1.0e-3f);
    EXPECT_NEAR (e.handlePoint (gm, 1).x, 12.0f + 0.5f * gm.pxPerSec, 1.0e-3f);
    EXPECT_NEAR (e.handlePoint (gm, 2).y, 22.0f + 4.0f + 194.0f * 0.5f, 1.0e-3f);
    EXPECT_FLOAT_EQ (EnvelopeSection::curveShape (0.3f, 0.0f), 0.3f);
    EXPECT_NEAR (EnvelopeSection::curveShape (0.5f, 1.0f), std::expm1 (2.5f) / std::expm1 (5.0f), 1.0e-6f);
    EXPECT_TRUE (e.tooltipAt ({ 100, 100 }).startsWith ("ENV1 " + dot + " OSC A" + varn::tipSeparator() + "drag the points"));
    EXPECT_EQ (e.getLinkButton().getBounds(), juce::Rectangle<int> (305, 3, 132, 16));
    EXPECT_EQ (e.getZoomChip().getBounds(), juce::Rectangle<int> (375, 225, 62, 14));
    EXPECT_EQ (e.getZoomInButton().getBounds(), juce::Rectangle<int> (359, 225, 14, 14));
    EXPECT_EQ (e.getZoomOutButton().getBounds(), juce::Rectangle<int> (343, 225, 14, 14));
    EXPECT_EQ (e.getTimeScroller().getBounds(), juce::Rectangle<int> (12, 225, 323, 14));

    auto& env3 = section.getModEnvelope (1);
    EXPECT_FALSE (env3.getLinkButton().isVisible());
    EXPECT_EQ (env3.getColour(), varn::modSourceColour (14));
    gallery ("env1-a");
}

// With A, D and R at 0.176 s the view spans about 0.607 s (700 px a second): the 600ms line
// stands at x 432, too close to the right edge for its label, which then reads to its left.
TEST_F (Envelope, TimeLabelsStayInsideTheEditor)
{
    for (const char* stage : { "attack", "decay", "release" })
        hostSet (juce::String ("env.A.amp.") + stage, 0.176f);
    auto& e = showOsc (0);
    const auto gm = e.layoutGeometry();
    ASSERT_NEAR (12.0f + 0.6f * gm.pxPerSec, 432.0f, 1.0f);
    const auto image = varn::test::paintComponentToImage (e, 1.0f);
    const auto labelInk = [&] (int x0, int x1)
    {
        int n = 0;
        for (int y = (int) gm.plotH + 6; y < (int) gm.plotH + 17; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() > 100 && std::abs (pixel.getRed() - varn::dimText.getRed()) + std::abs (pixel.getGreen() - varn::dimText.getGreen())
                                                  + std::abs (pixel.getBlue() - varn::dimText.getBlue()) < 60)
                    ++n;
            }
        return n;
    };
    EXPECT_EQ (labelInk (434, e.getWidth()), 0) << "nothing runs off the edge";
    EXPECT_GT (labelInk (395, 430), 20) << "600ms, left of its line";
    EXPECT_GT (labelInk (363, 371), 5) << "500ms, right of its line (the release end point covers its tail here)";
    gallery ("env1-a-short");
}

TEST_F (Envelope, DraggingPointsAndSegmentsIsOneGestureEach)
{
    auto& e = showOsc (0);
    hostSet ("env.A.amp.sustain", 1.0f);
    auto gm = e.layoutGeometry();
    EXPECT_FALSE (e.handleShown (gm, 5)); // no decay to bend at full sustain

    varn::test::HostEar ear (p);
    drag (e, e.handlePoint (gm, 2), { 0.0f, gm.plotH - 8.0f });
    EXPECT_NEAR (plain ("env.A.amp.sustain"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (plain ("env.A.amp.decay"), 0.5f, 1.0e-3f);
    EXPECT_FALSE (e.handleShown (e.layoutGeometry(), 6)); // no release to bend at zero sustain
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_FALSE (undoSteps (p).empty());
    EXPECT_EQ (e.getGrabbed(), 0);

    hostSet ("env.A.amp.sustain", 1.0f);
    gm = e.layoutGeometry();
    drag (e, e.handlePoint (gm, 2), { 0.0f, gm.plotH - 8.0f }, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (plain ("env.A.amp.sustain"), 0.9f, 1.0e-3f);

    hostSet ("env.A.amp.sustain", 0.5f);
    hostSet ("env.A.amp.acurve", 0.0f);
    hostSet ("env.A.amp.dcurve", 0.0f);
    gm = e.layoutGeometry();
    drag (e, e.handlePoint (gm, 4), { 0.0f, 125.0f });
    EXPECT_NEAR (plain ("env.A.amp.acurve"), 1.0f, 1.0e-3f);
    gm = e.layoutGeometry();
    drag (e, e.handlePoint (gm, 5), { 0.0f, 125.0f });
    EXPECT_NEAR (plain ("env.A.amp.dcurve"), -1.0f, 1.0e-3f);

    // The attack point moves by the frozen scale: 100 px at the span the drag started with.
    gm = e.layoutGeometry();
    const float secondsPerPixel = e.fitSpan() / 425.0f;
    drag (e, e.handlePoint (gm, 1), { 100.0f, 0.0f });
    EXPECT_NEAR (plain ("env.A.amp.attack"), 0.5f + 100.0f * secondsPerPixel, 2.0e-3f);

    // A press far from every point and segment grabs nothing.
    p.undoManager.clearUndoHistory();
    e.mouseDown (mouseAt (e, { 430.0f, 30.0f }));
    EXPECT_EQ (e.getGrabbed(), 0);
    e.mouseUp (mouseAt (e, { 430.0f, 30.0f }));
    EXPECT_TRUE (undoSteps (p).empty());
}

TEST_F (Envelope, LinkedOperatorEnvelopesEditTogether)
{
    for (const char* letter : { "A", "B", "C" })
        hostSet (juce::String ("env.") + letter + ".amp.link", 1.0f);
    hostSet ("env.D.amp.link", 0.0f);
    auto& e = showOsc (1);
    EXPECT_FALSE (e.isAmpLinkOn());
    EXPECT_FALSE (e.getLinkButton().linked);
    e.toggleAmpLink();
    EXPECT_TRUE (e.isAmpLinkOn());
    EXPECT_TRUE (e.getLinkButton().linked);
    EXPECT_EQ (undoSteps (p), "LINK OSC AMPS ON");
    p.undoManager.clearUndoHistory();

    const auto gm = e.layoutGeometry();
    drag (e, e.handlePoint (gm, 1), { 40.0f, 0.0f });
    const float attack = normalised ("env.B.amp.attack");
    for (const char* letter : { "A", "C", "D" })
        EXPECT_FLOAT_EQ (normalised (juce::String ("env.") + letter + ".amp.attack"), attack) << letter;
    EXPECT_EQ (undoSteps (p), "OSC B ENV ATTACK (LINKED)");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (plain ("env.D.amp.attack"), 0.5f, 1.0e-4f);

    // A typed value of a knob reaches the twins as one named step.
    p.undoManager.clearUndoHistory();
    auto* release = e.knobs()[3];
    ASSERT_TRUE (release->commitTypedValue ("1.2s"));
    EXPECT_NEAR (plain ("env.C.amp.release"), plain ("env.B.amp.release"), 1.0e-4f);
    EXPECT_EQ (undoSteps (p), "OSC B ENV RELEASE (LINKED)");

    p.undoManager.clearUndoHistory();
    click (e.getLinkButton(), { 50.0f, 8.0f });
    EXPECT_FALSE (e.isAmpLinkOn());
    EXPECT_EQ (plain ("env.A.amp.link"), 0.0f);
    EXPECT_EQ (undoSteps (p), "LINK OSC AMPS OFF");
    gallery ("env1-b-link-off");
}

TEST_F (Envelope, LiveDotsSitOnTheirStage)
{
    auto& e = showOsc (0);
    auto publish = [this] (int i, int stage, float level, float position, bool releasing, bool inAttack = false) {
        auto& d = p.opEnvDots[(size_t) i];
        d.stage = stage;
        d.level = level;
        d.position = position;
        d.releasing = releasing;
        d.releasedInAttack = inAttack;
    };
    // The envelope's own stage numbers: 1 attack, 2 decay, 3 sustain, 4 release, 0 idle.
    publish (0, 3, 0.1f, 0.0f, false); // sustain: on the sustain point whatever its level
    publish (1, 4, 0.75f, 0.0f, true); // released above the sustain: on the decay segment
    publish (2, 1, 0.5f, 0.0f, false);
    publish (3, 0, 0.5f, 0.0f, false); // idle: no dot
    publish (4, 9, 0.5f, 0.0f, false); // no such stage: dropped
    publish (5, 4, 0.4f, 0.0f, true, true); // released during the attack: on the attack segment
    p.opEnvDotCount = 6;
    e.timerCallback();
    const auto& dots = e.getLiveDots();
    ASSERT_EQ (dots.size(), 4u);
    const auto gm = e.layoutGeometry();
    EXPECT_EQ (e.dotPosition (gm, dots[0]), e.handlePoint (gm, 2));
    const auto onDecay = e.dotPosition (gm, dots[1]);
    EXPECT_GT (onDecay.x, e.handlePoint (gm, 1).x);
    EXPECT_LT (onDecay.x, e.handlePoint (gm, 2).x);
    EXPECT_NEAR (onDecay.y, 26.0f + 194.0f * 0.25f, 0.5f);
    const auto onAttack = e.dotPosition (gm, dots[2]);
    EXPECT_NEAR (onAttack.y, 26.0f + 194.0f * 0.5f, 0.5f);
    EXPECT_LT (onAttack.x, e.handlePoint (gm, 1).x);
    EXPECT_TRUE (dots[3].releaseFlag);
    const auto releasedInAttack = e.dotPosition (gm, dots[3]);
    EXPECT_NEAR (releasedInAttack.y, 26.0f + 194.0f * 0.6f, 0.5f);
    EXPECT_LT (releasedInAttack.x, e.handlePoint (gm, 1).x);
    gallery ("env1-a-dots");
    p.opEnvDotCount = 0;
    e.timerCallback();
    EXPECT_TRUE (e.getLiveDots().empty());
}

TEST_F (Envelope, OnlyTheShowingModEnvelopeIsMarkedVisible)
{
    section.selectSource (6);
    EXPECT_EQ (p.editorModEnvShown.load(), 1);
    EXPECT_TRUE (section.getModEnvelope (1).isTimerRunning());
    EXPECT_FALSE (section.getModEnvelope (0).isTimerRunning());
    EXPECT_FALSE (section.getAmpEnvelope (0).isTimerRunning());
    section.selectSource (5);
    EXPECT_EQ (p.editorModEnvShown.load(), 0);
    section.setVisible (false);
    EXPECT_EQ (p.editorModEnvShown.load(), -1);
    EXPECT_FALSE (section.getModEnvelope (0).isTimerRunning());
    section.setVisible (true);
    EXPECT_EQ (p.editorModEnvShown.load(), 0);
    section.selectSource (0);
    EXPECT_EQ (p.editorModEnvShown.load(), -1);
}

TEST_F (Envelope, ZoomsAndScrollsTheViewOnly)
{
    auto& e = showOsc (0);
    const float fit = e.fitSpan();
    auto& scroller = e.getTimeScroller();
    click (scroller, { 200.0f, 7.0f }); // the thumb fills the track: nothing to page
    EXPECT_FALSE (e.isZoomed());

    e.zoomAroundCentre (0.6666667f); // never past FIT with the keys
    EXPECT_FALSE (e.isZoomed());
    EXPECT_EQ (e.getZoomChip().getButtonText(), "FIT");

    e.getZoomInButton().triggerClick();
    deliverPendingMessages();
    EXPECT_TRUE (e.isZoomed());
    EXPECT_NEAR (e.currentSpan(), fit / 1.5f, 1.0e-4f);
    EXPECT_NEAR (e.viewStartTime(), (fit - fit / 1.5f) / 2.0f, 1.0e-4f);
    EXPECT_EQ (e.getZoomChip().getButtonText(), "ZOOM 1.5x");
    gallery ("env1-zoomed");

    // Paging and dragging the thumb scroll the view, never past the end.
    const auto thumb = e.getTimeScroller().thumbBounds();
    EXPECT_LT (thumb.getWidth(), 321.0f);
    click (scroller, { thumb.getRight() + 10.0f, 7.0f });
    EXPECT_NEAR (e.viewStartTime(), fit - fit / 1.5f, 1.0e-4f);
    scroller.mouseDown (mouseAt (scroller, e.getTimeScroller().thumbBounds().getCentre()));
    EXPECT_TRUE (scroller.dragging);
    scroller.mouseDrag (mouseAt (scroller, { 0.0f, 7.0f }, {}, e.getTimeScroller().thumbBounds().getCentre()));
    scroller.mouseUp (mouseAt (scroller, { 0.0f, 7.0f }));
    EXPECT_FLOAT_EQ (e.viewStartTime(), 0.0f);

    e.getZoomOutButton().triggerClick();
    deliverPendingMessages();
    EXPECT_FALSE (e.isZoomed());
    EXPECT_EQ (e.getZoomChip().getButtonText(), "FIT");

    // The wheel zooms out past FIT up to 30 s; a view at 0 within 1 % of FIT is FIT.
    for (int i = 0; i < 20; ++i)
        e.mouseWheelMove (mouseAt (e, { 200.0f, 100.0f }), { 0.0f, -0.5f, false, false, false });
    EXPECT_FLOAT_EQ (e.currentSpan(), 30.0f);
    e.setView (0.0f, fit * 1.005f);
    EXPECT_FALSE (e.isZoomed());

    // Editing at FIT follows the new span, except while a drag holds the scale.
    const auto gm = e.layoutGeometry();
    e.mouseDown (mouseAt (e, e.handlePoint (gm, 3)));
    e.mouseDrag (mouseAt (e, e.handlePoint (gm, 3) + juce::Point<float> (60.0f, 0.0f), {}, e.handlePoint (gm, 3)));
    EXPECT_FLOAT_EQ (e.currentSpan(), fit);
    e.zoomAroundCentre (1.5f); // refused while a handle is held
    EXPECT_FALSE (e.isZoomed());
    e.mouseUp (mouseAt (e, e.handlePoint (gm, 3)));
    EXPECT_GT (e.currentSpan(), fit);
    e.mouseDoubleClick (mouseAt (e, { 200.0f, 100.0f }));
    EXPECT_FALSE (e.isZoomed());
}

// A drag whose release never arrived (the window lost the mouse) ends at the next press, as
// its release would have: its gestures close and its step keeps its name, and the next press
// starts from the values as they are, whether it grabs another handle or nothing.
TEST_F (Envelope, APressAfterALostReleaseEndsTheOldGrabFirst)
{
    struct Case
    {
        int lostHandle;     // dragged, never released
        bool nextOnHandle;  // the next press: on the attack peak, or on empty space
        const char* steps;
    };
    const Case cases[] = { { 1, false, "OSC B ENV ATTACK (LINKED)" },
                           { 3, true, "OSC B ENV ATTACK (LINKED) | OSC B ENV RELEASE (LINKED)" } };
    for (const auto& k : cases)
    {
        for (const char* letter : { "A", "B", "C", "D" })
        {
            hostSet (juce::String ("env.") + letter + ".amp.link", 1.0f);
            hostSet (juce::String ("env.") + letter + ".amp.attack", 0.002f);
            hostSet (juce::String ("env.") + letter + ".amp.release", 0.5f);
        }
        auto& e = showOsc (1);
        varn::test::HostEar ear (p);
        const auto lost = e.handlePoint (e.layoutGeometry(), k.lostHandle);
        e.mouseDown (mouseAt (e, lost));
        e.mouseDrag (mouseAt (e, lost + juce::Point<float> (60.0f, 0.0f), {}, lost));
        const float attack = plain ("env.B.amp.attack"), release = plain ("env.B.amp.release");
        ASSERT_TRUE (k.lostHandle == 1 ? attack > 0.05f : release > 0.6f);

        // The attack peak stays within a pixel of the left edge at 2 ms, whatever the span.
        const auto next = k.nextOnHandle ? e.handlePoint (e.layoutGeometry(), 1) : juce::Point<float> (430.0f, 30.0f);
        e.mouseDown (mouseAt (e, next));
        EXPECT_EQ (e.getGrabbed(), k.nextOnHandle ? 1 : 0);
        EXPECT_EQ (ear.openGestures, k.nextOnHandle ? 4 : 0) << "the old grab's gestures are closed";
        p.undoManager.beginUnnamedTransaction(); // as the editor does after every press
        e.mouseDrag (mouseAt (e, next + juce::Point<float> (20.0f, 0.0f), {}, next));
        e.mouseUp (mouseAt (e, next + juce::Point<float> (20.0f, 0.0f), {}, next));

        EXPECT_NEAR (plain ("env.B.amp.release"), release, 1.0e-6f);
        if (k.nextOnHandle)
            EXPECT_GT (plain ("env.B.amp.attack"), 0.05f);
        else
            EXPECT_NEAR (plain ("env.B.amp.attack"), attack, 1.0e-6f) << "a drag from empty space moves nothing";
        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_EQ (ear.begins, ear.ends);
        EXPECT_EQ (ear.ungestured, 0);
        EXPECT_EQ (undoSteps (p), k.steps);
        while (p.undoManager.canUndo())
            ASSERT_TRUE (p.undoManager.undo());
        for (const char* letter : { "A", "B", "C", "D" })
        {
            EXPECT_NEAR (plain (juce::String ("env.") + letter + ".amp.attack"), 0.002f, 1.0e-6f) << letter;
            EXPECT_NEAR (plain (juce::String ("env.") + letter + ".amp.release"), 0.5f, 1.0e-6f) << letter;
        }
    }
}

// A grab whose release never arrived ends as its release would when its section goes from
// the screen, whichever way: another osc's envelope shown, the modulation column hidden, the
// section destroyed with the editor. Its gestures close and its step keeps its name; a
// release arriving after that changes nothing more.
TEST_F (Envelope, AGrabWithoutItsReleaseEndsWhenTheSectionIsHiddenOrDestroyed)
{
    for (const char* letter : { "A", "B", "C", "D" })
        hostSet (juce::String ("env.") + letter + ".amp.link", 1.0f);
    const auto grabAndDrag = [this] (EnvelopeSection& e) {
        const auto from = e.handlePoint (e.layoutGeometry(), 1);
        e.mouseDown (mouseAt (e, from));
        e.mouseDrag (mouseAt (e, from + juce::Point<float> (40.0f, 0.0f), {}, from));
        return from;
    };
    const std::function<void (EnvelopeSection&)> hides[] = {
        [this] (EnvelopeSection&) { showOsc (2); },
        [this] (EnvelopeSection&) { section.setVisible (false); },
    };
    // The ATTACK knob dragged 30 px up, with the knob's own gesture and its twins'.
    const auto knobDrag = [] (EnvelopeSection& e) {
        auto& knob = e.knobs()[0]->getKnob();
        const auto at = knob.getLocalBounds().getCentre().toFloat();
        static_cast<juce::Component&> (knob).mouseDown (mouseAt (knob, at));
        static_cast<juce::Component&> (knob).mouseDrag (mouseAt (knob, at.translated (0.0f, -30.0f), {}, at));
        return at;
    };
    for (const bool onKnob : { false, true })
        for (const auto& hide : hides)
        {
            hostSet ("env.B.amp.attack", 0.5f);
            section.setVisible (true);
            auto& e = showOsc (1);
            varn::test::HostEar ear (p);
            const auto from = onKnob ? knobDrag (e) : grabAndDrag (e);
            ASSERT_EQ (ear.openGestures, 4);
            hide (e);
            EXPECT_EQ (e.getGrabbed(), 0);
            EXPECT_EQ (ear.openGestures, 0);
            EXPECT_EQ (undoSteps (p), "OSC B ENV ATTACK (LINKED)");
            const float attack = plain ("env.B.amp.attack");
            EXPECT_GT (attack, 0.5f);

            // The release comes late, after more movement: nothing moves, nothing opens.
            juce::Component& target = onKnob ? static_cast<juce::Component&> (e.knobs()[0]->getKnob()) : e;
            target.mouseDrag (mouseAt (target, from + juce::Point<float> (90.0f, -60.0f), {}, from));
            target.mouseUp (mouseAt (target, from + juce::Point<float> (90.0f, -60.0f), {}, from));
            EXPECT_FLOAT_EQ (plain ("env.B.amp.attack"), attack);
            EXPECT_EQ (ear.begins, ear.ends);
            EXPECT_EQ (undoSteps (p), "OSC B ENV ATTACK (LINKED)");
            p.undoManager.clearUndoHistory();
        }

    // Shown again without a grab, then hidden: no step, no gesture.
    section.setVisible (true);
    showOsc (1);
    {
        varn::test::HostEar ear (p);
        showOsc (3);
        section.setVisible (false);
        EXPECT_EQ (ear.begins, 0);
        EXPECT_TRUE (undoSteps (p).empty());
    }

    // Destroyed with its grab (the editor closing).
    section.setVisible (true);
    hostSet ("env.B.amp.attack", 0.5f);
    varn::test::HostEar ear (p);
    {
        EnvelopeSection alone (p, 1, "ENV1 " + dot + " OSC B", -1, {});
        host.addAndMakeVisible (alone);
        alone.setBounds (0, 0, 449, 240);
        grabAndDrag (alone);
        ASSERT_EQ (ear.openGestures, 4);
    }
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_GT (plain ("env.B.amp.attack"), 0.5f);
    EXPECT_EQ (undoSteps (p), "OSC B ENV ATTACK (LINKED)");
}
