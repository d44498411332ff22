// The undo and redo keys over the held drags of the keyboard bar (POLY, a section header), the
// GLIDE CURVE pop-up, the ROUTE page's MIDI CHAIN blocks and the SMOOTH box of a random source:
// the drag ends first, as its release would, so the undo takes back the drag itself; the rest
// of the drag and its release change nothing. Without the key each drag is one step. The readout
// a drag shows goes when the key ends the drag.
//
// The editor stands in a window and the mouse travels the framework's own dispatch, as on
// screen: the editor's step rules and its feedback layer hear every press, drag and release.
#include "EditorFixture.h"

#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/PeerPointer.h"
#include "ui/route/RouteTestKit.h"

#include <functional>

namespace
{
using varn::KeyboardBar;
using varn::NativeEditor;
using varn::test::ctrlKey;
using varn::test::deliverKey;

class HeldDrags : public varn::test::EditorFixture
{
public:
    ~HeldDrags() override
    {
        if (window != nullptr && editor != nullptr)
            window->removeChildComponent (editor.get());
        ear.reset();
        editor.reset();
        window.reset();
    }

    // A fresh processor and editor, the editor in a window of its own (drawn without OpenGL),
    // with no history.
    NativeEditor& openInWindow()
    {
        if (window != nullptr && editor != nullptr)
            window->removeChildComponent (editor.get());
        ear.reset();
        editor.reset();
        proc = std::make_unique<PALIXAudioProcessor>();
        ear = std::make_unique<varn::test::HostEar> (*proc);
        auto& ed = open();
        ed.getGlContext().detach();
        window = std::make_unique<varn::test::HeadlessWindow> (ed.getWidth(), ed.getHeight());
        window->addAndMakeVisible (ed);
        ed.setTopLeftPosition (0, 0);
        ed.undoClockMs = [this] { return now; };
        proc->undoManager.clearUndoHistory();
        return ed;
    }

    NativeEditor& ed() { return *editor; }
    PALIXAudioProcessor& processor() { return *proc; }

    void showRoute()
    {
        auto panes = editor->getPanes();
        panes.paneL = 1;
        editor->setPanes (panes, false);
    }

    void setRaw (const juce::String& id, float raw)
    {
        auto* p = proc->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }

    KeyboardBar& bar() { return editor->getKeyboard(); }

    // The GLIDE CURVE pop-up, opened by a press on the bar's glide key.
    juce::Component& openGlideCurve()
    {
        auto& b = bar();
        const juce::Point<float> key { 1070.0f, 50.0f };
        b.mouseDown (varn::test::mouseEventAt (b, key, juce::ModifierKeys::leftButtonModifier));
        b.mouseUp (varn::test::mouseEventAt (b, key));
        auto* popup = findIn<KeyboardBar::GlideCurvePopup> (*editor);
        if (popup == nullptr)
            throw std::runtime_error ("the glide key opened no pop-up");
        return *popup;
    }

    template <typename Wanted>
    static Wanted* findIn (juce::Component& root)
    {
        for (auto* c : root.getChildren())
        {
            if (auto* w = dynamic_cast<Wanted*> (c))
                return w;
            if (auto* w = findIn<Wanted> (*c))
                return w;
        }
        return nullptr;
    }

    // The parameters away from their defaults.
    juce::String soundState() const
    {
        juce::String s;
        for (auto* p : proc->getParameters())
            if (std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-5f)
                s << p->getName (32) << "=" << juce::String (p->getValue(), 5) << " ";
        return s;
    }

    // A step of another panel, closed: OSC A's pan.
    void makeStepBefore()
    {
        varn::setParameterInGesture (proc->parameters.getParameter ("op.A.pan"), 0.8f);
        palix::commitParameterStep (proc->parameters);
    }

    // Time passes and the editor's calm timer ticks (a slow drag).
    void passMs (double ms)
    {
        now += ms;
        editor->timerCallback();
    }

protected:
    juce::String undoName() const { return proc->undoManager.getUndoDescription(); }
    juce::String redoName() const { return proc->undoManager.getRedoDescription(); }
    int undoCount() const { return proc->undoManager.getUndoDescriptions().size(); }
    int redoCount() const { return proc->undoManager.getRedoDescriptions().size(); }

