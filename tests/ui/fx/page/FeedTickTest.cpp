// The FX page's feed tick and the strips it feeds: feeds wanted only while the page shows,
// scope requests, torn and stale records, the REDUCED pacing, the meters' dB scale, the
// tempo-synced knob faces, the BYP tag and the strip as drag source and drop target.
#include "../PageFixture.h"

#include "processor/FxRackDriving.h"
#include "support/AllocCounter.h"
#include "ui/fx/editors/CrossoverEditor.h"
#include "support/Gallery.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace varn;
using namespace varn::test;

namespace
{
struct FeedTick : public PageFixture
{
    void SetUp() override
    {
        PageFixture::SetUp();
        page->setVisible (true);
    }

    // Slot 0..n-1 hold the given types, all in stack 1.
    void units (std::initializer_list<int> types)
    {
        int s = 0;
        for (int t : types)
            setType (*proc, s++, t);
        setRaw (*proc, "fx.stackBound0", (float) s);
        setRaw (*proc, "fx.stackBound1", (float) s);
        refresh();
    }

    // A block whose every word of slot s is `value`, with slot s's scope source s.
    void publishBlock (float value)
    {
        palix::FxLiveBlock b;
        for (int s = 0; s < 30; ++s)
        {
            auto f = palix::unpackFeedFrame (b.frames[(size_t) s].data());
            f.inputLeft = f.inputRight = f.outputLeft = f.outputRight = value;
            f.unitIndex = s;
            palix::packFeedFrame (f, b.frames[(size_t) s].data());
        }
        b.visuals = 1;
        proc->fxLiveBlock.write (b);
    }

    void publishLive (float offset)
    {
        std::array<float, 330> v {};
        v.fill (offset);
        proc->publishLiveFxValues (v.data(), proc->fxEditSeq.load());
    }
};
} // namespace

TEST_F (FeedTick, FeedsAreWantedOnlyWhileThePageShows)
{
    units ({ fxt::delay, fxt::eq, fxt::utility, fxt::chorus });
    page->pollFeeds (0.016f);
    EXPECT_TRUE (proc->fxVisualsOn.load());
    // DELAY (echo hits) and UTILITY (scope) want their feeds, CHORUS none; the EQ only with
    // its spectrum on.
    EXPECT_EQ (proc->fxScopeRequestMask.load(), 0b0101u);
    setRaw (*proc, "fx.1.p4", 1.0f);
    page->pollFeeds (0.016f);
    EXPECT_EQ (proc->fxScopeRequestMask.load(), 0b0111u);

    // A slot whose own visuals are OFF asks for nothing and shows zeroed frames.
    proc->setFxVisualsSlotMode (2, 3);
    publishBlock (0.5f);
    page->pollFeeds (0.016f);
    EXPECT_EQ (proc->fxScopeRequestMask.load(), 0b0011u);
    EXPECT_EQ (page->strip (2).meters.targetL, 0.0f);
    EXPECT_EQ (page->strip (0).meters.targetL, 0.5f);

    page->setVisible (false);
    EXPECT_FALSE (proc->fxVisualsOn.load());
    EXPECT_EQ (proc->fxScopeRequestMask.load(), 0u);
    EXPECT_EQ (page->strip (0).meters.levelL, 0.0f);

    // Shown again: one tick switches them back on and the same block is applied again.
    page->setVisible (true);
    EXPECT_TRUE (proc->fxVisualsOn.load());
    EXPECT_EQ (page->strip (0).meters.targetL, 0.5f);
}

