/*
 * Arranges one strip per FX slot into three stacks, shown side by side or one at a time behind
 * tabs. The strips are created once and stay tied to their slots; what changes is the list that
 * holds each strip, worked out from the occupied slots and two bounds parameters. The 250 ms timer
 * and the processor's layout callback share timerCallback, which refreshes the strips, lays out
 * the stacks and then updates the pool-full state. Showing the page starts that timer and the
 * faster feed timer, and hiding it stops both.
 */
#include "ui/fx/page/FxPage.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/fx/strip/FaceplateTemplates.h"
#include "ui/fx/strip/Faceplates.h"

#include <cmath>

namespace varn
{
namespace
{
// A quarter of the shorter side, at most 12: a 62 px band would give 15.5 and gets 12, a side of
// 26 gives 6.5. An empty rectangle gets 0.
float chamferFor (juce::Rectangle<float> r)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 12.0f, std::min (r.getWidth(), r.getHeight()) * 0.25f);
}

int roundedBound (const std::atomic<float>* raw)
{
    return raw != nullptr ? (int) std::lround (raw->load()) : 0; // halves away from zero
}
} // namespace

// Columns come first, because the strips need a list as parent and applyStackViewMode touches each
// header and viewport. The bounds pointers must be set before the closing timerCallback, which
// reads them to place the units.
FxPage::FxPage (PALIXAudioProcessor& p) : processor (p), tree (p.parameters)
{
    // -1 means that the slot is in no stack.
    stackOfSlot.fill (-1);

    for (int k = 0; k < numStacks; ++k)
    {
        auto& c = *(columns[(size_t) k] = std::make_unique<Column> (*this, k));
        // false leaves ownership of the list with the column; the viewport must not delete it.
        c.viewport.setViewedComponent (&c.list, false);
        // Both scroll bars are hidden but vertical scrolling stays allowed; paintOverChildren
        // draws a thin thumb instead.
        c.viewport.setScrollBarsShown (false, false, true, false);
        c.viewport.onVisibleAreaChanged = [this, k]
        {
            repaint (columnX (k) + columnWidth (k) - 6, columnTop(), 6, columnHeight());
        };
        c.header.onSelect = [this] (int stack)
        {
            stack = juce::jlimit (0, numStacks - 1, stack);
            setFocusedStack (stack);
            if (stack != shownStack)
            {
                shownStack = stack;
                applyStackViewMode();
            }
        };
        c.header.onPowerToggle = [this, k] { toggleStackPower (k); };
        c.header.onPowerMenu = [this, k] { showStackPowerMenu (k); };
        c.header.onPowerChanged = [this] (int) { updateVeils(); };
        c.header.onDropSlot = [this, k] (int slotIndex)
        {
            if (isCopyKeyDown())
                copyUnit (slotIndex, k, endOfStack);
            else
                moveUnit (slotIndex, k, endOfStack);
        };
        c.header.onDropType = [this, k] (int type) { addUnit (type, k, endOfStack); };
        c.addRow.isPoolFull = [this] { return poolFull; };
        c.addRow.onClick = [this] (int stack) { showAddMenu (stack); };
        const auto powerId = "fx.stack" + juce::String (k) + ".on";
        if (auto* param = tree.getParameter (powerId))
            c.header.attachPower (*param);
        c.tap.onDown = [this, k] { setFocusedStack (k); };
        c.header.addMouseListener (&c.tap, false);
        // true also listens to everything nested in the viewport, so a press on a strip or its
        // controls focuses the stack too.
        c.viewport.addMouseListener (&c.tap, true);

        c.list.addAndMakeVisible (c.addRow);
        addAndMakeVisible (c.header);
        addAndMakeVisible (c.viewport);
        addChildComponent (c.veil);
    }

    for (int s = 0; s < numSlots; ++s)
    {
        strips[(size_t) s] = std::make_unique<FxSlotStrip> (processor, s);
        // Column 0 is only a first parent. The strip stays hidden until layoutStacks finds its
        // slot occupied and moves it to the right list.
        columns[0]->list.addChildComponent (*strips[(size_t) s]);
        strips[(size_t) s]->onFaceplateMenu = [this] (int command)
        {
            const auto folder = faceplatesFolder();
            // The folder is created on demand, and is revealed only if it exists or could be made.
            if (command == 1000 && (folder.isDirectory() || folder.createDirectory().wasOk()))
                revealFolder (folder);
            else if (command == 1001)
                reloadFaceplates();
            else if (command == 1002)
            {
                juce::String refusal;
                if (writeFaceplateTemplates (folder, &refusal))
                    revealFolder (folder);
                else if (refusal.isNotEmpty())
                    showToast (*this, "TEMPLATES NOT WRITTEN: " + refusal.toUpperCase());
            }
        };
        strips[(size_t) s]->onTypeChosen = [this] (int slotIndex, int type, bool byStrip) { onTypeChosen (slotIndex, type, byStrip); };
        strips[(size_t) s]->onDuplicate = [this, s] { duplicateUnit (s); };
        strips[(size_t) s]->onDragOverStrip = [this, s] (const juce::String& d, juce::Point<int> at)
        {
            auto& st = *strips[(size_t) s];
            // The point arrives relative to the strip, and adding the strip's position makes it
            // relative to the list. The clamp is there because an empty slot has stack -1, which
            // is no valid column.
            dragOverColumn (d, at + st.getPosition(), juce::jlimit (0, numStacks - 1, stackOfSlot[(size_t) s]));
        };
        strips[(size_t) s]->onDropOnStrip = [this, s] (const juce::String& d, juce::Point<int> at)
        {
            auto& st = *strips[(size_t) s];
            dropOnColumn (d, at + st.getPosition(), juce::jlimit (0, numStacks - 1, stackOfSlot[(size_t) s]));
        };
        strips[(size_t) s]->onDragLeftStrip = [this] { dragLeftColumn(); };
    }

    addAndMakeVisible (paletteBand);
    addAndMakeVisible (modDock);
    for (auto& block : paletteBand.blocks)
    {
        block->isPoolFull = [this] { return poolFull; };
        // The stack is chosen at click time: the focused one when all three show, otherwise the
        // one on screen.
        block->onAdd = [this] (int type) { addUnit (type, multiView ? focusedStack : shownStack, endOfStack); };
    }

    applyStackViewMode();

    stackBound0 = tree.getRawParameterValue ("fx.stackBound0");
    stackBound1 = tree.getRawParameterValue ("fx.stackBound1");

    // A layout change is shown at once instead of at the next 250 ms tick.
    processor.onFxLayoutChanged = [this] { timerCallback(); };
    // Every strip compares, so one call refreshes whichever patterns changed (undo, patches).
    processor.onGaterChanged = [this] (int)
    {
        for (auto& s : strips)
            s->reloadGaterPattern();
    };
    processor.onResonatorChanged = [this] (int)
    {
        for (auto& s : strips)
            s->adoptResonatorModel();
    };
    processor.onDynCurveChanged = [this] (int)
    {
        for (auto& s : strips)
            s->syncDynCurveFromModel();
    };
    processor.onEqBandsChanged = [this] (int)
    {
        for (auto& s : strips)
            s->syncEqBandsFromModel();
    };

    timerCallback();
}

