/*
 * Turns presses and drags on the graph into parameter edits and node moves, and repaints when
 * parameters or the stored layout change. mouseDown decides what a press is: a depth drag on an FM
 * label, a new cable from an out port, a body drag, or a cut. mouseDrag and mouseUp follow the
 * index fields it set, where -1 means idle. endOpenDrag closes whatever is open and runs before a
 * new press, on a size change, on hiding and at destruction. Changes are found by comparing
 * paramSignature and the grid bits with the last seen values, on a timer and, for message-thread
 * changes, through an async update.
 */
#include "ui/route/NodeGraphView.h"

#include "engine/fx/RoutingGraph.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TextPaint.h"
#include "ui/route/RoutingGrid.h"

#include <cmath>

namespace varn
{
namespace
{
constexpr const char* oscLetters[4] = { "A", "B", "C", "D" };

// A parameter id the tree does not know leaves a null pointer behind, and the caller's fallback
// stands in for its value.
float rawOr (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load() : fallback;
}
} // namespace

// The diagonal of the matrix is an oscillator's own feedback: (0, 0) gives op.A.fb, while (0, 1)
// gives mod.A.B. The mask keeps any index inside the four letters.
juce::String fmLinkParameterId (int modulator, int carrier)
{
    const auto* m = oscLetters[modulator & 3];
    if (modulator == carrier)
        return juce::String ("op.") + m + ".fb";
    return juce::String ("mod.") + m + "." + oscLetters[carrier & 3];
}

NodeGraphView::NodeGraphView (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
{
    // Subscribes to the parameter and returns its raw value for lock-free reading. What is
    // subscribed also goes into listened, the list the destructor works through; an unknown id
    // adds nothing and returns null.
    const auto listenTo = [this] (const juce::String& id)
    {
        if (auto* parameter = tree.getParameter (id))
        {
            parameter->addListener (this);
            listened.push_back (parameter);
        }
        return tree.getRawParameterValue (id);
    };

    for (int k = 0; k < 3; ++k)
        stackOnValue[(size_t) k] = listenTo ("fx.stack" + juce::String (k) + ".on");

    // The cells are polled by the timer rather than listened to: 54 listeners for one view.
    for (int s = 0; s < numRouteSources; ++s)
        for (int d = 0; d < numRouteDestinations; ++d)
            cellValue[(size_t) (s * numRouteDestinations + d)] = tree.getRawParameterValue (palix::routing::cellParamId (s, d));

    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            const auto id = fmLinkParameterId (m, c);
            fmValue[(size_t) m][(size_t) c] = listenTo (id);
            // The parameter object is kept next to its raw value because a depth drag needs it for
            // the gesture and for writing.
            fmParameter[(size_t) m][(size_t) c] = tree.getParameter (id);
        }

    for (int i = 0; i < 4; ++i)
    {
        linkValue[(size_t) i][0] = listenTo (juce::String ("op.") + oscLetters[i] + ".sync");
        linkValue[(size_t) i][1] = listenTo (juce::String ("op.") + oscLetters[i] + ".ring");
    }

    // Taken before the timer starts, so the first change is measured against the values present at
    // construction.
    signature = paramSignature();
    startTimer (250);
}

NodeGraphView::~NodeGraphView()
{
    // A drag cut short by the editor closing still ends: the depth gesture for the host, a
    // moved node as its step.
    endOpenDrag();
    // Listeners go first: a value change arriving after cancelPendingUpdate could otherwise
    // trigger a new update on a view that is being destroyed.
    for (auto* parameter : listened)
        parameter->removeListener (this);
    cancelPendingUpdate();
    stopTimer();
    onOpenNode = nullptr;
    onHover = nullptr;
    onSelectOsc = nullptr;
}

//==============================================================================
PALIXAudioProcessor* NodeGraphView::findProcessor() const
{
    // Looked up among the parents at each call, so the result is null while the view has no such
    // host. The layout operations accept that and do nothing.
    auto* host = findModAssignHost (*this);
    return host != nullptr ? &host->getProcessor() : nullptr;
}

routegraph::GridBits NodeGraphView::gridBits() const noexcept
{
    // Bit k stands for cell k, in the order the constructor filled cellValue: source 2 to
    // destination 5 is 2 * 6 + 5 = bit 17. A missing parameter counts as off.
    routegraph::GridBits bits = 0;
    for (size_t k = 0; k < cellValue.size(); ++k)
        if (rawOr (cellValue[k], 0.0f) > 0.5f)
            bits |= routegraph::GridBits { 1 } << k;
    return bits;
}

float NodeGraphView::fmAmount (int modulator, int carrier) const noexcept
{
    return rawOr (fmValue[(size_t) (modulator & 3)][(size_t) (carrier & 3)], 0.0f);
}

routegraph::FmAmounts NodeGraphView::fmAmounts() const noexcept
{
    routegraph::FmAmounts amounts {};
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
            amounts[(size_t) m][(size_t) c] = fmAmount (m, c);
    return amounts;
}

int NodeGraphView::sideLinkSource (int osc, int kind) const noexcept
{
    if (osc < 0 || osc > 3 || kind < 0 || kind > 1)
        return -1;
    const auto* value = linkValue[(size_t) osc][(size_t) kind];
    if (value == nullptr)
        return -1;
    // The parameter holds 0 for no link and 1 to 4 for oscillators A to D, so a value of 3 gives
    // source 2. An oscillator that names itself counts as having no link.
    const int source = (int) std::lround (value->load()) - 1;
    return source >= 0 && source <= 3 && source != osc ? source : -1;
}

bool NodeGraphView::stackSwitchedOff (int stack) const noexcept
{
    const auto* value = stackOnValue[(size_t) juce::jlimit (0, 2, stack)];
    // A missing parameter counts as switched on, so the stack is not struck out.
    return value != nullptr && value->load() < 0.5f;
}

std::array<float, numRouteNodes - 1> NodeGraphView::landingPoints() const noexcept
{
    const auto cells = gridBits();
    std::array<bool, numRouteNodes - 1> feedsOut {};
    // Destination 5 is OUT, so this collects the nodes with a cable to the line.
    for (int n = 0; n < numRouteNodes - 1; ++n)
        feedsOut[(size_t) n] = routegraph::cellOn (cells, n, 5);
    return routegeo::outLandingX (layout.centres(), feedsOut, (float) getWidth());
}

// Boils the listened values down to one number, so that a change shows as a single comparison. The
// grid cells are not part of it; timerCallback compares their bits separately.
juce::uint64 NodeGraphView::paramSignature() const noexcept
{
    juce::uint64 hash = 0xcbf29ce484222325ull;
    const auto mix = [&hash] (juce::int64 value)
    {
        hash ^= (juce::uint64) value;
        hash *= 0x100000001b3ull;
    };

    for (int k = 0; k < 3; ++k)
        mix (stackSwitchedOff (k) ? 7 : 3);
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
            mix ((juce::int64) std::lround (fmAmount (i, c) * 100.0f) + 1);
        for (int kind = 0; kind < 2; ++kind)
        {
            const int s = sideLinkSource (i, kind);
            // No link mixes in 1 and sources 0 to 3 mix in 2 to 5, so no two states share a value.
            mix (s >= 0 ? s + 2 : 1);
        }
    }
    return hash;
}

