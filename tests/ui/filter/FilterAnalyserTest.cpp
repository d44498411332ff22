// The filter panel's analyser: levels of known sines through the short and the long
// (bass) transform at several rates, the ring's counters across their wrap, the falling
// line and its peak hold, spectrogram rows by speed, silence, allocation-free ticks, and
// the section's switching of the processor's analysis tap and timer.
#include "engine/fx/FxRack.h"
#include "support/AllocCounter.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/Palette.h"
#include "ui/filter/FilterPanelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using varn::FilterSection;
using Analyser = FilterSection::Analyser;

constexpr double twoPi = 6.283185307179586;

// A tap that the test fills as the audio thread would.
struct Tap
{
    explicit Tap (uint32_t start = 0) { scope->writeCount = start; }
    void write (int count, double frequency, double rate, float amplitude = 1.0f)
    {
        uint32_t w = scope->writeCount.load();
        for (int i = 0; i < count; ++i, ++phase)
            scope->ring[(w++) % palix::SectionFilterScope::ringSize] = amplitude * (float) std::sin (twoPi * frequency * phase / rate);
        scope->writeCount = w;
    }
    std::unique_ptr<palix::SectionFilterScope> scope = std::make_unique<palix::SectionFilterScope>();
    double phase = 0.0;
};

int columnOf (double frequency, int columns)
{
    return (int) std::lround (std::log10 (frequency / 20.0) / 3.0 * (columns - 1));
}

float loudest (const std::vector<float>& v, int around, int reach = 3)
{
    float best = -1000.0f;
    for (int i = std::max (0, around - reach); i <= std::min ((int) v.size() - 1, around + reach); ++i)
        best = std::max (best, v[(size_t) i]);
    return best;
}

Analyser configured (int columns = 546, int rows = 190)
{
    Analyser a;
    a.configure (columns, rows);
    return a;
}
} // namespace

// A full-scale sine reads about 0 dB at its column, through the short transform (1 kHz)
// and the reassigned long one (100 Hz), at 44.1, 48 and 96 kHz.
TEST (FilterAnalyser, FullScaleSinesReadZeroDbAtTheirPitch)
{
    {
        // A tone on a bin of the 4096-point transform (85 x 48000 / 4096 Hz) reads 0 dB within a tenth.
        Tap tap;
        tap.write (40000, 85.0 * 48000.0 / 4096.0, 48000.0);
        auto a = configured();
        a.tick (*tap.scope, 48000.0, 1);
        EXPECT_NEAR (loudest (a.display, columnOf (996.0, a.columns)), 0.0f, 0.1f);
    }
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double frequency : { 1000.0, 100.0, 55.0, 5000.0 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, sine " + juce::String (frequency));
            Tap tap;
            tap.write (40000, frequency, rate);
            auto a = configured();
            a.tick (*tap.scope, rate, 3);
            const int at = columnOf (frequency, a.columns);
            // Within the Hann window's scalloping loss (1.42 dB between two bins).
            EXPECT_NEAR (loudest (a.spectrumColumn, at), 0.0f, 1.5f);
            EXPECT_NEAR (loudest (a.display, at), 0.0f, 1.5f);
            // Far from the tone the line is low.
            EXPECT_LT (a.display[(size_t) columnOf (frequency > 1000.0 ? 200.0 : 8000.0, a.columns)], -40.0f);
        }
}

// The counter is unsigned and wraps at 2^32; the ring wraps at 65536. A tick across both
// wraps counts the arrivals right, and the restart position hides older samples.
TEST (FilterAnalyser, CountersWrapSafely)
{
    Tap tap (0xffffffffu - 3000u);
    tap.write (2000, 1000.0, 48000.0);
    auto a = configured();
    a.setSpeed (1);
    a.tick (*tap.scope, 48000.0, 2); // primes
    EXPECT_EQ (a.rowsAdded, 1);
    tap.write (1200, 1000.0, 48000.0); // crosses the counter's wrap
    EXPECT_LT (tap.scope->writeCount.load(), 1000u);
    a.tick (*tap.scope, 48000.0, 2);
    EXPECT_EQ (a.rowsAdded, 3) << "1200 samples at 400 a row (MED at 48 kHz)";
    EXPECT_EQ (a.lastWriteCount, tap.scope->writeCount.load());

    // Restarted at the current counter: everything before reads as silence.
    a.reset();
    a.readPosition = tap.scope->writeCount.load();
    a.discardOlder = true;
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_LT (*std::max_element (a.spectrumColumn.begin(), a.spectrumColumn.end()), -90.0f);
}

