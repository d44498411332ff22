#pragma once

// Tells a control that it went from the screen in the middle of a press: armed at the press,
// it listens to the control and to every parent the control has then, and when one of them
// is hidden (another page or view shown, a panel switched) it disarms and calls its action,
// which ends the press as its release would. A release that never arrives then leaves no
// gesture open. Disarmed at the release.
//
// Every armed watch stands for a press still held, so the editor can also end all of its own
// at once (endEveryPress) before its undo and redo keys act: an undo never runs under a held
// drag. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace varn
{
class HideWatch : private juce::ComponentListener
{
public:
    explicit HideWatch (std::function<void()> whenHidden);
    ~HideWatch() override;

    // Watches the component and its parents from now on (again from the start when armed).
    void arm (juce::Component& component);
    void disarm();
    bool isArmed() const noexcept { return ! watched.empty(); }

    // Ends every press that an armed watch stands for on a control inside `within`, each as
    // its hiding would (the watch disarms, then its action runs); returns how many it ended.
    static int endEveryPress (const juce::Component& within);

private:
    void componentVisibilityChanged (juce::Component& component) override;
    void fire();
    bool watchesInside (const juce::Component& within) const;

    std::function<void()> onHidden;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE (HideWatch)
};
} // namespace varn