TEST_F (FeedTick, TornRecordsAreNeverUsed)
{
    units ({ fxt::delay, fxt::chorus });
    std::atomic<bool> stop { false };
    std::atomic<int> published { 0 };
    std::thread writer ([&]
    {
        for (int k = 1; ! stop.load(); ++k)
        {
            publishBlock ((float) (k % 1000) / 1000.0f);
            std::array<float, 330> v {};
            v.fill ((float) (k % 100) / 1000.0f);
            proc->publishLiveFxValues (v.data(), 0);
            published.store (k);
            // A block's worth of pause: the writes still overlap the reads, but a loaded
            // machine cannot starve the reader of whole copies.
            const auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - t0 < std::chrono::microseconds (2))
            {
            }
        }
    });
    int applied = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (int i = 0; (i < 3000 || published.load() < 3000) && std::chrono::steady_clock::now() < deadline; ++i)
    {
        page->pollFeeds (0.016f);
        for (int s = 0; s < 2; ++s)
        {
            const auto& st = page->strip (s);
            // Both words of one publication, never a mixture of two.
            ASSERT_EQ (st.meters.targetL, st.meters.targetR);
            ASSERT_EQ (fxfeed::inPeakL (st.visual.lastFrame), st.meters.targetL);
            if (st.liveValid)
            {
                for (int k = 1; k < 11; ++k)
                    ASSERT_EQ (st.liveOffsets[(size_t) k], st.liveOffsets[0]);
            }
        }
        applied += page->strip (0).framesReceived > 0 ? 1 : 0;
    }
    stop = true;
    writer.join();
    EXPECT_GT (applied, 0);
    EXPECT_GE (published.load(), 3000);
}

// The picture's input peaks are the slot's own input channels: a unit still ringing after its
// input stopped (output up, input silent) reads as having no input.
TEST_F (FeedTick, InputPeaksAreTheSlotsInputNotItsOutput)
{
    units ({ fxt::chorus });
    const auto publish = [this] (float inL, float inR, float out)
    {
        palix::FxLiveBlock b;
        auto f = palix::unpackFeedFrame (b.frames[0].data());
        f.inputLeft = inL;
        f.inputRight = inR;
        f.outputLeft = f.outputRight = out;
        palix::packFeedFrame (f, b.frames[0].data());
        b.visuals = 1;
        proc->fxLiveBlock.write (b);
        page->pollFeeds (0.016f);
        return page->strip (0).visual.lastFrame;
    };
    const auto live = publish (0.25f, 0.5f, 0.8f);
    EXPECT_EQ (fxfeed::inPeakL (live), 0.25f);
    EXPECT_EQ (fxfeed::inPeakR (live), 0.5f);
    EXPECT_EQ (fxfeed::outPeakL (live), 0.8f);
    const auto ringing = publish (0.0f, 0.0f, 0.8f);
    EXPECT_EQ (fxfeed::inPeakL (ringing), 0.0f);
    EXPECT_EQ (fxfeed::inPeakR (ringing), 0.0f);
    EXPECT_EQ (page->strip (0).meters.targetL, 0.8f);
}

TEST_F (FeedTick, LiveValuesGoStaleWithAnFxEdit)
{
    units ({ fxt::delay });
    publishLive (0.25f);
    page->pollFeeds (0.016f);
    auto& st = page->strip (0);
    ASSERT_TRUE (st.liveValid);
    EXPECT_FLOAT_EQ (st.unitKnobs[3].liveValue, 0.25f);
    EXPECT_TRUE (st.mixKnob.liveValid);

    // An FX edit opened and closed since the values were written: they may belong to other units.
    proc->fxEditSeq += 2;
    page->pollFeeds (0.016f);
    EXPECT_FALSE (st.liveValid);
    EXPECT_FALSE (st.unitKnobs[3].liveValid);

    // Non-finite values show as 0.
    std::array<float, 330> v {};
    v.fill (std::numeric_limits<float>::quiet_NaN());
    proc->publishLiveFxValues (v.data(), proc->fxEditSeq.load());
    page->pollFeeds (0.016f);
    EXPECT_TRUE (st.liveValid);
    EXPECT_EQ (st.unitKnobs[0].liveValue, 0.0f);
}

TEST_F (FeedTick, ReducedVisualsChangeAtMostFifteenTimesASecond)
{
    units ({ fxt::delay, fxt::chorus });
    proc->setFxVisualsMode (1);
    page->pollFeeds (0.016f);
    const int before = page->strip (1).framesReceived;
    // A new block on every 4 ms tick for one second.
    for (int i = 1; i <= 250; ++i)
    {
        publishBlock ((float) i / 1000.0f);
        page->pollFeeds (0.004f);
    }
    const int taken = page->strip (1).framesReceived - before;
    EXPECT_LE (taken, 15);
    EXPECT_GE (taken, 14);
    EXPECT_EQ (proc->fxScopeRequestMask.load(), 0u); // no scopes below full level
}

