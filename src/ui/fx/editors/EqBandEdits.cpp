// The strip side of the EQ band editor: what the overlay is shown, and every gesture it
// reports turned into a band-set step (select, on / off, type, add, reset, delete) or a
// gesture on the selected band's FREQ, GAIN and Q that the drag and the wheel then name.

#include "ui/fx/editors/EqBandEditor.h"

#include "engine/fx/FxMappings.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TextPaint.h"
#include "ui/fx/editors/DynCurveEditor.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// False for -1 as well as for numBands and above. bandOf indexes without a check of its own, so a
// band number that comes from outside has to pass this first.
bool validBand (int band) noexcept { return juce::isPositiveAndBelow (band, palix::EqBands::numBands); }
palix::EqBand& bandOf (palix::EqBands& set, int band) { return set.bands[(size_t) band]; }
} // namespace

// Builds the overlay hidden and routes its gestures to the methods below. The callbacks can hold a
// bare this because the strip owns the overlay; the menus and the wheel timer finish after the
// call that started them, so they hold a SafePointer instead.
void FxSlotStrip::wireEqOverlay()
{
    eqOverlay = std::make_unique<EqOverlay>();
    addChildComponent (*eqOverlay);
    auto& o = *eqOverlay;
    o.onSelectBand = [this] (int band) { selectEqBand (band); };
    o.onToggleBand = [this] (int band) { toggleEqBand (band); };
    o.onTypeMenu = [this] (int band, juce::Rectangle<int> area) { showEqBandMenu (band, area); };
    o.onBandMenu = [this] (int band) { showEqBandParamMenu (band); };
    o.onEditFreq = [this] (int band)
    {
        // Value editor 0 works on the FREQ parameter, which belongs to the selected band. For
        // another band it would edit the wrong one, so the request is dropped.
        if (isEqShown() && band == eqEditBands.selected)
            showValueEditor (0);
    };
    o.onResetBand = [this] (int band) { resetEqBand (band); };
    o.onBackgroundMenu = [this] { showVisualsMenu(); };
    o.onAddBand = [this] (double hz, double db) { addEqBandAt (hz, db); };
    o.onDragStart = [this] (int band) { startEqBandDrag (band); };
    o.onDragMove = [this] (float freq, float gain, bool hasGain) { dragEqBand (freq, gain, hasGain); };
    o.onDragEnd = [this] { endEqBandDrag(); };
    o.onWheelQ = [this] (int band, int direction, bool fine) { wheelEqBandQ (band, direction, fine); };
    // Empty space of the dynamics editor opens the same menu of the live visual.
    if (dynOverlay != nullptr)
        dynOverlay->onBackgroundMenu = [this] { showVisualsMenu(); };

    // eqEditBands is the strip's copy of the model's bands; the overlay is drawn from it and the
    // menus read it, so it is filled before either is used.
    eqEditBands = processor.getFxEqBandsLive (slot);
}

bool FxSlotStrip::isEqShown() const { return listedType() == fxt::eq; }

//==============================================================================
// Band-set edits

bool FxSlotStrip::commitEqBands (const palix::EqBands& edited, const juce::String& stepName)
{
    const auto live = processor.getFxEqBandsLive (slot);
    // On false the strip's copy and the overlay stay as they were.
    if (! processor.setEqBandsWithUndo (slot, live, edited, stepName))
        return false;
    // Read back from the model instead of copied from edited, so the strip shows what was stored.
    // This has to come before refreshEqOverlay, which draws from eqEditBands.
    eqEditBands = processor.getFxEqBandsLive (slot);
    refreshEqOverlay();
    syncFromModel();
    return true;
}

void FxSlotStrip::selectEqBand (int band)
{
    if (! isEqShown() || ! validBand (band))
        return;
    // Picking the band that is already selected must not leave an empty undo step.
    auto set = processor.getFxEqBandsLive (slot);
    if (set.selected == band)
        return;
    set.selected = band;
    commitEqBands (set, "EQ: SELECT " + eqBandLabel (band));
}