    std::unique_ptr<varn::test::HeadlessWindow> window;
    std::unique_ptr<varn::test::HostEar> ear; // the gestures a host hears
    double now = 100000.0;
};

// One held drag: what it is pressed on, where, how far each move goes, whether the sound
// follows while it is held, and the step it makes.
struct HeldDrag
{
    const char* name;
    std::function<juce::Component& (HeldDrags&)> show;
    std::function<juce::Point<float> (juce::Component&)> press;
    juce::Point<float> move;
    bool previews; // false: the drag shows only on screen until its release
    const char* step;
};

const std::vector<HeldDrag>& heldDrags()
{
    static const std::vector<HeldDrag> list {
        // 9 px a step down from 16 voices: 12 after two moves of 20 px.
        { "POLY stepper", [] (HeldDrags& f) -> juce::Component&
          { return f.bar().getPolyStepper(); },
          [] (juce::Component&) { return juce::Point<float> (14.0f, 12.0f); }, { 0.0f, 20.0f }, true, "POLYPHONY" },
        // 0.33 of curve a move up: 0.66 after two.
        { "GLIDE CURVE pop-up", [] (HeldDrags& f) -> juce::Component&
          { return f.openGlideCurve(); },
          [] (juce::Component&) { return juce::Point<float> (75.0f, 50.0f); }, { 0.0f, -33.0f }, true,
          "GLIDE CURVE" },
        // ARP (first of ARP > CHORD > SCALE) taken to the last place.
        { "MIDI CHAIN block", [] (HeldDrags& f) -> juce::Component&
          {
              f.showRoute();
              return f.ed().getRoutePage().chain;
          },
          [] (juce::Component& c)
          { return dynamic_cast<varn::MidiChainPanel&> (c).blockArea (0).getCentre().toFloat(); },
          { 110.0f, 0.0f }, false, "MIDI ORDER: CHORD > SCALE > ARP" },
        // The keyboard bar's ARP header dragged past CHORD.
        { "keyboard bar's ARP header", [] (HeldDrags& f) -> juce::Component&
          { return f.bar().getSectionLed (0); },
          [] (juce::Component&) { return juce::Point<float> (40.0f, 8.0f); }, { 50.0f, 0.0f }, false,
          "MIDI ORDER: CHORD > ARP > SCALE" },
        // MOD02 in its random mode, SMOOTH at 50 %: 5 % a step up.
        { "SMOOTH box of a random source", [] (HeldDrags& f) -> juce::Component&
          {
              f.setRaw ("modparam.1.rndsmooth", 0.5f);
              auto& mods = f.ed().getModSection();
              mods.selectSource (1);
              f.processor().setModParkedModeWithUndo (1, true);
              mods.getCurveEditor().refreshRandomState();
              return mods.getCurveEditor().getSmoothBox();
          },
          [] (juce::Component&) { return juce::Point<float> (40.0f, 8.0f); }, { 0.0f, -9.0f }, true,
          "MOD02 RANDOM: SMOOTH" },
    };
    return list;
}
} // namespace

TEST_F (HeldDrags, TheUndoKeyEndsTheDragFirstAndTakesItBack)
{
    for (const auto& d : heldDrags())
    {
        SCOPED_TRACE (d.name);
        openInWindow();
        auto& c = d.show (*this);
        ASSERT_TRUE (c.isShowing());
        proc->undoManager.clearUndoHistory();
        makeStepBefore();
        const auto stepBefore = undoName();
        const auto before = soundState();

        varn::test::PeerPointer mouse (*window);
        const auto at = d.press (c);
        auto pointer = at;
        const auto move = [&]
        {
            pointer += d.move;
            mouse.moveTo (c, pointer);
            proc->parameters.copyState(); // as the parameter tree's own timer does
        };
        mouse.press (c, at);
        move();
        move();
        const auto held = soundState();
        if (d.previews)
        {
            ASSERT_NE (held, before) << "the drag shows in the sound while it is held";
        }

        ASSERT_TRUE (deliverKey (c, ctrlKey ('z')));
        EXPECT_EQ (ear->openGestures, 0) << "the drag's gestures ended";
        EXPECT_EQ (soundState(), before) << "the drag was a step of its own, and that went back";
        EXPECT_EQ (undoName(), stepBefore);
        EXPECT_EQ (redoName(), juce::String (d.step));
        bar().timerCallback(); // the polls that follow the parameters
        editor->getRoutePage().timerCallback();
        varn::test::writeGallery ("undo-key-mid-drag", juce::String (d.name).toLowerCase().replace ("'s", "").replaceCharacter (' ', '-'),
                                  *editor, 1.0f, varn::chassis);

        // The rest of the held drag and its release edit nothing.
        const int undos = undoCount(), redos = redoCount();
        move();
        move();
        mouse.release (c, pointer);
        proc->parameters.copyState();
        passMs (1500.0);
        EXPECT_EQ (soundState(), before);
        EXPECT_EQ (undoCount(), undos);
        EXPECT_EQ (redoCount(), redos);

        // A drag that comes back is still the drag, as far as it had gone.
        ASSERT_TRUE (deliverKey (*editor, ctrlKey ('y')));
        EXPECT_EQ (undoName(), juce::String (d.step));
        if (d.previews)
        {
            EXPECT_EQ (soundState(), held);
        }
        else
        {
            EXPECT_NE (soundState(), before);
        }
    }
}

