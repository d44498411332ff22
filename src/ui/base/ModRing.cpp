/*
 * Draws the modulation arcs, corner marker and live dot of a rotary control and turns a mouse drag
 * on the ring into a depth change of one store row. The rows stay in ModAssignStore: painting
 * reads them afresh and the drag writes back through setDepth, so ModRingDrag holds just an index,
 * a start depth and the source/target pair that identifies its row. A drag runs begin, drag, then
 * end or reset, and the store gesture opened by begin stays open until end closes it. Arcs, dot
 * and hit zone share one geometry, so a change to the radius or angle must suit all three.
 */
#include "ui/base/ModRing.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/OutsideNames.h"

#include <cmath>

namespace varn
{
namespace
{
// Rows of this source get their own arc: symmetric, scaled by keyTrackUnit and drawn whichever
// source is selected.
constexpr int keySourceIndex = 25;
// The shortest arc drawn, as a proportion of the travel.
constexpr float minArc = 0.001f;

float clamp01 (double v) noexcept { return (float) juce::jlimit (0.0, 1.0, v); }
} // namespace

float modRingAngle (double proportion) noexcept
{
    // Proportion 0 gives 225 degrees, 0.5 gives 360 (straight up) and 1 gives 495. The angle keeps
    // growing past a full turn instead of wrapping, so a larger proportion is always further
    // clockwise and an arc from lo to hi takes the right way round.
    return juce::MathConstants<float>::pi * 1.25f + (float) proportion * juce::MathConstants<float>::pi * 1.5f;
}

float modRingRadius (juce::Rectangle<float> area) noexcept
{
    // The inset of 2 px keeps the widest arc, 3 px and so 1.5 px either side of the radius, inside
    // the area.
    return std::min (area.getWidth(), area.getHeight()) / 2.0f - 2.0f;
}

bool isInModRingZone (juce::Rectangle<float> area, juce::Point<float> point) noexcept
{
    // There is no outer limit, so the corners count as ring too. A 40 x 40 area has its ring at
    // radius 18 and its zone starts beyond 16.
    const float inner = std::min (area.getWidth(), area.getHeight()) / 2.0f - 4.0f;
    return point.getDistanceFrom (area.getCentre()) > inner;
}

juce::String sourceCaption (const juce::Component& component, int source)
{
    // Sources 16 to 23 map to macros 0 to 7. With no host above the component, the plain source
    // name is used.
    if (source >= 16 && source <= 23)
        if (auto* host = findModAssignHost (component))
            return outsidenames::markControls (host->getProcessor().getMacroDisplayName (source - 16));
    return modSourceName (source);
}

juce::String rowCaption (const juce::Component& component, int source, const juce::String& id)
{
    auto* host = findModAssignHost (component);
    return sourceCaption (component, source) + " > "
           + parameterTitle (id, host != nullptr ? &host->getProcessor().parameters : nullptr);
}

juce::String appendModulatedBy (const juce::String& tooltip, const ModAssignStore* store, const juce::String& id)
{
    if (store == nullptr || id.isEmpty())
        return tooltip;
    const auto list = store->modulatedByText (id);
    if (list.isEmpty())
        return tooltip;
    return tooltip.isEmpty() ? list : tooltip + juce::String::fromUTF8 (" \xc2\xb7 ") + list;
}

juce::String knobTooltipWithModHint (const juce::String& tooltip, const ModAssignStore* store, const juce::String& id)
{
    auto text = appendModulatedBy (tooltip, store, id);
    // The gesture hint is added only when the knob has a row that a drag could take, the same
    // lookup that ModRingDrag::begin makes.
    if (store != nullptr && id.isNotEmpty() && store->indexOfRowForKnob (id) >= 0)
    {
        const auto hint = toPlatformWording (juce::String::fromUTF8 (
            "drag the mod ring = depth (shift = fine) \xc2\xb7 cmd-click it = one way / both ways"));
        text = text.isEmpty() ? hint : text + juce::String::fromUTF8 (" \xc2\xb7 ") + hint;
    }
    return text;
}

bool toggleModRingBipolar (ModAssignStore* store, const juce::Component& component, const juce::String& id)
{
    if (store == nullptr)
        return false;
    const int row = store->indexOfSelectedSourceRow (id);
    if (row < 0)
        return false;
    const auto& r = store->getRows()[(size_t) row];
    store->setBipolar (row, ! r.bipolar, rowCaption (component, r.modIdx, id));
    return true;
}

//==============================================================================
bool ModRingDrag::begin (ModAssignStore* s, const juce::String& id, juce::Component* c, juce::Point<float> point,
                         float wx, float wy)
{
    // Closes a drag that was never released. This must come before store is cleared, as end()
    // needs it to close the gesture.
    end();
    active = false;
    rowIndex = -1;
    store = nullptr;

    if (s == nullptr)
        return false;
    const int i = s->indexOfRowForKnob (id);
    if (i < 0)
        return false;

    const auto& row = s->getRows()[(size_t) i];
    store = s;
    rowIndex = i;
    // Source and target are kept beside the index because the index can go stale when rows change
    // during the drag.
    source = row.modIdx;
    target = id;
    // drag() works from this depth and point each time, so rounding does not build up over many
    // mouse moves.
    startDepth = row.depth;
    startPoint = point;
    weightX = wx;
    weightY = wy;
    component = c;
    caption = c != nullptr ? sourceCaption (*c, source) : modSourceName (source);

    active = true;
    gestureBegun = true;
    const auto label = c != nullptr ? rowCaption (*c, source, id) : caption + " > " + id;
    s->beginAssignGesture ("Mod depth " + label);

    if (c != nullptr)
        c->getProperties().set ("dragHint", toPlatformWording (juce::String::fromUTF8 (
                                                "DRAG = MOD DEPTH  \xc2\xb7  SHIFT = FINE  \xc2\xb7  "
                                                "CMD-CLICK / DBL-CLICK = ONE WAY / BOTH WAYS")));
    return true;
}

bool ModRingDrag::rowStillValid() const
{
    if (store == nullptr || rowIndex < 0 || rowIndex >= store->size())
        return false;
    const auto& row = store->getRows()[(size_t) rowIndex];
    return row.modIdx == source && row.target == target;
}

void ModRingDrag::drag (juce::Point<float> point, bool fine)
{
    if (! active || rowIndex < 0 || store == nullptr)
        return;

    if (! rowStillValid())
    {
        // The rows changed under the drag (undo, another panel): follow the pair.
        int found = -1;
        const auto& rows = store->getRows();
        // There is no early exit, so if several rows match the pair, the last one is followed.
        for (int i = 0; i < (int) rows.size(); ++i)
            if (rows[(size_t) i].modIdx == source && rows[(size_t) i].target == target)
                found = i;
        if (found < 0)
        {
            // The row is gone: the gesture is closed and later drag() calls return at once.
            reset();
            return;
        }
        rowIndex = found;
    }

    const float scale = fine ? 0.2f : 1.0f;
    // Right and up increase the depth; y is subtracted because it grows downwards. From depth 0.2
    // with both weights 0.01, moving 30 px right and 20 px up gives 0.7, or 0.3 when fine. The
    // fine scale covers the whole distance since the start, not just the latest move.
    const float change = ((point.x - startPoint.x) * weightX - (point.y - startPoint.y) * weightY) * scale;
    store->setDepth (rowIndex, juce::jlimit (-1.0f, 1.0f, startDepth + change));

    // Shown after setDepth, since depthText() reads the depth back from the store.
    if (auto* layer = findFeedbackLayer (component))
        layer->showHint (depthText());
}

void ModRingDrag::end()
{
    if (gestureBegun && store != nullptr)
        store->endAssignGesture();
    // Clearing the flag and the component makes a second end() do nothing. The row and store are
    // kept; reset() drops those.
    gestureBegun = false;
    if (component != nullptr)
        component->getProperties().remove ("dragHint");
    component = nullptr;
}

void ModRingDrag::reset()
{
    end();
    active = false;
    store = nullptr;
    rowIndex = -1;
}

juce::String ModRingDrag::depthText() const
{
    if (! rowStillValid())
        return {};
    const float depth = store->getRows()[(size_t) rowIndex].depth;
    const int n = (int) std::nearbyint (depth * 100.0f); // halves go to the even neighbour
    // A plus sign is added by hand for positive values only: 0.125 reads "+12%", zero reads "0%".
    return caption + " " + (n > 0 ? "+" : "") + juce::String (n) + "%";
}

//==============================================================================
void paintModulatedMarker (juce::Graphics& g, juce::Point<float> p)
{
    // Snapped to whole pixels so that the light 3 x 3 square keeps an even one-pixel dark border.
    const int a = juce::roundToInt (p.x - 1.5f), b = juce::roundToInt (p.y - 1.5f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xbf));
    g.fillRect (a - 1, b - 1, 5, 5);
    g.setColour (juce::Colour (0xfff2f0ee));
    g.fillRect (a, b, 3, 3);
}

