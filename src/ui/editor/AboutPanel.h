#pragma once

#include "ui/editor/SystemPage.h"

// A page of plain text over the settings sheet's body: PRIVACY or FONT LICENCES, with a
// CLOSE chip (or Escape) back to the settings. Hidden until a link chip of the sheet shows it.
namespace varn
{
class SystemPage::AboutPanel : public juce::Component
{
public:
    AboutPanel();

    std::function<void()> onClose;
    int page = 0; // 0 PRIVACY, 1 FONT LICENCES
    static constexpr int numPages = 2;

    static juce::String pageTitle (int page);
    static juce::String pageBody (int page);
    // The rectangle the body text is laid out in, for the panel's size.
    juce::Rectangle<float> bodyArea() const;

    ChipButton& getCloseChip() noexcept { return closeChip; }

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    ChipButton closeChip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace varn