// The callbacks capture this page, so they are cleared before anything is torn down.
// setFeedsActive (false) walks the strips and therefore has to run before they are reset, and the
// tap listeners are removed while the columns that own them still exist.
FxPage::~FxPage()
{
    processor.onFxLayoutChanged = nullptr;
    processor.onGaterChanged = nullptr;
    processor.onResonatorChanged = nullptr;
    processor.onEqBandsChanged = nullptr;
    processor.onDynCurveChanged = nullptr;
    stopTimer();
    dragScroller.stopTimer();
    copyKeyPoller.stopTimer();
    feedTimer.stopTimer();
    setFeedsActive (false);
    for (auto& c : columns)
    {
        c->header.removeMouseListener (&c->tap);
        c->viewport.removeMouseListener (&c->tap);
    }
    for (auto& s : strips)
        s.reset();
}

// Three columns with two 4 px gaps, hence the 8. At width 1000 each column is 330 wide and they
// start at 0, 334 and 668.
int FxPage::columnX (int k) const
{
    const int c = (getWidth() - 8) / 3;
    return k * (c + 4);
}

int FxPage::columnWidth (int k) const
{
    const int c = (getWidth() - 8) / 3;
    // The last column takes what the integer division left over: at width 1000 it is 332 instead
    // of 330.
    return k < 2 ? c : getWidth() - columnX (2);
}

