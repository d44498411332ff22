#pragma once

#include "ui/base/AttachedSlider.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/HideWatch.h"
#include "ui/base/KnobCell.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"
#include "ui/fm/EzController.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class PALIXAudioProcessor;

// The EZ face of the FM panel: four operator cards side by side, the algorithm label under
// them and the strip of the eleven algorithm glyphs at the bottom. It shows the FM routing as
// one algorithm plus one level per operator; picking a glyph rewires the matrix, a card's
// fader scales everything its operator does, and a "mod:" chip dropped on a card modulates
// all of that. Every edit goes through the EzController (one named undo step each). The view
// keeps a cache of what it shows and repaints only what changed. Message thread only;
// parameter notifications from other threads only trigger the asynchronous refresh.
namespace varn
{
namespace ez
{
// "op." + letter + "." + suffix.
juce::String opParameterId (int op, const juce::String& suffix);
} // namespace ez

class FmMatrixEz : public juce::Component,
                   public ChromeLayer,
                   public juce::DragAndDropTarget,
                   public juce::AudioProcessorParameter::Listener,
                   public juce::AsyncUpdater,
                   public juce::ChangeListener,
                   public ModStoreClient
{
public:
    // What a card shows of its operator, filled by refresh.
    struct CardState
    {
        bool on = true;
        int role = ez::cardNoSend;
        bool heard = false;
        int sendMask = 0;
        bool inactive = true;
        float level = 0.0f;
        int livePercent = -1;

        bool operator== (const CardState&) const = default;
    };

    // A store row named by what it is, so that a menu answered later still finds it after
    // the list has changed underneath.
    using RowKey = std::pair<int, juce::String>;
    // The row each REMOVE item of a menu named when the menu was built, by item id.
    using MenuKeys = std::map<int, RowKey>;

    // ---- the level fader of a card ----------------------------------------------------------
    class FaderLnf : public VarnLookAndFeel
    {
    public:
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    };

    class Fader : public AttachedSlider
    {
    public:
        ~Fader() override;
        std::function<void()> onRightClick;
        std::function<juce::String()> extraTip;

        void mouseDown (const juce::MouseEvent&) override;
        juce::String getTooltip() override;
    };

    // The depth bar of the selected modulation source beside a card's fader.
    class Rail : public juce::Component, public juce::TooltipClient
    {
    public:
        Rail (FmMatrixEz& view, int op);
        ~Rail() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        const std::vector<int>& getDragRows() const noexcept { return dragRows; }
        // A depth drag ends as its release ends it (the release, the next press, the rail or
        // a parent hidden).
        void endDepthDrag();

    private:
        FmMatrixEz& view;
        int op;
        std::vector<int> dragRows;
        HideWatch dragWatch { [this] { endDepthDrag(); } };
        float startDepth = 0.0f;
        float startY = 0.0f;
    };

    // ---- one operator card ------------------------------------------------------------------
    class Card : public juce::Component, public tips::Regions
    {
    public:
        Card (FmMatrixEz& view, int op);
        ~Card() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void visitRegions (const Visitor& visit) override;

        void sync (int gestureOperator);
        void openLevelEntry();
        void commitLevelEntry (const juce::String& initialText);
        void closeLevelEntry();

        Fader& getFader() noexcept { return fader; }
        VarnKnobCell& getFeedbackKnob() noexcept { return *fbKnob; }
        Rail* getRail() const noexcept { return rail.get(); }
        juce::TextEditor* getLevelEntry() const noexcept { return levelEntry.get(); }
        int getSourceType() const noexcept { return sourceType; }

    private:
        friend class FmMatrixEz;

        struct PressSelect : juce::MouseListener
        {
            PressSelect (FmMatrixEz& v, int o) : view (v), op (o) {}
            void mouseDown (const juce::MouseEvent&) override;
            FmMatrixEz& view;
            int op;
        };

        const CardState& state() const;
        juce::String roleCaption() const;
        juce::String roleHelp() const;
        bool isSelected() const;
        void setSourceType (float value);

        std::unique_ptr<juce::TextEditor> levelEntry;
        FmMatrixEz& view;
        int op;
        FaderLnf faderLook;
        Fader fader;
        std::unique_ptr<Rail> rail;
        bool dragging = false;
        std::unique_ptr<juce::ParameterAttachment> sourceAttachment;
        std::unique_ptr<VarnKnobCell> fbKnob;
        PressSelect pressSelect;
        bool noiseSource = false, audioInSource = false;
        int sourceType = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Card)
        JUCE_DECLARE_NON_COPYABLE (Card)
    };

    // ---- the glyph strip --------------------------------------------------------------------
    class Strip : public juce::Component, public tips::Regions
    {
    public:
        explicit Strip (FmMatrixEz& view);
        ~Strip() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void visitRegions (const Visitor& visit) override;

        juce::Rectangle<float> glyphBounds (int n) const;
        int algorithmAt (juce::Point<float> p) const;
        juce::Rectangle<int> glyphRepaintArea (int n) const;
        void setHover (int n);

        static int glyphX (int n);     // 1..11
        static int glyphWidth (int n); // 1..11

        int hovered = 0;
        int pressed = 0;
        int displayed = 0;
        int offMask = 0;
        int silentMask = 0;
        std::array<float, 4> levels {};

    private:
        FmMatrixEz& view;
    };