//==============================================================================
void NodeGraphView::setWire (int src, int dst, bool on)
{
    // One host gesture around the write, so the host records it and the history keeps it.
    setRoutingCell (tree, src, dst, on);
}

void NodeGraphView::setFmAmount (int modulator, int carrier, float amount)
{
    if (modulator < 0 || modulator > 3 || carrier < 0 || carrier > 3)
        return;
    if (fmParameter[(size_t) modulator][(size_t) carrier] == nullptr)
        return;
    // The amount is passed in the parameter's own range, not normalised; the depth drag, which
    // calls the parameter directly, has to convert first.
    palix::setParameterPlain (tree, fmLinkParameterId (modulator, carrier), amount);
}

bool NodeGraphView::canConnect (int src, int dst) const noexcept
{
    return routegraph::canConnect (gridBits(), src, dst);
}

//==============================================================================
void NodeGraphView::resized()
{
    // A drag still open when the size changes (the page shows another view while the button
    // is held) ends first, as its release would: a moved node stays where it was dragged, in
    // the arrangement it was dragged in, before the new size arranges the nodes anew.
    if (! juce::exactlyEqual ((float) getWidth(), layout.getWidth())
        || ! juce::exactlyEqual ((float) getHeight(), layout.getHeight()))
        endOpenDrag();
    // timerCallback comes through here too when the stored layout changed elsewhere. The size is
    // then the same, so the test above leaves an open drag alone.
    layout.arrange ((float) getWidth(), (float) getHeight(), findProcessor());
}

void NodeGraphView::applyStoredLayout()
{
    layout.applyStoredLayout (findProcessor());
}

