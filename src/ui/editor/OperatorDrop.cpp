#include "ui/editor/OperatorDrop.h"

#include "ui/base/CallOut.h"
#include "ui/base/Styling.h"

namespace varn
{
namespace
{
// Keeps the alert the import asks for, styled like every alert of the editor.
struct AlertPresenter : OperatorImportPresenter
{
    explicit AlertPresenter (juce::Component& ownerComponent) : owner (ownerComponent) {}

    void showImportAlert (const juce::String& title, const juce::String& message) override
    {
        alert = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, &owner);
        styleAlertWindow (*alert, &owner, message);
        alert->getProperties().set (props::varnMaxLines, 24);
        // A lone OK takes both Return and Escape.
        alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    }

    juce::Component& owner;
    std::unique_ptr<juce::AlertWindow> alert;
};
} // namespace

std::unique_ptr<juce::AlertWindow> importOperatorPresetFile (PALIXAudioProcessor& processor, const juce::File& file,
                                                             juce::Component& owner)
{
    AlertPresenter presenter (owner);
    runOperatorImport (processor, presenter, file);
    return std::move (presenter.alert);
}
} // namespace varn
