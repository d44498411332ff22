// Files and the harmonic section: the SAVE WAVE box, user waves from the wave menu, the
// IMPORT WAV... and EXPORT WAV... choosers, files dropped on the section with their overlay, the
// drag-out export of the wave, and the one place the section tells the user about a result. The
// file work itself (reading, writing, checking names) is in UserWaveFiles and WaveImport; here
// every wave that arrives goes through the section's own edit path.
#include "ui/harmonics/HarmonicSection.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/PluginProcessor.h"
#include "ui/base/CallOut.h"
#include "ui/base/DrawKit.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/osc/SamplePanel.h"
#include "ui/osc/WaveFramePicker.h"

namespace varn
{
namespace
{
    // Some texts here hold characters such as "·" and "→", which the plain juce::String
    // constructor for char pointers does not accept, as it expects ASCII.
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    // The values of sourceType() that this code has to tell apart; they must stay in step with the
    // numbers of the source parameter.
    constexpr int sampleSource = 5, granularSource = 6, wavetableSource = 7;
} // namespace

// Returns a copy of the bars as the section holds them, including strokes that were not handed
// over yet. Later edits do not reach the copy.
userwave::Wave HarmonicSection::currentWave() const
{
    userwave::Wave wave;
    std::copy (amplitudes, amplitudes + 256, wave.amps.begin());
    std::copy (phases, phases + 256, wave.phases.begin());
    return wave;
}

// Wraps applyWave for code that may call it after the section is gone, such as the frame picker.
// It then returns false, as it does for a wave that changed nothing. Imports that use it get the
// same value checks and the same single undo step.
waveimport::WaveApplier HarmonicSection::waveApplier()
{
    juce::Component::SafePointer<HarmonicSection> safe (this);
    return [safe] (int target, const userwave::Wave& wave, const juce::String& name, const juce::String& stepName)
    {
        return safe != nullptr && safe->applyWave (target, wave.amps.data(), wave.phases.data(), name, stepName);
    };
}

//==============================================================================
void HarmonicSection::showMessage (const juce::String& title, const juce::String& text)
{
    if (onMessage != nullptr)
    {
        onMessage (title, text);
        return;
    }
    // A second message replaces the first, so boxes do not pile up.
    if (messageBox != nullptr)
        messageBox->exitModalState (0);
    auto* box = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*box, this, text);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    messageBox = box;
    // The last argument lets the modal manager delete the box when it is dismissed. messageBox
    // therefore just watches it and must not delete it.
    box->enterModalState (true, nullptr, true);
}

// Dismisses the section's open dialogs without waiting for an answer. Boxes that are already
// closed have become null and are skipped.
void HarmonicSection::closeBoxes()
{
    for (auto* box : { messageBox.getComponent(), saveBox.getComponent(), shapeBox.getComponent(), wavChoiceBox.getComponent() })
        if (box != nullptr)
        {
            // A dismissed box is deleted a little later, perhaps after the look and feel it uses.
            // It has to let go of that first.
            box->setLookAndFeel (nullptr);
            box->exitModalState (0);
        }
    // Destroying the chooser also drops its callback, so no file answer arrives afterwards.
    chooser.reset();
}

//==============================================================================
void HarmonicSection::saveUserWave()
{
    pushFirst();
    if (saveBox != nullptr)
        saveBox->exitModalState (0);
    const juce::String message ("Name for this wave (USER folder):");
    auto* box = new juce::AlertWindow ("Save wavetable", message, juce::MessageBoxIconType::NoIcon, this);
    styleAlertWindow (*box, this, message);
    box->addTextEditor ("name", waveCombo.getText());
    box->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    saveBox = box;
    juce::Component::SafePointer<HarmonicSection> safe (this);
    // The callback reads the name from its own box and not from saveBox, which may already point
    // to a newer one.
    juce::Component::SafePointer<juce::AlertWindow> safeBox (box);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, safeBox] (int result)
    {
        if (safe != nullptr && safeBox != nullptr)
            safe->finishSaveWave (result, safeBox->getTextEditorContents ("name"));
    }), true);
}

void HarmonicSection::finishSaveWave (int result, const juce::String& typedName)
{
    // SAVE and the return key give 1; CANCEL, escape and a replaced box give 0.
    if (result == 1)
        writeUserWave (typedName);
}

