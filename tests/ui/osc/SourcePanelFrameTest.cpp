// What the source panels share: the live-modulation poll (start, threshold, visibility), the
// operator index clamping, the choice-tab strips' grids, the icon paths, and the harmonic section
// that makes the selected operator's panel and follows its source.
#include "SourcePanelFixture.h"

#include "ui/osc/AudioInPanel.h"
#include "ui/osc/FormantPanel.h"
#include "ui/osc/NoisePanel.h"
#include "ui/osc/PluckPanel.h"

#include <vector>

namespace
{
using varn::ModVisPoll;

// Adds a bare component with a poll on it to the shared fixture, and also tests panels and the
// whole harmonic section. No message loop is needed: the tests call syncToVisibility() and
// timerCallback() by hand, so every report lands in the recorded calls at a known moment.
class SourcePanelFrameTest : public varn::test::SourcePanelFixture
{
protected:
    // A poll on a plain component inside the window, recording every callback's bits.
    std::unique_ptr<ModVisPoll> makePoll (int osc, int mask)
    {
        // The poll is handed a raw pointer to this component, so it lives in the fixture and
        // outlasts the poll, which is a local of each test. A second makePoll() in one test would
        // replace the component under the first poll.
        owner = std::make_unique<juce::Component>();
        host->addAndMakeVisible (*owner);
        owner->setBounds (0, 0, 10, 10);
        return std::make_unique<ModVisPoll> (&proc(), osc, owner.get(), mask, [this] (int bits) { calls.push_back (bits); });
    }

    std::unique_ptr<juce::Component> owner;
    std::vector<int> calls;
};

TEST_F (SourcePanelFrameTest, PollReportsEverythingOnStartThenOnlyMovesPastTheThreshold)
{
    // Live entries sit in one flat array, 21 to an operator: operator 1, entry 0 is slot 1 * 21 +
    // 0 = 21.
    setLive (1, 0, 0.25f);
    auto poll = makePoll (1, 0x3);
    EXPECT_FALSE (poll->isTimerRunning());

    poll->syncToVisibility();
    // Starting reports the whole mask, entry 1 included, though that one is still zero. A newly
    // shown panel thus refreshes everything it draws.
    ASSERT_EQ (calls, std::vector<int> { 0x3 });
    EXPECT_TRUE (poll->isTimerRunning());
    EXPECT_FLOAT_EQ (poll->value (0), 0.25f);
    EXPECT_EQ (poll->value (4), 0.0f); // outside the mask

    poll->syncToVisibility(); // already running: nothing
    poll->timerCallback();    // idle: nothing
    EXPECT_EQ (calls.size(), 1u);

    // Entries are compared with the value last passed on: exactly the threshold is not a move,
    // two small drifts are reported on the second.
    setLive (1, 1, 0.0015f);
    // 0.0015 away from the reported 0 still counts as no move, so the comparison has to be
    // strictly greater.
    poll->timerCallback();
    EXPECT_EQ (calls.size(), 1u);
    setLive (1, 1, 0.001f);
    poll->timerCallback();
    // Only 0.001 away from the previous tick but 0.002 from the last reported 0. Had the silent
    // tick stored its value, slow drifts would never be reported.
    setLive (1, 1, 0.002f);
    poll->timerCallback();
    ASSERT_EQ (calls.size(), 2u);
    // Bit k stands for entry k: entry 1 gives 0x2, and entry 0, still at 0.25, stays out.
    EXPECT_EQ (calls.back(), 0x2);
    EXPECT_FLOAT_EQ (poll->value (1), 0.002f);

    // Entries of other operators or outside the mask never count.
    setLive (0, 1, 0.9f);
    // Entry 5 would be bit 0x20, which the mask 0x3 lacks.
    setLive (1, 5, 0.9f);
    poll->timerCallback();
    EXPECT_EQ (calls.size(), 2u);
}

TEST_F (SourcePanelFrameTest, PollFollowsVisibilityAndRereadsOnRestart)
{
    // 0xF0 covers entries 4 to 7, so entry 6, changed below, is inside.
    auto poll = makePoll (2, 0xF0);
    poll->syncToVisibility();
    ASSERT_TRUE (poll->isTimerRunning());

    // The component's own visible flag stays set here, so the poll has to look at the whole parent
    // chain. The tick itself stops the timer, without a sync.
    host->setVisible (false); // a parent hides
    poll->timerCallback();
    EXPECT_FALSE (poll->isTimerRunning());

    setLive (2, 6, 0.5f);
    host->setVisible (true);
    // A stopped timer no longer ticks, so becoming visible needs this call to start it again. The
    // restart reports the full mask, not just the entry that changed, and makes the second call in
    // all; the hidden tick added none.
    poll->syncToVisibility();
    EXPECT_TRUE (poll->isTimerRunning());
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls.back(), 0xF0);
    EXPECT_FLOAT_EQ (poll->value (6), 0.5f);