    explicit FmMatrixEz (PALIXAudioProcessor& processor);
    ~FmMatrixEz() override;

    // Set by the section: make an operator the editor-wide selected one, and ask which is.
    std::function<void (int)> onSelectOperator;
    std::function<int()> selectedOperator;
    // Where the view's menus go: empty shows them at the mouse (tests catch them here). The
    // answer callback runs the item only while the view exists.
    std::function<void (juce::PopupMenu, std::function<void (int)>)> menuPresenter;

    // ---- what the section calls -------------------------------------------------------------
    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active; }
    void refresh (bool rematch);
    void pollLiveModulation();
    void visitTipRegions (const tips::Regions::Visitor& visit);

    // ---- the rows of a card -----------------------------------------------------------------
    juce::StringArray cardTargets (int op) const;
    static bool isCardParameter (int op, const juce::String& id);
    std::vector<int> rowsOfCard (int op) const;
    std::vector<int> selectedRowsOfCard (int op) const;
    bool selectedSourceOnSilentLink (const ez::FmState& routing) const;
    void syncRails();

    // ---- menus (asynchronous; the callbacks check the view still exists) ---------------------
    void showRemoveMenu (int op);
    juce::PopupMenu buildRemoveMenu (int op, MenuKeys& keysOut);
    void performRemoveMenuItem (int op, int itemId, const MenuKeys& keys);
    void showCardMenu (int op);
    void buildCardMenu (juce::PopupMenu& menu, int op, MenuKeys& keysOut);
    void performCardMenuItem (int op, int itemId, const MenuKeys& keys);
    void showLevelMenu (int op);
    juce::PopupMenu buildLevelMenu (int op, MenuKeys& keysOut);
    void addLevelMenuItems (juce::PopupMenu& menu, int op, const juce::StringArray& targets, int levelKind,
                            MenuKeys& keysOut);
    void performLevelMenuItem (int op, int itemId, const MenuKeys& keys);
    juce::String levelLabel (int op) const;
    juce::String modulatedByText (int op) const;
    int levelKind (int op) const;
    // The store index of the row named by the key, -1 when it is gone.
    int findRow (const RowKey& key) const;
    RowKey keyOfRow (int index) const;

    // The route line of a card (drawn and, as plain text, for the tests).
    void paintRouteLine (juce::Graphics& g, int op) const;
    juce::String routeLineText (int op) const;

    // A typed level for the operator ("50", "50%"); false when refused.
    bool applyTypedLevel (int op, const juce::String& text);
    // 0.8 for a carrier of the shown algorithm, else 0.
    float defaultLevel (int op) const;

    // ---- text helpers -----------------------------------------------------------------------
    static int roleChipWidth();
    static int outArrowWidth();
    static juce::String fitAlgorithmText (int n, const juce::String& suffix);
    // The text and colour the label shows now; dot = the amber CUSTOM mark.
    juce::String labelText (juce::Colour* colour = nullptr, bool* dot = nullptr) const;

    // ---- component --------------------------------------------------------------------------
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void paintChrome (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // ---- state, for the cards and the tests ---------------------------------------------------
    const CardState& getCardState (int op) const noexcept { return cardStates[static_cast<size_t> (op & 3)]; }
    Card& getCard (int op) noexcept { return *cards[static_cast<size_t> (op & 3)]; }
    Strip& getStrip() noexcept { return strip; }
    ez::EzController& getController() noexcept { return controller; }
    int getDisplayedAlgorithm() const noexcept { return displayedAlgorithm; }
    const ez::FmState& getRouting() const noexcept { return routing; }
    bool hasExtraModulation() const noexcept { return extraModulation; }
    int getDropCard() const noexcept { return dropCard; }
    int getChipModes() const noexcept { return chipModes; }
    bool isRailDragging() const noexcept { return railDrag; }
    ModAssignStore* getStore() const noexcept { return store; }
    PALIXAudioProcessor& getProcessor() noexcept { return processor; }

    // The card under a point of the view, -1 for none.
    static int cardAt (juce::Point<int> p);
    static juce::Rectangle<int> labelArea() { return { 120, 196, 277, 16 }; }

private:
    friend class Card;
    friend class Rail;

    int computeLivePercent (int op, const CardState& s) const;
    void paintAlgorithmLabel (juce::Graphics&);
    void showMenuAt (juce::PopupMenu menu, std::function<void (int)> callback);

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    VarnLookAndFeel look;
    ez::EzController controller;
    std::array<juce::String, 20> ids;
    // palix::modDestinationOf of each id, -1 for an empty id: the poll reads by index.
    std::array<int, 20> destinations {};
    std::array<juce::RangedAudioParameter*, 4> onParams {};
    std::vector<juce::RangedAudioParameter*> listened;
    std::array<std::unique_ptr<Card>, 4> cards;
    Strip strip { *this };
    ModAssignStore* store = nullptr;
    bool active = false;
    bool refreshedOnce = false;
    bool extraModulation = false;
    bool railDrag = false;
    int displayedAlgorithm = 0;
    ez::FmState routing;
    std::array<CardState, 4> cardStates {};
    std::array<float, 20> liveModulation {};
    int chipModes = 0;
    int dropCard = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FmMatrixEz)
    JUCE_DECLARE_NON_COPYABLE (FmMatrixEz)
};
} // namespace varn