// The neighbour: released without a key, each drag is one step, even when it takes its time,
// and one undo takes it back.
TEST_F (HeldDrags, WithoutTheKeyEachDragIsOneStep)
{
    for (const auto& d : heldDrags())
    {
        SCOPED_TRACE (d.name);
        openInWindow();
        auto& c = d.show (*this);
        proc->undoManager.clearUndoHistory();
        makeStepBefore();
        const auto stepBefore = undoName();
        const auto before = soundState();
        const int undos = undoCount();

        varn::test::PeerPointer mouse (*window);
        const auto at = d.press (c);
        auto pointer = at;
        mouse.press (c, at);
        for (int i = 0; i < 2; ++i)
        {
            passMs (600.0); // a slow drag: more than a second in all
            pointer += d.move;
            mouse.moveTo (c, pointer);
            proc->parameters.copyState();
        }
        passMs (600.0);
        mouse.release (c, pointer);
        proc->parameters.copyState();
        passMs (1500.0);

        EXPECT_NE (soundState(), before);
        EXPECT_EQ (undoCount(), undos + 1);
        EXPECT_EQ (undoName(), juce::String (d.step));
        ASSERT_TRUE (deliverKey (*editor, ctrlKey ('z')));
        EXPECT_EQ (soundState(), before);
        EXPECT_EQ (undoName(), stepBefore);
    }
}

// The readout a drag shows beside the pointer (and the banner of its gestures) goes when the
// undo key ends the drag, and stays down for the rest of the press: it showed the drag's values,
// which the key has just taken back.
TEST_F (HeldDrags, TheKeyTakesTheDragsReadoutDown)
{
    struct Readout
    {
        const char* name;
        std::function<juce::Component& (HeldDrags&)> show;
        std::function<juce::Point<float> (juce::Component&)> press;
        juce::Point<float> move;
    };
    const Readout readouts[] = {
        { "filter-response-handle",
          [] (HeldDrags& f) -> juce::Component&
          {
              f.setRaw ("filter.0.on", 1.0f);
              return f.ed().getFilterSection().getResponseView();
          },
          [] (juce::Component& c)
          {
              // The handle is placed where the view last painted it.
              juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
              juce::Graphics g (image);
              c.paintEntireComponent (g, false);
              return dynamic_cast<varn::FilterSection::ResponseView&> (c).getHandle();
          },
          { -40.0f, 0.0f } },
        { "modulation-curve-point",
          [] (HeldDrags& f) -> juce::Component&
          {
              f.processor().setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, false); // a straight rise
              auto& mods = f.ed().getModSection();
              mods.selectSource (0);
              mods.reloadCurveEditors();
              return mods.getCurveEditor();
          },
          [] (juce::Component& c) { return dynamic_cast<varn::ModCurveEditor&> (c).pointToPixel (1.0f, 1.0f); },
          { 0.0f, 12.0f } },
        { "harmonic-bar",
          [] (HeldDrags& f) -> juce::Component& { return f.ed().getMainPage().getHarmonicSection(); },
          [] (juce::Component&) { return juce::Point<float> (40.0f, 120.0f); }, { 0.0f, 10.0f } },
        { "envelope-handle",
          [] (HeldDrags& f) -> juce::Component&
          {
              auto& mods = f.ed().getModSection();
              mods.setEnvelopeOscillator (0);
              mods.selectSource (4);
              return mods.getAmpEnvelope (0);
          },
          [] (juce::Component& c)
          {
              auto& env = dynamic_cast<varn::EnvelopeSection&> (c);
              return env.handlePoint (env.layoutGeometry(), 2);
          },
          { 8.0f, 12.0f } },
    };
    for (const auto& r : readouts)
    {
        SCOPED_TRACE (r.name);
        openInWindow();
        auto& c = r.show (*this);
        ASSERT_TRUE (c.isShowing());
        auto& layer = editor->getFeedback();
        // The whole editor with what the layer draws over it: the banner at the top and the value
        // beside the pointer (here at the top left: no real pointer moves with these presses).
        const auto picture = [&] (const char* state)
        {
            varn::test::writeGallery ("undo-key-readout", juce::String (r.name) + "-" + state, editor->getContent(), 1.0f,
                                      varn::chassis);
        };

        varn::test::PeerPointer mouse (*window);
        const auto at = r.press (c);
        auto pointer = at;
        const auto move = [&]
        {
            pointer += r.move;
            mouse.moveTo (c, pointer);
            proc->parameters.copyState();
        };
        mouse.press (c, at);
        move();
        move();
        ASSERT_TRUE (layer.isBannerShown());
        ASSERT_TRUE (layer.getValueText().isNotEmpty());
        picture ("held");

        ASSERT_TRUE (deliverKey (c, ctrlKey ('z')));
        EXPECT_FALSE (layer.isBannerShown());
        EXPECT_TRUE (layer.getValueText().isEmpty()) << layer.getValueText();
        EXPECT_TRUE (layer.getValueHintBounds().isEmpty());
        picture ("after-the-key");
        move();
        EXPECT_FALSE (layer.isBannerShown()) << "the rest of the press drags nothing";
        EXPECT_TRUE (layer.getValueText().isEmpty()) << layer.getValueText();
        mouse.release (c, pointer);

        // The next drag shows its readout again.
        mouse.press (c, r.press (c));
        pointer = r.press (c);
        move();
        EXPECT_TRUE (layer.isBannerShown());
        mouse.release (c, pointer);
    }
}