juce::Rectangle<int> FxPage::poolBadgeRect() const
{
    return { getWidth() - 108, multiView ? 54 : 80, 100, 11 };
}

// In the tab view the headers keep their three places while the viewports share one full-width
// area, so only one of them may be visible at a time; applyStackViewMode sees to that.
void FxPage::resized()
{
    const int w = getWidth(), h = getHeight();
    const int hc = columnHeight();
    paletteBand.setBounds (0, 0, w, multiView ? 62 : 88);
    for (int k = 0; k < numStacks; ++k)
    {
        auto& c = *columns[(size_t) k];
        c.header.setBounds (columnX (k), multiView ? 66 : 92, columnWidth (k), 26);
        const auto area = multiView ? juce::Rectangle<int> (columnX (k), 96, columnWidth (k), hc)
                                    : juce::Rectangle<int> (0, 122, w, hc);
        c.viewport.setBounds (area);
        c.veil.setBounds (area);
    }
    modDock.setBounds (0, h - 26, w, 26);
    // Comes last because the strips take their width from the viewports placed above.
    layoutStacks();
}

// Applies multiView and shownStack to the whole page, so call it after changing either.
void FxPage::applyStackViewMode()
{
    if (paletteNarrow != ! multiView)
    {
        paletteNarrow = ! multiView;
        paletteBand.narrow = paletteNarrow;
        paletteBand.layoutBlocks();
        repaint();
    }
    modDock.setVisible (multiView);
    for (int k = 0; k < numStacks; ++k)
    {
        auto& c = *columns[(size_t) k];
        const bool tab = ! multiView, shown = shownStack == k;
        if (c.header.tabMode != tab || c.header.shown != shown)
        {
            c.header.tabMode = tab;
            c.header.shown = shown;
            c.header.repaint();
        }
        c.viewport.setVisible (multiView || shownStack == k);
    }
    // Has to follow the loop, since a veil shows only where its viewport is visible.
    updateVeils();
    // The focused stack stays the same, but the lit state depends on multiView and must be worked
    // out again.
    setFocusedStack (focusedStack);
    // While the page is being constructed it has no size, and layout waits for the first resized.
    if (getWidth() > 0)
        resized();
    repaint();
}

// The focus is remembered in the tab view as well, but a header is lit only when all the columns
// show.
void FxPage::setFocusedStack (int k)
{
    focusedStack = juce::jlimit (0, numStacks - 1, k);
    for (int s = 0; s < numStacks; ++s)
    {
        auto& h = columns[(size_t) s]->header;
        const bool lit = multiView && focusedStack == s;
        if (h.lit != lit)
        {
            h.lit = lit;
            h.repaint();
        }
    }
}

void FxPage::updateVeils()
{
    // A switched-off stack is veiled where its column shows.
    for (int k = 0; k < numStacks; ++k)
    {
        if (columns[(size_t) k] == nullptr) // the power attachment's first update runs while the columns are built
            continue;
        auto& c = *columns[(size_t) k];
        const bool off = ! c.header.powerOn;
        c.veil.setVisible (off && c.viewport.isVisible());
        if (c.veil.isVisible())
            c.veil.toFront (false);
    }
}