TEST_F (FeedTick, MetersShowMinusSixtyToZeroDecibels)
{
    units ({ fxt::delay });
    auto& st = page->strip (0);
    const int m = st.getHeight() - 58;
    struct Case { float level; int height; bool clip; };
    for (const auto& c : { Case { 1.0f, m, true }, Case { 0.1f, (int) std::lround (m * 2.0 / 3.0), false },
                           Case { 0.001f, 0, false }, Case { 1.0e-6f, 0, false } })
    {
        st.meters = {};
        fxfeed::SlotFeedFrame f;
        f.outputLeft = f.outputRight = c.level;
        st.pushFeedFrame (f);
        st.tickMeters (0.0f);
        EXPECT_EQ (st.meters.drawnL, c.height) << c.level;
        EXPECT_EQ (st.meters.clipL, c.clip) << c.level;
    }

    // Levels fall away and snap to 0, after which nothing repaints.
    for (int i = 0; i < 200; ++i)
        st.tickMeters (0.1f);
    EXPECT_EQ (st.meters.levelL, 0.0f);
    const int repaints = st.meterRepaints;
    st.tickMeters (0.1f);
    EXPECT_EQ (st.meterRepaints, repaints);

    fxfeed::SlotFeedFrame f;
    f.outputLeft = 1.0f;
    f.outputRight = 0.05f;
    st.pushFeedFrame (f);
    st.tickMeters (0.0f);
    test::writeGallery ("fx-strip", "delay-meters", st, 2.0f);

    // A RESONATOR or STUTTER frame also points the picture at the live record of the unit
    // the position plays; other units have none to draw.
    EXPECT_EQ (st.visual.engineRecord, nullptr);
    units ({ fxt::resonator, fxt::stutter });
    page->strip (0).pushFeedFrame (f);
    page->strip (1).pushFeedFrame (f);
    EXPECT_EQ (page->strip (0).visual.engineRecord, &proc->getFxSlotUnit (0).resonatorDisplay);
    EXPECT_EQ (page->strip (1).visual.stutterRecord, &proc->getFxSlotUnit (1).stutterDisplay);
}

TEST_F (FeedTick, SyncedKnobFacesFollowModeAndHostTempo)
{
    units ({ fxt::reverb, fxt::stutter, fxt::delay });
    auto& reverb = page->strip (0);
    setRaw (*proc, "fx.0.sync", 1.0f);
    setRaw (*proc, "fx.0.p5", 0.95f); // the IR algorithm: PREDELAY carries the division
    reverb.refreshSyncDisplay();
    EXPECT_EQ (reverb.unitKnobs[7].stepperCount, 11);
    EXPECT_TRUE (reverb.syncCellBox.helpText.contains ("On REVERB's IR algorithm it sets PREDELAY only"));
    EXPECT_TRUE ((bool) reverb.unitKnobs[7].getProperties()["ringFace"]);
    setRaw (*proc, "fx.0.p5", 0.1f);
    reverb.refreshSyncDisplay();
    EXPECT_EQ (reverb.unitKnobs[7].stepperCount, 0);
    EXPECT_FALSE ((bool) reverb.unitKnobs[7].getProperties()["ringFace"]);

    // STUTTER without SYNC: RATE shows its caption, OFFSET and LENGTH stay steppers.
    auto& stutter = page->strip (1);
    setRaw (*proc, "fx.1.sync", 0.0f);
    stutter.refreshSyncDisplay();
    EXPECT_EQ (stutter.unitKnobs[7].stepperCount, 0);
    EXPECT_EQ (stutter.unitKnobs[8].stepperCount, 16);
    EXPECT_EQ (stutter.unitKnobs[9].stepperCount, 10);

    // A DELAY of 2 BAR lies outside its 2 s range at 120 BPM, not at 300 BPM.
    auto& delay = page->strip (2);
    setRaw (*proc, "fx.2.sync", 1.0f);
    setRaw (*proc, "fx.2.p0", 0.0f);
    proc->hostTempo->store (120.0f);
    delay.refreshSyncDisplay();
    EXPECT_EQ (delay.unitKnobs[0].stepperCount, 14);
    EXPECT_TRUE ((bool) delay.unitKnobs[0].getProperties()["labelWarn"]);
    EXPECT_TRUE (delay.unitKnobs[0].getProperties()["centerLabel"].toString().endsWith ("*"));
    proc->hostTempo->store (300.0f);
    delay.refreshSyncDisplay();
    EXPECT_FALSE ((bool) delay.unitKnobs[0].getProperties()["labelWarn"]);
    EXPECT_EQ (delay.unitKnobs[0].getProperties()["centerLabel"].toString(), "2 BAR");
}

