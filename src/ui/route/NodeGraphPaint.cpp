// What the signal-chain graph looks like and what its tooltips say. The view draws no
// background of its own: the page paints the glass well under it.
#include "ui/route/NodeGraphView.h"

#include "params/ParameterHelp.h"
#include "ui/base/DrawKit.h"
#include "ui/route/RoutingGrid.h"

#include <cmath>

namespace varn
{
namespace
{
using Landing = std::array<float, numRouteNodes - 1>;

// Curved joints and rounded ends, so that a cable shows no corners along its bends and no square
// end at a port.
const juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// A glow under the stroke, both in the colour, the glow at its own alpha.
void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int glowAlpha, float glowWidth,
                     float width)
{
    g.setColour (withAlphaByte (colour, glowAlpha));
    g.strokePath (path, roundStroke (glowWidth));
    g.setColour (colour);
    g.strokePath (path, roundStroke (width));
}

// Nodes 0 to 3 are the oscillators, each with its own colour; the filters and FX stacks share the
// accent.
juce::Colour nodeColour (int node) noexcept
{
    return node < 4 ? operatorColour (node) : accent;
}

juce::Font nameFont() { return cachedFont (fontKind::barlow, 9.0f, true, 0.08f); }
// fmLabelRect in the view measures the label with this same font specification, spelled out there
// again. Change both together, or the number no longer fits its box.
juce::Font amountFont() { return cachedFont (fontKind::tabular, 8.0f, true, 0.02f); }
// sideLinkTagRects measures SYNC and RING with the same values, so this one too has to change in
// both places.
juce::Font tagFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.1f); }
juce::Font feedbackFont() { return cachedFont (fontKind::barlow, 8.0f, true, 0.04f); }
juce::Font bannerFont() { return cachedFont (fontKind::tabular, 8.0f, true, 0.06f); }

const juce::String& bypassText()
{
    // Built once at first use: paint and the tooltips ask for the text again and again, and the
    // UTF-8 conversion need not be repeated.
    static const auto text = juce::String::fromUTF8 ("BYPASS \xc2\xb7 OSCS PLAY DRY");
    return text;
}

const juce::String& legendText()
{
    static const auto text = juce::String::fromUTF8 ("PORT \xe2\x86\x92 NODE / OUT = WIRE \xc2\xb7 OSC \xe2\x86\x92 OSC = FM");
    return text;
}

juce::Rectangle<float> outZone (float w, float h) noexcept
{
    // The union of the bus strip and the OUT chip. Vertically the chip (h - 42 to h - 26) lies
    // inside the strip (h - 45.5 to h - 22.5), so it can widen the zone but not make it taller.
    return juce::Rectangle<float> { routegeo::busLeft, h - 45.5f, routegeo::busWidth (w), 23.0f }.getUnion (
        { 10.0f, h - 42.0f, 30.0f, 16.0f });
}
} // namespace

juce::Rectangle<float> NodeGraphView::bypassBannerRect() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The width follows the text as measured in the font that paint draws it with, plus 4 px of
    // slack. The right edge stays on the end of the bus, so a longer text grows to the left.
    const float width = cachedTextWidth (bannerFont(), bypassText()) + 4.0f;
    return { routegeo::busRight (w) - width, h - 54.5f, width, 12.0f };
}

