#include "ui/editor/OperatorDrop.h"

namespace varn
{
bool isOperatorPresetDrop (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    const juce::File file (files[0]);
    return file.hasFileExtension ("adv") || file.hasFileExtension ("adg");
}

juce::ScopedMessageBox importOperatorPresetFile (PALIXAudioProcessor&, const juce::File& file, juce::Component* owner)
{
    // The reader and converter of Operator presets are not part of this build yet: say so
    // rather than pretend the file was taken.
    auto options = juce::MessageBoxOptions::makeOptionsOk (
        juce::MessageBoxIconType::NoIcon, "Import failed",
        "\"" + file.getFileName() + "\" was not imported: this version cannot read Operator presets yet. "
        "The current sound is unchanged.", "OK", owner);
    return juce::AlertWindow::showScopedAsync (options, nullptr);
}
} // namespace varn