// Writes the bars under the given name and returns whether the file was saved. The combo text is
// refreshed in both cases, and a message is shown when there is one.
bool HarmonicSection::writeUserWave (const juce::String& name)
{
    const auto result = waveimport::saveUserWave (processor, osc, name, currentWave());
    updateWaveComboText();
    // A failed write is reported (the file as it was before stays).
    if (! result.message.isEmpty())
        showMessage (result.message.title, result.message.text);
    return result.saved;
}

// The file's content comes back through waveApplier, so loading a user wave can be undone like any
// other edit of the section.
bool HarmonicSection::loadUserWave (const juce::File& file, const juce::String& name)
{
    return waveimport::loadUserWave (processor, osc, file, name, waveApplier());
}

// Packs two raw arrays, which must hold 256 values each, into a wave and sends it down the import
// path for the given osc.
bool HarmonicSection::applyImportedWave (int target, const float* amps, const float* phs, const juce::String& name)
{
    userwave::Wave wave;
    std::copy (amps, amps + 256, wave.amps.begin());
    std::copy (phs, phs + 256, wave.phases.begin());
    return waveimport::applyImportedWave (processor, target, wave, name, waveApplier());
}

//==============================================================================
void HarmonicSection::chooseWaveImport()
{
    // The chooser is a member because the dialog runs asynchronously and needs its object until
    // the user answers. Opening another chooser replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Import wavetable", wavechooser::importStartFolder (wavetablesFolder()),
                                                   "*.wav;*.varnwt");
    juce::Component::SafePointer<HarmonicSection> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::canSelectMultipleItems,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->finishWaveImport (fc.getResults());
                          });
}

// Takes the answer of the import dialog. A cancelled dialog gives an empty list, which passes
// through without any effect.
void HarmonicSection::finishWaveImport (const juce::Array<juce::File>& results)
{
    // One refused path stops the whole selection, so the user does not get a partial import
    // without knowing which file was left out.
    if (const auto refused = outsidenames::splitPaths (results).refused; ! refused.isEmpty())
    {
        showMessage ("Import failed", outsidenames::refusedText (refused, u8 (" · ")));
        return;
    }
    const auto files = wavechooser::chosenFiles (results);
    // A single file may lead to the frame picker, while several files lead to the question of how
    // to spread them.
    if (files.size() == 1)
        importWaveFile (files.getFirst());
    else if (files.size() > 1)
        importWaveFiles (files);
}

// Proposes a file name built from the wave's name and the osc, then lets the user choose where to
// write. Waiting strokes go out before the dialog opens.
void HarmonicSection::chooseWavExport()
{
    pushFirst();
    const auto proposed = waveexport::proposedFile (wavetablesFolder(), waveCombo.getText(), osc);
    chooser = std::make_unique<juce::FileChooser> ("Export wavetable (Serum WAV)", proposed, "*.wav");
    juce::Component::SafePointer<HarmonicSection> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe] (const juce::FileChooser& fc)
                          {
                              // An empty path means the dialog was cancelled, which is not
                              // reported as an error.
                              if (safe == nullptr || fc.getResult().getFullPathName().isEmpty())
                                  return;
                              // The path text is checked before anything is written, and a path
                              // that fails the check is reported by name.
                              if (const auto path = fc.getResult().getFullPathName(); ! palix::platform::isOutsideTextUtf8 (path))
                                  safe->showMessage ("Export failed", outsidenames::refusedText (juce::StringArray (path), u8 (" · ")));
                              else
                                  safe->finishWavExport (fc.getResult());
                          });
}

// Writes the bars as they are at this moment, so strokes made while the dialog was open are
// included.
void HarmonicSection::finishWavExport (const juce::File& chosen)
{
    // A name given another extension gets ".wav"; an existing file of that name was never
    // offered for replacing, so a free name is taken instead.
    const auto target = waveexport::targetForChosen (chosen);
    juce::String refusal;
    if (target == juce::File() || ! waveexport::writeWav (target, currentWave(), &refusal))
    {
        // An empty target means that no usable file was found. The message then names the chosen
        // file with the ".wav" ending, so the user still sees which export failed.
        const auto message = waveexport::failedMessage (target == juce::File() ? chosen.withFileExtension ("wav") : target,
                                                        refusal);
        showMessage (message.title, message.text);
    }
}

// Writes without any message; the caller learns of a failure from the return value.
bool HarmonicSection::writeWaveAsWav (const juce::File& target) { return waveexport::writeWav (target, currentWave()); }

