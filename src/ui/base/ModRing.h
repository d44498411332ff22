#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The modulation ring of a rotary control: the rows that target its parameter drawn as
// coloured arcs around the knob, a corner marker while an unmuted row targets it, a dot at
// the live modulated value, and the ring's own gestures (drag = depth of one row, ctrl-click
// or double-click = one way / both ways). Message thread only.
namespace varn
{
class ModAssignStore;

// ---- geometry ------------------------------------------------------------------------------
// The angle of a proportion 0..1 of the knob's travel, clockwise from straight up.
float modRingAngle (double proportion) noexcept;
float modRingRadius (juce::Rectangle<float> area) noexcept;
// Outside the circle of radius min(w, h)/2 - 4 about the area's centre.
bool isInModRingZone (juce::Rectangle<float> area, juce::Point<float> point) noexcept;

// ---- captions and tooltips -----------------------------------------------------------------
// The macro's display name for M1-M8 when a host is above the component, else the source name.
juce::String sourceCaption (const juce::Component& component, int source);
// sourceCaption + " > " + the parameter's short title: the label of undo step names.
juce::String rowCaption (const juce::Component& component, int source, const juce::String& id);
juce::String appendModulatedBy (const juce::String& tooltip, const ModAssignStore* store, const juce::String& id);
juce::String knobTooltipWithModHint (const juce::String& tooltip, const ModAssignStore* store, const juce::String& id);

// Toggles the selected source's row on the id between one way and both ways (one undo
// step); false when there is no store or no such row.
bool toggleModRingBipolar (ModAssignStore* store, const juce::Component& component, const juce::String& id);

// ---- the ring drag -------------------------------------------------------------------------
struct ModRingDrag
{
    ModAssignStore* store = nullptr;
    juce::Component* component = nullptr;
    juce::String target;
    juce::String caption;
    int rowIndex = -1;
    int source = -1;
    bool active = false;
    bool gestureBegun = false;
    float startDepth = 0.0f;
    float weightX = 0.01f, weightY = 0.01f;
    juce::Point<float> startPoint;

    // Starts changing the depth of the knob's row; false when no row is chosen.
    bool begin (ModAssignStore* store, const juce::String& id, juce::Component* component, juce::Point<float> point,
                float weightX, float weightY);
    void drag (juce::Point<float> point, bool fine);
    // Ends the store gesture (one undo step when the depth changed) and the drag hint.
    void end();
    // end() and back to idle, as the owners do on release.
    void reset();
    // caption + " " + signed percent; empty when the row is gone.
    juce::String depthText() const;

private:
    bool rowStillValid() const;
};

// ---- painting ------------------------------------------------------------------------------
void paintModulatedMarker (juce::Graphics& g, juce::Point<float> point);

// One arc of the ring as paintModRing draws it (proportions lo..hi of the travel).
struct ModRingArc
{
    int source = -1;
    float lo = 0.0f, hi = 0.0f;
    juce::Colour colour;
    float width = 2.0f;
    bool roundEnds = true;
};
// The arcs for the rows that target the id, in row order (muted rows and rows of other
// sources than the selected or dragged one are left out).
std::vector<ModRingArc> modRingArcs (const ModAssignStore& store, const juce::String& id, double value,
                                     float keyTrackUnit, int dragSource);

void paintModRing (juce::Graphics& g, const ModAssignStore* store, const juce::String& id, juce::Rectangle<float> area,
                   double value, float keyTrackUnit, int dragSource);
// The source whose colour the live dot takes, -1 for no dot.
int modDotSource (const ModAssignStore& store, const juce::String& id);
void paintModDot (juce::Graphics& g, const ModAssignStore* store, const juce::String& id, juce::Rectangle<float> area,
                  double value, float liveOffset);
} // namespace varn