std::vector<ModRingArc> modRingArcs (const ModAssignStore& store, const juce::String& id, double value,
                                     float keyTrackUnit, int dragSource)
{
    std::vector<ModRingArc> arcs;
    int selected = store.selectedSource;
    // With no source selected, the source of the knob's own row stands in.
    if (selected < 0)
        if (const int i = store.indexOfRowForKnob (id); i >= 0)
            selected = store.getRows()[(size_t) i].modIdx;

    for (const auto& row : store.getRows())
    {
        if (row.target != id || row.mute)
            continue;
        ModRingArc arc;
        arc.source = row.modIdx;
        if (row.modIdx == keySourceIndex)
        {
            // The sign of the depth is dropped because the span is symmetric: value 0.5, depth
            // -0.4 and unit 0.5 give 0.3 to 0.7.
            const float k = std::abs (row.depth) * std::abs (keyTrackUnit);
            if (k <= minArc)
                continue;
            arc.lo = clamp01 (value - k);
            arc.hi = clamp01 (value + k);
            const auto colour = modSourceColour (keySourceIndex);
            // A negative unit shows as a fainter grey arc.
            arc.colour = keyTrackUnit < 0.0f ? colour.withSaturation (0.0f).withAlpha ((juce::uint8) 140)
                                             : colour.withAlpha ((juce::uint8) 230);
            arc.width = 1.5f;
            arc.roundEnds = false;
        }
        else
        {
            if (row.modIdx != selected && row.modIdx != dragSource)
                continue;
            double lo = row.bipolar ? value - row.depth : value;
            double hi = value + row.depth;
            // A negative depth reverses the ends: value 0.5 with depth -0.3 one way gives 0.5 and
            // 0.2, swapped to 0.2 and 0.5.
            if (lo > hi)
                std::swap (lo, hi);
            arc.lo = clamp01 (lo);
            arc.hi = clamp01 (hi);
            const bool dragged = row.modIdx == dragSource;
            arc.colour = modSourceColour (row.modIdx).withAlpha ((juce::uint8) (dragged ? 255 : 217));
            arc.width = dragged ? 3.0f : 2.0f;
        }
        // Tested after clamping, so a one-way row pushing up from value 1 leaves no arc.
        if (arc.hi - arc.lo < minArc)
            continue;
        arcs.push_back (arc);
    }
    return arcs;
}

