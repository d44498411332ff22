// What the harmonic section shows: the four views and their tabs, the selected osc with its
// SETTINGS controls and parameter listeners, the source switch, the selector's text, the partial
// bins that carry modulation, and the 33 ms timer.
#include "ui/harmonics/HarmonicSection.h"

#include "engine/voice/ModMatrix.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/osc/AudioInPanel.h"
#include "ui/osc/SamplePanel.h"
#include "ui/osc/SourcePanelHost.h"
#include "ui/osc/WavetablePanel.h"

#include <cmath>

namespace varn
{
namespace
{
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
    // Built at the first call and shared by the labels after that.
    const juce::String& dot()
    {
        static const juce::String text = juce::String::fromUTF8 (" \xc2\xb7 ");
        return text;
    }

    // pollVoiceStarts repaints this same rectangle with the numbers written out, so the two must
    // change together.
    juce::Rectangle<int> screenRegion() { return { 207, 61, 182, 48 }; }
} // namespace

// The type is the position of the first set flag plus one, or 0 when none is set, which means the
// osc plays its own partials. setSourceType sets at most one flag.
int HarmonicSection::sourceType() const noexcept
{
    for (int i = 0; i < 7; ++i)
        if (sourceFlags[(size_t) i])
            return i + 1;
    return 0;
}

// True for the partials (0), FORMANT (4) and WAVETABLE (7). It decides whether the link panel has
// three rows or two and whether the timer polls for voice starts.
bool HarmonicSection::startPhaseApplies() const noexcept
{
    const int t = sourceType();
    return t == 0 || t == 4 || t == 7;
}

//==============================================================================
void HarmonicSection::setView (int index)
{
    // A negative index falls back to the sound view and one above 3 becomes 3. The phase view
    // edits partials, so a special source is sent to the sound view instead.
    view = index < 0 ? viewSound : juce::jmin (index, 3);
    if (view == viewPhase && isSpecialSource())
        view = viewSound;
    refreshViewTabs();
}

// Works out again, from the view and the source, what each tab, header control and panel shows.
// Call it after either of them changes; it may itself move the view off the phase bars.
void HarmonicSection::refreshViewTabs()
{
    const bool special = isSpecialSource();
    if (view == viewPhase && special)
        view = viewSound;
    phaseShowing = view == viewPhase && ! special;

    auto& first = viewTabs[0];
    first.setButtonText (special ? "SOUND" : "AMP");
    first.setTooltip (joinWithTipSeparator (first.getButtonText(), special ? "this source's own controls"
                                                                           : "the bars edit each partial's amplitude"));
    // The toggles follow the view here, so they are set without notification; otherwise setting
    // one could act like a click.
    for (int i = 0; i < 4; ++i)
        viewTabs[(size_t) i].setToggleState (view == i, juce::dontSendNotification);
    cog.setToggleState (view == viewSettings, juce::dontSendNotification);
    viewTabs[2].setTooltip (joinWithTipSeparator (
        "SETTINGS", "the selected osc's SYNC / RING source pickers + RING MIX, its UNISON WIDTH, (WAVE / FORMANT) its "
                    "start PHASE + random RND, and a screen showing the wave with the start marker (the osc cards' S / R "
                    "lights show the links)"));
    viewTabs[1].setVisible (! special);
    layoutViewTabs();

    const bool header = view != viewVoicing;
    saveChip.setVisible (header);
    waveCombo.setVisible (header);
    prevArrow.setVisible (header);
    nextArrow.setVisible (header);

    // The panels and cells may not exist yet when this runs, so each is checked before use.
    if (voicingPanel != nullptr)
    {
        voicingPanel->setBounds (8, 8, 384, juce::jmax (getHeight() - 15, 120));
        voicingPanel->setVisible (view == viewVoicing);
        if (view == viewVoicing)
            voicingPanel->refreshDisplay();
    }

    const bool bars = ! special && (view == viewSound || view == viewPhase);
    for (auto& key : drawKeys)
        key.setVisible (bars);
    zoomBox.setVisible (bars);

    if (phaseCell != nullptr)
        phaseCell->setVisible (startPhaseKnobsShown());
    if (rndCell != nullptr)
        rndCell->setVisible (startPhaseKnobsShown());
    if (widthCell != nullptr)
        widthCell->setVisible (view == viewSettings);

    const auto area = panelArea();
    if (linkPanel != nullptr)
    {
        linkPanel->setRowMode (startPhaseApplies() ? 3 : 2);
        linkPanel->setBounds (area);
        linkPanel->setVisible (view == viewSettings);
    }
    placeCells (area.getY());
    if (sourcePanel != nullptr)
    {
        sourcePanel->setBounds (area);
        sourcePanel->setVisible (view == viewSound || view == viewPhase);
        // SETTINGS has just hidden the source panel, so its timers are brought in line now instead
        // of at the next timer tick.
        if (view == viewSettings)
            syncSourcePanelTimers();
    }

    invalidateChrome (*this);
    repaint();
}

// Places the tabs in one of three fixed rows: all four for the partials, three for a special
// source in VOICING, and at most the VOICING tab for a special source elsewhere, where the cog
// carries the SETTINGS state.
void HarmonicSection::layoutViewTabs()
{
    cog.setBounds (372, 43, 18, 18);
    cog.setVisible (isSpecialSource() && view != viewVoicing);
    cog.toFront (false);

    struct Cell
    {
        int x, w;
        bool shown;
    };
    // These start without values, so every branch below must fill all three. The phase tab is
    // placed in the first branch alone, because refreshViewTabs hides it for special sources.
    Cell amp, voicing, settings;
    if (! isSpecialSource())
    {
        amp = { 10, 27, true };
        voicing = { 75, 42, true };
        settings = { 119, 42, true };
        viewTabs[1].setBounds (39, 42, 34, 14);
    }
    else if (view == viewVoicing)
    {
        amp = { 10, 36, true };
        voicing = { 48, 42, true };
        settings = { 92, 42, true };
    }
    else
    {
        amp = { 10, 36, false };
        voicing = { 320, 46, view == viewSettings };
        settings = { 48, 42, false };
    }
    const auto place = [] (Pill& tab, const Cell& c)
    {
        tab.setBounds (c.x, 42, c.w, 14);
        tab.setVisible (c.shown);
    };
    // Tabs are indexed by view, not by their place in the row: VOICING is 3 but stands left of
    // SETTINGS, which is 2.
    place (viewTabs[0], amp);
    place (viewTabs[3], voicing);
    place (viewTabs[2], settings);
}

//==============================================================================
void HarmonicSection::setSelectedOsc (int index)
{
    // A stroke still open belongs to the osc it began on: it closes there, as its own step.
    finishStroke();
    // This has to come while osc still names the old osc and before pullHarmonics overwrites the
    // working amplitudes and phases.
    pushFirst();
    osc = juce::jlimit (0, 3, index);
    // The settings controls come first, then the source, whose refreshViewTabs call lays those
    // controls out, and the partials last, so the selector's text is written from the new osc's
    // state.
    rebuildSettingsView();
    attachSourceParameters();
    pullHarmonics();
    refreshHarmModFlag();
    repaint();
}

// Replaces the controls and listeners bound to one osc's parameters with those of the selected
// osc. If the phase cell already carries this osc's id nothing is rebuilt, so selecting the same
// osc again keeps its controls.
void HarmonicSection::rebuildSettingsView()
{
    const juce::String prefix = "op." + letter() + ".";
    if (phaseCell != nullptr && phaseCell->getParameterId() == prefix + "phase")
        return;

    phaseCell.reset();
    rndCell.reset();
    widthCell.reset();
    linkPanel.reset();
    linkPanel = std::make_unique<LinkPanel> (tree, osc);
    linkPanel->onChange = [this] { repaint (207, panelArea().getY() + 3, 182, 48); };
    linkPanel->setVisible (false);
    // The source flags may still be the previous osc's here. attachSourceParameters leads to
    // setSourceType and refreshViewTabs, which set the row mode again.
    linkPanel->setRowMode (startPhaseApplies() ? 3 : 2);
    addChildComponent (*linkPanel);
    linkPanel->setBounds (panelArea());

    unisonListener.reset();
    phaseListener.reset();
    rndListener.reset();
    clearVoiceStarts();
    // The initial updates below bring in another osc's values, which is not an edit. While this is
    // set they leave the start threshold alone, so notes the new osc is already holding can still
    // be shown.
    rebuilding = true;
    if (auto* parameter = tree.getParameter (prefix + "uni"))
    {
        unisonListener = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
        {
            const int n = juce::roundToInt (v);
            if (n == unisonCount)
                return;
            unisonCount = n;
            if (view == viewSettings)
                repaint (screenRegion());
        });
        unisonListener->sendInitialUpdate();
    }
    // Makes the callback for the phase and for its spread. stored refers to a member, so the
    // returned function can safely keep the reference after this local helper is gone.
    const auto startListener = [this] (float& stored)
    {
        return [this, &stored] (float v)
        {
            // A repeated value returns early, so it does not wipe the marks of notes that are
            // still valid.
            if (juce::exactlyEqual (v, stored))
                return;
            stored = v;
            // Notes started before the change showed the old start: they are forgotten.
            if (! rebuilding)
            {
                clearVoiceStarts();
                // Clearing alone would not last: the next poll would bring back the notes still
                // held.
                moveStartThreshold();
            }
            repaintGlyph();
            if (view == viewSettings)
                repaint (screenRegion());
        };
    };
    if (auto* parameter = tree.getParameter (prefix + "phase"))
    {
        phaseListener = std::make_unique<juce::ParameterAttachment> (*parameter, startListener (startPhase));
        phaseListener->sendInitialUpdate();
    }
    if (auto* parameter = tree.getParameter (prefix + "phaserand"))
    {
        rndListener = std::make_unique<juce::ParameterAttachment> (*parameter, startListener (startSpread));
        rndListener->sendInitialUpdate();
    }
    rebuilding = false;