void FxSlotStrip::toggleEqBand (int band)
{
    if (! isEqShown() || ! validBand (band))
        return;
    auto set = processor.getFxEqBandsLive (slot);
    auto& b = bandOf (set, band);
    const bool wasOn = b.on;
    juce::String name;
    // The selected band flips between on and off. Another band is first selected and ends up on,
    // whatever it was: toggling an unselected band that is on only selects it, and a second toggle
    // then turns it off.
    if (set.selected == band)
    {
        b.on = ! wasOn;
        name = "EQ: " + eqBandLabel (band) + (wasOn ? " OFF" : " ON");
    }
    else
    {
        set.selected = band;
        b.on = true;
        // The step is named after what changed: SELECT if the band was already on, ON if it was
        // switched on as well.
        name = wasOn ? "EQ: SELECT " + eqBandLabel (band) : "EQ: " + eqBandLabel (band) + " ON";
    }
    commitEqBands (set, name);
}

void FxSlotStrip::setEqBandType (int band, int newType)
{
    if (! isEqShown() || ! validBand (band))
        return;
    // There are six types, 0 to 5, and an out-of-range number lands on the nearest end.
    newType = juce::jlimit (0, 5, newType);
    auto set = processor.getFxEqBandsLive (slot);
    auto& b = bandOf (set, band);
    if (b.type == newType)
        return;
    // A Q still at the old type's default follows the new type's; a tuned Q stays.
    if (std::abs (b.q - palix::fx::eqQToNorm (eqTypeDefaultQ (b.type))) <= 0.001f)
        b.q = palix::fx::eqQToNorm (eqTypeDefaultQ (newType));
    b.type = newType;
    commitEqBands (set, "EQ: " + eqBandLabel (band) + " " + eqBandTypeWord (newType));
}

void FxSlotStrip::addEqBandAt (double hz, double db)
{
    if (! isEqShown())
        return;
    auto set = processor.getFxEqBandsLive (slot);
    int band = -1;
    // Takes the lowest-numbered band that is off; the second condition ends the loop at the first
    // hit.
    for (int i = 0; i < palix::EqBands::numBands && band < 0; ++i)
        if (! set.bands[(size_t) i].on)
            band = i;
    if (band < 0)
    {
        showToast (*this, "EQ: ALL 6 BANDS IN USE");
        return;
    }
    auto& b = bandOf (set, band);
    b.type = palix::eqtype::bell;
    b.on = true;
    b.frequency = palix::fx::eqFreqToNorm (hz);
    // Maps -15..+15 dB to 0..1 and clamps what lies outside: 0 dB gives 0.5, +6 dB gives (0.4 + 1)
    // / 2 = 0.7, and +20 dB stops at 1.
    b.gain = juce::jlimit (0.0f, 1.0f, (float) ((db / 15.0 + 1.0) / 2.0));
    b.q = palix::fx::eqQToNorm (1.0);
    // The new band is selected in the same edit, so adding and selecting are undone together.
    set.selected = band;
    commitEqBands (set, "EQ: ADD " + eqBandLabel (band));
}

// Shared by RESET and DELETE. Both restore the type, frequency, gain and Q that belong to this
// band's position; DELETE also turns the band off. The set has a fixed number of bands, so a
// deleted band is just an idle one that addEqBandAt can hand out again.
void FxSlotStrip::restoreEqBandDefaults (int band, bool turnOff, const juce::String& word)
{
    if (! isEqShown() || ! validBand (band))
        return;
    auto set = processor.getFxEqBandsLive (slot);
    auto& b = bandOf (set, band);
    const auto d = palix::EqBands::defaults().bands[(size_t) band];
    b.type = d.type;
    b.frequency = d.frequency;
    b.gain = d.gain;
    b.q = d.q;
    if (turnOff)
        b.on = false;
    commitEqBands (set, "EQ: " + word + " " + eqBandLabel (band));
}

