// The undo and redo keys over the FX unit editors. While a drag is held, the drag ends first, as
// its release would, so the undo takes back the drag itself and the step before it stays; the
// rest of the held drag and its release change nothing, and no gesture stays open: the same for
// every unit editor with a drag and for the unit knobs under a mode the step before set. After
// every undo and redo the editors show the model, and the next drag starts from the true spot.
// The drags of the other panels that hold a step open (an envelope handle, the filter's handle,
// a point of a modulation curve) follow the same rule.
#include "EditorFixture.h"

#include "processor/UndoManager.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/IrFiles.h"
#include "ui/fx/editors/CrossoverEditor.h"
#include "ui/fx/editors/DynCurveEditor.h"
#include "ui/fx/editors/EqBandEditor.h"
#include "ui/fx/editors/GaterStepEditor.h"
#include "ui/fx/editors/ResonatorEditor.h"

#include <functional>

namespace
{
using varn::FxSlotStrip;
using varn::NativeEditor;
using varn::test::ctrlKey;
using varn::test::deliverKey;
using varn::test::makeMouseEvent;
namespace fxt = palix::fxtype;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };

class UndoKeysOverUnitEditors : public varn::test::EditorFixture
{
protected:
    void setRaw (const juce::String& id, float raw)
    {
        auto* p = proc->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (raw));
    }

    // A fresh processor and editor with the unit alone in slot 0, the FX page shown and no history.
    FxSlotStrip& unit (int type)
    {
        editor.reset();
        proc = std::make_unique<PALIXAudioProcessor>();
        for (int s = 0; s < 30; ++s)
            setRaw ("fx." + juce::String (s) + ".type", (float) (s == 0 ? type : fxt::none));
        setRaw ("fx.stackBound0", 1.0f);
        setRaw ("fx.stackBound1", 1.0f);
        auto& ed = open();
        varn::test::click (ed.getLeftTab (1));
        ed.getFxPage().timerCallback();
        proc->undoManager.clearUndoHistory();
        return ed.getFxPage().strip (0);
    }

    // Everything of slot 0 that an edit can change: its parameters and its unit models.
    juce::String slotState() const
    {
        juce::String s;
        for (auto* p : proc->getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p); r != nullptr && r->paramID.startsWith ("fx.0."))
                s << r->paramID << "=" << juce::String (r->getValue(), 5) << " ";
        s << "\neq " << proc->getFxEqBands (0).toText() << "\ndyn " << proc->getFxDynCurve (0).toText() << "\ngater "
          << proc->getFxGaterPattern (0).toText() << "\nres " << proc->getFxResonatorModel (0).toText() << "\nir "
          << proc->getFxIrPath (0).path << "\nrows "
          << juce::JSON::toString (editor->getModAssignStore().serialiseAssignRows(), true); // as the rings show them
        return s;
    }

    juce::String undoName() const { return proc->undoManager.getUndoDescription(); }
    juce::String redoName() const { return proc->undoManager.getRedoDescription(); }
};

// One held drag: the step the user made before it, where the press lands and how far each of
// its moves goes, and the step its release makes.
struct Drag
{
    const char* name;
    int type;
    std::function<void (FxSlotStrip&)> stepBefore;
    std::function<juce::Component& (FxSlotStrip&)> target;
    std::function<juce::Point<float> (FxSlotStrip&)> press;
    juce::Point<float> move;
    const char* step; // the drag's own step; empty when the drag shows its edit only at the release
};

juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

juce::Point<float> resonatorKey (FxSlotStrip& s, int note)
{
    auto& o = *s.resOverlay;
    const auto r = o.keyRect (note - o.getViewStart());
    return { r.getCentreX(), FxSlotStrip::ResOverlay::isBlackKey (note) ? 140.0f : 170.0f };
}

juce::Point<float> resonatorSpot (FxSlotStrip& s, int id)
{
    for (const auto& h : s.resOverlay->hotSpots())
        if (h.id == id)
            return h.area.getCentre();
    ADD_FAILURE() << "no hot spot " << id;
    return {};
}