    owner->setVisible (false);
    poll->syncToVisibility();
    EXPECT_FALSE (poll->isTimerRunning());
}

TEST_F (SourcePanelFrameTest, OperatorIndexIsClampedForIdsAndLiveEntries)
{
    setLive (0, 1, 0.1f);
    setLive (3, 1, -0.2f);
    setPlain ("op.A.ncolour", 2.0f);
    setPlain ("op.D.ncolour", 3.0f);
    // -1 becomes operator 0 (A) and 7 becomes operator 3 (D). The same clamped index has to serve
    // the parameter ids and the live slots, or a knob would show another operator's modulation.
    auto& low = make<varn::NoisePanel> (-1);
    EXPECT_EQ (low.getColour(), 2);
    EXPECT_EQ (low.getPoll().getOsc(), 0);
    EXPECT_FLOAT_EQ (low.getPoll().value (1), 0.1f);
    EXPECT_EQ (low.getCrunchKnob().getParameterId(), "op.A.crunch");

    // make() replaces the panel held by the fixture, so the reference to the previous one is dead
    // from here on.
    auto& high = make<varn::NoisePanel> (7);
    EXPECT_EQ (high.getColour(), 3);
    EXPECT_FLOAT_EQ (high.getPoll().value (1), -0.2f);
    EXPECT_EQ (high.getTiltKnob().getParameterId(), "op.D.tilt");
}