    const auto stepperColour = (int) legibleOnPalette (oscColour()).getARGB();
    // The cells are added hidden; their place and visibility are set once all three exist, by the
    // same rules as in refreshViewTabs.
    const auto makeCell = [this, stepperColour] (const juce::String& id, const juce::String& caption,
                                                 std::function<juce::String (double)> text)
    {
        auto cell = std::make_unique<VarnKnobCell> (tree, id, caption, std::move (text));
        cell->stepper = true;
        cell->getKnob().getProperties().set (props::stepperColour, stepperColour);
        addChildComponent (*cell);
        return cell;
    };
    widthCell = makeCell (prefix + "width", "Width", [] (double v) { return palix::formatPercent (v); });
    phaseCell = makeCell (prefix + "phase", "Phase",
                          [] (double v) { return juce::String (juce::roundToInt (v)) + u8 ("\xc2\xb0"); });
    rndCell = makeCell (prefix + "phaserand", "Rnd", [] (double v) { return palix::formatPercentInt (v); });

    placeCells (panelArea().getY());
    phaseCell->setVisible (startPhaseKnobsShown());
    rndCell->setVisible (startPhaseKnobsShown());
    widthCell->setVisible (view == viewSettings);
}

// Binds the source parameters of the selected osc. The stored colour, excitation, vowel and table
// values are loaded first and the source type last, because setSourceType writes the selector's
// text from them.
void HarmonicSection::attachSourceParameters()
{
    const juce::String prefix = "op." + letter() + ".";
    srcListener.reset();
    colourListener.reset();
    exciteListener.reset();
    vowelListener.reset();
    tableListener.reset();
    // No osc has this number, so setSourceType cannot return early: the panel is rebuilt for the
    // new osc even when both oscs use the same source type.
    panelOsc = -1;

    // The value is kept whatever the source is, but the selector is rewritten only while the
    // source that shows it is active.
    const auto textWhile = [this] (int type, float& stored)
    {
        return [this, type, &stored] (float v)
        {
            stored = v;
            if (sourceType() == type)
            {
                updateWaveComboText();
                waveCombo.repaint();
            }
        };
    };
    // Returns null when the tree has no such parameter, hence the null checks before the initial
    // updates.
    const auto listen = [this] (const juce::String& id, std::function<void (float)> fn)
    {
        std::unique_ptr<juce::ParameterAttachment> a;
        if (auto* parameter = tree.getParameter (id))
            a = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (fn));
        return a;
    };
    srcListener = listen (prefix + "src", [this] (float v) { setSourceType (juce::jlimit (0, 7, juce::roundToInt (v))); });
    colourListener = listen (prefix + "ncolour", textWhile (1, noiseColour));
    exciteListener = listen (prefix + "pexcite", textWhile (3, pluckExcite));
    vowelListener = listen (prefix + "vowel", textWhile (4, vowelPosition));
    for (auto* a : { colourListener.get(), exciteListener.get(), vowelListener.get() })
        if (a != nullptr)
            a->sendInitialUpdate();
    tableListener = listen (prefix + "wttable", [this] (float v)
    {
        wavetableIndex = juce::jlimit (0, palix::wavetableNames.size() - 1, juce::roundToInt (v));
        if (sourceType() == 7)
        {
            updateWaveComboText();
            waveCombo.repaint();
        }
    });
    if (tableListener != nullptr)
        tableListener->sendInitialUpdate();
    if (srcListener != nullptr)
        srcListener->sendInitialUpdate();
}

