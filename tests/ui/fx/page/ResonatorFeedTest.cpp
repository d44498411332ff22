// The RESONATOR part of the FX page's feed tick: the editor's ring levels follow the unit's
// live display (not the keys), go dark at the OFF level and when feeds stop, never show a
// half-written copy; LEARN FROM KEYS waits for keys to be played and released and then learns
// the notes the unit followed, also with the real engine playing the keys.
#include "../PageFixture.h"

#include "support/Gallery.h"
#include "support/Harness.h"
#include "ui/fx/editors/ResonatorEditor.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace varn;
using namespace varn::test;

namespace
{
using Steps = std::array<int, 5>;

// What the unit publishes for the editor: ring levels of `count` resonators, the keys it
// follows and whether they are down now.
palix::fx::ResonatorDisplay display (std::vector<float> levels, std::vector<int> notes = {}, bool keysDown = false)
{
    palix::fx::ResonatorDisplay d;
    d.count = (int) levels.size();
    for (size_t i = 0; i < levels.size(); ++i)
        d.levels[i] = levels[i];
    d.heldCount = (int) notes.size();
    for (size_t i = 0; i < notes.size(); ++i)
        d.heldNotes[i] = (uint8_t) notes[i];
    d.lastNote = notes.empty() ? -1 : notes.back();
    d.valid = keysDown ? 1 : 0;
    return d;
}

std::vector<int> offsetsOf (const palix::ResonatorModel& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.count; ++i)
        out.push_back (m.notes[(size_t) i].offset);
    return out;
}

// Slot 0 holds a RESONATOR whose editor shows over its visual.
struct ResonatorFeed : public ResonatorPageFixture
{
    void SetUp() override
    {
        ResonatorPageFixture::SetUp();
        ASSERT_NE (strip().resOverlay, nullptr);
        ASSERT_TRUE (strip().resOverlay->isVisible());
    }
    const Steps& rings() { return strip().resOverlay->ringSteps(); }

    // One feed frame of the slot after the unit published d.
    void frame (palix::fx::ResonatorDisplay d)
    {
        proc->getFxSlotUnit (0).resonatorDisplay.publish (d);
        strip().pushFeedFrame ({});
    }
};
} // namespace

TEST_F (ResonatorFeed, RingLevelsFollowTheUnitOnItsDecibelSteps)
{
    // 0 dB and -6 dB fill the 32 steps, -20 dB is 24, -40 dB 12, -60 dB and below nothing.
    frame (display ({ 1.0f, 0.5f, 0.1f, 0.01f, 0.001f }));
    EXPECT_EQ (rings(), (Steps { 32, 32, 24, 12, 0 }));

    // Released keys leave the rings ringing: the levels still show.
    frame (display ({ 0.1f, 0.1f }, { 48, 52 }, false));
    EXPECT_EQ (rings(), (Steps { 24, 24, 0, 0, 0 }));

    // More than five reported resonators show five; a FREE unit reports none.
    frame (display (std::vector<float> (9, 1.0f)));
    EXPECT_EQ (rings(), (Steps { 32, 32, 32, 32, 32 }));
    frame (display ({}));
    EXPECT_EQ (rings(), Steps {});

    // The OFF visuals level shows no rings whatever the unit reports.
    frame (display ({ 1.0f, 1.0f }));
    strip().visual.setVisualsLevel (2);
    frame (display ({ 1.0f, 1.0f }));
    EXPECT_EQ (rings(), Steps {});
    strip().visual.setVisualsLevel (0);
    frame (display ({ 1.0f, 1.0f }));
    EXPECT_EQ (rings(), (Steps { 32, 32, 0, 0, 0 }));
}

