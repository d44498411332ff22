#include "HostFixture.h"
#include "SpectrumProbe.h"

#include <cmath>
#include <functional>

// The FX rack as a host hears it: the operator buses through the routing grid, the
// section filters and the three FX stacks.

namespace
{
constexpr double rate = 48000.0;

// One loaded and prepared instance.
class Rig
{
public:
    explicit Rig (const juce::File& bundle)
    {
        error = session.load (bundle);
        if (error.isEmpty() && ! session.prepare (rate, 512))
            error = "prepare failed";
    }

    // A host edit; it reaches the processor with the next block.
    void set (const juce::String& id, float normalised) { hostparams::setParameter (*session.instance(), id, normalised); }

    // Routing switch from source s to destination d.
    void route (int s, int d, bool on) { set ("fx.g" + juce::String (s) + juce::String (d), on ? 1.0f : 0.0f); }

    // One block for the edits (their units are made in the edit, see FxRig), what they left
    // on the message loop, then the note (held for `heldFrames`).
    juce::AudioBuffer<float> play (int note, int heldFrames, int frames)
    {
        session.render (512);
        hostparams::runPendingMessages();
        return hostparams::renderHeldNote (session, note, heldFrames, frames);
    }

    varnhost::Session session;
    juce::String error;
};

class FxRackHost : public HostTest
{
protected:
    // A fresh instance with `edit` applied, playing `note`.
    juce::AudioBuffer<float> render (const std::function<void (Rig&)>& edit, int note = 57, int held = 48000,
                                     int frames = 48000)
    {
        Rig rig (bundle());
        EXPECT_TRUE (rig.error.isEmpty()) << rig.error;
        if (! rig.error.isEmpty())
            return {};
        edit (rig);
        return rig.play (note, held, frames);
    }
};

// Level in dB of the component at `hz` (Hann window over `length` frames from `start`).
double levelDb (const juce::AudioBuffer<float>& b, double hz, int start, int length)
{
    return 20.0 * std::log10 (probe::hannLevel (b, rate, hz, start, length) + 1.0e-12);
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
        return false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// The lag (in frames, within [from, to)) at which the left channel best matches itself.
int echoLag (const juce::AudioBuffer<float>& b, int from, int to)
{
    const int n = b.getNumSamples();
    const float* x = b.getReadPointer (0);
    int best = from;
    double bestValue = -1.0;
    for (int lag = from; lag < to; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < n; ++i)
            sum += (double) x[i] * x[i + lag];
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

void useLowpass12 (Rig& r)
{
    r.set ("filter.0.type", 0.0f);  // Lowpass
    r.set ("filter.0.slope", 0.0f); // 12dB
    r.set ("filter.0.res", 0.0f);
    r.set ("filter.0.cutoff", 0.5f);
}

void shortRelease (Rig& r)
{
    r.set ("env.A.amp.release", 0.0f); // 1 ms
}
} // namespace

TEST_F (FxRackHost, LowpassOnTheFirstFilterTiltsTheSawsSpectrum)
{
    const auto dry = render ([] (Rig& r) { r.set ("filter.0.on", 0.0f); });
    const auto wet = render (useLowpass12);
    ASSERT_GT (dry.getRMSLevel (0, 12000, 16384), 0.01f);

    // A 220 Hz saw: its harmonics fall by 6 dB an octave; a 12 dB lowpass adds about
    // 12 dB an octave well above its cut-off, and leaves the fundamental.
    const auto level = [] (const juce::AudioBuffer<float>& b, int harmonic)
    { return levelDb (b, 220.0 * harmonic, 12000, 16384); };
    EXPECT_NEAR (level (wet, 1), level (dry, 1), 3.0);
    const double dryOctave = level (dry, 16) - level (dry, 8);
    const double wetOctave = level (wet, 16) - level (wet, 8);
    EXPECT_NEAR (dryOctave, -6.0, 2.0);
    EXPECT_NEAR (wetOctave - dryOctave, -12.0, 3.0);
    EXPECT_LT (level (wet, 16) - level (dry, 16), -20.0);
}

TEST_F (FxRackHost, WithoutOutputCellsTheBusesSumStraightToTheOutput)
{
    // Every bus enabled so that A+B+C+D is more than one bus.
    const auto allBuses = [] (Rig& r)
    {
        useLowpass12 (r);
        for (const char* op : { "B", "C", "D" })
        {
            r.set (juce::String ("op.") + op + ".on", 1.0f);
            r.set (juce::String ("out.") + op, 0.5f);
        }
    };
    const auto noOut = render ([&] (Rig& r) { allBuses (r); r.route (8, 5, false); });
    const auto direct = render ([&] (Rig& r)
    {
        allBuses (r);
        for (int s = 0; s < 9; ++s)
            for (int d = 0; d < 6; ++d)
                r.route (s, d, s <= 3 && d == 5);
    });
    const auto filtered = render (allBuses);

    ASSERT_GT (noOut.getRMSLevel (0, 4800, 9600), 0.01f);
    EXPECT_TRUE (identical (noOut, direct)) << "no OUT cell: exactly A+B+C+D";
    EXPECT_FALSE (identical (noOut, filtered));
}

TEST_F (FxRackHost, ACycleSilencesTheNodesOnAndBehindIt)
{
    // FILTER01 <-> FILTER02 is a cycle; the stacks behind it and OUT hear nothing of it.
    const auto cycle = render ([] (Rig& r) { r.route (5, 0, true); });
    EXPECT_EQ (cycle.getMagnitude (0, 0, cycle.getNumSamples()), 0.0f);
    EXPECT_EQ (cycle.getMagnitude (1, 0, cycle.getNumSamples()), 0.0f);

    // With bus A also sent to OUT, the output is bus A alone.
    const auto cycleAndA = render ([] (Rig& r)
    {
        r.route (5, 0, true);
        r.route (0, 5, true);
    });
    const auto onlyA = render ([] (Rig& r)
    {
        for (int s = 0; s < 9; ++s)
            for (int d = 0; d < 6; ++d)
                r.route (s, d, s == 0 && d == 5);
    });
    ASSERT_GT (onlyA.getRMSLevel (0, 4800, 9600), 0.01f);
    EXPECT_TRUE (identical (cycleAndA, onlyA));
}

TEST_F (FxRackHost, DefaultGridRunsBothFiltersAndTheThreeStacks)
{
    const auto plain = render ([] (Rig& r) { r.set ("filter.0.on", 0.0f); });
    const auto first = render (useLowpass12);
    const auto second = render ([] (Rig& r)
    {
        r.set ("filter.0.on", 0.0f);
        r.set ("filter.1.on", 1.0f); // its default type: highpass
        r.set ("filter.1.res", 0.0f);
        r.set ("filter.1.cutoff", 0.6f);
    });
    const auto low = [] (const juce::AudioBuffer<float>& b) { return levelDb (b, 220.0, 12000, 16384); };
    const auto high = [] (const juce::AudioBuffer<float>& b) { return levelDb (b, 220.0 * 16, 12000, 16384); };
    EXPECT_LT (high (first), high (plain) - 20.0) << "FILTER01 is in the path";
    EXPECT_LT (low (second), low (plain) - 6.0) << "FILTER02 is in the path";

    // A DELAY as the only slot, placed in stack k by the stack bounds: its echo reaches
    // the output from every stack.
    struct Case { int stack; float bound0, bound1; };
    for (const auto& c : { Case { 0, 1, 1 }, Case { 1, 0, 1 }, Case { 2, 0, 0 } })
    {
        const auto echoed = render ([&] (Rig& r)
        {
            shortRelease (r);
            r.set ("filter.0.on", 0.0f);
            r.set ("fx.0.type", 1.0f / 25.0f);
            r.set ("fx.stackBound0", c.bound0 / 30.0f);
            r.set ("fx.stackBound1", c.bound1 / 30.0f);
        }, 57, 1440, 24000);
        EXPECT_GT (echoed.getRMSLevel (0, 12100, 1400), 0.01f) << "stack " << c.stack;
    }
}

TEST_F (FxRackHost, DelayOnTheFirstSlotEchoesAtItsTime)
{
    const auto dry = render (shortRelease, 57, 1440, 36000);
    const auto wet = render ([] (Rig& r)
    {
        shortRelease (r);
        r.set ("fx.0.type", 1.0f / 25.0f); // DELAY, TIME p0 at 0.5
    }, 57, 1440, 36000);

    // TIME 0.5: 0.001 + 1.999 * 0.5^3 = 0.2509 s.
    const int expected = (int) std::lround (0.250875 * rate);
    EXPECT_LT (dry.getRMSLevel (0, expected + 100, 1200), 1.0e-4f);
    EXPECT_GT (wet.getRMSLevel (0, expected + 100, 1200), 0.01f);
    const int lag = echoLag (wet, (int) (0.15 * rate), (int) (0.35 * rate));
    EXPECT_NEAR (lag / rate, 0.2509, 0.0005);
}
