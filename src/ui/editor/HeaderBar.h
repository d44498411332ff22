#pragma once

#include "ui/base/ChromeCache.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

// The strip across the top of the editor: the logo, SAVE, the preset box, PREVIOUS / NEXT,
// the dice, the A / B compare chips, the master volume, the output meters with their clip
// LEDs and the SETTINGS chip, with wells for the editor's tabs and undo chips. The bar keeps
// its own list of the preset library and works on whole sounds only through the processor's
// commands (each one undo step). It learns of every change of the current sound by polling
// the processor every 33 ms, so a load, save, undo or host restore shows within one tick.
// Message thread only.
namespace varn
{
class HeaderBar : public juce::Component, public ChromeLayer, public tips::Regions, private juce::Timer
{
public:
    // One preset of the list: a ".varn" file of the patches folder with what the box shows
    // and searches of it.
    struct PresetEntry
    {
        juce::String name;
        juce::File file;
        juce::String category;
        juce::String rel;    // path below the patches folder, '/' separators
        juce::String folder; // rel before its last '/', empty at the top level
        juce::StringArray tags;

        bool operator== (const PresetEntry& other) const
        {
            return name == other.name && file == other.file && category == other.category && rel == other.rel
                   && folder == other.folder && tags == other.tags;
        }
    };

    // A key-cap chip with an icon (kind: 0 SAVE, 1 PREVIOUS, 2 NEXT, 3 RANDOMISE, 4 SETTINGS,
    // 5 A, 6 B). Kinds 4 to 6 show their toggle state as lit; the owner sets it.
    class Chip : public juce::Button
    {
    public:
        Chip();
        int kind = 0;
        bool slotEmpty = false;  // A / B only: the slot was never used
        bool accentIcon = false; // the icon in the accent colour
        std::function<void()> onRightClick;

        void mouseDown (const juce::MouseEvent& e) override;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    class HeaderLnf;
    class PatchBox;

    HeaderBar (PALIXAudioProcessor& processor, std::function<void()> onPatchReplaced);
    ~HeaderBar() override;

    // Set by the editor: applies a window scale, and tells the current one (1 when unset).
    std::function<void (float)> onWindowScale;
    std::function<float()> getWindowScale;

    // ---- operations the editor calls ---------------------------------------------------------
    void saveAction();
    void importOperatorPreset (const juce::File& file);
    void stepPreset (int delta);

    // ---- the preset list ---------------------------------------------------------------------
    void rebuildPresetList();
    bool isCurrentEntry (const PresetEntry& entry) const;
    const std::vector<PresetEntry>& getPresets() const noexcept { return presets; }

    // ---- loading, init and import ------------------------------------------------------------
    void loadPresetById (int itemId);
    void loadPresetEntry (const PresetEntry& entry);
    void initPreset();
    void chooseOperatorPreset();

    using AlertAction = std::function<void (HeaderBar&)>;
    std::unique_ptr<juce::AlertWindow> makeUnsavedChangesAlert (const juce::String& patchName,
                                                                const juce::String& actionWord,
                                                                const juce::String& target);
    std::unique_ptr<juce::AlertWindow> makeLoadErrorAlert (const juce::String& presetName);
    // Shows the alert without blocking; the action runs when it ends with result 1 while the
    // bar still exists. The alert is deleted after its result.
    void runAlert (std::unique_ptr<juce::AlertWindow> alert, AlertAction action);
    // The same with a handler of every result (it reads the alert's fields before it goes).
    using AlertHandler = std::function<void (HeaderBar&, int, juce::AlertWindow&)>;
    void runAlertHandled (std::unique_ptr<juce::AlertWindow> alert, AlertHandler handler);
    juce::AlertWindow* getOpenAlert() const noexcept { return openAlert.getComponent(); }

    // ---- saving ------------------------------------------------------------------------------------
    // What a typed name and a chosen folder mean: the file to write and whether to ask first
    // (question 1 another or an existing preset, 2 a factory preset).
    struct SaveTarget
    {
        int question = 0;
        juce::String name;
        juce::File file;
        juce::String copyName;
        bool asked = false;
        bool sameAsCurrent = false;
        juce::String category { "User" };
        juce::StringArray tags;
        juce::String folder;
        bool inFolder = false;
    };
    juce::String proposeSaveName();
    juce::var currentPatchInfo();
    std::unique_ptr<juce::AlertWindow> makeSaveDialog (const juce::String& proposedName, const juce::String& currentFolder,
                                                       const juce::StringArray& folders);
    // The dialog ended with the result: saves or asks as its name and folder say.
    void saveDialogFinished (int result, juce::AlertWindow& dialog, const juce::StringArray& folders);
    SaveTarget resolveSaveTarget (const juce::String& typedName, const juce::String& chosenFolder);
    std::unique_ptr<juce::AlertWindow> makeOverwriteAlert (const SaveTarget& target);
    void overwriteAnswered (int result, const SaveTarget& target);
    void savePresetAs (const juce::String& name, const SaveTarget& target, const juce::File& file);
    juce::File onlyPresetFileNamed (const juce::String& name);
    // Why a file name cannot be used on every platform the plug-in runs on; empty when it can.
    static juce::String refusedFileNameReason (const juce::File& file);

