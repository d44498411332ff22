/*
 * Presents the outcome of Operator imports in alerts that do not block, and builds the chooser for
 * the preset files. The import's presenter and both refusals end in the same showImportAlert,
 * which dismisses the owner's earlier alerts and then records the new one in a static registry.
 * The registry holds alert and owner through SafePointers and owns neither, so a deleted component
 * reads as null. Each alert is deleted by its own modal callback.
 */
#include "ui/editor/ImportAlert.h"

#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Styling.h"

#include <vector>

namespace varn
{
namespace
{
struct AlertEntry
{
    juce::Component::SafePointer<juce::AlertWindow> alert;
    juce::Component::SafePointer<juce::Component> owner;
};

// Open alerts in the order they were opened. Message thread only, hence no lock.
std::vector<AlertEntry>& alertRegistry()
{
    static std::vector<AlertEntry> entries;
    return entries;
}

bool isGone (const AlertEntry& entry)
{
    return entry.alert == nullptr || entry.owner == nullptr;
}
} // namespace

void showImportAlert (juce::Component& owner, const juce::String& title, const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    dismissAlertsOwnedBy (owner);

    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &owner);
    styleAlertWindow (*alert, &owner, message);
    alert->getProperties().set (props::varnMaxLines, std::max (3, message.retainCharacters ("\n").length() + 2));
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

    alertRegistry().push_back ({ alert, &owner });

    // The alert may already be gone when its modal state ends (deleted with the desktop), so
    // the callback deletes it only when it still exists.
    juce::Component::SafePointer<juce::AlertWindow> safe (alert);
    // The last argument keeps JUCE from deleting the alert too, since the callback already does.
    alert->enterModalState (true, juce::ModalCallbackFunction::create ([safe] (int) { delete safe.getComponent(); }), false);
}

void dismissAlertsOwnedBy (juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& entries = alertRegistry();

    // Runs backwards so that erasing entry i moves only entries already visited.
    for (auto i = entries.size(); i-- > 0;)
    {
        auto& entry = entries[i];

        if (! isGone (entry) && entry.owner.getComponent() == &owner)
        {
            auto* alert = entry.alert.getComponent();
            // JUCE runs the modal callback, and with it the delete, only later. The alert can
            // outlive the owner until then, so it must let go of the look now.
            alert->setLookAndFeel (nullptr);
            alert->exitModalState (0);
        }
        else if (! isGone (entry))
            continue;

        entries.erase (entries.begin() + (std::ptrdiff_t) i);
    }
}

int openImportAlerts (const juce::Component* owner)
{
    int n = 0;
    // An alert closed with OK may leave its entry behind until the next dismissal, so entries are
    // tested, not just counted. Passing false accepts an alert that is modal but not frontmost.
    for (const auto& entry : alertRegistry())
        if (entry.alert != nullptr && entry.alert->isCurrentlyModal (false)
            && (owner == nullptr || entry.owner.getComponent() == owner))
            ++n;
    return n;
}

void ImportAlertPresenter::showImportAlert (const juce::String& title, const juce::String& message)
{
    // The qualifier is needed: inside this class the plain name finds the member function.
    if (auto* o = owner.getComponent())
        varn::showImportAlert (*o, title, message);
}

bool runOperatorImport (PALIXAudioProcessor& processor, juce::Component& owner, const juce::File& file)
{
    // Passing the presenter selects the other overload. It lives on the stack and is valid only
    // during this call.
    ImportAlertPresenter presenter (owner);
    return runOperatorImport (processor, presenter, file);
}

void refuseOperatorPresetName (juce::Component& owner, const juce::String& path)
{
    showImportAlert (owner, "Import failed", outsidenames::refusedText (juce::StringArray (path), ": ")
                                                 + ". The current sound is unchanged.");
}

void refuseOperatorPresetPath (juce::Component& owner, const juce::String& path, const juce::String& reason)
{
    showImportAlert (owner, "Import failed", outsidenames::shownName (path) + ": " + reason + ". The current sound is unchanged.");
}

std::unique_ptr<juce::FileChooser> makeOperatorPresetChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> ("Import an Ableton Operator preset", startFolder, "*.adv;*.adg");
}
} // namespace varn