void clickAt (juce::Component& c, juce::Point<float> p)
{
    c.mouseDown (makeMouseEvent (c, { p, left, p }));
    c.mouseUp (makeMouseEvent (c, { p, left, p }));
}

const std::vector<Drag>& drags()
{
    static irtest::TempFolder folder;
    static const juce::File hall = []
    {
        const auto f = folder.file ("hall.wav");
        juce::AudioBuffer<float> audio (2, 4800);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4800; ++i)
                audio.setSample (c, i, std::pow (0.99f, (float) i) * std::cos (0.05f * (float) i));
        irtest::writeWav (f, audio, 48000.0);
        return f;
    }();

    static const std::vector<Drag> list {
        { "EQ band", fxt::eq, [] (FxSlotStrip& s) { s.selectEqBand (2); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.eqOverlay; },
          [] (FxSlotStrip& s) { return s.eqOverlay->bandPoint (2); }, { 8.0f, -6.0f }, "EQ: MOVE BAND 3" },
        { "MULTIBAND crossover", fxt::multiband, [] (FxSlotStrip& s) { s.toggleMultibandSolo (0); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.mbOverlay; },
          [] (FxSlotStrip& s)
          {
              auto& o = *s.mbOverlay;
              return juce::Point<float> (o.xForHz (o.crossoverHz (0)), o.scene.plot.getCentreY());
          },
          { 6.0f, 0.0f }, "FX: MULTIBAND XOVER LOW" },
        { "DYNAMICS level", fxt::dynamics, [] (FxSlotStrip& s) { s.setTriggerMode (1); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.dynOverlay; },
          [] (FxSlotStrip& s) { return s.dynOverlay->levelHandleBounds (0).getCentre(); }, { 20.0f, 0.0f },
          "FX: DYNAMICS INPUT" },
        { "DYNAMICS curve point", fxt::dynamics, [] (FxSlotStrip& s) { s.setTriggerMode (1); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.dynOverlay; },
          [] (FxSlotStrip& s) { return s.dynOverlay->pointView (s.dynOverlay->curve, 0); }, { 0.0f, -8.0f },
          "DYNAMICS: MOVE POINT" },
        { "GATER bars", fxt::gater, [] (FxSlotStrip& s) { s.setGaterMode (0); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.gaterOverlay; },
          [] (FxSlotStrip& s)
          {
              const auto r = s.gaterOverlay->barArea();
              const float w = r.getWidth() / (float) s.gaterOverlay->pattern.steps;
              return juce::Point<float> (r.getX() + 4.5f * w, r.getBottom() - 0.75f * r.getHeight());
          },
          { 9.0f, 0.0f }, "GATER: DRAW STEPS" },
        { "GATER step count", fxt::gater, [] (FxSlotStrip& s) { s.setGaterMode (0); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.gaterOverlay; },
          [] (FxSlotStrip& s) { return s.gaterOverlay->headerBoxes()[FxSlotStrip::GaterOverlay::countItem].getCentre(); },
          { 0.0f, -6.0f }, "GATER: 18 STEPS" },
        { "RESONATOR FREQ", fxt::resonator,
          [] (FxSlotStrip& s) { clickAt (*s.resOverlay, resonatorSpot (s, 17)); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.resOverlay; },
          [] (FxSlotStrip& s) { return s.resOverlay->freqHandleRect().getCentre(); }, { 12.0f, 0.0f },
          "RESONATOR: FREQ" },
        { "RESONATOR note key", fxt::resonator,
          [] (FxSlotStrip& s) { clickAt (*s.resOverlay, resonatorSpot (s, 17)); },
          [] (FxSlotStrip& s) -> juce::Component& { return *s.resOverlay; },
          [] (FxSlotStrip& s) { return resonatorKey (s, s.resOverlay->rootKey()); }, { -7.0f, 0.0f }, "" },
        { "TRANSIENT knob after its trigger tab", fxt::transient, [] (FxSlotStrip& s) { s.setTriggerMode (1); },
          [] (FxSlotStrip& s) -> juce::Component& { return s.knob (0); },
          [] (FxSlotStrip& s) { return centreOf (s.knob (0)); }, { 10.0f, -10.0f }, nullptr },
        { "DEGRADE knob after its engine tab", fxt::degrade, [] (FxSlotStrip& s) { s.setDegradeEngine (1); },
          [] (FxSlotStrip& s) -> juce::Component& { return s.knob (3); },
          [] (FxSlotStrip& s) { return centreOf (s.knob (3)); }, { 10.0f, -10.0f }, nullptr },
        { "PITCH knob after its mode tab", fxt::pitch, [] (FxSlotStrip& s) { s.setPitchMode (1); },
          [] (FxSlotStrip& s) -> juce::Component& { return s.knob (0); },
          [] (FxSlotStrip& s) { return centreOf (s.knob (0)); }, { 10.0f, -10.0f }, nullptr },
        { "FX knob's modulation ring", fxt::delay,
          [] (FxSlotStrip& s)
          {
              auto& rows = varn::findModAssignHost (s)->getModAssignStore();
              rows.addRow (std::max (rows.selectedSource, 0), "fx.0.p0");
          },
          [] (FxSlotStrip& s) -> juce::Component& { return s.knob (0); },
          [] (FxSlotStrip& s) { return juce::Point<float> ((float) s.knob (0).getWidth() / 2.0f, 1.0f); }, { 0.0f, -6.0f },
          "Mod depth ENV1 A > DELAY \xc2\xb7 TIME" },
        { "REVERB knob after an IR", fxt::reverb,
          [] (FxSlotStrip& s) { s.setIrFile (hall.getFullPathName()); },
          [] (FxSlotStrip& s) -> juce::Component& { return s.knob (0); },
          [] (FxSlotStrip& s) { return centreOf (s.knob (0)); }, { 10.0f, -10.0f }, nullptr },
    };
    return list;
}
} // namespace