void NodeGraphView::commitNodeMove (int node)
{
    layout.commitNodeMove (findProcessor(), node);
}

bool NodeGraphView::tidyLayout()
{
    if (! layout.tidyLayout (findProcessor()))
        return false;
    repaint();
    return true;
}

//==============================================================================
void NodeGraphView::timerCallback()
{
    bool reapplied = false;
    // A revision other than the one last shown means that the layout changed without this view,
    // for example through undo, so the nodes are arranged anew.
    if (auto* processor = findProcessor(); processor != nullptr && processor->getRouteRevision() != layout.getLayoutRevision())
    {
        resized();
        reapplied = true;
    }

    const auto bits = gridBits();
    const auto now = paramSignature();
    const bool changed = now != signature;
    signature = now;
    // The first tick repaints in any case, because lastGridBits holds no reading of the cells
    // until then.
    if (changed || reapplied || ! tickedOnce || bits != lastGridBits)
        repaint();
    lastGridBits = bits;
    tickedOnce = true;
}

void NodeGraphView::parameterValueChanged (int, float)
{
    // Host automation arrives on the audio thread, where posting a message would take the
    // message queue's lock: there the 250 ms poll of the signature notices the change.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

// The listener interface requires this method. Gestures change nothing that the graph shows.
void NodeGraphView::parameterGestureChanged (int, bool) {}

void NodeGraphView::handleAsyncUpdate()
{
    const auto now = paramSignature();
    if (now == signature)
        return;
    // Stored here as well, so that the timer does not repaint a second time for the same change.
    signature = now;
    repaint();
}

//==============================================================================
juce::Rectangle<float> NodeGraphView::fmLabelRect (int m, int c) const
{
    // An empty result stands for no label, whether the indices are out of range or the link is
    // below the threshold. Painting, hit tests and tooltips all rely on that.
    if (m < 0 || m > 3 || c < 0 || c > 3)
        return {};
    const auto amounts = fmAmounts();
    const float amount = amounts[(size_t) m][(size_t) c];
    if (! (amount > routegraph::fmLinkThreshold))
        return {};
    const auto text = juce::String (juce::roundToInt (amount * 100.0f));
    // The font must match amountFont in the painting code, which draws the number into this box.
    const float width = cachedTextWidth (cachedFont (fontKind::tabular, 8.0f, true, 0.02f), text);
    return routegeo::fmLabelBounds (routegeo::fmLinkShape (layout.centres(), m, c), width,
                                    routegraph::inFmLoop (amounts, m, c));
}

juce::Rectangle<float> NodeGraphView::sideLinkTagRect (int osc, int kind) const
{
    if (osc < 0 || osc > 3 || kind < 0 || kind > 1)
        return {};
    // Tags lie in pairs per oscillator: RING of oscillator C is 2 * 2 + 1 = 5. All eight are
    // worked out even for one, because a tag's place depends on those before it.
    return sideLinkTagRects()[(size_t) (osc * 2 + kind)];
}

std::array<juce::Rectangle<float>, 8> NodeGraphView::sideLinkTagRects() const
{
    // In drawing order (osc A to D, SYNC then RING), each at its curve's midpoint; a tag that
    // would cover one placed before it moves down just clear of it, so that the tags of
    // neighbouring links stay readable.
    std::array<juce::Rectangle<float>, 8> tags {};
    for (int i = 0; i < 8; ++i)
    {
        const int osc = i / 2, kind = i % 2, source = sideLinkSource (osc, kind);
        if (source < 0)
            continue;
        const float width = cachedTextWidth (cachedFont (fontKind::barlow, 8.0f, true, 0.1f), kind == 0 ? "SYNC" : "RING");
        auto tag = routegeo::sideLinkTagBounds (routegeo::sideLinkShape (layout.centres(), osc, source, kind), width);
        // After a move the earlier tags are tested again, since the new place may cover another
        // one. A tag only ever moves down, so the loop ends. Example: an earlier tag with its
        // bottom at 60 puts this one's top at 61.
        for (bool moved = true; moved;)
        {
            moved = false;
            for (int j = 0; j < i; ++j)
                if (! tags[(size_t) j].isEmpty() && tags[(size_t) j].intersects (tag))
                {
                    tag.setY (tags[(size_t) j].getBottom() + 1.0f);
                    moved = true;
                }
        }
        tags[(size_t) i] = tag;
    }
    return tags;
}

int NodeGraphView::fmLabelAt (juce::Point<float> p, int& carrier) const
{
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            const auto r = fmLabelRect (m, c);
            // The hit area is 2 px larger on every side than the painted label, which is only a
            // few pixels high. Where two labels overlap, the first in matrix order wins.
            if (! r.isEmpty() && r.expanded (2.0f).contains (p))
            {
                carrier = c;
                return m;
            }
        }
    carrier = -1;
    return -1;
}

