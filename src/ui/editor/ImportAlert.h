#pragma once

// The alerts of the Operator preset import: one styled alert per owner (a second one for the
// same owner replaces the first), a registry of the open alerts and their owners so that an
// owner closes its alerts before it goes, the presenter that routes the import's outcome into
// such an alert, and the chooser of preset files. Alerts are asynchronous: nothing here runs a
// modal loop. Message thread only.

#include "state/OperatorImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PALIXAudioProcessor;

namespace varn
{
// Closes the owner's alerts first, then opens an alert with the title and message, an "OK"
// button for Return and Escape, the owner's look and the owner as its associated component.
// The alert deletes itself when it is dismissed.
void showImportAlert (juce::Component& owner, const juce::String& title, const juce::String& message);

// Closes every open alert of the owner (its look reset to the default first, so that nothing of
// the owner is used after the owner has gone) and forgets entries whose alert or owner is gone.
// Owners call it when they are destroyed.
void dismissAlertsOwnedBy (juce::Component& owner);

// The alerts the registry holds that are still open, of one owner or of all (null).
int openImportAlerts (const juce::Component* owner = nullptr);

// Shows an import's outcome as an alert of the owner; nothing once the owner is gone.
class ImportAlertPresenter : public OperatorImportPresenter
{
public:
    explicit ImportAlertPresenter (juce::Component& alertOwner) : owner (&alertOwner) {}
    void showImportAlert (const juce::String& title, const juce::String& message) override;

private:
    juce::Component::SafePointer<juce::Component> owner;
};

// Runs the import with the owner's alerts presenting its outcome; true when the sound was imported.
bool runOperatorImport (PALIXAudioProcessor& processor, juce::Component& owner, const juce::File& file);

// The "Import failed" alert of the owner for a dropped or chosen preset whose path is not UTF-8:
// no file is made of it, and the user is told to rename it.
void refuseOperatorPresetName (juce::Component& owner, const juce::String& path);

// The same alert for a dropped path that names no file as the plug-in reads paths
// (palix::platform::fileFromOutsidePath), with that reason.
void refuseOperatorPresetPath (juce::Component& owner, const juce::String& path, const juce::String& reason);

// A chooser of Operator presets (".adv", ".adg") opening in the folder; the caller owns it and
// launches it asynchronously.
std::unique_ptr<juce::FileChooser> makeOperatorPresetChooser (const juce::File& startFolder);
} // namespace varn