//==============================================================================
void NodeGraphView::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // A faint grid to place the nodes by.
    g.setColour (juce::Colour (255, 236, 214).withAlpha (0.03f));
    // Inner lines only: at a width of 400 they stand at x = 50, 100 and so on up to 350, and the
    // view's own edges get none.
    for (int i = 1; i <= 7; ++i)
        g.drawVerticalLine (juce::roundToInt ((float) (i * w) / 8.0f), 1.0f, (float) h - 1.0f);
    for (int i = 1; i <= 5; ++i)
        g.drawHorizontalLine (juce::roundToInt ((float) (i * h) / 6.0f), 1.0f, (float) w - 1.0f);

    // Taken once and handed to the passes below, so that the cables and the discs on the OUT line
    // use the same landing points, and the caps and FM links the same amounts, within one paint.
    const auto live = liveness();
    const auto landing = landingPoints();
    const auto amounts = fmAmounts();

    // The order of the passes is the stacking order. Cables and links run beneath the caps, the
    // OUT line covers the cable ends with its discs, and the FM labels come after the nodes so
    // that no cap hides a depth.
    paintCables (g, live, landing);
    paintSideLinks (g);
    paintFmLinks (g, amounts);

    // The cable in hand runs from the source's out port to the pointer. It is drawn before the
    // nodes, so it passes under their caps.
    if (wireSource >= 0)
    {
        const auto path = routegeo::cablePath (routegeo::outPort (layout.centre (wireSource)), wireEnd);
        strokeWithGlow (g, path, amber, 0x24, 7.0f, 2.0f);
    }

    paintOutLine (g, landing);
    paintNodes (g, live, amounts);
    paintFmLabels (g, amounts);

    if (live.bypass)
        drawSoftBoldText (g, bypassText(), bypassBannerRect(), juce::Justification::centredRight, amber, bannerFont());

    // The text area ends 106 px short of the right edge. The maximum keeps its width from going
    // negative in a view narrower than 116 px.
    drawTabularText (g, legendText(), { 10.0f, (float) h - 16.0f, (float) std::max (w - 116, 0), 12.0f },
                     juce::Justification::centredLeft, 8.0f, dimText, 0.06f);
}

void NodeGraphView::paintCables (juce::Graphics& g, const routegraph::Liveness& live, const Landing& landing) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& centres = layout.centres();
    const auto cells = gridBits();

    for (int src = 0; src < numRouteSources; ++src)
        for (int dst = 0; dst < numRouteDestinations; ++dst)
        {
            // A source index is also its node index, while a destination needs routeNodeFilter1
            // added: destination 0 is FILTER01 and destination 5 is OUT.
            if (! routegraph::cellOn (cells, src, dst))
                continue;
            // A cable that does not carry sound to OUT is drawn at 35 %.
            const bool full = live.live[(size_t) src] && live.live[(size_t) (dst + routeNodeFilter1)];
            // Both ends have to be live for full strength. The factor scales the glow and the core
            // alike: a glow alpha of 36 becomes 13 and a core alpha of 255 becomes 89.
            const float factor = full ? 1.0f : 0.35f;
            const auto colour = nodeColour (src);
            const auto path = routegeo::cablePath (routegeo::outPort (centres[(size_t) src]),
                                                   routegeo::cableEnd (centres, landing[(size_t) src], dst, w, h));
            g.setColour (withAlphaByte (colour, juce::roundToInt (0x24 * factor)));
            g.strokePath (path, roundStroke (7.0f));
            g.setColour (withAlphaByte (colour, juce::roundToInt (255.0f * factor)));
            g.strokePath (path, roundStroke (2.0f));
        }
}

void NodeGraphView::paintSideLinks (juce::Graphics& g) const
{
    const auto& centres = layout.centres();
    const float dashes[] = { 3.0f, 3.0f };
    // Butt ends keep a dash at its 3 px. Rounded ends would reach into the gaps, which are just as
    // long.
    const juce::PathStrokeType dashStroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (int osc = 0; osc < 4; ++osc)
        for (int kind = 0; kind < 2; ++kind)
        {
            // A negative source means that this oscillator has no such link, so neither a curve
            // nor a tag is drawn.
            const int source = sideLinkSource (osc, kind);
            if (source < 0)
                continue;
            const auto link = routegeo::sideLinkShape (centres, osc, source, kind);
            const auto colour = withAlphaByte (operatorColour (source), 0xb2);

            juce::Path dashed;
            // createDashedStroke yields the outline of the finished dashes, which is why the
            // result is filled below and not stroked. The 2 is the number of entries in dashes.
            dashStroke.createDashedStroke (dashed, link.path(), dashes, 2);
            g.setColour (colour);
            g.fillPath (dashed);

            // The tag may sit below its curve's midpoint, because sideLinkTagRects moves it clear
            // of tags placed earlier.
            const auto tag = sideLinkTagRect (osc, kind);
            const juce::String text = kind == 0 ? "SYNC" : "RING";
            g.setColour (glass);
            // Covers the dashes behind the tag, which would otherwise run through the letters.
            g.fillRect (tag);
            g.setFont (tagFont());
            // A dark copy one pixel higher goes down first, and the coloured text is drawn over
            // it.
            g.setColour (withAlphaByte (black, 0xd9));
            g.drawText (text, tag.translated (0.0f, -1.0f), juce::Justification::centred, false);
            g.setColour (colour);
            g.drawText (text, tag, juce::Justification::centred, false);
        }
}