void FxSlotStrip::resetEqBand (int band) { restoreEqBandDefaults (band, false, "RESET"); }

void FxSlotStrip::deleteEqBand (int band) { restoreEqBandDefaults (band, true, "DELETE"); }

void FxSlotStrip::switchEqBandFromMenu (int band)
{
    if (! isEqShown() || ! validBand (band))
        return;
    // The target is the opposite of the state in eqEditBands, which is what the menu item was
    // worded from. If the live band has reached that state in the meantime, there is nothing to do
    // and no step is made.
    const bool on = ! eqEditBands.bands[(size_t) band].on;
    auto set = processor.getFxEqBandsLive (slot);
    if (bandOf (set, band).on == on)
        return;
    bandOf (set, band).on = on;
    commitEqBands (set, "EQ: " + eqBandLabel (band) + (on ? " ON" : " OFF"));
}

// Takes over band changes that did not come through commitEqBands. It stops when the copy already
// matches, so calling it often costs no refresh.
void FxSlotStrip::syncEqBandsFromModel()
{
    const auto live = processor.getFxEqBandsLive (slot);
    if (palix::EqBands::equals (live, eqEditBands))
        return;
    eqEditBands = live;
    refreshEqOverlay();
    syncFromModel();
}

//==============================================================================
// Menus

juce::PopupMenu FxSlotStrip::buildEqTypeMenu (int band)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // An invalid band gives -1, which matches no type, so no item is ticked.
    const int current = validBand (band) ? (int) eqEditBands.bands[(size_t) band].type : -1;
    for (int t = 0; t < 6; ++t)
        menu.addItem (t + 1, eqBandTypeWord (t), true, t == current);
    return menu;
}

void FxSlotStrip::showEqBandMenu (int band, juce::Rectangle<int> area)
{
    if (! isEqShown() || ! validBand (band) || eqOverlay == nullptr)
        return;
    // The menu is asynchronous and the strip may be gone by the time an item is picked, so the
    // callback checks a weak pointer.
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildEqTypeMenu (band).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (eqOverlay->localAreaToGlobal (area)),
                                          [weak, band] (int id)
                                          {
                                              if (weak != nullptr && id >= 1)
                                                  weak->setEqBandType (band, id - 1);
                                          });
}

// Adds the band's items to the parameter menu. The type and the on state are passed in as they
// were when the menu was set up, so the tick and the ON / OFF wording agree with each other.
void FxSlotStrip::buildEqBandMenu (juce::PopupMenu& menu, int band, int bandType, bool on)
{
    juce::PopupMenu types;
    types.setLookAndFeel (&getLookAndFeel());
    for (int t = 0; t < 6; ++t)
        types.addItem (400 + t, eqBandTypeWord (t), true, t == bandType);
    menu.addSubMenu ("TYPE", types);
    // A type without gain gets no item for typing one.
    if (eqTypeHasGain (bandType))
        menu.addItem (412, juce::String::fromUTF8 ("TYPE GAIN\xe2\x80\xa6"));
    menu.addItem (413, juce::String::fromUTF8 ("TYPE Q\xe2\x80\xa6"));
    menu.addItem (410, on ? "TURN BAND OFF" : "TURN BAND ON");
    menu.addItem (411, "DELETE BAND");
    juce::ignoreUnused (band);
}

// The numbers here are the ids of buildEqBandMenu less 400: the types 400 to 405 are 0 to 5, and
// 412 for the gain is 12. The two lists have to be changed together.
void FxSlotStrip::handleEqBandMenu (int band, int item)
{
    if (item >= 0 && item <= 5)
        setEqBandType (band, item);
    else if (item == 12 && isEqShown())
        showValueEditor (1);
    else if (item == 13 && isEqShown())
        showValueEditor (2);
    else if (item == 10)
        switchEqBandFromMenu (band);
    else if (item == 11)
        deleteEqBand (band);
}