TEST_F (FeedTick, SnapshotRebuildsOnlyWhenThePictureChanges)
{
    units ({ fxt::delay, fxt::transient });
    auto& delay = page->strip (0);
    page->pollFeeds (0.016f);
    const int rebuilt = delay.rebuildCount;
    page->pollFeeds (0.016f);
    EXPECT_EQ (delay.rebuildCount, rebuilt);
    setRaw (*proc, "fx.0.p1", 0.9f);
    page->pollFeeds (0.016f);
    EXPECT_EQ (delay.rebuildCount, rebuilt + 1);
    EXPECT_FLOAT_EQ (delay.visual.snapshot.p1, 0.9f);

    // TRANSIENT under moving modulation alone: at most every sixth sync.
    auto& tr = page->strip (1);
    int first = -1;
    for (int i = 0; i < 12; ++i)
    {
        publishLive (0.01f * (float) (i % 2 == 0 ? 1 : 5));
        page->pollFeeds (0.016f);
        if (i == 0)
            first = tr.rebuildCount;
    }
    EXPECT_LE (tr.rebuildCount - first, 2);
}

TEST_F (FeedTick, IdleTicksAllocateNothing)
{
    // The units with trigger tabs, resonators titled COMB, by their own notes and by the
    // bar's scale, and the other units with editors over their pictures.
    units ({ fxt::transient, fxt::stutter, fxt::dynamics, fxt::resonator, fxt::resonator, fxt::resonator, fxt::multiband,
             fxt::gater, fxt::eq, fxt::degrade, fxt::pitch, fxt::reverb });
    setRaw (*proc, "fx.3.p9", 1.0f);
    for (int s : { 4, 5 })
        setRaw (*proc, "fx." + juce::String (s) + ".p9", 0.0f);
    auto model = proc->getFxResonatorModel (5);
    model.source = 2;
    proc->setFxResonatorModel (5, model, false);
    setRaw (*proc, "scale.root", 2.0f);
    setRaw (*proc, "scale.type", 4.0f);
    publishBlock (0.25f);
    publishLive (0.0f);
    for (int i = 0; i < 4; ++i)
        page->pollFeeds (0.016f);
    ASSERT_TRUE (page->strip (0).triggerTabs.isVisible());
    ASSERT_TRUE (page->strip (1).triggerTabs.isVisible());
    ASSERT_TRUE (page->strip (2).triggerTabs.isVisible());
    ASSERT_TRUE (page->strip (6).mbOverlay->isVisible());
    ASSERT_TRUE (page->strip (7).gaterTabs.isVisible());
    ASSERT_TRUE (page->strip (9).degradeTabs.isVisible());
    ASSERT_TRUE (page->strip (10).pitchTabs.isVisible());
    ASSERT_GE (page->strip (5).resonatorTitleIndex, 0);
    EXPECT_EQ (page->strip (5).legendLabels[(size_t) page->strip (5).resonatorTitleIndex].text, "RESONATORS (IN D DORIAN)");

    size_t made = 0;
    {
        const AllocationScope scope;
        for (int i = 0; i < 20; ++i)
            page->pollFeeds (0.016f);
        made = scope.count();
    }
    EXPECT_EQ (made, 0u);

    // What changes still shows: the bar's scale renames the title.
    setRaw (*proc, "scale.root", 0.0f);
    page->pollFeeds (0.016f);
    EXPECT_EQ (page->strip (5).legendLabels[(size_t) page->strip (5).resonatorTitleIndex].text, "RESONATORS (IN C DORIAN)");
}

