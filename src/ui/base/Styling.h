#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Widget variants without subclassing: a panel sets a named entry in a component's property
// set and the look-and-feel or the shared widgets read it when they draw or handle the
// mouse. Every name the UI foundation reads is listed here so that panels and widgets agree
// on it. A property that is missing reads as false, 0 or an empty text; a number 1 reads as
// true. Message thread.
namespace varn
{
// ---- the names read on every paint (one shared identifier each) ---------------------------
const juce::Identifier& stepperId();     // bool, rotary slider: a stepped value box instead of a knob
const juce::Identifier& centerLabelId(); // text, rotary slider: centre text of a large knob
const juce::Identifier& labelWarnId();   // bool, rotary slider: the centre text in amber
const juce::Identifier& diagOpId();      // int 0-3, FM matrix cell: the cell's operator
const juce::Identifier& srcIconId();     // int 1-7, FM matrix cell: the source-type icon
const juce::Identifier& litId();         // bool, FM view fader: the lit look
const juce::Identifier& varnLcdId();     // bool, text editor: the LCD style
const juce::Identifier& legendAboveId(); // bool, rotary slider: the panel draws the legend above
const juce::Identifier& ringFaceId();    // bool, rotary slider: keeps its centre text under a legend

// ---- the other names (identifiers made where they are used) -------------------------------
namespace props
{
// ("varnChamfer", a button's chamfer, has its shared identifier beside the chamfer rule:
// varnChamferId in Plates.h.)
inline constexpr const char* stepperColour = "stepperColour"; // int ARGB: stepped box text colour
inline constexpr const char* centreTick = "centreTick";       // bool: the knob's centre tick
inline constexpr const char* centreLabel = "centreLabel";     // text: used when "centerLabel" is empty
inline constexpr const char* bipolar = "bipolar";             // bool: the value arc starts at the centre
inline constexpr const char* valueInside = "valueInside";     // bool: the value text as the centre text
inline constexpr const char* varnMessage = "varnMessage";     // text: an alert's message
inline constexpr const char* varnMaxLines = "varnMaxLines";   // int: that message's line limit
inline constexpr const char* dragHint = "dragHint";           // text: banner while the control is dragged
inline constexpr const char* pid = "pid";                     // text: a drop slider's parameter id
} // namespace props

// ---- readers ------------------------------------------------------------------------------
bool flagProperty (const juce::Component& component, const juce::Identifier& name);
int intProperty (const juce::Component& component, const juce::Identifier& name, int fallback = 0);
juce::String textProperty (const juce::Component& component, const juce::Identifier& name);
bool hasProperty (const juce::Component& component, const juce::Identifier& name);

// ---- UI scale -----------------------------------------------------------------------------
// The editor's scale factor for its size setting in percent. "100 %" is 1.1 times the
// design size; 90 % is exactly the design size.
float uiScaleForPercent (int percent) noexcept;
} // namespace varn
