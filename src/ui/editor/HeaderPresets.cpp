// The header bar's preset list and the operations that replace the current sound: loading a
// listed preset, Init and the Operator import, with the confirmation they ask for when the
// sound has unsaved changes, the load error, preset stepping and how the box follows the
// processor's current patch.
#include "ui/editor/HeaderBar.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/PluginProcessor.h"
#include "state/OperatorImport.h"
#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Styling.h"
#include "ui/editor/HeaderLook.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/PatchBox.h"

#include <map>

namespace varn
{
// Delegates to the platform's file-name comparison, so the rule for when two paths name the same
// file stays in one place. showCurrentPatch finds the current file's row with it.
bool HeaderBar::samePatchPath (const juce::String& a, const juce::String& b)
{
    return palix::platform::sameFileName (a, b);
}

// ---- the list ---------------------------------------------------------------------------------
void HeaderBar::rebuildPresetList()
{
    // Works in stages: check whether the library still matches the box, build entries only if it
    // does not, and refill the box only if those entries differ too. The notes and the shown patch
    // are brought up to date on every call, even when the rows stay.
    auto& box = *patchBox;
    std::vector<PresetEntry> listed;

    // infos points into library, so library has to live as long as infos is read. infos is null
    // when the result is no array; the list then ends up empty.
    const auto library = processor.listPatchLibrary();
    const auto* infos = library.getArray();
    const auto sameRecords = [this, infos]
    {
        // Compares records by object address, which is cheap. presetRecords holds counted
        // references to its objects, so an address cannot be reused by a new record in the
        // meantime. A new object with equal content counts as different here and is caught later
        // by the entry comparison.
        if (infos == nullptr || infos->size() != presetRecords.size())
            return false;
        for (int i = 0; i < infos->size(); ++i)
            if (infos->getReference (i).getDynamicObject() != presetRecords.getReference (i).getDynamicObject())
                return false;
        return true;
    };
    // Guards against a box whose rows or search texts no longer line up with presets. The count is
    // taken from presets, not presetRecords, because records without a name never become entries.
    const bool boxInStep = box.getNumItems() == static_cast<int> (presets.size())
                           && box.searchTexts.size() == box.getNumItems();
    const bool sameAsShown = boxInStep && sameRecords();
    if (! sameAsShown && infos != nullptr)
    {
        listed.reserve (static_cast<size_t> (infos->size()));
        for (const auto& info : *infos)
        {
            PresetEntry entry;
            entry.name = info.getProperty ("name", {}).toString();
            if (entry.name.isEmpty())
                continue;
            entry.rel = info.getProperty ("rel", {}).toString();
            if (const auto* tags = info.getProperty ("tags", {}).getArray())
                for (const auto& tag : *tags)
                    if (const auto t = tag.toString().trim(); t.isNotEmpty())
                        entry.tags.add (t);
            entry.file = palix::platform::fileFromOutsidePath (info.getProperty ("file", {}).toString());
            entry.category = info.getProperty ("category", {}).toString();
            // The folder is the part of rel before the last slash: "Bass/Deep/Sub" gives
            // "Bass/Deep", while "Sub" has no slash (-1) and gives an empty folder.
            const int slash = entry.rel.lastIndexOfChar ('/');
            entry.folder = slash >= 0 ? entry.rel.substring (0, slash) : juce::String();
            listed.push_back (std::move (entry));
        }
    }

    // The scan's limits keep a huge folder from stalling the editor; what they left out is said.
    const auto cut = processor.getPatchInfoCache().lastListingCut();
    // The notes are rebuilt on each call, even when the rows stay: the limits can leave out
    // something else without a change to any listed record.
    box.libraryNotes.clearQuick();
    if (cut.files)
        box.libraryNotes.add ("ONLY THE FIRST " + juce::String (palix::maxPatchScanFiles) + " PRESET FILES ARE LISTED");
    if (cut.folders)
        box.libraryNotes.add ("FOLDERS MORE THAN " + juce::String (palix::maxPatchScanDepth) + " LEVELS DEEP ARE NOT LISTED");
    if (const auto line = outsidenames::leftOutLine (cut.notUtf8Names); line.isNotEmpty())
        box.libraryNotes.add (line);

    // The same presets as the box holds (the same records, or entries equal to the shown ones):
    // its items, labels and texts stand as they are.
    if (! sameAsShown)
    {
        // The new records are kept even if the entries prove equal, so that the next call can stop
        // at the address comparison. Equal entries alone do not spare the refill; the box must
        // also be in step.
        presetRecords = infos != nullptr ? *infos : juce::Array<juce::var>();
        if (! (boxInStep && listed == presets))
            refillPatchBox (std::move (listed));
    }

    // A refill leaves the box without a selected row, so the current patch is shown again here.
    // This sends no notification and therefore loads nothing.
    showCurrentPatch (processor.getPatchName(), processor.getPatchFile().getFullPathName());
}

// Replaces presets and everything the box keeps per row. entryFolders, searchTexts and rowFolders
// run parallel to presets, so all of them must be filled in the same order.
void HeaderBar::refillPatchBox (std::vector<PresetEntry> listed)
{
    auto& box = *patchBox;
    box.clear (juce::dontSendNotification);
    presets = std::move (listed);

    box.entryFolders.clearQuick();
    box.searchTexts.clearQuick();
    box.rowFolders.clearQuick();
    // Counted in a pass of its own, because the label of the first of several equal presets
    // already depends on how many follow.
    std::map<std::pair<juce::String, juce::String>, int> sameNameAndFolder;
    for (const auto& e : presets)
    {
        box.entryFolders.add (e.folder);
        // Search texts are lower case and keep the raw names; only the item labels and rowFolders
        // pass through markControls.
        box.searchTexts.add ((e.name + " " + e.folder + " " + e.category + " " + e.tags.joinIntoString (" ")).toLowerCase());
        box.rowFolders.add (outsidenames::markControls (e.folder));
        ++sameNameAndFolder[{ e.name, e.folder }];
    }

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& e = presets[i];
        auto label = e.name;
        // Two presets "Pad" in one folder, stored as "Pad" and "Pad 2", would look alike, so each
        // gets its file's base name appended. The same name in different folders stays as it is.
        if (sameNameAndFolder[{ e.name, e.folder }] > 1)
            label << juce::String::fromUTF8 ("  \xc2\xb7  ") << e.file.getFileNameWithoutExtension();
        // Item IDs are the index plus one, because JUCE combo boxes use 0 for no selection.
        // showCurrentPatch selects by the same rule.
        box.addItem (outsidenames::markControls (label), static_cast<int> (i) + 1);
    }
}