juce::Rectangle<float> NodeGraphView::outCableBounds (int node, float landingX) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto start = routegeo::outPort (layout.centre (node));
    // The margin of 8 px leaves room for the 7 px glow stroke around the cable's curve.
    return routegeo::cableBounds (start, routegeo::cableEnd (layout.centres(), landingX, 5, w, h)).expanded (8.0f);
}

// Everything that looks different when this node moves: its cap, its cables, and for an oscillator
// its FM links, labels and side links. mouseDrag calls it before and after the move, each time
// with the landing points of that moment, and repaints the union.
juce::Rectangle<float> NodeGraphView::nodeDirtyArea (int node, const std::array<float, numRouteNodes - 1>& landing) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& centres = layout.centres();
    const auto cells = gridBits();
    auto area = routegeo::capBounds (centres[(size_t) node]).expanded (10.0f);

    for (int src = 0; src < numRouteSources; ++src)
        for (int dst = 0; dst < numRouteDestinations; ++dst)
            if (routegraph::cellOn (cells, src, dst) && (src == node || dst + routeNodeFilter1 == node))
            {
                const auto start = routegeo::outPort (centres[(size_t) src]);
                const auto end = routegeo::cableEnd (centres, landing[(size_t) src], dst, w, h);
                area = area.getUnion (routegeo::cableBounds (start, end).expanded (8.0f));
            }

    if (node < 4)
    {
        const auto amounts = fmAmounts();
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < 4; ++c)
                if ((m == node || c == node) && amounts[(size_t) m][(size_t) c] > routegraph::fmLinkThreshold)
                {
                    // The margins cover what is painted beyond the bare path, such as the glow.
                    // Too small a margin would leave traces of the old position behind.
                    area = area.getUnion (routegeo::fmLinkShape (centres, m, c).path.getBounds().expanded (10.0f));
                    area = area.getUnion (fmLabelRect (m, c).expanded (4.0f));
                }

        bool sideLinked = false;
        for (int osc = 0; osc < 4; ++osc)
            for (int kind = 0; kind < 2; ++kind)
            {
                const int source = sideLinkSource (osc, kind);
                if (source >= 0 && (osc == node || source == node))
                {
                    area = area.getUnion (routegeo::sideLinkShape (centres, osc, source, kind).bounds().expanded (12.0f));
                    sideLinked = true;
                }
            }
        // A moved tag can push the others, so every tag is part of the change.
        if (sideLinked)
            for (const auto& tag : sideLinkTagRects())
                if (! tag.isEmpty())
                    area = area.getUnion (tag.expanded (2.0f));
    }
    return area;
}

//==============================================================================
void NodeGraphView::endOpenDrag()
{
    dragWatch.disarm();
    // A depth drag closes its gesture, a moved node stays where it is as its own step, a
    // cable that was never dropped is let go.
    endDepthDrag();
    // Has to run before the fields below are reset, since they say which node moved. A press that
    // moved nothing records no step.
    if (draggedNode >= 0 && movedSinceDown)
        commitNodeMove (draggedNode);
    if (wireSource >= 0)
        repaint();
    // With all indices back at -1, a second call finds nothing open, which lets every caller end a
    // drag without asking first.
    wireSource = dropTarget = draggedNode = -1;
    movedSinceDown = false;
}

void NodeGraphView::visibilityChanged()
{
    if (! isVisible())
        endOpenDrag();
}