void NodeGraphView::paintFmLinks (juce::Graphics& g, const routegraph::FmAmounts& amounts) const
{
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            const float amount = amounts[(size_t) m][(size_t) c];
            // Written as a negated comparison so that a NaN amount is skipped as well.
            if (! (amount > routegraph::fmLinkThreshold))
                continue;
            // Opacity grows with depth from 0.55 towards 1.0 at full amount, so a shallow link
            // stays visible: an amount of 0.25 gives about 0.66.
            const auto colour = atOpacity (operatorColour (m), 0.55f + 0.45f * amount);
            strokeWithGlow (g, routegeo::fmLinkShape (layout.centres(), m, c).path, colour, 0x1f, 5.5f, 1.6f);
        }
}

void NodeGraphView::paintOutLine (juce::Graphics& g, const Landing& landing) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float busW = routegeo::busWidth (w);

    const juce::Rectangle<float> chip { 10.0f, h - 42.0f, 30.0f, 16.0f };
    paintAccentChip (g, chip, false, false, true);
    g.setColour (onAccentText);
    g.setFont (nameFont());
    g.drawText ("OUT", chip, juce::Justification::centred, false);

    g.setColour (withAlphaByte (accent, 0x24));
    g.fillRoundedRectangle ({ routegeo::busLeft, h - 39.5f, busW, 11.0f }, 4.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (routegeo::busBounds (w, h), 2.0f);

    // The line lights up as a drop target here because paintNodes stops before OUT, which has no
    // key cap.
    if (dropTarget == routeNodeOut)
    {
        g.setColour (amber);
        g.drawRoundedRectangle ({ 44.0f, h - 40.0f, busW + 4.0f, 12.0f }, 3.0f, 1.2f);
    }

    const float y = routegeo::busCentreY (h);
    for (int n = 0; n < numRouteNodes - 1; ++n)
    {
        const float x = landing[(size_t) n];
        // NaN marks a node that has no landing point on the line, so it gets no disc.
        if (std::isnan (x))
            continue;
        const auto disc = [&g, x, y] (float diameter, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillEllipse (x - diameter / 2.0f, y - diameter / 2.0f, diameter, diameter);
        };
        // Three discs on one centre, largest first: a faint halo, a ring and the core. Another
        // order would bury the smaller ones.
        disc (10.0f, withAlphaByte (nodeColour (n), 0x40));
        disc (6.8f, onAccentText);
        disc (4.8f, n < 4 ? operatorColour (n) : ink);
    }
}