// Changes the source through its parameter, as one complete gesture. The section itself does not
// change here: srcListener reports the new value and setSourceType does the work.
void HarmonicSection::setSource (int type)
{
    if (sourceType() == type || srcListener == nullptr)
        return;
    pushFirst();
    srcListener->setValueAsCompleteGesture ((float) type);
}

// Brings the section in line with a source type that the parameter already holds. It does nothing
// when neither the type nor the osc has changed, so an existing panel survives a repeated value.
void HarmonicSection::setSourceType (int type)
{
    type = juce::jlimit (0, 7, type);
    if (type == sourceType() && panelOsc == osc)
        return;
    // Worked out before the flags and panelOsc are overwritten. Notes started under the old source
    // are shut out only when the source changed on the same osc; after a change of osc, the held
    // notes may still be shown.
    const bool sameOscNewSource = type != sourceType() && panelOsc == osc && panelOsc >= 0;
    for (int i = 0; i < 7; ++i)
        sourceFlags[(size_t) i] = type == i + 1;
    panelOsc = osc;
    clearVoiceStarts();
    if (sameOscNewSource)
        moveStartThreshold();
    binsValid = false;

    sourcePanel.reset();
    if (type != 0)
        buildSourcePanel (type);
    // A special source opens on its own controls, except that VOICING stays open. Going back to
    // the partials keeps the current view.
    if (type != 0 && view != viewVoicing)
        view = viewSound;

    for (auto* arrow : { &prevArrow, &nextArrow })
    {
        arrow->setEnabled (true);
        arrow->setAlpha (1.0f);
    }
    prevArrow.setTooltip (tipFor ("PREVIOUS WAVE"));
    nextArrow.setTooltip (tipFor ("NEXT WAVE"));
    updateWaveComboText();
    refreshViewTabs();
}

