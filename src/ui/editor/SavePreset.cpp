// Saving the current sound as a preset file from the header bar: the dialog for the name and
// the folder, what that name means (the current preset's own file, another preset, a factory
// preset), the question before anything but the current preset is overwritten, and the write.
#include "ui/editor/HeaderBar.h"
#include "platform/FileAccess.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "ui/base/Styling.h"
#include "ui/editor/PatchBox.h"

namespace varn
{
namespace
{
// The first row of the folder box. It stands for an empty relative path and is not part of the
// folder list, so rows in the box sit one higher than indices in that list.
const char* const topLevelCaption = "(top level)";

// An empty juce::File means "no file" throughout the save code, so the path is tested before the
// disk is asked.
bool isExistingFile (const juce::File& f) { return f.getFullPathName().isNotEmpty() && f.existsAsFile(); }

// The folder relative to the patch folder, in the form that resolveSaveTarget compares with the
// folder chosen in the dialog.
juce::String folderOfPresetFile (const juce::File& file)
{
    return palix::folderOfRelativePath (palix::relativePatchPathOf (palix::patchFolder(), file));
}

// The writer's reasons in the words of the alert.
juce::String saveFailureText (const juce::String& reason)
{
    // These strings must match the reasons the writer reports word for word. An unknown reason is
    // shown as it came, and an empty one reads as a failed write.
    if (reason == "folder not created")
        return "the folder could not be made";
    if (reason == "file not written" || reason.isEmpty())
        return "the file could not be written";
    if (reason == "empty name")
        return "the name is empty";
    return reason;
}
} // namespace

// Returns an empty string when the file name may be used, else a sentence part for the alert.
// savePresetAs asks this before it calls the writer.
juce::String HeaderBar::refusedFileNameReason (const juce::File& file)
{
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                              "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                              "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    // Windows reserves a device name whatever extension follows it and in either case, so the part
    // before the first dot counts: "con.lead.varn" gives "CON" and is refused, while
    // "console.varn" gives "CONSOLE" and passes.
    const auto base = file.getFileName().upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (reserved.contains (base))
        return base + " is a name Windows keeps for a device; choose another name";
    return {};
}

// ---- SAVE -------------------------------------------------------------------------------------
void HeaderBar::saveAction()
{
    const auto file = processor.getPatchFile();
    const auto currentFolder = file.getFullPathName().isNotEmpty() ? folderOfPresetFile (file) : juce::String();
    const auto folders = palix::listPatchFolders();
    // The handler holds its own copy of the folder list. The dialog answers later by row number,
    // and that number has a meaning only against the list the box was filled from.
    runAlertHandled (makeSaveDialog (proposeSaveName(), currentFolder, folders),
                     [folders] (HeaderBar& bar, int result, juce::AlertWindow& dialog)
                     { bar.saveDialogFinished (result, dialog, folders); });
}

// Falls back to a search by name when the processor has no file for the sound, so category, tags
// and author can still be found.
juce::var HeaderBar::currentPatchInfo()
{
    const auto file = processor.getPatchFile();
    if (file.getFullPathName().isNotEmpty())
        return processor.readPatchInfo (file);
    return processor.readPatchInfo (palix::findPatchFileByName (processor.getPatchName()));
}

// For a factory preset the dialog starts with an unused name, so that accepting the proposal does
// not aim at the factory file. Other presets keep their name, which makes SAVE followed by Return
// an update in place.
juce::String HeaderBar::proposeSaveName()
{
    const auto name = processor.getPatchName();
    const auto info = currentPatchInfo();
    if (info.isObject() && info.getProperty ("author", {}).toString() == "Factory")
        return palix::uniquePatchName (name);
    return name;
}

std::unique_ptr<juce::AlertWindow> HeaderBar::makeSaveDialog (const juce::String& proposedName,
                                                              const juce::String& currentFolder,
                                                              const juce::StringArray& folders)
{
    auto dialog = makeHeaderAlert (*this, "Save preset", "Name and folder for this preset:");
    dialog->addTextEditor ("name", proposedName, "Name", false);
    juce::StringArray items { topLevelCaption };
    items.addArray (folders);
    dialog->addComboBox ("folder", items, "Folder");
    auto* box = dialog->getComboBoxComponent ("folder");
    const auto wanted = palix::cleanRelativePathIn (palix::patchFolder(), currentFolder);
    // An empty path and a folder missing from the list both give -1 and select the top level. A
    // folder at index 2 of the list selects row 3, because row 0 is the caption.
    const int index = wanted.isEmpty() ? -1 : folders.indexOf (wanted);
    box->setSelectedItemIndex (index >= 0 ? index + 1 : 0, juce::dontSendNotification);
    box->setTooltip (joinWithTipSeparator (
        "FOLDER", "where the preset is saved: the top level of the preset folder or one of its sub-folders"));
    dialog->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}

void HeaderBar::saveDialogFinished (int result, juce::AlertWindow& dialog, const juce::StringArray& folders)
{
    const auto name = dialog.getTextEditor ("name") != nullptr ? dialog.getTextEditorContents ("name") : juce::String();
    juce::String folder;
    if (auto* box = dialog.getComboBoxComponent ("folder"))
    {
        // Undoes the shift made in makeSaveDialog: row 3 is folders[2]. Row 0, no selection (-1)
        // and a row beyond the list leave the folder empty, which is the top level.
        const int g = box->getSelectedItemIndex();
        if (g >= 1 && g <= folders.size())
            folder = folders[g - 1];
    }
    if (result != 1)
        return;

    const auto target = resolveSaveTarget (name, folder);
    // A name that is blank after trimming ends the save here without a message.
    if (target.name.isEmpty())
        return;
    // The target is captured by value because the answer arrives after this method has returned.
    if (target.question != 0)
        runAlertHandled (makeOverwriteAlert (target),
                         [target] (HeaderBar& bar, int answer, juce::AlertWindow&) { bar.overwriteAnswered (answer, target); });
    else
        savePresetAs (target.name, target, target.file);
}

// ---- what the name means ----------------------------------------------------------------------
juce::File HeaderBar::onlyPresetFileNamed (const juce::String& name)
{
    // Counts the library presets with exactly this name. One hit gives its file; none or several
    // give an empty file, since with duplicates in different folders the name alone does not tell
    // which one is meant.
    int count = 0;
    juce::String file;
    const auto library = processor.listPatchLibrary();
    if (const auto* infos = library.getArray())
        for (const auto& info : *infos)
            if (info.getProperty ("name", {}).toString() == name)
            {
                ++count;
                file = info.getProperty ("file", {}).toString();
            }
    return count == 1 ? palix::platform::fileFromOutsidePath (file) : juce::File();
}

// Decides where a save goes and whether to ask first, without writing. The question is 1 for an
// existing user preset and 2 for a factory preset; when nothing is asked, saveDialogFinished goes
// straight to the write.
HeaderBar::SaveTarget HeaderBar::resolveSaveTarget (const juce::String& typedName, const juce::String& chosenFolder)
{
    SaveTarget target;
    target.name = typedName.trim();
    if (target.name.isEmpty())
        return target;

    const auto patchName = processor.getPatchName();
    // The current file counts only when the user chose it: a listed preset, or a file loaded or
    // saved since the plug-in was loaded. Any other (a host project may name one) is never
    // written over, silently or after the question.
    auto currentFile = processor.getPatchFile();
    if (! processor.isChosenPatchFile (currentFile))
        currentFile = juce::File();
    const bool currentExists = isExistingFile (currentFile);

    // The file name is compared as well as the name, because the name inside a preset and the name
    // of its file can differ. Typing the name that leads to the current file still counts as the
    // current preset.
    target.sameAsCurrent = target.name == patchName
                           || (currentExists && currentFile.getFileName() == palix::patchFileFor (target.name).getFileName());
    target.folder = palix::cleanRelativePathIn (palix::patchFolder(), chosenFolder);
    target.inFolder = true;

    juce::File existing;
    if (target.sameAsCurrent)
        existing = currentExists ? currentFile : onlyPresetFileNamed (patchName);
    // A file in another folder than the chosen one is dropped, so choosing a new folder writes a
    // second file there and leaves the first where it is.
    if (existing.getFullPathName().isNotEmpty() && folderOfPresetFile (existing) != target.folder)
        existing = juce::File();

    target.file = existing.getFullPathName().isNotEmpty() ? existing : palix::patchFileIn (target.folder, target.name);

    const bool fileExists = isExistingFile (target.file);
    // Category and tags come from the file about to be replaced, or from the current preset when
    // the target is new, so a save does not lose them.
    const auto info = fileExists ? processor.readPatchInfo (target.file) : currentPatchInfo();
    if (info.isObject())
    {
        if (const auto category = info.getProperty ("category", {}).toString(); category.isNotEmpty())
            target.category = category;
        if (const auto* tags = info.getProperty ("tags", {}).getArray())
            for (const auto& tag : *tags)
                target.tags.add (tag.toString());
    }

    if (fileExists)
    {
        // The factory test comes first, so a factory preset asks even when it is the current one.
        // Otherwise the question is skipped in one case: the target is the chosen current file and
        // the name still means that preset.
        if (info.getProperty ("author", {}).toString() == "Factory")
            target.question = 2;
        else if (! (currentExists && target.file == currentFile && target.sameAsCurrent))
            target.question = 1;
        if (target.question != 0)
        {
            // The free name is searched in the target folder, where overwriteAnswered puts the
            // copy.
            target.copyName = palix::uniquePatchNameIn (target.name, target.folder);
            target.asked = true;
        }
    }
    return target;
}

// The button results are read by overwriteAnswered: 2 saves the copy, 1 overwrites, 0 does
// nothing. Return is tied to the copy, so a hasty key press does not replace a file.
std::unique_ptr<juce::AlertWindow> HeaderBar::makeOverwriteAlert (const SaveTarget& target)
{
    const auto offer = " Save a copy as " + quotedText (target.copyName) + ", or overwrite it?";
    juce::String title = "Preset exists", message;
    if (target.question == 2)
    {
        title = "Factory preset";
        message = quotedText (target.name) + " is a factory preset." + offer;
    }
    else if (target.sameAsCurrent)
        message = quotedText (target.name) + " already exists." + offer;
    else
        message = quotedText (target.name) + " is another preset." + offer;

    auto alert = makeHeaderAlert (*this, title, message);
    alert->addButton ("SAVE COPY", 2, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("OVERWRITE", 1);
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

void HeaderBar::overwriteAnswered (int result, const SaveTarget& target)
{
    // The copy needs a new path built from its own name, since target.file still points at the
    // preset that was found. Category and tags are the same for both answers.
    if (result == 2)
        savePresetAs (target.copyName, target, palix::patchFileIn (target.folder, target.copyName));
    else if (result == 1)
        savePresetAs (target.name, target, target.file);
}

// ---- writing ----------------------------------------------------------------------------------
void HeaderBar::savePresetAs (const juce::String& name, const SaveTarget& target, const juce::File& file)
{
    auto reason = refusedFileNameReason (file);
    const bool refused = reason.isNotEmpty();
    // A refused name short-circuits the test, so the writer is not called and the reason keeps the
    // text from refusedFileNameReason. Otherwise the writer fills in the reason, which goes
    // through saveFailureText.
    if (! refused && processor.savePatch (name, target.category, target.tags, "User", file, &reason))
    {
        rebuildPresetList();
        return;
    }
    // The sound keeps its name, its file and its unsaved-changes mark.
    rebuildPresetList();
    auto alert = makeHeaderAlert (*this, "Preset not saved",
                                  quotedText (name) + " was not saved: " + (refused ? reason : saveFailureText (reason))
                                      + ". Nothing was written.");
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    runAlert (std::move (alert), {});
}
} // namespace varn