    // ---- following the processor ---------------------------------------------------------------
    void syncPatchState();
    void showCurrentPatch (const juce::String& name, const juce::String& file);
    // Whether two patch file paths name the same file, compared as the file system compares
    // names ("bass.varn" and "Bass.varn" are two presets where letter case counts).
    static bool samePatchPath (const juce::String& a, const juce::String& b);
    void refreshCurrentPatch();
    void refreshBoxMarks();
    void refreshAbChips();
    void switchAb (int slot);
    void showAbCopyMenu();
    void performAbCopy (int itemId);

    // ---- the header menu (right-click on the preset box) and the randomise menu (the dice) ----
    void showSettingsMenu();
    juce::PopupMenu makeSettingsMenu();
    void performSettingsMenuItem (int itemId);
    void showRandomiseMenu();
    juce::PopupMenu makeRandomiseMenu();
    juce::PopupMenu makeRandomiseGroupMenu (int group);
    // Carries out a randomise menu item; true when the menu should open again.
    bool applyRandomiseMenuChoice (int itemId);
    bool isRandomiseGroupOn (int group) const;
    // Shows a menu and hands over its result; replaced by tests (default: asynchronously at
    // the dice chip). The handler is only called while the bar exists and for results above 0.
    std::function<void (juce::PopupMenu, std::function<void (int)>)> menuPresenter;

    // The column tabs the editor has lit (-1 for none); the bar paints a glow behind them.
    int activeLeftTab = 0, activeRightTab = 0;

    // ---- the parts, for the editor's wiring and the tests --------------------------------------
    PatchBox& getPatchBox() noexcept { return *patchBox; }
    Chip& getSaveChip() noexcept { return saveChip; }
    Chip& getPrevChip() noexcept { return prevChip; }
    Chip& getNextChip() noexcept { return nextChip; }
    Chip& getRandomChip() noexcept { return randomChip; }
    Chip& getAbChip (int i) noexcept { return abChips[static_cast<size_t> (i & 1)]; }
    Chip settingsChip;
    ModDropSlider& getVolumeKnob() noexcept { return volumeKnob; }
    juce::Rectangle<int> getMeterArea() const noexcept { return meterArea; }
    bool isClipLit (int channel) const noexcept { return clipLit[static_cast<size_t> (channel & 1)]; }
    const std::array<int, 4>& getMeterValues() const noexcept { return meterValues; }
    juce::FileChooser* getOperatorChooser() const noexcept { return operatorChooser.get(); }

    // One tick of the 33 ms poll (also reached by the tests).
    void tick() { timerCallback(); }
    // The clock the clip hold reads (replaced by tests).
    std::function<double()> nowMs;

    // ---- juce::Component -----------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent& e) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;

    static constexpr int timerMs = 33;
    static constexpr double clipHoldMs = 1500.0;

private:
    // Puts the listed presets into the box: its items, labels, folders and search texts.
    void refillPatchBox (std::vector<PresetEntry> listed);
    void timerCallback() override;
    void updateClipLeds();
    void updateMeters();
    void readMeters (std::array<int, 4>& out) const;
    void paintMeters (juce::Graphics& g);
    void afterSoundReplaced();
    void placeKnobPopup();
    // Asks first when the sound has unsaved changes, else runs the action at once.
    void confirmIfDirty (const juce::String& actionWord, const juce::String& target, AlertAction action);

    PALIXAudioProcessor& processor;
    std::function<void()> onPatchReplaced;
    std::unique_ptr<HeaderLnf> lnf;
    std::unique_ptr<PatchBox> patchBox;
    Chip saveChip, prevChip, nextChip, randomChip;
    std::array<Chip, 2> abChips;
    int shownAbActive = -1;
    bool shownAbUsed = true;
    ModDropSlider volumeKnob;
    std::unique_ptr<SliderBinding> volumeAttachment;
    juce::Rectangle<int> meterArea;
    std::array<int, 4> meterValues {};
    bool metersRead = false;
    std::array<double, 2> clipHoldUntil {};
    std::array<bool, 2> clipLit {};
    std::vector<PresetEntry> presets;
    // The library's records the presets were made from; the cache hands out the same record
    // objects for files that did not change, so the same records mean the same presets.
    juce::Array<juce::var> presetRecords;
    bool shownDirty = false;
    juce::String shownPatchName, shownPatchFile;
    juce::Component::SafePointer<juce::AlertWindow> openAlert;
    std::unique_ptr<juce::FileChooser> operatorChooser;
    juce::Component* lastTopLevel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};

// The randomiser categories of the four groups of the randomise menu, in menu order.
extern const std::array<std::vector<int>, 4> randomiseGroupMembers;
extern const std::array<const char*, 4> randomiseGroupCaptions;

// The text between two double quote characters.
juce::String quotedText (const juce::String& text);

// An alert of the header: no icon, the owner as its component and its look, the message
// given the lines it needs.
std::unique_ptr<juce::AlertWindow> makeHeaderAlert (juce::Component& owner, const juce::String& title,
                                                    const juce::String& message);
} // namespace varn