// Decides by file when the processor has one, and by name only when it has none. loadPresetById
// uses the answer to skip a needless reload.
bool HeaderBar::isCurrentEntry (const PresetEntry& entry) const
{
    const auto file = processor.getPatchFile().getFullPathName();
    if (file.isNotEmpty())
        return entry.file.getFullPathName() == file;

    const auto name = processor.getPatchName();
    if (entry.name != name)
        return false;
    // A name shared by several listed presets does not tell which one is current, so none of them
    // counts and choosing one loads it.
    int same = 0;
    for (const auto& e : presets)
        if (e.name == name)
            ++same;
    return same == 1;
}

// ---- following the processor ------------------------------------------------------------------
void HeaderBar::showCurrentPatch (const juce::String& name, const juce::String& file)
{
    // With a file, the path alone decides, and a listed preset of the same name is not taken for
    // it. Without a file, the name has to match exactly one preset.
    int index = -1;
    if (file.isNotEmpty())
    {
        for (size_t i = 0; i < presets.size() && index < 0; ++i)
            if (samePatchPath (presets[i].file.getFullPathName(), file))
                index = static_cast<int> (i);
    }
    else
    {
        int matches = 0;
        // Only the first match sets the index, but counting goes on: two presets of that name give
        // matches = 2, and the index goes back to -1 below.
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == name && ++matches == 1)
                index = static_cast<int> (i);
        if (matches != 1)
            index = -1;
    }

    if (index >= 0)
        patchBox->setSelectedId (index + 1, juce::dontSendNotification);
    else
        patchBox->setText (outsidenames::markControls (name), juce::dontSendNotification);

    shownPatchName = name;
    shownPatchFile = file;
    // Has to come after the selection is set, since the marks are read from the selected row and
    // the silent change triggers nothing by itself.
    refreshBoxMarks();
}

void HeaderBar::refreshCurrentPatch()
{
    showCurrentPatch (processor.getPatchName(), processor.getPatchFile().getFullPathName());
}

