#pragma once

// The wave editor of the MAIN page: it shows and edits the selected oscillator. Its header row
// holds the SAVE WAVE chip, the wave selector with its glyph and menu, and the PREVIOUS / NEXT
// arrows; a tab row under it switches between the partial bars (AMP and PHASE), the osc's
// SETTINGS (the link panel with the start-phase and width cells) and the VOICING grid. An osc
// that plays a source other than WAVE shows that source's panel in place of the bars and its
// first tab reads SOUND.
//
// The section keeps a working copy of the osc's 256 partial amplitudes and phases. Every change
// of it goes through one protocol: beginWaveEdit takes a snapshot, the arrays change,
// pushSpectrum hands them to the processor (at once, or at most once a timer tick while the
// mouse draws), and endWaveEdit records the whole change as one undo step. Nothing here waits
// for the audio thread: a hand-over that finds the table buffers resting is published by the
// processor's own tick. Message thread only.
#include "ui/base/ChromeCache.h"
#include "ui/base/DragBox.h"
#include "ui/base/HideWatch.h"
#include "ui/base/KnobCell.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Showing.h"
#include "ui/base/TipRegions.h"
#include "ui/harmonics/LinkPanel.h"
#include "ui/harmonics/Shapes.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/harmonics/VoicingPanel.h"
#include "ui/harmonics/WaveImport.h"
#include "ui/osc/WavImport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// The 32-partial preview of a wave that the selector's glyph and the SETTINGS screen draw:
// two cycles in 128 samples. Mode 1 is a ramp that stands for sources without partials.
struct WavePreview
{
    int mode = 0;
    float amplitude[32] {};
    float phase[32] {};
    float sample[128] {};
    float peak = 1.0e-6f;

    // The wave at x cycles.
    float valueAt (float x) const noexcept;
    void fill() noexcept;
};

// What the start-phase painters draw: the start phase (degrees), the random spread (0..1) and
// the start positions of the latest notes (newest first).
struct StartMarks
{
    struct Note
    {
        float phases[8] {};
        int count = 0;
    };
    float startDegrees = 0.0f;
    float spread = 0.0f;
    const Note* notes = nullptr;
    int noteCount = 0;
};

// The spread band of cycle 0 or 1 over the plot, in the accent colour at the alpha.
void paintStartSpread (juce::Graphics& g, juce::Rectangle<float> plot, const StartMarks& marks, int cycle, float alpha);
// The selector's small wave with the START line and dot and the newest note's start positions.
void paintStartGlyph (juce::Graphics& g, juce::Rectangle<float> plot, const WavePreview& wave, const StartMarks& marks,
                      juce::Colour colour);
// The SETTINGS screen: the band, a grid, the centre line, the wave, the START line with its
// handle and dot, and the start positions of every kept note (older ones fainter).
void paintStartScreen (juce::Graphics& g, juce::Rectangle<float> frame, juce::Rectangle<float> plot,
                       const WavePreview& wave, const StartMarks& marks, juce::Colour colour,
                       const std::function<void (juce::Graphics&)>& grid);