TEST_F (ResonatorFeed, RingsGoDarkWhenTheFeedsStop)
{
    host->setVisible (true);
    page->setVisible (true);
    page->pollFeeds (0.016f);
    ASSERT_TRUE (page->feedsActive);
    frame (display ({ 1.0f, 0.1f }));
    ASSERT_EQ (rings(), (Steps { 32, 24, 0, 0, 0 }));

    page->setVisible (false);
    page->pollFeeds (0.016f);
    EXPECT_FALSE (page->feedsActive);
    EXPECT_EQ (rings(), Steps {});
}

TEST_F (ResonatorFeed, RingsNeverShowAHalfWrittenCopy)
{
    // The unit keeps publishing two different states while the editor reads: each frame shows
    // one of them whole (all 32 or all 24), or what it showed before.
    std::atomic<bool> stop { false };
    std::atomic<int> published { 0 };
    std::thread unit ([&] {
        auto loud = display (std::vector<float> (5, 1.0f)), soft = display (std::vector<float> (5, 0.1f));
        auto& record = proc->getFxSlotUnit (0).resonatorDisplay;
        for (int i = 0; ! stop.load(); ++i)
        {
            record.publish ((i & 1) != 0 ? loud : soft);
            published.store (i + 1);
            // The engine publishes once a block: a short pause leaves the reader its chances
            // while the writes still overlap the reads.
            const auto t0 = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - t0 < std::chrono::microseconds (2))
            {
            }
        }
    });
    while (published.load() < 2)
        std::this_thread::yield();
    // Read until both sides have done their share (a loaded machine may hold either back).
    int seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (int i = 0; (i < 3000 || published.load() < 3000) && std::chrono::steady_clock::now() < deadline; ++i)
    {
        strip().pushFeedFrame ({});
        const auto s = rings();
        if (s == Steps {})
        {
            EXPECT_EQ (seen, 0) << "rings cleared by a torn read at frame " << i;
            continue;
        }
        ++seen;
        EXPECT_TRUE (s == (Steps { 32, 32, 32, 32, 32 }) || s == (Steps { 24, 24, 24, 24, 24 })) << i;
    }
    stop.store (true);
    unit.join();
    EXPECT_GT (seen, 0);
    EXPECT_GE (published.load(), 3000);
}

TEST_F (ResonatorFeed, LearnsTheKeysOnceTheyAreReleased)
{
    const auto before = proc->getFxResonatorModel (0);
    strip().learnArmed = true;

    // Notes left over from before arming are not learnt without keys being played.
    frame (display ({}, { 60, 64 }, false));
    EXPECT_TRUE (strip().learnArmed);
    EXPECT_FALSE (strip().learnKeysSeen);

    // While the keys are down nothing is learnt, however many frames pass.
    for (int i = 0; i < 3; ++i)
        frame (display ({}, { 55, 48, 52 }, true));
    EXPECT_TRUE (strip().learnKeysSeen);
    EXPECT_TRUE (proc->getFxResonatorModel (0).equals (before));
    EXPECT_FALSE (proc->undoManager.canUndo());

    // Released, but the unit reports no notes: learning stays armed.
    frame (display ({}, {}, false));
    EXPECT_TRUE (strip().learnArmed);
    EXPECT_TRUE (proc->getFxResonatorModel (0).equals (before));

    // Released with the followed notes: they are learnt in one step, lowest as the root,
    // and the editor shows the new set.
    frame (display ({}, { 55, 48, 52 }, false));
    EXPECT_FALSE (strip().learnArmed);
    EXPECT_FALSE (strip().learnKeysSeen);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "RESONATOR: LEARN FROM KEYS");
    EXPECT_EQ (offsetsOf (proc->getFxResonatorModel (0)), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (proc->resonatorRootNote (0), 48);
    EXPECT_EQ (offsetsOf (strip().resonatorCopy), (std::vector<int> { 0, 4, 7 }));
    EXPECT_EQ (strip().resOverlay->viewState().model.count, 3);

    // Not armed: playing and releasing keys changes nothing.
    proc->undoManager.clearUndoHistory();
    frame (display ({}, { 50, 53 }, true));
    frame (display ({}, { 50, 53 }, false));
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (proc->getFxResonatorModel (0).count, 3);
}