juce::String HarmonicSection::defaultWaveFileName() const { return waveexport::defaultFileName (waveCombo.getText(), osc); }

// Writes the wave to a file that a drag can carry out of the window and returns that file. Waiting
// strokes are handed over first.
juce::File HarmonicSection::exportWaveForDrag()
{
    pushFirst();
    juce::String refusal;
    const auto file = waveexport::writeDragFile (wavetablesFolder(), waveCombo.getText(), osc, currentWave(), &refusal);
    // Nothing is dragged; a refused folder or file is said (a failed write stays silent).
    if (refusal.isNotEmpty())
        showMessage ("Export failed", userlib::couldNotWriteText (defaultWaveFileName() + ".wav", refusal));
    return file;
}

//==============================================================================
void HarmonicSection::importWaveFile (const juce::File& file, TablePtr alreadyRead)
{
    pushFirst();
    const auto outcome = waveimport::importWaveFile (processor, osc, file, std::move (alreadyRead), waveApplier());
    // The outcome may hold a message, a table to pick a frame from, or neither, so the two are
    // handled apart.
    if (! outcome.message.isEmpty())
        showMessage (outcome.message.title, outcome.message.text);
    if (outcome.pickFrom != nullptr)
        openFramePicker (outcome.pickFrom);
    repaint();
}

// Imports a selection of files. One file goes the simple way without a question; for several, the
// user first chooses what they should become.
void HarmonicSection::importWaveFiles (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return;
    if (files.size() == 1)
    {
        importWaveFile (files.getFirst());
        return;
    }
    // While the question is open, another selection is ignored, so an answer cannot be taken for
    // the wrong files.
    if (wavChoiceBox != nullptr)
        return;
    int wavCount = 0;
    // Other file kinds in the selection are left out of this count: two .wav files and one .varnwt
    // give 2.
    for (const auto& f : files)
        wavCount += f.hasFileExtension ("wav") ? 1 : 0;
    if (onWavChoice != nullptr)
    {
        onWavChoice (wavCount, sourceType() == wavetableSource);
        return;
    }
    auto alert = showWavImportChoice (*this, wavCount, osc, sourceType() == wavetableSource);
    // The watching pointer is set before release() gives up ownership. From then on the modal
    // manager deletes the box.
    wavChoiceBox = alert.get();
    juce::Component::SafePointer<HarmonicSection> safe (this);
    // The osc is remembered as the question opens, so the files go to the one the user was asked
    // about even if another is selected before the answer.
    const int target = osc;
    alert.release()->enterModalState (true, juce::ModalCallbackFunction::create ([safe, files, target] (int result)
                                                                                 {
                                                                                     if (safe != nullptr)
                                                                                         safe->applyWavImportChoice (files, target, result);
                                                                                 }),
                                      true);
}

// Carries out the answer: 1 spreads the files over the oscs, 2 joins them into one wavetable, and
// anything else counts as a cancel.
void HarmonicSection::applyWavImportChoice (const juce::Array<juce::File>& files, int target, int choice)
{
    if ((choice != 1 && choice != 2) || files.isEmpty() || target < 0 || target > 3)
        return;
    if (target != osc)
        setSelectedOsc (target);
    // These imports change the processor directly and not the section's arrays. A waiting stroke
    // has to go out first, or it could later overwrite what was imported.
    pushFirst();
    const bool intoOsc = choice == 1;
    lastWavImport = intoOsc ? importWavsIntoOscs (processor, files, osc) : importWavsAsWavetable (processor, files, osc);
    lastWaveImportFolder() = files.getFirst().getParentDirectory().getFullPathName();
    // Brings the section up to date with what the import left in the processor; without it the old
    // bars would stay on screen.
    pullHarmonics();
    repaint();

    const auto& r = lastWavImport;
    // True when nothing was imported and every file that failed was a long recording. Three
    // recordings give longSamples 3 and unreadable 3, so the first is loaded as a sample. With one
    // broken file among them it is 2 against 3, and the summary is shown instead.
    const bool onlyLongSamples = r.imported == 0 && r.longSamples > 0 && r.longSamples == r.unreadable.size() && r.noRoom.isEmpty();
    if (onlyLongSamples)
    {
        // Nothing was a wave: the user dropped recordings, so the first one becomes the sample.
        loadAsSample (palix::platform::fileFromOutsidePath (r.firstLongSample));
        return;
    }
    const auto summary = wavImportSummary (r, intoOsc);
    // The title follows the count: a single imported file is enough for "Import finished", and the
    // summary then tells about the rest.
    if (summary.isNotEmpty())
        showMessage (r.imported > 0 ? "Import finished" : "Import failed", summary);
}