// Derives the marks from the selected row: index 6 in folder "Bass/Deep" gives "007" and "DEEP". A
// folder without a slash is used whole. With no valid row both marks are set empty, which clears
// the previous ones.
void HeaderBar::refreshBoxMarks()
{
    auto& box = *patchBox;
    const int i = box.getSelectedItemIndex();
    juce::String num, tag;
    if (i >= 0 && i < static_cast<int> (presets.size()))
    {
        num = juce::String (i + 1).paddedLeft ('0', 3);
        const auto& folder = presets[static_cast<size_t> (i)].folder;
        tag = folder.fromLastOccurrenceOf ("/", false, false).toUpperCase();
    }
    box.getProperties().set ("num", num);
    box.getProperties().set ("tag", tag);
    // The look places the label by the marks.
    box.resized();
    box.repaint();
}

void HeaderBar::stepPreset (int delta)
{
    const int n = patchBox->getNumItems();
    // Also keeps the modulo below from dividing by zero.
    if (n == 0)
        return;
    const int c = patchBox->getSelectedItemIndex();
    // Wraps at both ends. With 5 rows, row 0 and delta -1 give (5 - 1) % 5 = 4, and row 4 with
    // delta 1 gives 10 % 5 = 0. The second "+ n) % n" covers negative remainders: row 0 with delta
    // -7 gives -2, then 3. No selection (-1) counts as row 0.
    const int target = (((c <= 0 ? n : n + c) + delta) % n + n) % n;
    // The box is not moved here. It follows once the preset has loaded, so a cancelled
    // confirmation leaves it on the current patch.
    loadPresetById (patchBox->getItemId (target));
}

// ---- alerts -----------------------------------------------------------------------------------
std::unique_ptr<juce::AlertWindow> makeHeaderAlert (juce::Component& owner, const juce::String& title,
                                                    const juce::String& message)
{
    auto alert = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, &owner);
    styleAlertWindow (*alert, &owner, message);
    // Allows two lines more than the message has line breaks, but at least 3: no break gives 3,
    // four breaks give 6.
    alert->getProperties().set (props::varnMaxLines, std::max (3, message.retainCharacters ("\n").length() + 2));
    return alert;
}

// The action word picks the question and is also the button's label. Words other than INIT and
// IMPORT get the "Load" question, and INIT ignores the target.
std::unique_ptr<juce::AlertWindow> HeaderBar::makeUnsavedChangesAlert (const juce::String& patchName,
                                                                       const juce::String& actionWord,
                                                                       const juce::String& target)
{
    juce::String question;
    if (actionWord == "INIT")
        question = "Reset to the init preset anyway?";
    else if (actionWord == "IMPORT")
        question = "Import " + quotedText (target) + " anyway?";
    else
        question = "Load " + quotedText (target) + " anyway?";

    auto alert = makeHeaderAlert (*this, "Unsaved changes",
                            quotedText (patchName) + " has unsaved changes. " + question
                                + " Undo brings the current sound back.");
    // The results matter: runAlert acts on 1 alone, so the confirming button must return 1 and
    // CANCEL anything else.
    alert->addButton (actionWord, 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

std::unique_ptr<juce::AlertWindow> HeaderBar::makeLoadErrorAlert (const juce::String& presetName)
{
    auto alert = makeHeaderAlert (*this, "Preset not loaded",
                            quotedText (presetName)
                                + " could not be loaded: the file is missing or damaged. The current sound is unchanged.");
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    return alert;
}

void HeaderBar::runAlert (std::unique_ptr<juce::AlertWindow> alert, AlertAction action)
{
    runAlertHandled (std::move (alert),
                     [action = std::move (action)] (HeaderBar& bar, int result, juce::AlertWindow&)
                     {
                         if (result == 1 && action)
                             action (bar);
                     });
}

void HeaderBar::runAlertHandled (std::unique_ptr<juce::AlertWindow> alert, AlertHandler handler)
{
    // The alert has to outlive this call, so ownership leaves the unique_ptr here and passes to
    // the modal callback, which deletes it.
    auto* shown = alert.release();
    openAlert = shown;
    juce::Component::SafePointer<HeaderBar> safe (this);
    juce::Component::SafePointer<juce::AlertWindow> safeAlert (shown);
    shown->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safe, safeAlert, handler = std::move (handler)] (int result)
                                {
                                    // Bar and alert can each be gone by the time the alert is
                                    // answered. The handler runs before the delete because it
                                    // receives the alert by reference.
                                    if (safe != nullptr && safeAlert != nullptr && handler)
                                        handler (*safe, result, *safeAlert);
                                    // Deletes through safeAlert, not openAlert: the handler may
                                    // already have opened another alert, as a failed
                                    // loadPresetEntry does. If the alert is already gone this
                                    // deletes null, which does nothing.
                                    delete safeAlert.getComponent();
                                }),
                            false);
}