TEST_F (UndoKeysOverUnitEditors, AHeldDragEndsFirstInEveryUnitEditor)
{
    for (const auto& d : drags())
    {
        SCOPED_TRACE (d.name);
        auto& strip = unit (d.type);
        if (d.type == fxt::reverb)
        {
            proc->parameters.getParameter ("fx.0.p5")->setValueNotifyingHost (0.9f); // the IR algorithm
            strip.relayoutKnobs();
        }
        if (d.type == fxt::gater)
            setRaw ("fx.0.p9", 0.0f); // LFO: the step before switches to STEPS
        if (d.type == fxt::resonator)
        {
            auto model = proc->getFxResonatorModel (0);
            model.filterOn = true;
            proc->setFxResonatorModel (0, model, false);
        }
        editor->getFxPage().timerCallback();
        strip.syncFromModel();
        proc->undoManager.clearUndoHistory();

        const auto first = slotState();
        d.stepBefore (strip);
        const auto stepBefore = undoName();
        ASSERT_TRUE (stepBefore.isNotEmpty());
        const auto before = slotState();
        ASSERT_NE (before, first);

        auto& c = d.target (strip);
        ASSERT_TRUE (c.isVisible());
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            slider->setPopupDisplayEnabled (false, false, nullptr);
        const auto at = d.press (strip);
        ASSERT_FALSE (at.isOrigin());
        auto pointer = at;
        const auto move = [&]
        {
            pointer += d.move;
            c.mouseDrag (makeMouseEvent (c, { pointer, left, at, true }));
            proc->parameters.copyState(); // as the parameter tree's own timer does
        };
        c.mouseDown (makeMouseEvent (c, { at, left, at }));
        move();
        move();
        const auto held = slotState();
        const bool previews = d.step == nullptr || *d.step != 0;
        if (previews)
        {
            ASSERT_NE (held, before) << "the drag shows its edit while it is held";
        }

        ASSERT_TRUE (deliverKey (c, ctrlKey ('z')));
        EXPECT_EQ (proc->fxGestureWatch.activeGestures.load(), 0) << "the drag's gestures ended";
        if (previews)
        {
            // The drag was a step of its own, and that is what went back.
            EXPECT_EQ (slotState(), before);
            EXPECT_EQ (undoName(), stepBefore);
            if (d.step != nullptr)
            {
                EXPECT_EQ (redoName(), juce::String::fromUTF8 (d.step));
            }
        }
        else
        {
            // Nothing of the drag had reached the unit: it is dropped, and the key undoes the step before.
            EXPECT_EQ (slotState(), first);
            EXPECT_EQ (redoName(), stepBefore);
        }

        varn::test::writeGallery ("fx-undo-key-mid-drag", juce::String (d.name).toLowerCase().replaceCharacter (' ', '-'),
                                  strip, 2.0f, juce::Colour (0xff111012));

        // The rest of the held drag and its release edit nothing.
        const auto afterKey = slotState();
        const int undos = proc->undoManager.getUndoDescriptions().size();
        const int redos = proc->undoManager.getRedoDescriptions().size();
        move();
        move();
        c.mouseUp (makeMouseEvent (c, { pointer, left, at, true }));
        proc->parameters.copyState();
        editor->getFxPage().timerCallback();
        EXPECT_EQ (slotState(), afterKey);
        EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), undos);
        EXPECT_EQ (proc->undoManager.getRedoDescriptions().size(), redos);

        if (previews)
        {
            // Redo brings the drag back as far as it had gone, then undo and undo go back to the start.
            ASSERT_TRUE (deliverKey (c, ctrlKey ('z', juce::ModifierKeys::shiftModifier)));
            EXPECT_EQ (slotState(), held);
            ASSERT_TRUE (deliverKey (*editor, ctrlKey ('z')));
            ASSERT_TRUE (deliverKey (*editor, ctrlKey ('z')));
            EXPECT_EQ (slotState(), first);
        }
    }
}