// Hours after a restart the counter runs 2^31 and more past the restart position: the
// samples since are still read, not hidden as older ones. Counters start near their wrap.
TEST (FilterAnalyser, ARestartLongAgoHidesNothingNew)
{
    const uint32_t restart = 0xffffffffu - 5000u;
    Tap tap (restart);
    auto a = configured();
    a.readPosition = restart;
    a.discardOlder = true;
    const int at = columnOf (1000.0, a.columns);

    tap.write (70000, 1000.0, 48000.0); // more than the reachable history, across the counter's wrap
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_GT (loudest (a.spectrumColumn, at), -3.0f);

    // Continuous analysis until the counter lies half its range past the restart.
    tap.scope->writeCount = restart + 0x80000000u - 20000u;
    for (int t = 0; t < 3; ++t)
    {
        tap.write (16000, 1000.0, 48000.0);
        a.tick (*tap.scope, 48000.0, 1);
        EXPECT_GT (loudest (a.spectrumColumn, at), -3.0f) << t;
    }
    EXPECT_GT (tap.scope->writeCount.load() - restart, 0x80000000u);
}

TEST (FilterAnalyser, LineFallsAndPeaksHoldOneSecond)
{
    Tap tap;
    tap.write (40000, 1000.0, 48000.0);
    auto a = configured();
    a.setSpeed (2); // 30 frames a second
    a.tick (*tap.scope, 48000.0, 1);
    const size_t at = (size_t) columnOf (1000.0, a.columns);
    const float start = a.display[at];
    ASSERT_GT (start, -3.0f);

    // No new samples: the line falls 1.5 dB a tick, the peak holds 30 ticks, then falls too
    // but never below the line.
    for (int t = 1; t <= 30; ++t)
    {
        EXPECT_TRUE (a.tick (*tap.scope, 48000.0, 1));
        EXPECT_NEAR (a.display[at], start - 1.5f * (float) t, 1e-3f);
        EXPECT_FLOAT_EQ (a.peak[at], start) << t;
    }
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_NEAR (a.peak[at], start - 1.5f, 1e-3f);
    EXPECT_GE (a.peak[at], a.display[at]);
    EXPECT_EQ (a.rowsAdded, 0);
}