// Makes a table that was already read the wavetable of the target osc, selecting that osc first. A
// null table or an osc outside 0 to 3 is ignored.
void HarmonicSection::importAsWavetable (int target, const TablePtr& table)
{
    if (table == nullptr || target < 0 || target > 3)
        return;
    if (target != osc)
        setSelectedOsc (target);
    pushFirst();
    const auto outcome = waveimport::importAsWavetable (processor, osc, *table);
    if (! outcome.message.isEmpty())
        showMessage (outcome.message.title, outcome.message.text);
}

// Opens the picker next to the wave combo, so that the user can take one frame or the whole table.
// A null table opens nothing.
void HarmonicSection::openFramePicker (const TablePtr& table)
{
    if (table == nullptr)
        return;
    pushFirst();
    // Picked frames and the whole table go through the section's own paths (for the osc
    // selected now), so its bars follow at once; once the section is gone they do nothing.
    juce::Component::SafePointer<HarmonicSection> safe (this);
    // The lambda holds the target and a share of the table, so both are still valid if the choice
    // comes much later.
    const int target = osc;
    auto importTable = [safe, target, table]
    {
        if (safe != nullptr)
            safe->importAsWavetable (target, table);
    };
    framePicker = openWaveFramePicker (processor, *this, waveCombo.getBounds(), table, osc, waveApplier(), std::move (importTable));
}

// Gives the file to the selected osc as a sample, after any waiting stroke has been handed over,
// and shows the outcome's message if it has one.
void HarmonicSection::loadAsSample (const juce::File& file)
{
    pushFirst();
    const auto outcome = waveimport::loadAsSample (processor, osc, file);
    if (! outcome.message.isEmpty())
        showMessage (outcome.message.title, outcome.message.text);
}

//==============================================================================
bool HarmonicSection::isSamplePanelShown() const noexcept
{
    const int t = sourceType();
    return (t == sampleSource || t == granularSource) && (view == viewSound || view == viewPhase);
}

namespace
{
// A drop's paths: those that may become files, and the ones of the kinds the drop takes that are
// refused for their names (a drop holding any of those is refused with the reason).
outsidenames::SplitPaths splitDrop (const juce::StringArray& files, bool samplePanelShown)
{
    return outsidenames::splitPaths (files, samplePanelShown ? waveimport::sampleExtensions : waveimport::droppedExtensions);
}
} // namespace

// Called while files hover over the section. Its answer decides whether the drag and drop
// callbacks below are used for them.
bool HarmonicSection::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The section's own wave can be dragged out as a file, and it must not be offered back to
    // itself. Behind a modal box a drop would start a second dialogue.
    if (waveCombo.isExternalDragRunning() || isCurrentlyBlockedByAnotherModalComponent())
        return false;
    const auto split = splitDrop (files, isSamplePanelShown());
    // Files with refused names count as interesting too. Otherwise the drop would not arrive and
    // the user would not learn the reason.
    return ! split.refused.isEmpty() || waveimport::wantsFiles (split.usable, isSamplePanelShown());
}

void HarmonicSection::fileDragEnter (const juce::StringArray&, int, int)
{
    if (! dropOverlay)
    {
        dropOverlay = true;
        repaint();
    }
}

// A modal box can open while the files are still hovering, and the overlay must then stop
// promising a drop.
void HarmonicSection::fileDragMove (const juce::StringArray&, int, int)
{
    if (dropOverlay && isCurrentlyBlockedByAnotherModalComponent())
    {
        dropOverlay = false;
        repaint();
    }
}

void HarmonicSection::fileDragExit (const juce::StringArray&)
{
    dropOverlay = false;
    repaint();
}

