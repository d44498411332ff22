/*
 * Lays out the wiring graph with its keys, the chain strip and the matrix, and keeps the keys and
 * strip in step with the parameters. The routing keys and RESET write to the parameter tree, then
 * followRoutingMode reads the mode back; TIDY goes to the graph instead. A timer repeats that
 * reading and refreshes the strip while the page is visible. showChain and showMatrix decide which
 * parts resized gives room to.
 */
#include "ui/route/RoutePage.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/keys/ChordLibrary.h"

namespace varn
{
namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Room below the graph for the chain strip and above it for the title.
constexpr int chainAreaReserve = 176;
} // namespace

RoutePage::RoutePage (juce::AudioProcessorValueTreeState& t, ModAssignStore& store)
    : tree (t), graph (t), chain (t), matrix (store)
{
    keys.shownMode = filterRoutingCustom;

    for (auto* c : std::initializer_list<juce::Component*> { &graph, &chain, &matrix, &keys })
        addAndMakeVisible (c);
    chain.onOpenStage = [this] (int stage, juce::Component& anchor, juce::Rectangle<int> area)
    {
        // Tested at each call, so the page's own hook may be set or cleared after construction.
        if (onOpenStage)
            onOpenStage (stage, &anchor, area);
    };
    keys.onPick = [this] (bool parallel)
    {
        setFilterRouting (tree, parallel);
        followRoutingMode();
    };

    resetKey.setButtonText ("RESET");
    resetKey.setTooltip (joinWithTipSeparator (
        "RESET", utf8 ("reset ALL the wiring of the graph (not the node positions: TIDY does that, not the FM / SYNC / "
                       "RING links either): every osc \xe2\x86\x92 FILTER01 \xe2\x86\x92 FILTER02 \xe2\x86\x92 FX01 "
                       "\xe2\x86\x92 FX02 \xe2\x86\x92 FX03 \xe2\x86\x92 OUT (one undo step)")));
    resetKey.onClick = [this] { resetChain(); };
    // RESET and TIDY are added after the graph because they sit inside its bounds; added before
    // it, they would lie underneath.
    addAndMakeVisible (resetKey);

    tidyKey.setButtonText ("TIDY");
    tidyKey.setTooltip (joinWithTipSeparator (
        "TIDY", utf8 ("put every node back in the default arrangement (the wiring stays; one undo step \xc2\xb7 drag a "
                      "node's body to move it, alt = no snap)")));
    tidyKey.onClick = [this] { graph.tidyLayout(); };
    addAndMakeVisible (tidyKey);
}

RoutePage::~RoutePage()
{
    stopTimer();
    chain.onOpenStage = nullptr;
    keys.onPick = nullptr;
    onOpenStage = nullptr;
}

void RoutePage::resetChain()
{
    resetRoutingChain (tree);
    followRoutingMode();
}

// Compares with the mode last shown, so a timer tick that finds no change costs no repaint.
void RoutePage::followRoutingMode()
{
    const int mode = filterRoutingMode (tree);
    if (mode == keys.shownMode)
        return;
    keys.shownMode = mode;
    keys.repaint();
}

// Empty without the chain. At a page height of 500 the graph is 324 high and ends at y = 362, 10
// px above the chain strip at 372.
juce::Rectangle<int> RoutePage::graphArea() const noexcept
{
    return showChain ? juce::Rectangle<int> (10, 38, 380, getHeight() - chainAreaReserve) : juce::Rectangle<int>();
}

void RoutePage::resized()
{
    const int w = getWidth(), h = getHeight();
    const auto g = graphArea();

    graph.setBounds (g);
    keys.setBounds (g.getRight() - 164, g.getY() - 26, 164, 20);
    resetKey.setBounds (g.getRight() - 54, g.getBottom() - 23, 44, 20);
    tidyKey.setBounds (g.getRight() - 98, g.getBottom() - 23, 38, 20);
    for (auto* c : std::initializer_list<juce::Component*> { &graph, &keys, &resetKey, &tidyKey })
        c->setVisible (showChain);

    chain.setBounds (showChain ? juce::Rectangle<int> (10, h - 128, 380, 118) : juce::Rectangle<int>());
    chain.setVisible (showChain);

    // At h = 500 the compact list is 297 - 20 = 277 high and the full one 480, which leaves 10 px
    // above and below.
    const int listHeight = (compactMatrix ? std::min (h, 297) : h) - 20;
    if (showMatrix)
        matrix.setBounds (showChain ? juce::Rectangle<int> (420, 10, 679, listHeight)
                                    : juce::Rectangle<int> (10, 10, w - 20, listHeight));
    else
        matrix.setBounds ({});
    matrix.setVisible (showMatrix);
}

void RoutePage::paint (juce::Graphics& g) { paintChromeUnlessCached (g); }

void RoutePage::paintChrome (juce::Graphics& g)
{
    // At a height of 176 or less the glass would have no height left, so the title and glass are
    // both skipped.
    const int h = getHeight();
    if (! showChain || h <= chainAreaReserve)
        return;
    drawEmbossedText (g, "SIGNAL CHAIN", { 10.0f, 10.0f, 200.0f, 24.0f }, juce::Justification::centredLeft, softText,
                      cachedFont (1, 10.5f, true, 0.14f));
    paintGlass (g, juce::Rectangle<int> (10, 38, 380, h - chainAreaReserve).toFloat());
}

void RoutePage::paintOverChildren (juce::Graphics& g)
{
    if (showChain)
        paintCornerSheen (g, graph.getBounds().toFloat());
}

void RoutePage::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        graph.endOpenDrag(); // a graph drag whose release never arrived ends with the page
        return;
    }
    // No tick ran while the page was hidden, so the mode, chords and strip are brought up to date
    // here instead of one tick later.
    followRoutingMode();
    chain.userChords = loadUserChords();
    chain.clearBlockText (chainStageChord);
    chain.refresh();
    startTimer (tickMs);
}

void RoutePage::timerCallback()
{
    followRoutingMode();
    chain.refresh();
}
} // namespace varn