TEST (FilterAnalyser, RowsBySpeedAndQuietRowsOnABlankImage)
{
    Tap tap;
    auto a = configured (8, 8); // the smallest analyser still works
    EXPECT_EQ (a.columns, 8);
    Analyser tiny;
    tiny.configure (3, 2);
    EXPECT_EQ (tiny.columns, 8);
    EXPECT_EQ (tiny.rows, 8);

    // Silence into a blank image leaves it alone.
    tap.write (1000, 0.0, 48000.0, 0.0f);
    EXPECT_FALSE (a.tick (*tap.scope, 48000.0, 2));
    tap.write (1000, 0.0, 48000.0, 0.0f);
    EXPECT_FALSE (a.tick (*tap.scope, 48000.0, 2));
    EXPECT_EQ (a.rowsAdded, 0);

    // FAST at 48 kHz: a row every 200 samples, at most 8 a tick.
    tap.write (1000, 440.0, 48000.0);
    EXPECT_TRUE (a.tick (*tap.scope, 48000.0, 2));
    EXPECT_EQ (a.rowsAdded, 5);
    tap.write (5000, 440.0, 48000.0);
    a.tick (*tap.scope, 48000.0, 2);
    EXPECT_EQ (a.rowsAdded, 8);
    EXPECT_GT (a.image.getPixelAt (3, 7).getAlpha(), 0) << "the newest row is the bottom one";

    // Only the SPECTRUM bit: no rows and the image stays as it is.
    const auto before = a.image.createCopy();
    tap.write (1000, 440.0, 48000.0);
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_EQ (a.rowsAdded, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ (a.image.getPixelAt (x, y), before.getPixelAt (x, y));
}

TEST (FilterAnalyser, SilenceIsNotAnalysed)
{
    Tap tap;
    auto a = configured();
    a.tick (*tap.scope, 48000.0, 1);
    tap.write (45056, 0.0, 48000.0, 0.0f);
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_FALSE (a.silent) << "45056 quiet samples are not yet silence";
    tap.write (1, 0.0, 48000.0, 0.0f);
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_TRUE (a.silent);
    EXPECT_FLOAT_EQ (*std::max_element (a.spectrumColumn.begin(), a.spectrumColumn.end()), -100.0f);
    tap.write (100, 1000.0, 48000.0);
    a.tick (*tap.scope, 48000.0, 1);
    EXPECT_FALSE (a.silent);
}

TEST (FilterAnalyser, TicksAllocateNothing)
{
    Tap tap;
    auto a = configured();
    a.setFftIndex (3);
    tap.write (20000, 300.0, 96000.0);
    a.tick (*tap.scope, 96000.0, 3);
    varn::test::AllocationScope scope;
    for (int t = 0; t < 5; ++t)
    {
        tap.write (1600, 300.0, 96000.0);
        a.tick (*tap.scope, 96000.0, 3);
    }
    EXPECT_EQ (scope.count(), 0u);
}

//==============================================================================
// The analyser counts as showing only when the section and all its parents are visible.
class FilterSpectrum : public varn::test::FilterPanel
{
protected:
    FilterSpectrum() { host.setVisible (true); }
};

TEST_F (FilterSpectrum, TapAndTimerRunOnlyWhileShownWithAMode)
{
    auto& tap = p.getFilterScope();
    p.setSpecMode (0);
    section.timerCallback();
    EXPECT_FALSE (tap.enabled.load());
    EXPECT_FALSE (section.getSpecTimer().isTimerRunning());

    // The SPECTRUM key sets bit 1 and starts the analyser at 16 ms (FAST).
    section.getSpecToggle (0).mouseDown (varn::test::makeMouseEvent (section.getSpecToggle (0), { { 4.0f, 4.0f } }));
    EXPECT_EQ (p.getSpecMode(), 1);
    EXPECT_TRUE (tap.enabled.load());
    EXPECT_EQ (section.getSpecTimer().getTimerInterval(), 16);
    section.selectFilter (1);
    section.timerCallback();
    EXPECT_EQ (tap.filterIndex.load(), 1);

    // SPEED cycles FAST, MED, SLOW; the timer follows.
    auto& speed = section.getSpeedChip();
    EXPECT_EQ (speed.speedName(), "FAST");
    speed.mouseDown (varn::test::makeMouseEvent (speed, { { 30.0f, 5.0f } }));
    EXPECT_EQ (speed.speedName(), "MED");
    EXPECT_EQ (section.getSpecTimer().getTimerInterval(), 25);
    speed.mouseDown (varn::test::makeMouseEvent (speed, { { 30.0f, 5.0f } }));
    EXPECT_EQ (section.getSpecTimer().getTimerInterval(), 33);
    speed.mouseDown (varn::test::makeMouseEvent (speed, { { 30.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier }));
    EXPECT_EQ (speed.speedName(), "SLOW") << "the right button does nothing";

    // Hidden, the tap is off; shown again, back on at the next tick.
    section.setVisible (false);
    EXPECT_FALSE (tap.enabled.load());
    EXPECT_FALSE (section.getSpecTimer().isTimerRunning());
    section.setVisible (true);
    section.timerCallback();
    EXPECT_TRUE (tap.enabled.load());
    p.setSpecSpeed (0);
    p.setSpecMode (0);
}

TEST_F (FilterSpectrum, ClosingTheSectionSwitchesTheTapOff)
{
    p.setSpecMode (2);
    {
        FilterSection other (p);
        host.addAndMakeVisible (other);
        other.timerCallback();
        EXPECT_TRUE (p.getFilterScope().enabled.load());
    }
    EXPECT_FALSE (p.getFilterScope().enabled.load());
    p.setSpecMode (0);
}

TEST_F (FilterSpectrum, Gallery)
{
    hostSet ("filter.0.on", 1.0f);
    hostSet ("filter.0.cutoff", 0.6f);
    hostSet ("filter.0.res", 0.4f);
    auto& tap = p.getFilterScope();
    const auto feed = [&] (int ticks)
    {
        // A chord of partials, louder in the bass, for a picture with something in it.
        for (int t = 0; t < ticks; ++t)
        {
            uint32_t w = tap.writeCount.load();
            for (int i = 0; i < 800; ++i, ++w)
            {
                const double s = (double) w / 48000.0;
                tap.ring[w % palix::SectionFilterScope::ringSize] =
                    (float) (0.5 * std::sin (twoPi * 110.0 * s) + 0.25 * std::sin (twoPi * 330.0 * s)
                             + 0.1 * std::sin (twoPi * (1200.0 + 40.0 * t) * s) + 0.02 * std::sin (twoPi * 6000.0 * s));
            }
            tap.writeCount = w;
            section.analyserTick();
        }
    };
    for (int mode : { 1, 2, 3 })
    {
        p.setSpecMode (mode);
        section.timerCallback();
        feed (40);
        const char* names[] = { "", "spectrum", "spectrogram", "both" };
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("filter-analyser", names[mode], section, scale, varn::chassis).existsAsFile());
    }
    p.setSpecMode (0);
}
