#pragma once

#include "HostKit.h"
#include "HostParams.h"

#include <functional>
#include <memory>

// One loaded, prepared instance that plays through FX slot 0: a note on operator A (its
// 220 Hz saw) with the section filter off goes through the slot.
class FxRig
{
public:
    static constexpr int note = 57; // A3, 220 Hz

    explicit FxRig (const juce::File& bundle, double sampleRate = 48000.0, int blockSize = 512)
        : block (blockSize)
    {
        error = session.load (bundle);
        if (error.isEmpty() && ! session.prepare (sampleRate, blockSize))
            error = "prepare failed";
        if (error.isEmpty())
        {
            set ("filter.0.on", 0.0f);
            set ("env.A.amp.release", 0.0f); // 1 ms
        }
    }

    // A host edit; it reaches the processor at the start of the next block.
    void set (const juce::String& id, float normalised) { hostparams::setParameter (*session.instance(), id, normalised); }

    void slot (const juce::String& suffix, float normalised) { set ("fx.0." + suffix, normalised); }

    // One block so the edits arrive, then what they left on the message loop. The host
    // edits on its message thread, which is the plug-in's too: the plug-in makes the units
    // a new FX type needs right in the edit, so nothing here waits for its timer.
    void settle()
    {
        session.render (block);
        hostparams::runPendingMessages();
    }

    // Renders `frames` with the note starting at frame 0 and released at `held`.
    juce::AudioBuffer<float> playNote (int held, int frames)
    {
        return hostparams::renderHeldNote (session, note, held, frames);
    }

    varnhost::Session session;
    juce::String error;

private:
    int block;
};

// A rig with `edit` applied and settled (a test failure when the bundle did not load).
inline std::unique_ptr<FxRig> makeFxRig (const juce::File& bundle, const std::function<void (FxRig&)>& edit)
{
    auto r = std::make_unique<FxRig> (bundle);
    EXPECT_TRUE (r->error.isEmpty()) << r->error;
    if (r->error.isEmpty())
    {
        edit (*r);
        r->settle();
    }
    return r;
}