// Each editor's drag released, then undone and redone by the keys: what the editor shows is the
// processor's model each time (the EQ's selected band lives in its parameters, whose undo no
// model setter reports).
TEST_F (UndoKeysOverUnitEditors, EditorsShowTheModelAfterEveryUndoAndRedo)
{
    struct Shown
    {
        const char* name;
        int type;
        std::function<juce::Component& (FxSlotStrip&)> target;
        std::function<juce::Point<float> (FxSlotStrip&)> press;
        juce::Point<float> move;
        std::function<bool (FxSlotStrip&, PALIXAudioProcessor&)> showsModel;
    };
    const Shown cases[] = {
        { "EQ", fxt::eq, [] (FxSlotStrip& s) -> juce::Component& { return *s.eqOverlay; },
          [] (FxSlotStrip& s) { return s.eqOverlay->bandPoint (1); }, { 8.0f, -8.0f },
          [] (FxSlotStrip& s, PALIXAudioProcessor& p) { return s.eqOverlay->bands.equals (p.getFxEqBandsLive (0)); } },
        { "GATER", fxt::gater, [] (FxSlotStrip& s) -> juce::Component& { return *s.gaterOverlay; },
          [] (FxSlotStrip& s) { return s.gaterOverlay->barArea().getCentre(); }, { 9.0f, 4.0f },
          [] (FxSlotStrip& s, PALIXAudioProcessor& p) { return s.gaterOverlay->pattern == p.getFxGaterPattern (0); } },
        { "DYNAMICS", fxt::dynamics, [] (FxSlotStrip& s) -> juce::Component& { return *s.dynOverlay; },
          [] (FxSlotStrip& s) { return s.dynOverlay->pointView (s.dynOverlay->curve, 0); }, { 0.0f, -8.0f },
          [] (FxSlotStrip& s, PALIXAudioProcessor& p) { return s.dynOverlay->curve == p.getFxDynCurve (0); } },
        { "RESONATOR", fxt::resonator, [] (FxSlotStrip& s) -> juce::Component& { return *s.resOverlay; },
          [] (FxSlotStrip& s) { return resonatorKey (s, s.resOverlay->rootKey()); }, { -7.0f, 0.0f },
          [] (FxSlotStrip& s, PALIXAudioProcessor& p)
          { return s.resOverlay->viewState().model.equals (p.getFxResonatorModel (0)); } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto& strip = unit (k.type);
        if (k.type == fxt::gater)
        {
            setRaw ("fx.0.p9", 1.0f); // STEPS
            strip.syncFromModel();
        }
        auto& c = k.target (strip);
        ASSERT_TRUE (c.isVisible());
        const auto first = slotState();
        const auto at = k.press (strip);
        auto pointer = at;
        c.mouseDown (makeMouseEvent (c, { at, left, at }));
        for (int i = 0; i < 4; ++i)
        {
            pointer += k.move;
            c.mouseDrag (makeMouseEvent (c, { pointer, left, at, true }));
        }
        c.mouseUp (makeMouseEvent (c, { pointer, left, at, true }));
        const auto dragged = slotState();
        ASSERT_NE (dragged, first);
        ASSERT_TRUE (k.showsModel (strip, *proc));

        for (const bool redo : { false, true, false })
        {
            ASSERT_TRUE (deliverKey (c, ctrlKey ('z', redo ? juce::ModifierKeys::shiftModifier : 0)));
            EXPECT_EQ (slotState(), redo ? dragged : first);
            EXPECT_TRUE (k.showsModel (strip, *proc)) << (redo ? "after the redo" : "after an undo");
        }
    }
}

// Band 2 dragged 8 steps up and right, released and undone by the key: its point is drawn where
// the band is again, a press there takes the band, and the next drag moves it from that spot.
TEST_F (UndoKeysOverUnitEditors, TheNextEqDragStartsWhereTheBandIs)
{
    auto& strip = unit (fxt::eq);
    auto& o = *strip.eqOverlay;
    auto* freq = proc->parameters.getParameter ("fx.0.p0");
    auto* gain = proc->parameters.getParameter ("fx.0.p1");
    const auto home = o.bandPoint (1);
    const float homeFreq = freq->getValue(), homeGain = gain->getValue();

    const auto dragBy = [&o] (juce::Point<float> from, juce::Point<float> step, int moves)
    {
        o.mouseDown (makeMouseEvent (o, { from, left, from }));
        auto p = from;
        for (int i = 0; i < moves; ++i)
        {
            p += step;
            o.mouseDrag (makeMouseEvent (o, { p, left, from, true }));
        }
        o.mouseUp (makeMouseEvent (o, { p, left, from, true }));
    };
    dragBy (home, { 4.0f, -4.0f }, 8);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "EQ: MOVE BAND 2");
    EXPECT_NE (freq->getCurrentValueAsText(), "548HZ") << "the drag moved the band";
    EXPECT_EQ (o.bandAt (home), -1) << "nothing left at the old spot";

    ASSERT_TRUE (deliverKey (o, ctrlKey ('z')));
    EXPECT_FLOAT_EQ (freq->getValue(), homeFreq);
    EXPECT_FLOAT_EQ (gain->getValue(), homeGain);
    EXPECT_LT (o.bandPoint (1).getDistanceFrom (home), 0.01f) << "the point is drawn where the band is";
    EXPECT_EQ (o.bandAt (home), 1);
    varn::test::writeGallery ("eq-band-editor", "after-undo-of-a-drag", strip, 2.0f, juce::Colour (0xff111012));

    // A short drag from the true spot (the pixel a pointer presses): the band moves from there,
    // not from where it was dragged.
    dragBy (home.roundToInt().toFloat(), { 2.0f, 0.0f }, 2);
    EXPECT_GT (freq->getValue(), homeFreq);
    EXPECT_LT (freq->getValue(), homeFreq + 0.02f);
    EXPECT_FLOAT_EQ (gain->getValue(), homeGain);
}