void paintModRing (juce::Graphics& g, const ModAssignStore* store, const juce::String& id, juce::Rectangle<float> area,
                   double value, float keyTrackUnit, int dragSource)
{
    if (store == nullptr || store->findRowForTarget (id) == nullptr)
        return;
    if (store->hasActiveRowFor (id))
        paintModulatedMarker (g, { area.getRight() - 3.0f, area.getY() + 3.0f });

    const auto centre = area.getCentre();
    const float r = modRingRadius (area);
    for (const auto& arc : modRingArcs (*store, id, value, keyTrackUnit, dragSource))
    {
        juce::Path path;
        path.addCentredArc (centre.x, centre.y, r, r, 0.0f, modRingAngle (arc.lo), modRingAngle (arc.hi), true);
        g.setColour (arc.colour);
        g.strokePath (path, juce::PathStrokeType (arc.width, juce::PathStrokeType::curved,
                                                  arc.roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt));
    }
}

int modDotSource (const ModAssignStore& store, const juce::String& id)
{
    int source = -1;
    // The first unmuted row on the id sets the source, and a row of the selected source replaces
    // it wherever it stands in the list.
    for (const auto& row : store.getRows())
        if (row.target == id && ! row.mute && (source < 0 || row.modIdx == store.selectedSource))
            source = row.modIdx;
    return source;
}

void paintModDot (juce::Graphics& g, const ModAssignStore* store, const juce::String& id, juce::Rectangle<float> area,
                  double value, float liveOffset)
{
    if (store == nullptr || store->findRowForTarget (id) == nullptr)
        return;
    const int source = modDotSource (*store, id);
    if (source < 0)
        return;
    // Clamped so that the dot stops at the ends of the travel.
    const float a = modRingAngle (clamp01 (value + liveOffset));
    const float r = modRingRadius (area);
    const auto c = area.getCentre();
    // Angle 0 points up and runs clockwise, hence sine for x and minus cosine for y.
    const juce::Point<float> p { c.x + r * std::sin (a), c.y - r * std::cos (a) };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 178));
    g.fillEllipse (juce::Rectangle<float> (6.8f, 6.8f).withCentre (p));
    const auto base = modSourceColour (source);
    // Moves a channel a third of the way to white: 0 becomes 85, 120 becomes 165 and 255 stays.
    auto lighten = [] (juce::uint8 ch) { return (juce::uint8) (int) (255.0f - (255.0f - (float) ch) * 2.0f / 3.0f); };
    g.setColour (juce::Colour (lighten (base.getRed()), lighten (base.getGreen()), lighten (base.getBlue()), base.getAlpha()));
    g.fillEllipse (juce::Rectangle<float> (4.8f, 4.8f).withCentre (p));
}
} // namespace varn