void NodeGraphView::paintNodes (juce::Graphics& g, const routegraph::Liveness& live,
                                const routegraph::FmAmounts& amounts) const
{
    for (int n = 0; n <= routeNodeFx3; ++n)
    {
        const auto c = layout.centre (n);
        const auto cap = routegeo::capBounds (c);
        // The index test has to come first: stackSwitchedOff clamps its argument, so a filter or
        // an oscillator would otherwise be answered with the state of the first stack.
        const bool stackOff = n >= routeNodeFx1 && stackSwitchedOff (n - routeNodeFx1);
        const bool dimmed = ! live.live[(size_t) n] || stackOff;

        if (dimmed)
            g.beginTransparencyLayer (0.35f);

        paintKeyCap (g, cap, n == draggedNode, n == dropTarget);
        if (n == dropTarget)
            strokeChamferedRect (g, { c.x - 38.0f, c.y - 15.0f, 76.0f, 30.0f },
                                 std::max (chamferSize (cap, 7.0f) + chamferInsetFactor, 0.0f), amber, 1.2f, true);

        // The name sits one pixel lower while its node is being dragged.
        const auto nameArea = n == draggedNode ? cap.translated (0.0f, 1.0f) : cap;
        if (n < 4)
            drawSoftBoldText (g, routeNodeNames[(size_t) n], nameArea, juce::Justification::centred,
                              legibleOnPalette (operatorColour (n)), nameFont());
        else
            drawEmbossedText (g, routeNodeNames[(size_t) n], nameArea, juce::Justification::centred, offCaption,
                              nameFont());

        // The out port's lamp is lit on every node. The in port's lamp carries information on
        // oscillators alone: it lights when some modulator, the oscillator itself included, is
        // above the link threshold.
        paintLed (g, routegeo::outPort (c), 5.0f, true, 1.0f);
        bool inLit = true;
        if (n < 4)
        {
            inLit = false;
            for (int m = 0; m < 4; ++m)
                inLit = inLit || amounts[(size_t) m][(size_t) n] > routegraph::fmLinkThreshold;
        }
        paintLed (g, routegeo::inPort (c), 5.0f, inLit, 1.0f);

        if (dimmed)
            g.endTransparencyLayer();

        // Drawn after the layer is closed, so the strike keeps its strength over the dimmed cap. A
        // node that is merely not live is dimmed without a strike.
        if (stackOff)
        {
            g.setColour (withAlphaByte (amber, 0xd9));
            juce::Path strike;
            strike.startNewSubPath (c.x - 32.0f, c.y + 10.0f);
            strike.lineTo (c.x + 32.0f, c.y - 10.0f);
            g.strokePath (strike, roundStroke (1.6f));
        }
    }
}

void NodeGraphView::paintFmLabels (juce::Graphics& g, const routegraph::FmAmounts& amounts) const
{
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            const float amount = amounts[(size_t) m][(size_t) c];
            if (! (amount > routegraph::fmLinkThreshold))
                continue;
            // Measured by the view from the same rounded percentage that is printed below, so the
            // box fits the number.
            const auto r = fmLabelRect (m, c);
            paintWell (g, r, black, black);
            g.setColour (withAlphaByte (operatorColour (m), 0xcc));
            g.drawRect (r, 1.0f);

            float x = r.getX() + 3.0f;
            const float right = r.getRight() - 3.0f;
            if (routegraph::inFmLoop (amounts, m, c))
            {
                // The FB box takes up to 12 px, then a gap of up to 2 px, and the number gets the
                // rest. In a label 30 px wide the box covers 3 to 15 and the number 17 to 27.
                const float boxW = std::min (r.getWidth() - 6.0f, 12.0f);
                g.setColour (withAlphaByte (amber, 0x33));
                g.fillRect (juce::Rectangle<float> { x, r.getY() + 2.0f, boxW, 7.0f });
                drawSoftBoldText (g, "FB", { x, r.getY(), boxW, 11.0f }, juce::Justification::centred, amber,
                                  feedbackFont());
                x += boxW;
                x += std::clamp (right - x, 0.0f, 2.0f);
            }
            // The depth reads as a whole percentage, so 0.25 shows as 25. The maximum keeps the
            // text area from turning negative when the FB box has used up a narrow label.
            drawSoftBoldText (g, juce::String (juce::roundToInt (amount * 100.0f)),
                              { x, r.getY(), std::max (right - x, 0.0f), 11.0f }, juce::Justification::centred, ink,
                              amountFont());
        }
}

