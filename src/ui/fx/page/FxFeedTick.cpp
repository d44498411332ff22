// The FX page's feed tick: every 16 ms while the page is on screen it carries the engine's
// live values to the strips (the knobs' modulation offsets, the meters and readouts, the
// scopes and echo hits of the visuals, each slot's visuals level) and tells the engine which
// feeds are wanted at all. Every record is copied under its sequence counter and a copy
// that a write may have torn is dropped: the strips keep what they show until a whole
// copy arrives. Message thread only; nothing here allocates.
#include "ui/fx/page/FxPage.h"

#include "processor/PluginProcessor.h"
#include "ui/base/ModAssignStore.h"
#include "ui/fx/editors/ResonatorEditor.h"

#include <cmath>

namespace varn
{
namespace
{
bool isScopeKind (int kind) noexcept
{
    switch (kind)
    {
        case 5: case 6: case 7: case 8: case 9: case 14: case 15: case 17: case 21: case 25: return true;
        default: return false;
    }
}

// DELAY and the REVERB kinds draw echo hits, not scope frames.
bool isEchoKind (int kind) noexcept { return kind >= 5 && kind <= 8; }

constexpr float reducedPeriod = 1.0f / 15.0f;
} // namespace

int FxPage::visualsLevelOf (int slot) const
{
    const int mode = processor.getFxVisualsSlotMode (slot);
    return juce::jlimit (0, 2, mode != 0 ? mode - 1 : processor.getFxVisualsMode());
}

bool FxPage::wantsScope (const FxSlotStrip& st) const
{
    const auto& v = st.visual;
    if (! st.isVisible() || ! v.isVisible() || v.getVisualsLevel() != 0)
        return false;
    const int kind = fxfeed::visualKindOf (v.snapshot);
    return isScopeKind (kind) || (kind == fxfeed::visual::eq && v.snapshot.p4 > 0.5f);
}

void FxPage::setFeedsActive (bool on)
{
    if (on == feedsActive)
        return;
    feedsActive = on;
    processor.fxVisualsOn.store (on, std::memory_order_relaxed);
    if (on)
        return;
    processor.fxScopeRequestMask.store (0, std::memory_order_relaxed);
    for (auto& s : strips)
    {
        s->meters = { 0.0f, 0.0f, 0.0f, 0.0f, false, s->meters.hidden, 0, 0, false, false };
        s->visual.clearLiveState();
        if (s->resOverlay != nullptr)
            s->resOverlay->clearRingLevels();
        s->clearLiveValues();
        s->framePending = false;
    }
    lastTickMs = 0.0;
    lastMeterSequence = -1;
}

void FxPage::takeScopeFrames (FxSlotStrip& st, int sourceSlot)
{
    auto& v = st.visual;
    if (! juce::isPositiveAndBelow (sourceSlot, numSlots) || v.scopeIncoming.size() < (size_t) fxfeed::FeedPanel::maxScopeFrames * 4)
        return;
    // The feed drops the frames that the block in flight may have overwritten while it copied
    // (its ring counters are unsigned and wrap).
    const int n = processor.fxFeed.readScope (sourceSlot, v.scopeIncoming.data(), fxfeed::FeedPanel::maxScopeFrames);
    if (n > 0)
        v.pushScopeFrames (n);
}

void FxPage::pollFeeds (float dt)
{
    // 1. Feeds only while the page and all its ancestors are shown.
    bool showing = true;
    for (const juce::Component* c = this; c != nullptr && showing; c = c->getParentComponent())
        showing = c->isVisible();
    setFeedsActive (showing);
    if (! showing)
        return;

    // 2. Time.
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (dt < 0.0f)
        dt = lastTickMs > 0.0 ? (float) ((now - lastTickMs) * 0.001) : 1.0f / 60.0f;
    lastTickMs = now;

    // 3. Live modulation values.
    enum class Live { skip, apply, stale };
    Live live = Live::skip;
    {
        int stamp = 0;
        if (processor.readLiveFxValues (liveValues[0].data(), stamp))
        {
            const int seq = processor.fxEditSeq.load();
            live = (stamp & 1) == 0 && stamp == seq ? Live::apply : Live::stale;
        }
    }

    auto* host = findModAssignHost (*this);
    auto* store = host != nullptr ? &host->getModAssignStore() : nullptr;

    // 4. The knobs' live values and the strips' snapshots.
    for (int s = 0; s < numSlots; ++s)
    {
        auto& st = *strips[(size_t) s];
        if (! st.isVisible())
            continue;
        if (live == Live::apply)
        {
            for (int i = 0; i < 11; ++i)
            {
                float t = liveValues[(size_t) s][(size_t) i];
                if (! std::isfinite (t))
                    t = 0.0f;
                if (st.liveValid && std::abs (t - st.liveOffsets[(size_t) i]) <= 0.0015f)
                    continue;
                st.liveOffsets[(size_t) i] = t;
                if (i == 0)
                {
                    auto& m = st.mixKnob;
                    const bool had = m.liveValid;
                    m.liveValid = true;
                    if (had && std::abs (m.liveValue - t) < 0.00001f)
                        continue;
                    m.liveValue = t;
                    if (store != nullptr && store->findRowForTarget (m.parameterId) != nullptr)
                        m.repaint();
                }
                else
                    st.unitKnobs[(size_t) i - 1].setLiveValue (t);
            }
            st.liveValid = true;
        }
        else if (live == Live::stale && st.liveValid)
            st.clearLiveValues();
        st.syncFromModel();
    }

    // 5. Visuals levels.
    for (int s = 0; s < numSlots; ++s)
    {
        auto& st = *strips[(size_t) s];
        if (! st.isVisible())
            continue;
        const int level = visualsLevelOf (s);
        st.visual.setVisualsLevel (level);
        if (level != 1)
        {
            st.framePending = false;
            st.frameTimer = 0.0f;
        }
    }

    // 6. Scope requests.
    juce::uint64 bits = 0;
    for (int s = 0; s < numSlots; ++s)
        if (wantsScope (*strips[(size_t) s]))
            bits |= juce::uint64 { 1 } << s;
    if (processor.fxScopeRequestMask.load (std::memory_order_relaxed) != bits)
        processor.fxScopeRequestMask.store (bits, std::memory_order_relaxed);

    // 7. The meter block, copied whole or not at all.
    palix::FxLiveBlock block;
    const auto q = processor.fxLiveBlock.sequence();
    bool consistent = (q & 1u) == 0 && processor.fxLiveBlock.read (block) && processor.fxLiveBlock.sequence() == q;
    std::array<fxfeed::SlotFeedFrame, numSlots> frames {};
    if (consistent)
        for (int s = 0; s < numSlots; ++s)
            frames[(size_t) s] = palix::unpackFeedFrame (block.frames[(size_t) s].data());

    std::array<bool, numSlots> arrived {};
    if (consistent)
    {
        // 8. A new block goes to every strip at its level.
        if ((juce::int64) q != lastMeterSequence)
        {
            lastMeterSequence = (juce::int64) q;
            for (int s = 0; s < numSlots; ++s)
            {
                auto& st = *strips[(size_t) s];
                const auto& f = frames[(size_t) s];
                const int level = visualsLevelOf (s);
                if (level == 1)
                {
                    st.pendingFrame = f;
                    st.framePending = true;
                }
                else
                {
                    st.pushFeedFrame (level == 2 ? fxfeed::SlotFeedFrame {} : f);
                    arrived[(size_t) s] = true;
                }

                const int kind = fxfeed::visualKindOf (st.visual.snapshot);
                if (((bits >> s) & 1u) == 0 || isEchoKind (kind))
                    continue;
                auto& v = st.visual;
                if (fxfeed::inPeakL (f) <= 0.0f && fxfeed::inPeakR (f) <= 0.0f)
                {
                    // No input: the crush picture plays its test tone, the others stop theirs.
                    if (! (v.fadeBack || v.eqFade))
                    {
                        if (v.canStartCrushDemo())
                        {
                            v.fadeBack = true;
                            v.fadeBackTime = 1.0f;
                        }
                        else
                            v.stopDemoAnimations();
                    }
                }
                else
                    takeScopeFrames (st, fxfeed::scopeSource (f));
            }
        }

        // 9. Echo hits, on every consistent tick.
        for (int s = 0; s < numSlots; ++s)
        {
            auto& st = *strips[(size_t) s];
            if (((bits >> s) & 1u) != 0 && isEchoKind (fxfeed::visualKindOf (st.visual.snapshot)))
                st.visual.pullEchoEvents (processor.fxFeed, fxfeed::scopeSource (frames[(size_t) s]));
        }
    }

    // 10. REDUCED visuals take a frame at most 15 times a second.
    for (int s = 0; s < numSlots; ++s)
    {
        auto& st = *strips[(size_t) s];
        if (! st.isVisible() || ! st.framePending)
            continue;
        st.frameTimer += dt;
        if (st.frameTimer >= reducedPeriod)
        {
            st.frameTimer = std::fmod (st.frameTimer, reducedPeriod);
            st.framePending = false;
            st.pushFeedFrame (st.pendingFrame);
            arrived[(size_t) s] = true;
        }
    }

    // 11. Meters and animations, only while something moves.
    for (int s = 0; s < numSlots; ++s)
    {
        auto& st = *strips[(size_t) s];
        const bool metersMove = arrived[(size_t) s] || st.metersMoving();
        const bool animates = st.visual.isAnimating();
        if (! metersMove && ! animates)
            continue;
        float step = dt;
        if (visualsLevelOf (s) == 1)
        {
            st.animationTimer += dt;
            if (st.animationTimer < reducedPeriod)
                continue;
            step = st.animationTimer;
            st.animationTimer = 0.0f;
        }
        if (metersMove)
            st.tickMeters (step);
        if (animates)
            st.visual.tickAnimations (step);
    }
}
} // namespace varn