void NodeGraphView::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A drag whose release never arrived (the window lost the mouse) ends first.
    endOpenDrag();
    dragWatch.arm (*this);

    const auto p = e.position;

    int carrier = -1;
    // Labels are tested before nodes because they are painted on top of them.
    if (const int modulator = fmLabelAt (p, carrier); modulator >= 0)
    {
        if (onSelectOsc)
            onSelectOsc (modulator);
        fmDragModulator = modulator;
        fmDragCarrier = carrier;
        fmDragStartAmount = fmAmount (modulator, carrier);
        fmDragStartY = p.y;
        if (auto* parameter = fmParameter[(size_t) modulator][(size_t) carrier])
        {
            // Earlier edits are closed off before the gesture begins, so the depth drag becomes a
            // step of its own. endDepthDrag ends the gesture and closes the step.
            palix::commitParameterStep (tree);
            parameter->beginChangeGesture();
        }
        return;
    }

    const auto& centres = layout.centres();
    const float w = (float) getWidth(), h = (float) getHeight();
    const int n = routegeo::nodeAt (centres, w, h, p);
    if (n >= routeNodeA && n <= routeNodeD && onSelectOsc)
        onSelectOsc (n);

    // OUT is not in this range, so a press on the line goes on to the cut tests and can still hit
    // a cable there.
    if (n >= routeNodeA && n <= routeNodeFx3)
    {
        if (routegeo::isOnOutPort (centres, n, p))
        {
            wireSource = n;
            wireEnd = p;
        }
        else
        {
            draggedNode = n;
            // Keeps the cap from jumping to the pointer. With the centre at x = 100 and the press
            // at 110 the offset is -10, so a pointer at 150 puts the centre at 140 before
            // snapping.
            dragOffset = centres[(size_t) n] - p;
            movedSinceDown = false;
            // Has to happen before the first setCentre: these centres decide whether the node has
            // moved, and the undo step may go back to them.
            layout.rememberPressPositions();
            preDragLanding = landingPoints();
        }
        return;
    }

    // Nothing to grab: a press close to an FM link or a cable cuts it.
    const auto amounts = fmAmounts();
    // FM links are tested before cables, and the first one within 5 px in matrix order is cut, not
    // the nearest. Each press cuts at most one.
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
            if (amounts[(size_t) m][(size_t) c] > routegraph::fmLinkThreshold
                && routegeo::distanceToPath (routegeo::fmLinkShape (centres, m, c).path, p) < 5.0f)
            {
                asOwnStep ([this, m, c] { setFmAmount (m, c, 0.0f); });
                repaint();
                return;
            }

    const auto cells = gridBits();
    const auto landing = landingPoints();
    for (int src = 0; src < numRouteSources; ++src)
        for (int dst = 0; dst < numRouteDestinations; ++dst)
            if (routegraph::cellOn (cells, src, dst))
            {
                const auto start = routegeo::outPort (centres[(size_t) src]);
                const auto end = routegeo::cableEnd (centres, landing[(size_t) src], dst, w, h);
                // Uses the same end points as the painting, so the press is measured against the
                // curve on screen.
                if (routegeo::distanceToCable (start, end, p) < 6.0f)
                {
                    asOwnStep ([this, src, dst] { setWire (src, dst, false); });
                    repaint();
                    return;
                }
            }
}

void NodeGraphView::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    const auto p = e.position;
    const float w = (float) getWidth(), h = (float) getHeight();

    if (fmDragModulator >= 0)
    {
        // The full range takes 150 px, or 750 px with shift. From 0.25, moving up 30 px gives
        // 0.45, or 0.29 with shift. The value is worked out from the press and not from the last
        // event, so rounding does not add up.
        const float span = e.mods.isShiftDown() ? 750.0f : 150.0f;
        const float amount = juce::jlimit (0.0f, 1.0f, fmDragStartAmount + (fmDragStartY - p.y) / span);
        if (auto* parameter = fmParameter[(size_t) fmDragModulator][(size_t) fmDragCarrier])
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (amount)));
        repaint();
        return;
    }

    if (draggedNode >= 0)
    {
        const auto landingBefore = landingPoints();
        // The old area has to be taken before setCentre, or the node's former place would not be
        // repainted.
        const auto before = nodeDirtyArea (draggedNode, landingBefore);

        const auto centre = routegeo::dragCentre (p + dragOffset, w, h, ! e.mods.isAltDown());
        layout.setCentre (draggedNode, centre);
        // Stays set for the rest of the drag, even when the node comes back to where it was
        // pressed.
        if (centre != layout.pressCentre (draggedNode))
            movedSinceDown = true;

        const auto landingAfter = landingPoints();
        auto dirty = before.getUnion (nodeDirtyArea (draggedNode, landingAfter));
        // Moving one node can shift the landing points of others on the OUT line, so their cables
        // are repainted too. The NaN test is needed because NaN does not compare equal to itself,
        // and an unwired node would otherwise look changed at every event.
        for (int n = 0; n < numRouteNodes - 1; ++n)
        {
            const float a = landingBefore[(size_t) n], b = landingAfter[(size_t) n];
            if (n == draggedNode || (std::isnan (a) && std::isnan (b)) || juce::exactlyEqual (a, b))
                continue;
            dirty = dirty.getUnion (outCableBounds (n, a)).getUnion (outCableBounds (n, b));
        }
        lastDirty = dirty.getSmallestIntegerContainer();
        repaint (lastDirty);
        return;
    }

    if (wireSource >= 0)
    {
        wireEnd = p;
        const int target = routegeo::nodeAt (layout.centres(), w, h, p);
        // A target that cannot take the cable is treated like empty ground, so the highlight shows
        // just where a drop would connect.
        dropTarget = target >= 0 && canConnect (wireSource, target) ? target : -1;
        repaint();
    }
}