// Describes the band's additions to the FREQ parameter menu. Type and on state are copied into the
// callback, while the strip itself is held weakly because the menu can outlive it.
ParamMenuExtras FxSlotStrip::makeEqBandMenuSite (int band)
{
    ParamMenuExtras extras;
    extras.allowModulation = true;
    const auto& b = eqEditBands.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, band)];
    const int bandType = b.type;
    const bool on = b.on;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    extras.addItems = [weak, band, bandType, on] (juce::PopupMenu& menu)
    {
        if (weak != nullptr)
            weak->buildEqBandMenu (menu, band, bandType, on);
    };
    extras.handleItem = [weak, band] (int item, juce::RangedAudioParameter*, ModAssignStore*)
    {
        if (weak != nullptr)
            weak->handleEqBandMenu (band, item);
    };
    // RESET TO DEFAULT returns this band position's own frequency, not the parameter's.
    const float home = palix::EqBands::defaults().bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, band)].frequency;
    extras.defaultValue = [home] { return home; };
    return extras;
}

void FxSlotStrip::showEqBandParamMenu (int band)
{
    if (! isEqShown() || ! validBand (band) || eqOverlay == nullptr)
        return;
    // The menu works on parameter 0, which follows the selected band, so the band must be selected
    // before the menu is built. This also brings eqEditBands up to date when the selection
    // changes.
    selectEqBand (band);
    auto* host = findModAssignHost (*this);
    auto* p0 = values[0];
    if (host == nullptr || p0 == nullptr)
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    showParameterMenu (
        *eqOverlay, knobParamId (0), p0, &host->getModAssignStore(),
        [weak] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)
        {
            if (weak != nullptr)
                weak->showValueEditor (0);
        },
        [weak]
        {
            if (weak != nullptr)
                weak->syncFromModel();
        },
        makeEqBandMenuSite (band));
}

//==============================================================================
// Gestures on the selected band's FREQ, GAIN and Q

void FxSlotStrip::startEqBandDrag (int band)
{
    if (! isEqShown() || ! validBand (band) || eqDragging)
        return;
    // The drag is a step of its own, not the tail of whatever edit ran before it.
    palix::commitParameterStep (tree);
    // Kept for the step name, since endEqBandDrag is not told which band moved.
    eqDragBand = band;
    eqDragging = true;
    for (auto* p : { values[0], values[1] })
        if (p != nullptr)
            p->beginChangeGesture();
}

// Writes the normalised position straight to the parameters of the selected band. Without hasGain
// the gain parameter is left alone, though its gesture was opened and is closed with the other.
void FxSlotStrip::dragEqBand (float freq, float gain, bool hasGain)
{
    if (! eqDragging)
        return;
    if (auto* p0 = values[0])
        p0->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, freq));
    if (auto* p1 = values[1]; p1 != nullptr && hasGain)
        p1->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, gain));
    syncFromModel();
}

void FxSlotStrip::endEqBandDrag()
{
    if (! eqDragging)
        return;
    // Cleared before refreshEqOverlay runs, because that method hands the overlay no new bands
    // while a drag is on.
    eqDragging = false;
    for (auto* p : { values[0], values[1] })
        if (p != nullptr)
            p->endChangeGesture();
    // copyState flushes pending parameter values into the tree, and with them into the current
    // undo transaction. Without it the action count below could still miss the drag.
    tree.copyState();
    auto& um = processor.undoManager;
    // A press without movement leaves no actions, so there is nothing to name.
    if (um.getNumActionsInCurrentTransaction() > 0)
        um.setCurrentTransactionName ("EQ: MOVE " + eqBandLabel (eqDragBand));
    // Closes the step, so that the next edit does not join it.
    um.beginUnnamedTransaction();
    eqEditBands = processor.getFxEqBandsLive (slot);
    refreshEqOverlay();
    syncFromModel();
}