//==============================================================================
void NodeGraphView::visitRegions (const Visitor& visit)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto& sep = tipSeparator();
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String quote ("\"");
    const auto whole = [] (juce::Rectangle<float> r) { return r.toNearestInt(); };

    for (int n = 0; n <= routeNodeFx3; ++n)
    {
        const auto c = layout.centre (n);
        const juce::String name = routeNodeNames[(size_t) n];

        visit (whole ({ c.x - 13.0f, c.y + 6.0f, 26.0f, 14.0f }), {},
               name + " OUT PORT" + sep + "drag from here onto another node (or the OUT line) to wire a cable" + dot
                   + (n < 4 ? "onto an osc (itself too) = FM: an FM matrix cell" + dot : juce::String())
                   + "click a cable to cut it");

        juce::String what, opens;
        if (n < 4)
        {
            const juce::String letter = routeNodeNames[(size_t) n];
            // The FM in port exists as a region for oscillators alone. The caps of the other nodes
            // have no separate in-port tip.
            visit (whole ({ c.x - 37.0f, c.y - 14.0f, 74.0f, 9.0f }), {},
                   name + " FM IN PORT" + sep + "drop an osc's cable here: that osc phase-modulates OSC " + letter
                       + " (the FM matrix cell, same as EZ / ADV)" + dot + juce::String::fromUTF8 ("osc \xe2\x86\x92 osc")
                       + " loops are allowed (FB)" + dot + "FX nodes cannot feed an osc");
            what = "OSC " + letter;
            opens = "the OSC page on OSC " + letter;
        }
        else if (n < routeNodeFx1)
        {
            // Node indices turn into the numbers on the caps: node 4 is FILTER01 and, in the
            // branch below, node 6 is FX01.
            const auto filter = "FILTER0" + juce::String (n - 3);
            what = filter;
            opens = filter + " in the MODS column";
        }
        else
        {
            const auto k = juce::String (n - 5);
            what = "FX0" + k + " (the FX page's stack " + k + ": " + quote + "STACK " + k + quote + " in the DAW, whose "
                   + quote + "FX " + k + quote + " names are one unit, not this stack)";
            opens = "the FX page on stack " + k;
        }
        visit (whole (routegeo::capBounds (c)), name,
               name + sep + what + dot + "drag the body to move it (alt = no snap)" + dot + "double-click = open " + opens
                   + dot + "TIDY resets the layout");
    }

    // Uses the whole zone around the line and the chip, which is taller than the painted bus and
    // so easier to point at.
    visit (whole (outZone (w, h)), "OUT",
           "OUT" + sep + "the plugin output: a bus line along the bottom" + dot
               + "drag a cable from any node's out port onto it to wire that node to OUT (it lands at its node's x)" + dot
               + "click a cable to cut it");

    const auto amounts = fmAmounts();
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            const auto r = fmLabelRect (m, c);
            // An empty rectangle means that the link is below the threshold and has no label, so
            // there is nothing to explain.
            if (r.isEmpty())
                continue;
            const auto help = tooltipForParameter (fmLinkParameterId (m, c), &tree);
            const auto loop = routegraph::inFmLoop (amounts, m, c) ? "FB: part of a feedback loop" + dot : juce::String();
            visit (whole (r), {}, help + "\n" + loop + "drag up / down = depth (shift = fine)" + dot + "click the cable to cut it");
        }

    for (int osc = 0; osc < 4; ++osc)
        for (int kind = 0; kind < 2; ++kind)
        {
            const auto r = sideLinkTagRect (osc, kind);
            if (r.isEmpty())
                continue;
            // The id is put together from the cap's name, so the names of the first four nodes
            // have to stay the letters used in the parameter ids, as in op.A.sync or op.B.ring.
            visit (whole (r), {},
                   tooltipForParameter (juce::String ("op.") + routeNodeNames[(size_t) osc] + (kind == 0 ? ".sync" : ".ring"),
                                        &tree));
        }

    // The region exists under the same condition as the painted banner, so no tip appears over an
    // empty spot.
    if (liveness().bypass)
        visit (whole (bypassBannerRect()), "BYPASS",
               "BYPASS" + sep
                   + "nothing is wired to OUT, so the oscs play straight out (FILTER01 / FILTER02 and the FX stacks are "
                     "skipped): wire a cable to the OUT line or press RESET");
}
} // namespace varn