// The same rule on the MAIN page's panels: a held drag on an envelope handle, the filter's
// response handle or a point of a modulation curve ends at the undo key, which then takes back
// that drag and leaves the step before it.
TEST_F (UndoKeysOverUnitEditors, AHeldDragOnTheOtherPanelsEndsFirstToo)
{
    struct Panel
    {
        const char* name;
        std::function<juce::Component& (NativeEditor&)> show;
        std::function<juce::Point<float> (juce::Component&)> press;
        juce::Point<float> move;
    };
    const Panel panels[] = {
        { "envelope handle",
          [] (NativeEditor& e) -> juce::Component&
          {
              e.getModSection().setEnvelopeOscillator (0);
              e.getModSection().selectSource (4);
              return e.getModSection().getAmpEnvelope (0);
          },
          [] (juce::Component& c)
          {
              auto& env = dynamic_cast<varn::EnvelopeSection&> (c);
              return env.handlePoint (env.layoutGeometry(), 2);
          },
          { 6.0f, 12.0f } },
        { "filter response handle",
          [] (NativeEditor& e) -> juce::Component& { return e.getFilterSection().getResponseView(); },
          [] (juce::Component& c)
          {
              // The handle is placed where the view last painted it.
              juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
              juce::Graphics g (image);
              c.paintEntireComponent (g, false);
              return dynamic_cast<varn::FilterSection::ResponseView&> (c).getHandle();
          },
          { 10.0f, -6.0f } },
        { "modulation curve point",
          [] (NativeEditor& e) -> juce::Component&
          {
              auto& p = dynamic_cast<PALIXAudioProcessor&> (*e.getAudioProcessor());
              p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, false); // a straight rise
              e.getModSection().selectSource (0);
              e.getModSection().reloadCurveEditors();
              return e.getModSection().getCurveEditor();
          },
          [] (juce::Component& c) { return dynamic_cast<varn::ModCurveEditor&> (c).pointToPixel (1.0f, 1.0f); },
          { 0.0f, 10.0f } },
    };
    const auto soundState = [this]
    {
        // The parameters away from their defaults, and the curves.
        juce::String s;
        for (auto* p : proc->getParameters())
            if (std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-5f)
                s << p->getName (32) << "=" << juce::String (p->getValue(), 5) << " ";
        for (int curve = 0; curve < 7; ++curve)
        {
            std::array<palix::CurvePoint, 16> points {};
            const int n = proc->getModCurvePoints (curve, points.data());
            for (int i = 0; i < n; ++i)
                s << points[(size_t) i].x << "," << points[(size_t) i].y << "," << points[(size_t) i].curve << " ";
        }
        // The curve as its editor shows it (the editor hands a held drag to the processor on a timer).
        for (const auto& point : editor->getModSection().getCurveEditor().getPoints())
            s << point.x << "," << point.y << " ";
        return s;
    };
    for (const auto& panel : panels)
    {
        SCOPED_TRACE (panel.name);
        unit (fxt::none);
        if (juce::String (panel.name).startsWith ("filter"))
            setRaw ("filter.0.on", 1.0f);
        auto& c = panel.show (*editor);
        for (auto* shown = &c; shown != editor.get(); shown = shown->getParentComponent())
            ASSERT_TRUE (shown != nullptr && shown->isVisible()) << "shown in the editor";
        // The step before: a knob of another panel.
        auto* pan = proc->parameters.getParameter ("op.A.pan");
        varn::setParameterInGesture (pan, 0.8f);
        palix::commitParameterStep (proc->parameters);
        const auto stepBefore = undoName();
        ASSERT_TRUE (stepBefore.isNotEmpty());
        const auto before = soundState();

        const auto at = panel.press (c);
        auto pointer = at;
        const auto move = [&]
        {
            pointer += panel.move;
            c.mouseDrag (makeMouseEvent (c, { pointer, left, at, true }));
            proc->parameters.copyState();
        };
        c.mouseDown (makeMouseEvent (c, { at, left, at }));
        move();
        move();
        const auto held = soundState();
        ASSERT_NE (held, before);

        ASSERT_TRUE (deliverKey (c, ctrlKey ('z')));
        EXPECT_EQ (soundState(), before);
        EXPECT_EQ (undoName(), stepBefore);
        move();
        c.mouseUp (makeMouseEvent (c, { pointer, left, at, true }));
        proc->parameters.copyState();
        EXPECT_EQ (soundState(), before) << "the rest of the drag moved nothing";
        EXPECT_EQ (undoName(), stepBefore);
        // The redo brings the drag back as its own step.
        ASSERT_TRUE (deliverKey (c, ctrlKey ('y')));
        EXPECT_NE (soundState(), before);
        EXPECT_NE (undoName(), stepBefore);
    }
}