void FxSlotStrip::wheelEqBandQ (int band, int direction, bool fine)
{
    if (! isEqShown() || ! validBand (band))
        return;
    // Parameter 2 holds the selected band's Q, so the band under the wheel has to be selected
    // before the value is changed.
    if (band != processor.getFxEqBandsLive (slot).selected)
        selectEqBand (band);
    auto* q = values[2];
    if (q == nullptr)
        return;
    eqLastWheelMs = juce::Time::getMillisecondCounterHiRes();
    q->beginChangeGesture();
    // Steps are in normalised Q: one coarse step up takes 0.5 to 0.525, a fine one to 0.505, and
    // the result is held within 0..1.
    q->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, q->getValue() + (float) direction * (fine ? 0.005f : 0.025f)));
    q->endChangeGesture();
    const int selected = processor.getFxEqBandsLive (slot).selected;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    // Each wheel step starts its own delayed call. With steps at 0 and 200 ms, the call at 650 ms
    // finds only 450 ms of quiet and gives up; the one at 850 ms finds 650 ms and names the step.
    juce::Timer::callAfterDelay (650, [weak, selected]
    {
        if (weak != nullptr)
            weak->commitEqWheel (selected);
    });
    syncFromModel();
}

void FxSlotStrip::commitEqWheel (int band)
{
    // Of a burst of wheel steps only the call after the last one names the step.
    if (juce::Time::getMillisecondCounterHiRes() - eqLastWheelMs < 600.0)
        return;
    tree.copyState();
    auto& um = processor.undoManager;
    const auto name = um.getCurrentTransactionName();
    // Only an unnamed step or one already ending in Q is renamed, so another edit made within the
    // delay keeps its own name.
    if (um.getNumActionsInCurrentTransaction() > 0 && (name.isEmpty() || name.endsWith (" Q")))
        um.setCurrentTransactionName ("EQ: " + eqBandLabel (band) + " Q");
    syncEqBandsFromModel();
}

//==============================================================================
void FxSlotStrip::refreshEqOverlay()
{
    if (eqOverlay == nullptr)
        return;
    auto& o = *eqOverlay;
    const bool show = visual.isVisible() && isEqShown();
    // An overlay about to appear may hold an old copy, so the bands are read anew. During a drag
    // the copy is left alone.
    if (show && ! o.isVisible() && ! eqDragging)
        eqEditBands = processor.getFxEqBandsLive (slot);
    if (! placeOverlay (o, show, visual.getBounds()))
        return;

    // The live (modulated) FREQ and GAIN; a ring only where they leave the stored point.
    std::array<float, 10> v {};
    readUnitParams (v, true);
    const auto& selected = eqEditBands.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, (int) eqEditBands.selected)];
    float liveFreq = v[0], liveGain = v[1];
    // -1 means no ring. Both values must lie within 0.0001 of the stored point for that; if only
    // one has moved, both are passed on.
    if (std::abs (liveFreq - selected.frequency) <= 1.0e-4f && std::abs (liveGain - selected.gain) <= 1.0e-4f)
        liveFreq = liveGain = -1.0f;
    // Written as a negation so that NaN is caught as well: without a usable frequency there is no
    // gain to show either.
    if (! (liveFreq >= 0.0f))
        liveGain = -1.0f;

    const auto shade = mutedLegibleColour (plateLook.accent);
    // During a drag the overlay keeps what it has; endEqBandDrag refreshes it afterwards.
    if (! eqDragging
        && (! palix::EqBands::equals (o.bands, eqEditBands) || o.accentColour != shade
            || ! juce::exactlyEqual (o.liveFreq, liveFreq) || ! juce::exactlyEqual (o.liveGain, liveGain)))
    {
        o.bands = eqEditBands;
        o.accentColour = shade;
        o.liveFreq = liveFreq;
        o.liveGain = liveGain;
        o.repaint();
    }

    const bool noGain = ! eqTypeHasGain (selected.type);
    // The knobs are dimmed anew only when the selected band changes between a type with gain and
    // one without.
    if (noGain != eqSelectedHasNoGain)
    {
        eqSelectedHasNoGain = noGain;
        updateKnobDimming();
        repaint();
    }
}
} // namespace varn