TEST_F (SourcePanelFrameTest, TabStripGrids)
{
    // One hit test on a strip at a fixed height of 5; index -1 means no tab.
    struct Case
    {
        const varn::ChoiceTabStrip& strip;
        float x;
        int index;
    };
    // The hit cells divide a strip evenly and leave no gaps; the left edge is inside, the right
    // edge outside. NOISE runs from 44 to 260 in four cells of 54. PLUCK has three cells from 44
    // to 196, so its first border is 44 + 152 / 3 = 94.67. FORMANT has five from 40 to 194, with
    // its first border at 70.8.
    const Case cases[] = {
        { varn::NoisePanel::tabs, 43.9f, -1 }, { varn::NoisePanel::tabs, 44.0f, 0 }, { varn::NoisePanel::tabs, 151.9f, 1 },
        { varn::NoisePanel::tabs, 259.9f, 3 }, { varn::NoisePanel::tabs, 260.0f, -1 }, { varn::PluckPanel::tabs, 94.6f, 0 },
        { varn::PluckPanel::tabs, 94.7f, 1 },  { varn::PluckPanel::tabs, 195.9f, 2 }, { varn::FormantPanel::tabs, 70.7f, 0 },
        { varn::FormantPanel::tabs, 70.9f, 1 }, { varn::FormantPanel::tabs, 193.9f, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.strip.indexAt ({ c.x, 5.0f }), c.index) << c.x;
    // x 100 would be in tab 1, but the strip is 14 high and y 14 is already below it.
    EXPECT_EQ (varn::NoisePanel::tabs.indexAt ({ 100.0f, 14.0f }), -1);

    // Tooltip regions round halves to even: NOISE tab 2 starts at 152 (152.5), tab 1 at 99.
    EXPECT_EQ (varn::NoisePanel::tabs.tipRegion (2), juce::Rectangle<int> (152, 2, 52, 11));
    EXPECT_EQ (varn::NoisePanel::tabs.tipRegion (1), juce::Rectangle<int> (99, 2, 52, 11));
    EXPECT_EQ (varn::FormantPanel::tabs.tipRegion (4), juce::Rectangle<int> (163, 2, 29, 11));
    // The repaint area is the strip grown by 2 on each side: 44 to 260 by 0 to 14 becomes 42 to
    // 262 by -2 to 16.
    EXPECT_EQ (varn::NoisePanel::tabs.repaintArea(), juce::Rectangle<int> (42, -2, 220, 18));
    EXPECT_EQ (varn::PluckPanel::tabs.repaintArea(), juce::Rectangle<int> (42, -2, 156, 18));
    EXPECT_EQ (varn::FormantPanel::tabs.repaintArea(), juce::Rectangle<int> (38, -2, 158, 18));
    // Tabs are drawn slightly inside their hit cells: FORMANT's cell 2 begins at 40 + 2 * 30.8 =
    // 101.6, PLUCK's at 145.33.
    EXPECT_NEAR (varn::FormantPanel::tabs.drawnTab (2).getX(), 102.3f, 1.0e-4f);
    EXPECT_NEAR (varn::PluckPanel::tabs.drawnTab (2).getX(), 145.5f, 1.0e-4f);
}

TEST_F (SourcePanelFrameTest, IconPaths)
{
    const juce::Rectangle<float> r { 10.0f, 20.0f, 40.0f, 16.0f };
    // Collects the start and line points of all sub-paths in order; closing elements and curves
    // are passed over, so the counts below are of straight-line vertices.
    const auto points = [] (const juce::Path& p) {
        std::vector<juce::Point<float>> out;
        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                out.push_back ({ it.x1, it.y1 });
        return out;
    };
    // 40 steps need 41 points, with the last on the right edge at 10 + 40 = 50. Zero steps must
    // give an empty path.
    const auto noise = points (varn::noiseIconPath (r, 40));
    ASSERT_EQ (noise.size(), 41u);
    EXPECT_EQ (noise, points (varn::noiseIconPath (r, 40))); // the state restarts on every call
    EXPECT_FLOAT_EQ (noise.back().x, 50.0f);
    EXPECT_TRUE (varn::noiseIconPath (r, 0).isEmpty());
    EXPECT_EQ (points (varn::noiseIconPath (r, 22)).size(), 23u);

    EXPECT_EQ (points (varn::audioInIconPath (r)).size(), 2u + 3u + 29u);
    EXPECT_EQ (points (varn::pluckIconPath (r)).size(), 41u);
    EXPECT_EQ (points (varn::sampleIconPath (r)).size(), 45u);
    EXPECT_EQ (points (varn::granularIconPath (r)).size(), 44u);
    const auto formant = points (varn::formantIconPath (r));
    ASSERT_EQ (formant.size(), 41u);
    for (const auto& p : formant) // bumps rising from the bottom edge, never above the top
        EXPECT_TRUE (p.y >= 20.0f && p.y <= 36.0f);
    // The middle of the rectangle is 20 + 16 / 2 = 28.
    EXPECT_NEAR (points (varn::pluckIconPath (r)).front().y, 28.0f, 1.0e-5f); // starts at mid
}

TEST_F (SourcePanelFrameTest, SectionMakesThePanelOfTheSourceAndFollowsIt)
{
    auto& s = makeSlot (0);
    EXPECT_EQ (s.getSourcePanel(), nullptr); // WAVE

    // The source is set before the operator is selected, so setSelectedOsc() alone has to build
    // the right panel, without a timer tick.
    setPlain ("op.B.src", 3.0f);
    s.setSelectedOsc (1);
    auto* pluck = dynamic_cast<varn::PluckPanel*> (s.getSourcePanel());
    ASSERT_NE (pluck, nullptr);
    // These are the bounds the fixture's make() uses, which keeps panels tested alone at the size
    // the section gives them.
    EXPECT_EQ (pluck->getBounds(), juce::Rectangle<int> (8, 42, 384, 107));
    EXPECT_TRUE (pluck->getPoll().isTimerRunning());

    // A source change on the operator already selected is picked up by the section's next tick.
    // The PLUCK pointer is not used after this, as another panel takes its place.
    setPlain ("op.B.src", 4.0f);
    s.timerCallback();
    EXPECT_NE (dynamic_cast<varn::FormantPanel*> (s.getSourcePanel()), nullptr);
    setPlain ("op.B.src", 2.0f);
    s.timerCallback();
    auto* audioIn = dynamic_cast<varn::AudioInPanel*> (s.getSourcePanel());
    ASSERT_NE (audioIn, nullptr);
    EXPECT_TRUE (audioIn->isTimerRunning());

    // One tick of the section has to stop both timers of the panel, the meter's and the poll's.
    host->setVisible (false);
    s.timerCallback();
    EXPECT_FALSE (audioIn->isTimerRunning());
    EXPECT_FALSE (audioIn->getPoll().isTimerRunning());

    setPlain ("op.B.src", 0.0f);
    s.timerCallback();
    EXPECT_EQ (s.getSourcePanel(), nullptr);
}

TEST_F (SourcePanelFrameTest, GalleryOfThePanels)
{
    // One picture: the name it is written under, the source to show, and the changes to make from
    // the defaults.
    struct State
    {
        const char* name;
        int source;
        std::function<void()> set;
    };
    const State states[] = {
        { "noise-white", 1, [] {} },
        { "noise-pink-tilt-crunch", 1,
          [this] { setPlain ("op.A.ncolour", 1.0f); setPlain ("op.A.tilt", 0.25f); setPlain ("op.A.crunch", 0.5f); } },
        { "noise-blue-crunch-full", 1, [this] { setPlain ("op.A.ncolour", 3.0f); setPlain ("op.A.crunch", 1.0f); } },
        { "noise-live-crunch", 1, [this] { setLive (0, 0, 0.6f); } },
        { "audio-in-not-connected", 2, [] {} },
        { "pluck-default", 3, [] {} },
        { "pluck-pick-middle-stretch", 3,
          [this] { setPlain ("op.A.pexcite", 2.0f); setPlain ("op.A.ppick", 1.0f); setPlain ("op.A.pstretch", 0.6f); } },
        { "pluck-short-dull", 3, [this] { setPlain ("op.A.pdecay", 0.1f); setPlain ("op.A.pbright", 0.1f); } },
        { "formant-a", 4, [] {} },
        { "formant-between-shifted", 4, [this] { setPlain ("op.A.vowel", 2.5f); setPlain ("op.A.fshift", 7.0f); } },
        { "formant-live-vowel-res", 4, [this] { setPlain ("op.A.fres", 1.0f); setLive (0, 17, 0.25f); } },
    };
    for (const auto& state : states)
    {
        // State and source are set before the section is built, so the new panel starts from them
        // and no tick is needed before painting.
        state.set();
        setPlain ("op.A.src", (float) state.source);
        auto& s = makeSlot (0);
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("source-panel", state.name, s, scale, varn::chassis).existsAsFile());
        // The section goes before the values are reset, so it does not follow the resets.
        slot.reset();
        // Every parameter that a state sets must be listed here, or it leaks into the pictures
        // after it. getDefaultValue() is already normalised, so it goes to the host without the
        // conversion that setPlain() makes.
        for (auto id : { "op.A.ncolour", "op.A.tilt", "op.A.crunch", "op.A.pexcite", "op.A.ppick", "op.A.pstretch",
                         "op.A.pdecay", "op.A.pbright", "op.A.vowel", "op.A.fshift", "op.A.fres", "op.A.src" })
            param (id).setValueNotifyingHost (param (id).getDefaultValue());
        for (int k = 0; k < 21; ++k)
            setLive (0, k, 0.0f);
    }
}
} // namespace