// Without unsaved changes the action runs before this returns; otherwise it runs later, from the
// alert, or not at all. Callers must therefore capture by value and expect nothing to be done on
// return.
void HeaderBar::confirmIfDirty (const juce::String& actionWord, const juce::String& target, AlertAction action)
{
    if (processor.patchDirty.load())
        runAlert (makeUnsavedChangesAlert (processor.getPatchName(), actionWord, target), std::move (action));
    else
        action (*this);
}

// ---- loading, init and import -----------------------------------------------------------------
void HeaderBar::loadPresetById (int itemId)
{
    const int index = patchBox->indexOfItemId (itemId);
    if (itemId <= 0 || index < 0 || index >= static_cast<int> (presets.size()))
        return;
    // A copy, because presets may be rebuilt while the alert is open; a reference or an index
    // could then mean another preset.
    const auto entry = presets[static_cast<size_t> (index)];
    const bool dirty = processor.patchDirty.load();
    // Choosing the current preset again does nothing while the sound is unchanged. With unsaved
    // changes it goes on to the confirmation, so the preset can be reloaded over the edits.
    if (! dirty && isCurrentEntry (entry))
        return;
    if (dirty)
        runAlert (makeUnsavedChangesAlert (processor.getPatchName(), "LOAD", entry.name),
                  [entry] (HeaderBar& bar) { bar.loadPresetEntry (entry); });
    else
        loadPresetEntry (entry);
}

// The entry must not be a reference into presets: the failure path rebuilds that list and reads
// the entry's name afterwards. loadPresetById passes a copy.
void HeaderBar::loadPresetEntry (const PresetEntry& entry)
{
    const auto loaded = processor.loadPresetFile (entry.file, entry.name);
    if (loaded.isObject())
    {
        // The box is updated before the callback, so a listener already finds the new patch shown.
        refreshCurrentPatch();
        if (onPatchReplaced)
            onPatchReplaced();
        return;
    }
    // The list may be out of date if the file has gone, so it is read again. This also puts the
    // box back on the patch that is still loaded.
    rebuildPresetList();
    runAlert (makeLoadErrorAlert (entry.name), {});
}

void HeaderBar::initPreset()
{
    confirmIfDirty ("INIT", {},
                    [] (HeaderBar& bar)
                    {
                        bar.processor.loadInitPreset();
                        bar.refreshCurrentPatch();
                        if (bar.onPatchReplaced)
                            bar.onPatchReplaced();
                    });
}

void HeaderBar::chooseOperatorPreset()
{
    // Kept in a member because an asynchronous chooser must stay alive until it calls back.
    operatorChooser = makeOperatorPresetChooser (defaultOperatorPresetFolder());
    juce::Component::SafePointer<HeaderBar> safe (this);
    operatorChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safe] (const juce::FileChooser& chooser)
                                  {
                                      const auto file = chooser.getResult();
                                      // An empty path means the chooser was cancelled.
                                      if (safe == nullptr || file.getFullPathName().isEmpty())
                                          return;
                                      // The name check comes first, so a path that is not UTF-8
                                      // gets its alert whatever its extension. A file with another
                                      // extension is ignored without a message.
                                      if (! palix::platform::isOutsideTextUtf8 (file.getFullPathName()))
                                          refuseOperatorPresetName (*safe, file.getFullPathName());
                                      else if (file.hasFileExtension ("adv") || file.hasFileExtension ("adg"))
                                          safe->importOperatorPreset (file);
                                  });
}

void HeaderBar::importOperatorPreset (const juce::File& file)
{
    confirmIfDirty ("IMPORT", file.getFileName(),
                    [file] (HeaderBar& bar) { runOperatorImport (bar.processor, bar, file); });
}
} // namespace varn