TEST_F (FeedTick, BypassedUnitShowsItsTagAndHatch)
{
    units ({ fxt::chorus, fxt::none });
    auto& st = page->strip (0);
    setRaw (*proc, "fx.0.on", 0.0f); // the power key follows at once
    EXPECT_TRUE (st.bypassed);
    EXPECT_TRUE (st.bypTag.isVisible());
    EXPECT_EQ (st.bypTag.getBounds(), juce::Rectangle<int> (st.getWidth() - 159, 10, 26, 15));
    EXPECT_FALSE (st.visual.legendBox.isEmpty());
    test::writeGallery ("fx-strip", "chorus-bypassed", st, 2.0f);

    // A unit without a sync cell keeps only the tag clear, and gets its picture back whole
    // when it is switched on again.
    units ({ fxt::distortion, fxt::none });
    auto& dist = page->strip (0);
    setRaw (*proc, "fx.0.on", 0.0f);
    EXPECT_EQ (dist.visual.legendBox, dist.bypTag.getBounds().translated (-dist.visual.getX(), -dist.visual.getY()).toFloat());
    test::writeGallery ("fx-strip", "distortion-bypassed", dist, 2.0f);
    setRaw (*proc, "fx.0.on", 1.0f);
    EXPECT_FALSE (dist.bypassed);
    EXPECT_TRUE (dist.visual.legendBox.isEmpty());

    auto& empty = page->strip (1);
    empty.setBounds (0, 0, 367, 136);
    test::writeGallery ("fx-strip", "empty-hint", empty, 2.0f);
}

namespace
{
struct DragHost : public juce::Component, public juce::DragAndDropContainer
{
};
} // namespace

TEST_F (FeedTick, RackEarStartsOneSlotDragAndStripTakesUnitDrops)
{
    units ({ fxt::delay, fxt::delay, fxt::delay, fxt::delay });
    DragHost host;
    host.setSize (400, 200);
    auto& st = page->strip (3);
    host.addAndMakeVisible (st);
    st.setBounds (0, 0, 367, 136);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto drag = [&] (juce::Point<float> down, juce::Point<float> to)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, to, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &st,
                                 &st, t, down, t, 1, false);
    };
    // (Without a real pointer the framework starts no drag; the strip's own rule is checked.)
    static_cast<juce::Component&> (st).mouseDrag (drag ({ 30.0f, 50.0f }, { 60.0f, 50.0f })); // not on the ear
    EXPECT_FALSE (st.dragStarted);
    static_cast<juce::Component&> (st).mouseDrag (drag ({ 10.0f, 50.0f }, { 14.0f, 53.0f })); // 5 px
    EXPECT_FALSE (st.dragStarted);
    static_cast<juce::Component&> (st).mouseDrag (drag ({ 10.0f, 50.0f }, { 10.0f, 58.0f }));
    EXPECT_TRUE (st.dragStarted);
    EXPECT_EQ (st.unitDragDescription(), "fxslot:3");
    static_cast<juce::Component&> (st).mouseUp (drag ({ 10.0f, 50.0f }, { 10.0f, 58.0f }));
    EXPECT_FALSE (st.dragStarted);

    juce::String dropped;
    juce::Point<int> at;
    st.onDropOnStrip = [&] (const juce::String& text, juce::Point<int> p)
    {
        dropped = text;
        at = p;
    };
    const auto details = [&] (const char* text)
    { return juce::DragAndDropTarget::SourceDetails (juce::var (text), nullptr, { 40, 20 }); };
    EXPECT_TRUE (st.isInterestedInDragSource (details ("fxtype:3")));
    EXPECT_TRUE (st.isInterestedInDragSource (details ("fxslot:1")));
    EXPECT_FALSE (st.isInterestedInDragSource (details ("mod:4")));
    st.itemDropped (details ("fxtype:3"));
    EXPECT_EQ (dropped, "fxtype:3");
    EXPECT_EQ (at, juce::Point<int> (40, 20));
    host.removeChildComponent (&st);
}
