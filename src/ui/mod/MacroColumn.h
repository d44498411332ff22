#pragma once

// The column of the eight macros M1 to M8 in the modulation section. Each box carries the
// macro's name, a light that says whether it modulates anything, its knob and its value.
// A box is the drag source of its modulation source (16 to 23); a click selects the macro
// (the section then lists its targets) and the name is renamed in place. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/KnobCell.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class PALIXAudioProcessor;

namespace varn
{
class MacroColumn : public juce::Component,
                    public ChromeLayer,
                    public tips::Regions,
                    public juce::ChangeListener,
                    public ModStoreClient
{
public:
    // One macro's box: the drag source of its modulation source and the grip at its foot.
    class Handle : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        Handle();
        ~Handle() override = default;

        int source = modSource::macro1;
        bool selected = false, unassigned = false;
        std::function<void (const juce::MouseEvent&)> onPress, onDoubleClick, onRightClick;
        // Replaces the built-in drag when set: receives the payload.
        std::function<void (const juce::String&)> onDragStart;
        juce::String name { "M1" };
        bool dragStarted = false;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
    };

    // Called with the newly selected macro 0..7.
    std::function<void (int)> onMacroSelected;

    explicit MacroColumn (PALIXAudioProcessor& processor);
    ~MacroColumn() override;

    // The rectangles of macro i.
    static juce::Rectangle<int> boxBounds (int i);
    static juce::Rectangle<int> nameStrip (int i);
    static juce::Rectangle<int> knobBounds (int i);

    // -1 when no macro is selected.
    int getSelectedMacro() const noexcept { return selected; }
    // Selects macro i (clamped to 0..7) and reports it, unless it is selected already.
    void selectMacro (int i);
    // Selects without reporting; -1 deselects.
    void setSelectedMacro (int i);

    void refreshMacroNames (bool force);
    void recountTargets();
    void updateDimStates (bool force);
    void showNameMenu (int i);
    void startRename (int i);
    void finishRename (bool commit);
    // The text cut to the width with "…" (in the font given).
    static juce::String fitNameWithEllipsis (const juce::String& text, const juce::Font& font, float width);

    const juce::String& getName (int i) const { return names[(size_t) i]; }
    // The name of macro i as it is drawn (box, tooltip, menu, drag image): controls marked.
    juce::String shownName (int i) const;
    int getTargetCount (int i) const { return targetCounts[(size_t) i]; }
    Handle& getHandle (int i) { return handles[(size_t) i]; }
    VarnKnobCell& getKnob (int i) { return *knobs[(size_t) i]; }
    juce::TextEditor* getRenameEditor() const noexcept { return renameEditor.get(); }
    int getRenameIndex() const noexcept { return renameIndex; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    // Presses on any child select the macro under them.
    struct ChildClicks : public juce::MouseListener
    {
        explicit ChildClicks (MacroColumn& c) : column (c) {}
        void mouseDown (const juce::MouseEvent& e) override;
        MacroColumn& column;
    };

    int macroAt (juce::Point<int> p) const;
    bool inNameArea (int i, juce::Point<int> p) const;
    juce::String boxTooltip (int i) const;
    void dropRenameEditor();

    PALIXAudioProcessor* processor;
    std::array<std::unique_ptr<VarnKnobCell>, 8> knobs;
    std::array<Handle, 8> handles;
    std::array<juce::String, 8> names;
    std::array<int, 8> targetCounts {};
    std::unique_ptr<juce::TextEditor> renameEditor;
    int renameIndex = -1, selected = -1;
    ChildClicks clicks { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MacroColumn)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroColumn)
};
} // namespace varn