void HarmonicSection::buildSourcePanel (int type)
{
    // The result may be null, and the section then goes on without a panel; code that uses
    // sourcePanel has to allow for that.
    sourcePanel = makeSourcePanel (processor, osc, type);
    if (sourcePanel == nullptr)
        return;
    if (auto* table = dynamic_cast<WavetablePanel*> (sourcePanel.get()))
        table->onImportWav = [this] { chooseWaveImport(); };
    // A drag that began on the selector could otherwise be dropped straight onto this osc's own
    // sample panel.
    if (auto* samples = dynamic_cast<SamplePanel*> (sourcePanel.get()))
        samples->refuseFileDrops = [this] { return waveCombo.isExternalDragRunning(); };
    addAndMakeVisible (*sourcePanel);
    sourcePanel->setBounds (panelArea());
    syncSourcePanelTimers();
}

// A cast of a null panel gives null, so this may be called with no panel or with one of another
// kind.
void HarmonicSection::syncSourcePanelTimers()
{
    if (auto* audioIn = dynamic_cast<AudioInPanel*> (sourcePanel.get()))
        audioIn->syncMeterTimer();
    if (auto* samples = dynamic_cast<SamplePanel*> (sourcePanel.get()))
        samples->syncAnimationTimer();
}

// Replaces the working partials with the processor's for the selected osc. Edits not yet pushed
// are lost, which is why setSelectedOsc calls pushFirst earlier.
void HarmonicSection::pullHarmonics()
{
    // A stroke still open (its release never arrived) while the processor's wave replaces the
    // working copy (an undo, a load): its snapshot no longer describes what it would undo, so
    // it ends without a step.
    editOpen = false;
    // Cleared first because a list may be short or missing: with 40 entries, partials 40 to 255
    // stay at zero. Entries past 256 are ignored.
    std::fill (std::begin (amplitudes), std::end (amplitudes), 0.0f);
    std::fill (std::begin (phases), std::end (phases), 0.0f);
    const auto spectrum = processor.operatorSpectrumToVar (osc);
    const auto read = [] (const juce::var& list, float* out)
    {
        if (auto* array = list.getArray())
            for (int k = 0; k < juce::jmin (array->size(), 256); ++k)
                out[k] = (float) static_cast<double> (array->getReference (k));
    };
    read (spectrum["amps"], amplitudes);
    read (spectrum["phases"], phases);
    updateWaveComboText();
    repaint();
}