class HarmonicSection : public juce::Component,
                        public ChromeLayer,
                        public tips::Regions,
                        public juce::DragAndDropTarget,
                        public juce::FileDragAndDropTarget,
                        public juce::Timer,
                        public juce::ChangeListener,
                        public ModStoreClient
{
public:
    //==============================================================================
    // The look of the section: the selector's well, font and text place; everything else
    // (menus, alerts) is the editor's look.
    class FieldLnf : public VarnLookAndFeel
    {
    public:
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    };

    // The wave selector: the factory waves as its items; its menu is built on each opening.
    // The strip at its left where the section draws the wave glyph is a drag-out handle.
    class WaveCombo : public juce::ComboBox
    {
    public:
        WaveCombo();

        std::function<void()> onShowFolder;
        std::function<std::vector<userwave::ListedWave>()> listUserWaves;
        // How many entries of the user wave folder were left out for names that are not UTF-8.
        std::function<int()> countLeftOutUserWaves;
        std::function<void (const juce::File& file, const juce::String& name)> onUserWave;
        std::function<void()> onImportWav, onExportWav;
        std::function<juce::File()> makeDragFile;
        std::function<void (juce::PopupMenu&)> extendMenu;
        std::function<void (int)> onExtraItem;
        std::function<bool()> isNoiseSource, isAudioInSource;
        std::function<void()> onNoise, onAudioIn, onReselect;
        std::function<bool()> isPluckSource, isFormantSource;
        std::function<void()> onPluck, onFormant;
        std::function<bool()> isSampleSource, isGranularSource;
        std::function<void()> onSample, onGranular;
        std::function<bool()> isWavetableSource;
        std::function<void()> onWavetable;
        std::function<void (const juce::File&)> performDrag;

        juce::PopupMenu buildMenu();
        void handleMenuResult (int id, juce::NotificationType notification);
        // The user waves from listUserWaves (empty without it), kept for the ids 2000 + i: an
        // entry loads the file it was listed with.
        void refreshUserNames();
        const juce::StringArray& getUserNames() const noexcept { return userNames; }
        const std::vector<userwave::ListedWave>& getUserWaves() const noexcept { return userWaves; }

        bool isOnHandle (juce::Point<int> p) const noexcept { return p.x >= 2 && p.x < 40; }
        bool isArmed() const noexcept { return armed; }
        bool isDraggingOut() const noexcept { return dragging; }
        bool isExternalDragRunning() const noexcept { return externalDrag; }

        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void showPopup() override;

    private:
        std::vector<userwave::ListedWave> userWaves;
        juce::StringArray userNames;
        bool armed = false, dragging = false, overHandle = false, externalDrag = false;
        JUCE_DECLARE_WEAK_REFERENCEABLE (WaveCombo)
    };

    class SaveChip : public juce::Button
    {
    public:
        SaveChip() : juce::Button ("save wave") {}
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    class ArrowBtn : public juce::Button
    {
    public:
        ArrowBtn() : juce::Button ("wave arrow") {}
        int direction = 1; // -1 PREVIOUS, +1 NEXT
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    class SettingsCog : public juce::Button
    {
    public:
        SettingsCog();
        std::function<juce::Colour()> litColour;
        bool keyPressed (const juce::KeyPress&) override;
        void paintButton (juce::Graphics&, bool over, bool down) override;
        // The cog's outline with its hole, centred in the button.
        static juce::Path cogPath (float cx, float cy);
    };

    class Pill : public juce::TextButton
    {
    public:
        std::function<juce::Colour()> litColour;
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    //==============================================================================
    explicit HarmonicSection (PALIXAudioProcessor& processor);
    ~HarmonicSection() override;

    // ---- views and source (the section's own state) ---------------------------------------
    enum View { viewSound = 0, viewPhase = 1, viewSettings = 2, viewVoicing = 3 };
    void setSelectedOsc (int osc);
    int getSelectedOsc() const noexcept { return osc; }
    void setView (int index);
    int getView() const noexcept { return view; }
    void refreshViewTabs();
    void layoutViewTabs();
    void rebuildSettingsView();
    void attachSourceParameters();
    void setSourceType (int type);
    void pullHarmonics();
    void updateWaveComboText();
    int sourceType() const noexcept;
    bool isSpecialSource() const noexcept { return sourceType() != 0; }
    bool startPhaseApplies() const noexcept;
    bool startPhaseKnobsShown() const noexcept { return view == viewSettings && startPhaseApplies(); }
    bool barsHidden() const noexcept { return isSpecialSource() || view == viewSettings || view == viewVoicing; }
    bool isPhaseShowing() const noexcept { return phaseShowing; }
    juce::Rectangle<int> panelArea() const;
    juce::Rectangle<int> barArea() const;
    int barHeight() const noexcept { return juce::jmax (getHeight() - 68, 60); }

    // ---- partial bins that carry modulation -------------------------------------------
    juce::String modBinId (int bin) const;
    void refreshHarmModFlag();
    void refreshModBins();
    std::array<float, 64> readModBinValues() const;
    bool hasBinRows() const noexcept { return oscHasBinRows; }
    bool binHasRow (int bin) const noexcept { return bin >= 0 && bin < 64 && binRow[(size_t) bin]; }

    // ---- where the latest notes really started -----------------------------------------
    using VoiceStart = StartMarks::Note;
    void pollVoiceStarts();
    void clearVoiceStarts() noexcept { voiceStartCount = 0; voiceStartKeys.fill (0); }
    int getVoiceStartCount() const noexcept { return voiceStartCount; }
    const VoiceStart& getVoiceStart (int i) const noexcept { return voiceStarts[(size_t) juce::jlimit (0, 15, i)]; }
    StartMarks startMarks() const noexcept;

    // ---- the edit protocol and the edits ----------------------------------------------
    void beginWaveEdit();
    void endWaveEdit (const juce::String& name);
    // Ends a stroke on the bars or a depth drag as the release does: the spectrum is handed
    // over and a changed wave becomes one undo step.
    void finishStroke();
    void pushSpectrum (bool force);
    bool isEditOpen() const noexcept { return editOpen; }
    bool isPushPending() const noexcept { return pushPending; }
    // The main page clears it before it pulls a spectrum the processor changed itself.
    void clearPushPending() noexcept { pushPending = false; }
    void paintBarAt (const juce::MouseEvent& e);
    void paintBarAt (juce::Point<float> position, bool showHint = true);
    int barIndexAt (juce::Point<float> position) const;
    void showBarMenu (int bin, int selectedPartial);
    void buildBarMenu (juce::PopupMenu& menu, int bin, int selectedPartial);
    void addEditItems (juce::PopupMenu& menu, int selectedPartial);
    // Carries out a chosen bar-menu id as the menu's callback does.
    void handleBarMenuResult (int result, int oscAtOpening, int selectedPartial);
    void applyEditMenuItem (int id, int selectedPartial);
    void applyEditOperation (int id, float* amps, float* phases, juce::Random& random, int selectedPartial) const;
    static void generatePresetPhases (int preset, float* phases);
    static juce::String editUndoName (int id);
    // The factory wave chosen in the selector.
    void loadFactoryWave (int id);
    // A wave from a file or a shape put on the osc (selected first) as one undo step named
    // stepName, through the edit protocol; an osc that plays another source switches back to
    // WAVE in the same step. False, with no step, when nothing would change.
    bool applyWave (int osc, const float* amps, const float* phases, const juce::String& name,
                    const juce::String& stepName);

    // ---- files: user waves, imports, drops and exports ------------------------------
    using TablePtr = waveimport::TablePtr;
    // Receives every result the section tells the user; without it an alert shows it.
    std::function<void (const juce::String& title, const juce::String& text)> onMessage;
    // How several WAVs ask INTO OSC / AS ONE WAVETABLE; the styled alert when empty. The answer
    // comes back through applyWavImportChoice.
    std::function<void (int wavCount, bool wavetableDefault)> onWavChoice;
    void showMessage (const juce::String& title, const juce::String& text);
    // SAVE WAVE: the name box; its answer goes to finishSaveWave.
    void saveUserWave();
    void finishSaveWave (int result, const juce::String& typedName);
    bool writeUserWave (const juce::String& name);
    bool loadUserWave (const juce::File& file, const juce::String& name);
    bool applyImportedWave (int osc, const float* amps, const float* phases, const juce::String& name);
    void chooseWaveImport();
    void finishWaveImport (const juce::Array<juce::File>& results);
    void chooseWavExport();
    void finishWavExport (const juce::File& chosen);
    bool writeWaveAsWav (const juce::File& target);
    juce::String defaultWaveFileName() const;
    void importWaveFile (const juce::File& file, TablePtr alreadyRead = {});
    void importWaveFiles (const juce::Array<juce::File>& files);
    void importAsWavetable (int osc, const TablePtr& table);
    void openFramePicker (const TablePtr& table);
    void loadAsSample (const juce::File& file);
    juce::File exportWaveForDrag();
    void paintDropOverlay (juce::Graphics&);
    bool isSamplePanelShown() const noexcept;
    bool isDropOverlayShown() const noexcept { return dropOverlay; }
    juce::FileChooser* getChooser() noexcept { return chooser.get(); }
    juce::AlertWindow* getSaveBox() noexcept { return saveBox.getComponent(); }

    // ---- the wave as a modulation shape ------------------------------------------------
    void addShapeItems (juce::PopupMenu& menu);
    void performShapeItem (int id);
    ShapePoints waveAsShape();
    void saveWaveAsShape();
    void saveWaveAsShapeClosed (int result, const juce::String& typedName);
    bool saveWaveAsUserShape (const juce::String& name);
    juce::AlertWindow* getShapeBox() noexcept { return shapeBox.getComponent(); }

    // Several WAVs at once: the INTO OSC / AS ONE WAVETABLE answer (1, 2; 0 = cancel) for the
    // osc that was selected when they arrived.
    void applyWavImportChoice (const juce::Array<juce::File>& files, int osc, int choice);
    juce::AlertWindow* getWavChoiceBox() noexcept { return wavChoiceBox.getComponent(); }
    const WavImportResult& getLastWavImport() const noexcept { return lastWavImport; }
    juce::Component* getFramePicker() noexcept { return framePicker.getComponent(); }

    // ---- the header row -------------------------------------------------------------
    juce::Array<int> waveStepOrder();
    void stepWave (int direction);
    // 2000 + the user list's index of the wave the selector shows (0 when none).
    int currentUserEntry() const;
    juce::StringArray userWaveNames() const;
    static juce::String factoryWaveName (int id);

    // ---- the working copy, for the main page and the tests ----------------------------
    const float* getAmplitudes() const noexcept { return amplitudes; }
    const float* getPhases() const noexcept { return phases; }
    int getZoom() const noexcept { return zoom; }
    void setZoom (int z);
    int getDrawMode() const noexcept { return drawMode; }
    void setDrawMode (int mode);
    int getHoveredBin() const noexcept { return hoveredBin; }
    bool isBeyondBins() const noexcept { return beyondBins; }
    int getDepthDragRow() const noexcept { return depthDragRow; }
    juce::Random& getRandom() noexcept { return random; }
    // The zoom box's step and typed value.
    static int zoomIndexOf (int zoom) noexcept;
    static int zoomForTyped (int number) noexcept;
    bool typeZoom (const juce::String& text);
    void stepZoom (int delta);

    // ---- children, for the main page and the tests ------------------------------------
    WaveCombo& getWaveCombo() noexcept { return waveCombo; }
    SaveChip& getSaveChip() noexcept { return saveChip; }
    ArrowBtn& getArrow (bool next) noexcept { return next ? nextArrow : prevArrow; }
    Pill& getViewTab (int i) noexcept { return viewTabs[(size_t) (i & 3)]; }
    Pill& getDrawKey (int i) noexcept { return drawKeys[(size_t) juce::jlimit (0, 2, i)]; }
    SettingsCog& getCog() noexcept { return cog; }
    DragBox& getZoomBox() noexcept { return zoomBox; }
    LinkPanel* getLinkPanel() noexcept { return linkPanel.get(); }
    VoicingPanel* getVoicingPanel() noexcept { return voicingPanel.get(); }
    VarnKnobCell* getPhaseCell() noexcept { return phaseCell.get(); }
    VarnKnobCell* getRndCell() noexcept { return rndCell.get(); }
    VarnKnobCell* getWidthCell() noexcept { return widthCell.get(); }
    juce::Component* getSourcePanel() noexcept { return sourcePanel.get(); }
    int getPanelOsc() const noexcept { return panelOsc; }

    juce::Colour oscColour() const;
    juce::String letter() const { return juce::String::charToString ((juce::juce_wchar) ('A' + osc)); }

    // ---- component --------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void paintChrome (juce::Graphics&) override;
    void visitRegions (const Visitor& visit) override;
    void paintBars (juce::Graphics&);
    void paintBarSet (juce::Graphics&, const float* values, juce::Colour colour, bool full);
    void paintSettingsPreview (juce::Graphics&, const WavePreview* preview);
    void paintLinkOverlay (juce::Graphics&, juce::Rectangle<float> screen, const WavePreview& preview);
    juce::Path sourceIconPath (juce::Rectangle<float> area) const;
    // The preview of what the osc plays; false for sources that have none.
    bool fillPreview (WavePreview& preview) const;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The help texts of the fixed controls.
    static juce::String tipFor (const juce::String& title);

    static constexpr int zoomSteps[5] { 16, 32, 64, 128, 256 };

private:
    void setSource (int type);
    void pushFirst();
    void buildSourcePanel (int type);
    // The meter timer of an AUDIO IN panel and the animation timer of a SAMPLE panel follow
    // their visibility.
    void syncSourcePanelTimers();
    void placeCells (int top);
    void repaintGlyph();
    void repaintScreen();
    void repaintModulatedBars (const std::array<float, 64>& offsets);

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;

    int hoveredBin = -1;
    bool beyondBins = false;
    bool oscHasBinRows = false;
    std::array<bool, 64> binRow {};
    std::array<float, 64> binOffset {};
    bool binsValid = false;
    int drawMode = 0;
    int depthDragRow = -1;
    // A stroke or a depth drag ends when the section or a parent of it is hidden before its
    // release (another page shown).
    HideWatch strokeWatch { [this] { finishStroke(); } };
    float depthStart = 0.0f, depthStartY = 0.0f;

    FieldLnf lnf;
    SaveChip saveChip;
    ArrowBtn prevArrow, nextArrow;
    std::array<Pill, 3> drawKeys;
    DragBox zoomBox;

    std::unique_ptr<VarnKnobCell> phaseCell, rndCell, widthCell;
    std::unique_ptr<juce::ParameterAttachment> unisonListener, phaseListener, rndListener;
    int unisonCount = 1;
    float startPhase = 0.0f, startSpread = 0.0f;
    bool rebuilding = false;
    std::array<VoiceStart, 16> voiceStarts {};
    std::array<int, 16> voiceStartKeys {};
    int voiceStartCount = 0;
    int startThreshold = 0;
    void moveStartThreshold() noexcept;
    std::unique_ptr<LinkPanel> linkPanel;

    int view = viewSound;
    std::array<Pill, 4> viewTabs;
    std::unique_ptr<VoicingPanel> voicingPanel;
    SettingsCog cog;
    WaveCombo waveCombo;

    bool dropOverlay = false;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> messageBox, saveBox, shapeBox, wavChoiceBox;
    juce::Component::SafePointer<juce::Component> framePicker;
    WavImportResult lastWavImport;
    std::vector<UserShape> userShapes;
    waveimport::WaveApplier waveApplier();
    userwave::Wave currentWave() const;
    void closeBoxes();

    float amplitudes[256] {}, phases[256] {};
    float beforeAmps[256] {}, beforePhases[256] {};
    juce::String beforeName;
    bool editOpen = false;
    int zoom = 16;
    juce::Random random;
    int osc = 0;
    // The user wave file each osc loaded last: the arrows step from its own entry, also
    // where two user waves share a name.
    std::array<juce::File, 4> userWaveFile;

    std::unique_ptr<juce::ParameterAttachment> srcListener, colourListener, exciteListener, vowelListener, tableListener;
    std::array<bool, 7> sourceFlags {};
    std::unique_ptr<juce::Component> sourcePanel;
    int panelOsc = -1;
    int wavetableIndex = 0;
    // The last values of the shown source's own setting (the selector's text names them).
    float noiseColour = 0.0f, pluckExcite = 0.0f, vowelPosition = 0.0f;
    bool phaseShowing = false;
    bool pushPending = false;
    // Whether the section shows, for its tick (the window system asked at most twice a second).
    ShowingCheck showingCheck;
    juce::uint32 lastPushTime = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HarmonicSection)
    JUCE_DECLARE_NON_COPYABLE (HarmonicSection)
};
} // namespace varn