// The bounds count occupied units, not slots. With bounds 2 and 5 and six units, the first two go
// to S1, the next three to S2 and the last to S3, wherever empty slots lie between them. Labels
// and counts repaint only when they change, as this runs on each timer tick.
void FxPage::assignStacks()
{
    const int b0 = roundedBound (stackBound0);
    const int b1 = roundedBound (stackBound1);
    std::array<int, numStacks> counts {};
    int i = 0;
    for (int s = 0; s < numSlots; ++s)
    {
        auto& st = *strips[(size_t) s];
        juce::String label = "-";
        int stack = -1;
        if (st.isOccupied())
        {
            // The first bound is tested first, so if the second is not larger, the middle stack
            // simply stays empty.
            stack = i < b0 ? 0 : (i < b1 ? 1 : 2);
            label = "S" + juce::String (stack + 1);
            ++counts[(size_t) stack];
            ++i;
        }
        stackOfSlot[(size_t) s] = stack;
        if (st.earLabel != label)
        {
            st.earLabel = label;
            st.repaint();
        }
    }
    unitCounts = counts;
    for (int k = 0; k < numStacks; ++k)
    {
        auto& h = columns[(size_t) k]->header;
        if (h.unitCount != counts[(size_t) k])
        {
            h.unitCount = counts[(size_t) k];
            h.repaint();
        }
    }
}

// Also sets firstFreeSlot, which stays -1 when all slots are occupied; timerCallback reads that as
// a full pool.
void FxPage::layoutStacks()
{
    assignStacks();
    firstFreeSlot = -1;
    for (int s = 0; s < numSlots && firstFreeSlot < 0; ++s)
        if (! strips[(size_t) s]->isOccupied())
            firstFreeSlot = s;

    for (int k = 0; k < numStacks; ++k)
    {
        auto& c = *columns[(size_t) k];
        const int wl = std::max (100, c.viewport.getWidth());
        int y = 0;
        for (int s = 0; s < numSlots; ++s)
        {
            if (stackOfSlot[(size_t) s] != k)
                continue;
            auto& st = *strips[(size_t) s];
            // Adding a strip to another list takes it out of the old one, so this is needed only
            // when the unit has changed stacks.
            if (st.getParentComponent() != &c.list)
                c.list.addChildComponent (st);
            st.setVisible (true);
            const int height = fxStripHeightForUnits (st.rackUnits());
            st.setBounds (0, y, wl, height);
            y += height + 5;
        }
        c.addRow.setBounds (0, y, wl, 24);
        c.addRow.toFront (false);
        // Keeping the list's x and y preserves the scroll position. The 29 is the 24 px add row
        // plus a 5 px margin: strips of 100 and 60 put the row at y = 170 and make the list 199
        // high, or as high as the viewport if that is more.
        c.list.setBounds (c.list.getX(), c.list.getY(), wl, std::max ({ y + 29, c.viewport.getHeight(), 1 }));
    }
    for (int s = 0; s < numSlots; ++s)
        if (stackOfSlot[(size_t) s] < 0)
            strips[(size_t) s]->setVisible (false);
}

// Does in one go what the four model callbacks set in the constructor do separately.
void FxPage::rereadUnitModels()
{
    for (auto& s : strips)
    {
        s->reloadGaterPattern();
        s->adoptResonatorModel();
        s->syncDynCurveFromModel();
        s->syncEqBandsFromModel();
    }
}

void FxPage::timerCallback()
{
    for (auto& s : strips)
        s->refreshBypassState();
    for (auto& s : strips)
    {
        s->refreshLabelRow();
        s->refreshIrState();
        s->refreshSyncDisplay();
    }
    layoutStacks();
    // Valid only after layoutStacks, which has just searched for a free slot.
    const bool full = firstFreeSlot < 0;
    if (full != poolFull)
    {
        poolFull = full;
        // The badge rectangle with a 2 px margin on each side; it has to move along with
        // poolBadgeRect.
        repaint (getWidth() - 110, multiView ? 52 : 78, 104, 15);
        for (auto& c : columns)
            c->addRow.repaint();
    }
}