// Builds the selector's text from the source type and the stored values. If a list item has the
// same text it is selected; otherwise the text is shown without a selected item.
void HarmonicSection::updateWaveComboText()
{
    const auto choice = [] (float value, const juce::StringArray& names)
    { return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (value))]; };

    juce::String text;
    switch (sourceType())
    {
        case 1: text = "NOISE" + dot() + choice (noiseColour, palix::noiseColourNames); break;
        case 2: text = "AUDIO IN"; break;
        case 3: text = "PLUCK" + dot() + choice (pluckExcite, palix::pluckExciteNames); break;
        case 4: text = "FORMANT" + dot() + palix::formatVowelPosition (vowelPosition); break;
        case 5:
        case 6:
        {
            text = sourceType() == 5 ? "SAMPLE" : "GRANULAR";
            const auto sample = processor.sampleStore.getSlot (osc);
            // No loaded sample has two meanings: a path without a sample is MISSING, and an empty
            // path is NO FILE.
            const auto ref = processor.getOperatorSampleRef (osc);
            if (sample != nullptr)
            {
                // The name from the reference's text alone: a document's path becomes no file here.
                const auto name = outsidenames::shownName (ref.path);
                // "kick.wav" becomes KICK and "a.b.wav" becomes A.B. A name whose only dot comes
                // first, such as ".wav", is kept whole instead of becoming empty.
                const int extension = name.lastIndexOfChar ('.');
                text << dot() << (extension > 0 ? name.substring (0, extension) : name).toUpperCase();
            }
            else
                text << dot() << (ref.path.isNotEmpty() ? "MISSING" : "NO FILE");
            break;
        }
        case 7:
        {
            const auto user = processor.getOperatorWavetable (osc);
            // Entry 5 takes the name of the osc's user table when there is one; without it the
            // entry's own name is shown.
            text = "WAVETABLE" + dot()
                   + (wavetableIndex == 5 && user != nullptr ? user->name.toUpperCase() : palix::wavetableNames[wavetableIndex]);
            break;
        }
        default: text = processor.getOperatorWaveName (osc); break;
    }
    // A user wave's or a file's name as it is drawn (the factory names hold no control character).
    text = outsidenames::markControls (text);

    for (int i = 0; i < waveCombo.getNumItems(); ++i)
        if (waveCombo.getItemText (i) == text)
        {
            // Without notification, so that showing the current wave is not taken for the user
            // choosing it.
            waveCombo.setSelectedId (waveCombo.getItemId (i), juce::dontSendNotification);
            return;
        }
    waveCombo.setText (text, juce::dontSendNotification);
}

void HarmonicSection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.sampleChangeBroadcaster || source == &processor.wavetableChangeBroadcaster)
    {
        const int t = sourceType();
        // Types 5 and 6 name a sample and 7 names a table, so news of the other kind cannot alter
        // the text.
        const bool matters = source == &processor.sampleChangeBroadcaster ? (t == 5 || t == 6) : t == 7;
        if (matters)
        {
            updateWaveComboText();
            waveCombo.repaint();
        }
        return;
    }
    refreshHarmModFlag();
    repaint();
}

//==============================================================================
juce::String HarmonicSection::modBinId (int bin) const { return "harm." + letter() + "." + juce::String (bin); }

// Notes whether any assignment row targets a partial of this osc and marks the bins out of date.
// The bins themselves are read by the timer when the bars are showing.
void HarmonicSection::refreshHarmModFlag()
{
    binsValid = false;
    oscHasBinRows = false;
    if (auto* assignStore = linkedStore())
    {
        const auto prefix = "harm." + letter() + ".";
        for (const auto& row : assignStore->getRows())
            if (row.target.startsWith (prefix))
                oscHasBinRows = true;
    }
}