// Sends dropped files to the import they fit. The overlay is cleared first, so it disappears on
// every way out of this method.
void HarmonicSection::filesDropped (const juce::StringArray& files, int, int)
{
    dropOverlay = false;
    repaint();
    // Checked again because the state may have changed since the drag entered.
    if (waveCombo.isExternalDragRunning() || isCurrentlyBlockedByAnotherModalComponent())
        return;

    const auto split = splitDrop (files, isSamplePanelShown());
    // A single refused name turns the whole drop away, just as in the import dialog.
    if (! split.refused.isEmpty())
    {
        showMessage ("Import failed", outsidenames::refusedText (split.refused, u8 (" · ")));
        return;
    }

    using Action = waveimport::DropRoute::Action;
    const auto route = waveimport::routeDrop (split.usable, isSamplePanelShown());
    switch (route.action)
    {
        case Action::samplePanel:
            // The shown SAMPLE or GRANULAR panel takes the file as it is (the source stays).
            if (auto* samples = dynamic_cast<SamplePanel*> (sourcePanel.get()))
                samples->loadSampleFile (route.file);
            else
                loadAsSample (route.file);
            break;
        case Action::sample: loadAsSample (route.file); break;
        case Action::severalFiles: importWaveFiles (route.files); break;
        // Passes on the table that came with the route, if there is one, along with the file.
        case Action::waveFile: importWaveFile (route.file, route.table); break;
        case Action::nothing: break;
    }
}

void HarmonicSection::paintDropOverlay (juce::Graphics& g)
{
    // Leaves a 3 px margin on each side and stops at 0 for a very small section. A width of 400
    // gives w = 394 and a centre at cx = 200.
    const float w = (float) juce::jmax (getWidth() - 6, 0), h = (float) juce::jmax (getHeight() - 6, 0);
    const float cx = w / 2.0f + 3.0f, cy = h / 2.0f + 3.0f;
    const juce::Rectangle<float> area (3.0f, 3.0f, w, h);

    // The order builds the look: a dark layer over the section, a wide faint border inside, and
    // the clear thin border last, on top.
    g.setColour (withAlphaByte (black, 204));
    g.fillRect (area);
    g.setColour (withAlphaByte (accent, 41));
    g.drawRect (juce::Rectangle<float> (5.0f, 5.0f, w - 4.0f, h - 4.0f), 3.0f);
    g.setColour (accent);
    g.drawRect (area, 1.5f);

    // Corner marks: an L of two bars at each corner, pointing into the area.
    const float r = area.getRight(), b = area.getBottom();
    // Each entry holds a corner point and two flags for the right and bottom sides. The flags pull
    // the bars back inside: with r = 397 the horizontal bar runs from 385 to 397.
    for (const auto& [x, y, right, bottom] : { std::tuple { 3.0f, 3.0f, false, false }, std::tuple { r, 3.0f, true, false },
                                               std::tuple { 3.0f, b, false, true }, std::tuple { r, b, true, true } })
    {
        const float hx = right ? x - 12.0f : x, vy = bottom ? y - 12.0f : y;
        g.fillRect (hx, bottom ? y - 3.0f : y, 12.0f, 3.0f);
        g.fillRect (right ? x - 3.0f : x, vy, 3.0f, 12.0f);
    }

    auto icon = svgIconPath ("M7 1v8M3.5 5.8 7 9.3l3.5-3.5M1.5 9.5v3h11v-3");
    // The icon is drawn in a 14 unit square and scaled to 22 px. Moving it by cx - 11 centres it,
    // and cy - 33 puts its lower edge at cy - 11, clear of the text that starts at cy - 2.
    icon.applyTransform (juce::AffineTransform::scale (22.0f / 14.0f).translated (cx - 11.0f, cy - 33.0f));
    const juce::PathStrokeType wide (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thin (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The same path is stroked twice, wide and faint below, thin and solid above, which gives the
    // lines a soft glow.
    g.setColour (withAlphaByte (accent, 64));
    g.strokePath (icon, wide);
    g.setColour (accent);
    g.strokePath (icon, thin);

    drawSoftBoldText (g, "DROP TO IMPORT", { 3.0f, cy - 2.0f, w, 16.0f }, juce::Justification::centred, accent,
                      cachedFont (fontKind::barlow, 12.0f, true, 0.16f));
    // The osc letter tells the user where the files will go, as a drop acts on the selected osc.
    drawTabularText (g, u8 ("WAV · SERUM / VITAL TABLE  →  OSC ") + letter(), { 3.0f, cy + 18.0f, w, 12.0f },
                     juce::Justification::centred, 9.0f, softText, 0.08f);
}
} // namespace varn