// Reacts to the page's own visibility. A hidden ancestor is noticed by pollFeeds, which then turns
// the feeds off while the feed timer keeps running.
void FxPage::visibilityChanged()
{
    if (isVisible())
    {
        reloadFaceplates();
        timerCallback();
        startTimer (250);
        modDock.refreshTips();
        // Fills the strips now rather than 16 ms later. A negative dt tells pollFeeds to measure
        // the time itself, and the first tick after the feeds were off counts as 1/60 s.
        pollFeeds (-1.0f);
        feedTimer.startTimer (16);
    }
    else
    {
        stopTimer();
        dragScroller.stopTimer();
        feedTimer.stopTimer();
        setFeedsActive (false);
    }
}

void FxPage::reloadFaceplates()
{
    // The decoded-picture budget goes first to the units shown, in display order, at the heights
    // the next layout gives them (the rack may have changed while the page was hidden).
    assignStacks();
    std::vector<FaceplateStore::ShownUnit> shown;
    // Slot order is display order here, because the stack number never falls from one occupied
    // slot to the next.
    for (int s = 0; s < numSlots; ++s)
        if (stackOfSlot[(size_t) s] >= 0 && strip (s).listedType() >= 1)
            shown.push_back ({ faceplateUnitName (strip (s).listedType()),
                               faceplateUnitsFor (fxStripHeightForUnits (strip (s).rackUnits())) });
    FaceplateStore::instance().rescan (shown);
    // Must follow the rescan, so that the strips pick up the store's new contents.
    for (auto& s : strips)
        s->applyFaceplateLook();
}

void FxPage::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto band = juce::Rectangle<float> (0.0f, 0.0f, (float) w, multiView ? 62.0f : 88.0f);
    paintPlate (g, band, chamferFor (band), defaultPlateStyle());

    if (multiView)
    {
        auto style = defaultPlateStyle();
        style.sheen = false;
        for (int k = 0; k < numStacks; ++k)
        {
            const auto r = juce::Rectangle<float> ((float) columnX (k), 67.0f, (float) columnWidth (k),
                                                   (float) std::max (0, h - 98));
            paintPlate (g, r, chamferFor (r), style);
        }
    }

    if (poolFull)
    {
        const auto badge = poolBadgeRect().toFloat();
        paintWell (g, badge, wellTop, wellBot);
        drawSoftBoldText (g, fxPoolFullCaption(), badge, juce::Justification::centred, juce::Colour (0xffffb400),
                          cachedFont (2, 8.0f, true, 0.04f));
    }
}

// Painted after the children, so the thumb lies on top of the strips.
void FxPage::paintOverChildren (juce::Graphics& g)
{
    const int top = columnTop();
    const float hc = (float) columnHeight();
    for (int k = 0; k < numStacks; ++k)
    {
        auto& c = *columns[(size_t) k];
        const int vh = c.viewport.getHeight();
        const int lh = c.list.getHeight();
        // A list that fits needs no thumb. Past this test the list height is above 0, so the
        // divisions below are valid.
        if (! c.viewport.isVisible() || vh <= 0 || vh >= lh)
            continue;
        const float x = (float) (c.viewport.getRight() - 4);
        g.setColour (withAlphaByte (black, 0x80));
        g.fillRect (juce::Rectangle<float> (x, (float) top, 2.0f, hc));
        g.setColour (withAlphaByte (accent, 0xb2));
        // Position and length scale by the same ratio: a 400 px view of an 800 px list scrolled by
        // 200 gets a 200 px thumb that starts 100 px down the track.
        const float thumbY = (float) top + (float) c.viewport.getViewPositionY() / (float) lh * hc;
        g.fillRect (juce::Rectangle<float> (x, thumbY, 2.0f, (float) vh * hc / (float) lh));
    }
}

void FxPage::visitRegions (const Visitor& visit)
{
    // The tip region exists only while paint draws the badge.
    if (! poolFull)
        return;
    visit (poolBadgeRect(), fxPoolFullCaption(),
           fxPoolFullCaption() + tipSeparator() + "all " + juce::String (numSlots)
               + " FX slots hold an FX: a palette drop is refused until you clear one (type NONE); moving FX still works");
}
} // namespace varn