void HarmonicSection::refreshModBins()
{
    binRow.fill (false);
    if (auto* assignStore = linkedStore())
        for (const auto& row : assignStore->getRows())
            for (int i = 0; i < 64; ++i)
                if (row.target == modBinId (i))
                    binRow[(size_t) i] = true;
    // readModBinValues looks at binRow, so the rows have to be marked before this call.
    binOffset = readModBinValues();
    binsValid = true;
}

// Bins without a row, or whose id has no modulation destination, stay at zero.
std::array<float, 64> HarmonicSection::readModBinValues() const
{
    std::array<float, 64> values {};
    for (int i = 0; i < 64; ++i)
        if (binRow[(size_t) i] && palix::modDestinationOf (modBinId (i)) >= 0)
            values[(size_t) i] = processor.getDestinationModValue (modBinId (i));
    return values;
}

void HarmonicSection::repaintGlyph()
{
    const auto c = waveCombo.getBounds();
    // The 32 by 18 picture is centred on the selector's height: at height 24 it begins 3 px below
    // the top.
    repaint (c.getX() + 7, c.getY() + c.getHeight() / 2 - 9, 32, 18);
}

// Repaints just the bars whose drawn height changes. binOffset must still hold the values of the
// last paint, so the caller stores the new ones afterwards.
void HarmonicSection::repaintModulatedBars (const std::array<float, 64>& offsets)
{
    const int g = zoom <= 32 ? 2 : (zoom <= 64 ? 1 : 0);
    // The last bar has no gap after it, so one gap is added to the width. At zoom 32 the pitch is
    // 386 / 32 = 12.0625; bar 1 starts at 12 and is 24 - 2 - 12 = 10 px wide.
    const double pitch = (384.0 + g) / zoom;
    const int H = getHeight();
    for (int j = 0; j < juce::jmin (zoom, 64); ++j)
    {
        if (! binRow[(size_t) j])
            continue;
        // Compared after clamping: an amplitude of 0.9 whose offset goes from 0.2 to 0.3 is drawn
        // at full height both times and needs no repaint.
        const float before = juce::jlimit (0.0f, 1.0f, amplitudes[j] + binOffset[(size_t) j]);
        const float after = juce::jlimit (0.0f, 1.0f, amplitudes[j] + offsets[(size_t) j]);
        if (juce::exactlyEqual (before, after))
            continue;
        // Rounded as the bars are drawn: halves away from zero.
        const int x0 = static_cast<int> (std::round (j * pitch)), x1 = static_cast<int> (std::round ((j + 1) * pitch));
        const int w = juce::jmax (x1 - g - x0, 1);
        // The first bar's margin reaches 8 px, back to the section's left edge; the others reach 2
        // px on each side.
        const int m = j == 0 ? 8 : 2;
        repaint (x0 + 8 - m, 61 - m, 2 * m + w, 2 * m + juce::jmax (H - 68, 60));
    }
}

void HarmonicSection::timerCallback()
{
    if (startPhaseApplies() && view != viewVoicing && showingCheck.isShowing (*this))
        pollVoiceStarts();
    // Sends an edit that was held back once more than 32 ms have passed since the last push, so
    // the end of a stroke does not wait for another edit.
    if (pushPending && juce::Time::getMillisecondCounter() - lastPushTime > 32)
        pushSpectrum (false);

    // The low 16 bits are kept, one for each of slots 0 to 15.
    if (voicingPanel != nullptr && view == viewVoicing && showingCheck.isShowing (*this))
        voicingPanel->getBoard().updateSoundingSlots (processor.voicingSlotMask.load (std::memory_order_relaxed) & 0xffffu);

    syncSourcePanelTimers();
    if (auto* poll = sourcePanelPoll (sourcePanel.get()))
        poll->syncToVisibility();

    if (oscHasBinRows && ! barsHidden())
    {
        // The full repaint already draws the offsets just read, so comparing them in the same tick
        // would find nothing to add.
        if (! binsValid)
        {
            refreshModBins();
            repaint();
            return;
        }
        const auto offsets = readModBinValues();
        if (offsets != binOffset)
        {
            repaintModulatedBars (offsets);
            binOffset = offsets;
        }
    }
}
} // namespace varn
