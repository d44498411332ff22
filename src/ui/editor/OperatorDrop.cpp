#include "ui/editor/OperatorDrop.h"

#include "state/OperatorImport.h"

namespace varn
{
namespace
{
// Tells the outcome of an import in a message box that lives as long as its handle.
struct MessageBoxPresenter : OperatorImportPresenter
{
    explicit MessageBoxPresenter (juce::Component* ownerComponent) : owner (ownerComponent) {}

    void showImportAlert (const juce::String& title, const juce::String& message) override
    {
        const auto options = juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::NoIcon, title, message,
                                                                     "OK", owner);
        box = juce::AlertWindow::showScopedAsync (options, nullptr);
    }

    juce::Component* owner;
    juce::ScopedMessageBox box;
};
} // namespace

juce::ScopedMessageBox importOperatorPresetFile (PALIXAudioProcessor& processor, const juce::File& file,
                                                 juce::Component* owner)
{
    MessageBoxPresenter presenter (owner);
    runOperatorImport (processor, presenter, file);
    return std::move (presenter.box);
}
} // namespace varn
