#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's look-and-feel: the framework's standard widgets (popup menus, tooltips,
// bubbles, scroll bars, the corner resizer, and the controls) in the chamfered dark-plate
// look of the theme, with the embedded fonts and the theme colours. One shared instance per
// process is the framework's default look-and-feel while an editor is open, so that the
// components the framework makes itself (menus, tooltips, alerts) use it too. Panels derive
// their own variants from the class and override a few drawing methods. The overrides are
// grouped by the framework interface that declares them; the drawing of the controls
// (buttons, combo boxes, text editors, rotary sliders), of alert boxes and of call-out
// boxes has groups of its own below them. Message thread only.
namespace varn
{
class VarnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VarnLookAndFeel();
    ~VarnLookAndFeel() override;

    // The shared instance: made on first need (clearing the framework's typeface cache and
    // becoming the default look-and-feel), alive while someone holds it. When the last
    // holder lets go it stops being the default and is destroyed.
    static std::shared_ptr<VarnLookAndFeel> getShared();

    // ---- juce::LookAndFeel and the scroll-bar methods -------------------------------------
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    // ---- buttons ---------------------------------------------------------------------------
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // ---- bubbles ---------------------------------------------------------------------------
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // ---- alert windows ---------------------------------------------------------------------
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // ---- popup menus -----------------------------------------------------------------------
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics&, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void getIdealPopupMenuSectionHeaderSizeWithOptions (const juce::String& text, int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight,
                                                        const juce::PopupMenu::Options&) override;

    // ---- the framework's file dialog ---------------------------------------------------------
    // A row of the dialog's list: the name drawn as the editor's lists draw names (control and
    // invisible characters marked, bytes that are not UTF-8 as U+FFFD; the framework's listing
    // leaves such names out before they get here).
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    // ---- combo boxes -----------------------------------------------------------------------
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // ---- labels ----------------------------------------------------------------------------
    juce::Font getLabelFont (juce::Label&) override;

    // ---- sliders ---------------------------------------------------------------------------
    juce::Font getSliderPopupFont (juce::Slider&) override;

    // ---- the corner resizer ----------------------------------------------------------------
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    // ---- tooltips --------------------------------------------------------------------------
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // ---- controls: buttons, combo boxes, text editors and rotary sliders -------------------
    // The colour argument of drawButtonBackground and the combo box's button area are not
    // used: the look comes from the component's state and its styling properties.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // ---- alert boxes and call-out boxes ------------------------------------------------------
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertWindowButtonHeight() override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    // Square corners: the body's chamfers are cut from them (a rounded corner would hide the cut).
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    // The tip laid out for a width; rebuilt only when the text or the width changes.
    const juce::TextLayout& tooltipLayout (const juce::String& tip, int width);

    // Tooltip metrics: tips wrap at this width; the box adds a margin on each side.
    static constexpr int maxTipWidth = 290;
    static constexpr int tipMargin = 8;

private:
    juce::String lastTipText;
    int lastTipWidth = -1;
    juce::TextLayout tipLayout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnLookAndFeel)
};

// ---- control styles ---------------------------------------------------------------------------
// True when some ancestor of the component is an alert window.
bool isInsideAlertWindow (const juce::Component& component);
// The LCD style of value fields and alert inputs: the "varnLcd" property, or inside an alert.
bool isLcdEditor (const juce::TextEditor& editor);
// The button of an alert window that answers the Return key (its default button).
bool isAlertDefaultButton (const juce::Button& button);
// The knob the look-and-feel draws for a rotary slider, from its styling properties.
struct KnobFaceStyle;
KnobFaceStyle knobStyleFor (juce::Slider& slider);

// The plate of popup menus (combo-box lists included) and alert boxes. A negative chamfer
// asks for the default rule; any chamfer is at most a quarter of the short side.
void paintMenuPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer);

// A tooltip as attributed text: a title before " — " in the accent colour, the rest in ink.
juce::AttributedString makeTooltipText (const juce::String& tip);
} // namespace varn