void NodeGraphView::endDepthDrag()
{
    if (fmDragModulator >= 0)
        if (auto* parameter = fmParameter[(size_t) fmDragModulator][(size_t) fmDragCarrier])
        {
            // The gesture closes before the step does, so that the step holds the whole drag.
            // Without an open depth drag this method merely resets the indices.
            parameter->endChangeGesture();
            palix::commitParameterStep (tree);
        }
    fmDragModulator = fmDragCarrier = -1;
}

void NodeGraphView::asOwnStep (const std::function<void()>& edit)
{
    // An edit of the graph stands as a step of its own: what was edited before stays in
    // the step before, and the next edit does not join this one.
    palix::commitParameterStep (tree);
    edit();
    palix::commitParameterStep (tree);
}

void NodeGraphView::mouseUp (const juce::MouseEvent& e)
{
    dragWatch.disarm();
    endDepthDrag();

    if (wireSource >= 0)
    {
        // Looked up again at the release position, since the last drag event may have been
        // somewhere else.
        const int target = routegeo::nodeAt (layout.centres(), (float) getWidth(), (float) getHeight(), e.position);
        const int source = wireSource;
        // Releasing on the source itself counts only after real movement; otherwise a plain click
        // on an oscillator's out port would create feedback.
        if ((target != source || motion.moved (e)) && canConnect (source, target))
        {
            // From FILTER01 on the target is a grid destination, so node 9 (OUT) becomes
            // destination 5. Below that it is an oscillator, and a new FM link starts at a depth
            // of 0.25.
            if (target >= routeNodeFilter1)
                asOwnStep ([this, source, target] { setWire (source, target - routeNodeFilter1, true); });
            else if (fmAmount (source, target) <= routegraph::fmLinkThreshold)
                asOwnStep ([this, source, target] { setFmAmount (source, target, 0.25f); }); // a link keeps its depth
        }
    }

    if (draggedNode >= 0 && movedSinceDown)
        commitNodeMove (draggedNode);

    wireSource = dropTarget = draggedNode = -1;
    movedSinceDown = false;
    repaint();
}

void NodeGraphView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (motion.moved (e) || ! onOpenNode)
        return;
    int carrier = -1;
    // A label may lie over a cap, and a double click on it is not meant for the node beneath.
    if (fmLabelAt (e.position, carrier) >= 0)
        return;

    const auto& centres = layout.centres();
    const int n = routegeo::nodeAt (centres, (float) getWidth(), (float) getHeight(), e.position);
    if (n < routeNodeA || n > routeNodeFx3)
        return;
    // Both the press and the present position are tested, so a double click that touches the out
    // port, where cables start, does not open the page.
    if (routegeo::isOnOutPort (centres, n, e.position) || routegeo::isOnOutPort (centres, n, e.mouseDownPosition))
        return;
    onOpenNode (n);
}

void NodeGraphView::mouseMove (const juce::MouseEvent& e)
{
    const auto& centres = layout.centres();
    const int n = routegeo::nodeAt (centres, (float) getWidth(), (float) getHeight(), e.position);
    // The callback runs when the node under the pointer changes and not at every mouse event; -1
    // reports that there is none.
    if (n != hoveredNode)
    {
        hoveredNode = n;
        if (onHover)
            onHover (n);
    }

    // The hand shows where a press would start a body drag, so the out port and the OUT line keep
    // the normal cursor.
    const bool overBody = n >= routeNodeA && n <= routeNodeFx3 && ! routegeo::isOnOutPort (centres, n, e.position);
    if (overBody != handCursorShown)
    {
        handCursorShown = overBody;
        setMouseCursor (overBody ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    }
}

void NodeGraphView::mouseExit (const juce::MouseEvent&)
{
    // Nothing was hovered, so the listener has already been told or was never given a node.
    if (hoveredNode == -1)
        return;
    hoveredNode = -1;
    if (onHover)
        onHover (-1);
}
} // namespace varn