TEST_F (ResonatorFeed, PictureShowsTheFollowedNotesAndTheUnitsOwnKeysFlag)
{
    // A unit that follows the keys played into it.
    auto m = proc->getFxResonatorModel (0);
    m.source = 1;
    proc->setFxResonatorModel (0, m, false);
    strip().setSize (367, fxStripHeightForUnits (strip().rackUnits()));

    // Keys down: the notes and the flag reach the picture.
    frame (display ({ 1.0f }, { 55, 48, 52 }, true));
    strip().syncFromModel();
    const auto& s = strip().visual.snapshot;
    EXPECT_EQ (s.heldCount, 3);
    EXPECT_EQ (s.heldNotes[1], 48);
    EXPECT_EQ (s.heldFlag, 1);
    test::writeGallery ("fx-strip", "resonator-keys-down", strip(), 1.0f);

    // Released: the unit rings on with the notes it kept, so they stay; only the flag drops.
    frame (display ({ 0.5f }, { 55, 48, 52 }, false));
    strip().syncFromModel();
    EXPECT_EQ (strip().visual.snapshot.heldCount, 3);
    EXPECT_EQ (strip().visual.snapshot.heldFlag, 0);
    test::writeGallery ("fx-strip", "resonator-keys-released", strip(), 1.0f);

    // A unit that reports no notes shows none.
    frame (display ({}, {}, false));
    strip().syncFromModel();
    EXPECT_EQ (strip().visual.snapshot.heldCount, 0);
}

TEST_F (ResonatorFeed, ModelChangedElsewhereShowsWithoutAFeedFrame)
{
    // A patch load, an undo or another editor changes the model: the strip's copy and its
    // editor follow at once, with the page hidden and no feed frame.
    auto m = proc->getFxResonatorModel (0);
    ASSERT_GT (m.count, 2);
    m.count = 2;
    proc->setFxResonatorModel (0, m, false);
    EXPECT_EQ (strip().resonatorCopy.count, 2);
    EXPECT_EQ (strip().resOverlay->viewState().model.count, 2);
}

TEST (ResonatorFeedEngine, KeysPlayedAndReleasedOnTheSlotAreLearnt)
{
    // The whole path: the engine follows the keys played into the slot, keeps them when they
    // come up, and the strip's feed frame after the release learns them.
    Harness h (48000.0, 512);
    auto& p = h.processor();
    for (int s = 0; s < 30; ++s)
        setType (p, s, s == 0 ? fxt::resonator : fxt::none);
    setRaw (p, "fx.stackBound0", 1.0f);
    setRaw (p, "fx.stackBound1", 1.0f);
    p.prepareFxSlotResources();
    h.render (1024);
    ASSERT_NE (p.getFxSlotUnit (0).units.resonator(), nullptr);

    FxPage page (p);
    page.setSize (1109, 760);
    page.timerCallback();
    auto& strip = page.strip (0);
    ASSERT_NE (strip.resOverlay, nullptr);
    p.undoManager.clearUndoHistory();
    strip.learnArmed = true;

    std::vector<Event> on, off;
    for (int n : { 50, 53, 57 })
    {
        on.push_back ({ 0, juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) });
        off.push_back ({ 0, juce::MidiMessage::noteOff (1, n) });
    }
    h.render (2048, on);
    strip.pushFeedFrame ({});
    EXPECT_TRUE (strip.learnKeysSeen);
    h.render (2048, off);
    strip.pushFeedFrame ({});
    EXPECT_FALSE (strip.learnArmed);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "RESONATOR: LEARN FROM KEYS");
    EXPECT_EQ (offsetsOf (p.getFxResonatorModel (0)), (std::vector<int> { 0, 3, 7 }));
    EXPECT_EQ (p.resonatorRootNote (0), 50);
}
