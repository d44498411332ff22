#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The face of every rotary control: a dark track arc, a lit value arc, a layered body (drop
// shadow, body, bevel ring, cap) and a pointer, with the value text in the cap of a large
// knob. The track and the body do not move with the value, so they are rendered once per
// size, angle range, display scale and sub-pixel position into small images and reused; the
// arc, the pointer and the text are drawn live. Stepped knobs are a value box with stepper
// arrows instead. Angles are radians clockwise from 12 o'clock; every measure is a fraction
// of the knob size S = r / 0.43 for the ring radius r. Message thread only.
namespace varn
{
struct KnobFaceStyle
{
    bool bipolar = false;
    bool centreTick = false;
    bool large = false; // the large body and pointer, with the text inside the cap
    juce::String text {}; // shown inside a large knob; empty for none
    bool enabled = true;
    bool warn = false; // the text in amber
    bool valueArc = true; // the lit arc from the start (or the centre) to the value
};

// The knob size for a ring radius.
inline float knobSizeForRadius (float r) noexcept { return r / 0.43f; }
// The opacity factor of the live parts: 1 enabled, 0.45 disabled.
inline float knobEnabledFactor (const KnobFaceStyle& style) noexcept { return style.enabled ? 1.0f : 0.45f; }

// ---- the painters, in the order the face draws them ----------------------------------------
void strokeKnobTrack (juce::Graphics& g, juce::Point<float> centre, float r, float start, float end);
void paintKnobValueArc (juce::Graphics& g, juce::Point<float> centre, float r, float value, float start, float end,
                        const KnobFaceStyle& style);
void paintKnobBody (juce::Graphics& g, juce::Point<float> centre, float r, bool large);
void paintKnobPointer (juce::Graphics& g, juce::Point<float> centre, float r, float value, float start, float end,
                       const KnobFaceStyle& style);

// The whole face; the component places the cached images on the device pixel grid.
void paintKnobFace (juce::Graphics& g, const juce::Component& component, juce::Point<float> centre, float r,
                    float value, float start, float end, const KnobFaceStyle& style);

// ---- the knob-image cache ------------------------------------------------------------------
namespace knobImageKind
{
inline constexpr int track = 0;
inline constexpr int smallBody = 1;
inline constexpr int largeBody = 2;
} // namespace knobImageKind

struct KnobImageKey
{
    int kind = 0;
    int imageTypeId = 0;
    float radius = 0.0f;
    float start = 0.0f, end = 0.0f; // 0 for bodies
    float scale = 0.0f;             // the context's physical pixel scale
    int phaseX = 0, phaseY = 0;     // sub-pixel position, units of 1/65536 device pixel

    // Lexicographic, in field order.
    bool operator< (const KnobImageKey& other) const noexcept;
};

struct KnobImageCache
{
    // Holds at most this many images: an insertion into a full cache empties it first.
    static constexpr size_t maxEntries = 1024;

    std::map<KnobImageKey, juce::Image> images;
};

// The one cache of the process (shared by every open editor), made on first use.
KnobImageCache& knobImageCache();
void clearKnobImageCache();
// Drops every image rendered at another scale (the chrome host calls it on a scale change).
void dropKnobImagesNotAtScale (float scale);

// The offset of the component from the device grid's origin, in logical pixels: its position
// and its ancestors', up to the first one that has a transform of its own or is the plug-in
// editor (not added), or the top-level component (not added: its origin is the window's).
juce::Point<int> deviceGridOffsetOf (const juce::Component& component);

// Draw the track or the body from the cache, rendering it on a miss. The key gives kind,
// image type, radius, angles and scale; the phases are worked out here from the area.
void cachedKnobTrackImage (juce::Graphics& g, const juce::Component& component, KnobImageKey key,
                           juce::Rectangle<float> area, juce::Point<float> centre, float r, float start, float end);
void cachedKnobBodyImage (juce::Graphics& g, const juce::Component& component, KnobImageKey key,
                          juce::Rectangle<float> area, juce::Point<float> centre, float r, bool large);

// ---- stepped knobs -----------------------------------------------------------------------
// A value box with the text, a divider and stepper arrows; struck through when disabled.
void paintStepBox (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text, bool enabled,
                   juce::Colour valueColour);
} // namespace varn
