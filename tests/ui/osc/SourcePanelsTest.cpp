// The NOISE, AUDIO IN, PLUCK and FORMANT panels: value texts, sketches read from the engine's
// own formulas with the live modulation applied, legends, tab clicks as one host gesture and
// one undo step, the sidechain status and meter, layout and tooltips.
#include "SourcePanelFixture.h"

#include "params/ParameterHelp.h"
#include "ui/osc/AudioInPanel.h"
#include "ui/osc/FormantPanel.h"
#include "ui/osc/NoisePanel.h"
#include "ui/osc/PluckPanel.h"

#include <cmath>

namespace
{
using varn::test::SourcePanelFixture;
using Rect = juce::Rectangle<int>;

// Most tests here follow one pattern: make() a panel, set parameters or live entries, then compare
// its legend, knobs, curve or pixels. Parameter changes show at once, while live entries count
// only after the poll's timerCallback(), called by hand. Each test gets a fresh processor, so undo
// counts start at zero and parameters at their defaults.
class SourcePanelsTest : public SourcePanelFixture
{
};

TEST_F (SourcePanelsTest, ValueTexts)
{
    struct Case
    {
        std::function<juce::String (double)> text;
        double x;
        const char* expected;
    };
    // Many cases sit on rounding edges. Tiny amounts such as 0.004 read as FLAT or OFF, not as a
    // signed zero; a gain of 0.5 reads "0" without a plus; vowel 2.5 rounds up to index 3, O,
    // while 1.4 goes down to 1, E.
    const Case cases[] = {
        { varn::crunchValueText, 0.0, "OFF" },      { varn::crunchValueText, 0.5, "1.5k" },
        { varn::crunchValueText, 1.0, "100" },      { varn::tiltValueText, 0.004, "FLAT" },
        { varn::tiltValueText, 0.25, "+25" },       { varn::tiltValueText, -0.4, "-40" },
        { varn::inGainValueText, 0.0, "0" },        { varn::inGainValueText, 0.5, "0" },
        { varn::inGainValueText, -6.0, "-6" },      { varn::inGainValueText, 6.0, "+6" },
        { varn::followValueText, 0.0, "OFF" },      { varn::followValueText, 0.5, "50" },
        { varn::pluckDecayValueText, 0.25, "250ms" }, { varn::pluckDecayValueText, 1.5, "1.5s" },
        { varn::pluckOffOrPercentText, 0.004, "OFF" }, { varn::pluckOffOrPercentText, 0.42, "42" },
        { varn::vowelLetterText, 2.5, "O" },        { varn::vowelLetterText, 1.4, "E" },
        { varn::formantShiftValueText, 0.0, "0" },  { varn::formantShiftValueText, 1.5, "+1.5" },
        { varn::formantShiftValueText, -2.0, "-2.0" }, { varn::breathValueText, 0.0, "OFF" },
        { varn::breathValueText, 0.3, "30" },
    };
    // The input is printed on failure, since the loop hides which case it was.
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.x), c.expected) << c.x;
}

//==============================================================================
TEST_F (SourcePanelsTest, NoiseSketchFollowsTheEngineFormulas)
{
    // The tilt shelf around middle C (full tilt cuts 24 dB below it).
    EXPECT_NEAR (varn::noiseTiltShelfDb (20.0f, 1.0f), -20.1f, 0.05f);
    // The figures are those of a first-order shelf with its corner at 261.63 Hz. At the corner the
    // power is (1 + 0.004) / 2, where 0.004 is -24 dB as a power ratio, giving -3 dB. Far below,
    // at 2 Hz, almost the full cut is reached.
    EXPECT_NEAR (varn::noiseTiltShelfDb (100.0f, 1.0f), -8.8f, 0.05f);
    EXPECT_NEAR (varn::noiseTiltShelfDb (261.63f, 1.0f), -3.0f, 0.05f);
    EXPECT_NEAR (varn::noiseTiltShelfDb (1000.0f, 1.0f), -0.3f, 0.05f);
    EXPECT_NEAR (varn::noiseTiltShelfDb (2.0f, 1.0f), -24.0f, 0.1f);
    // 261.63 squared over 100 is about 684 Hz, as many octaves above the corner as 100 Hz is below
    // it, so negative tilt must cut the same amount there.
    EXPECT_NEAR (varn::noiseTiltShelfDb (261.63f * 261.63f / 100.0f, -1.0f), -8.8f, 0.05f); // mirrored
    // A tilt this small skips the filter altogether, hence the exact comparison with zero.
    EXPECT_EQ (varn::noiseTiltShelfDb (20.0f, 0.001f), 0.0f);

    EXPECT_FLOAT_EQ (varn::noiseSketchDb (0, 0.0f, 0.0f, 50.0f), 0.0f);           // WHITE is flat
    // BLUE rises 3 dB per octave from 0 dB at 1 kHz: 3 * log2 (20) = 12.97. PINK falls at the same
    // rate.
    EXPECT_NEAR (varn::noiseSketchDb (3, 0.0f, 0.0f, 20000.0f), 12.97f, 0.01f);   // BLUE at 20 kHz
    EXPECT_NEAR (varn::noiseSketchDb (1, 0.0f, 0.0f, 2000.0f), -3.0f, 1.0e-4f);   // PINK an octave up
    // Above half the hold rate the curve shows the folded image under the sinc roll-off.
    const float R = 1000.0f, f = 800.0f;
    // z is 0.8 pi here, so the sinc factor is 0.588 / 2.513 = 0.234, about -12.6 dB.
    const float z = juce::MathConstants<float>::pi * f / R;
    EXPECT_NEAR (varn::noiseSketchDb (2, R, 0.0f, f),
                 20.0f * std::log10 (std::abs (std::sin (z) / z)) - 6.0f * std::log2 ((800.0f + 250.0f) / 1000.0f) + 3.0f,
                 1.0e-4f);
    // The axis is logarithmic from 20 Hz to 20 kHz: log10 (100 / 20) / 3 = 0.233, and 6 + 248 *
    // 0.233 = 63.8.
    EXPECT_NEAR (6.0f + 248.0f * varn::noiseLogX (100.0f), 63.8f, 0.05f); // where CRUNCH 1 starts the zone
}

TEST_F (SourcePanelsTest, NoiseLegendAndLiveModulation)
{
    auto& noise = make<varn::NoisePanel>();
    EXPECT_EQ (noise.legendText(), utf8 ("WHITE \xc2\xb7 FLAT"));

    setPlain ("op.A.ncolour", 1.0f);
    setPlain ("op.A.tilt", 0.25f);
    setPlain ("op.A.crunch", 0.5f);
    EXPECT_EQ (noise.legendText(), utf8 ("PINK \xc2\xb7 -3 dB/OCT \xc2\xb7 TILT +25% \xc2\xb7 S&H 1.5k"));
    // The two thresholds differ: a tilt of 0.004 is named FLAT, but a crunch of 0.01 is already on
    // and shows its hold rate.
    setPlain ("op.A.tilt", 0.004f);
    setPlain ("op.A.crunch", 0.01f);
    EXPECT_EQ (noise.legendText(), utf8 ("PINK \xc2\xb7 -3 dB/OCT \xc2\xb7 TILT FLAT \xc2\xb7 S&H 20.9k"));
    setPlain ("op.A.crunch", 1.0f);
    EXPECT_TRUE (noise.legendText().endsWith ("S&H 100"));

    // Live modulation moves the sketch and the knob ring, not the parameter.
    setPlain ("op.A.crunch", 0.0f);
    // With both parameters at zero, the effective values below are the live offsets alone: 0 + 0.5
    // for crunch and 0 - 0.25 * 2 = -0.5 for tilt.
    setPlain ("op.A.tilt", 0.0f);
    setLive (0, 0, 0.5f);
    setLive (0, 1, -0.25f); // two units per unit of the -1..1 range
    noise.getPoll().timerCallback();
    EXPECT_FLOAT_EQ (noise.effectiveCrunch(), 0.5f);
    EXPECT_FLOAT_EQ (noise.effectiveTilt(), -0.5f);
    EXPECT_EQ (plain ("op.A.crunch"), 0.0f);
    // The knob's text is made from the parameter, so it stays OFF while the sketch and legend
    // move.
    EXPECT_EQ (noise.getCrunchKnob().textForValue (plain ("op.A.crunch")), "OFF");
    EXPECT_TRUE (noise.legendText().contains ("TILT -50%"));

    // Zone and label: amber appears where the hold aliases (operator C draws in blue).
    auto& blue = make<varn::NoisePanel> (2);
    setLive (2, 0, 0.5f);
    blue.getPoll().timerCallback();
    // Paints the panel afresh on each call and counts amber pixels in one part of the sketch. A
    // hold rate of 1.5k lies at about x 6 + 248 * 0.625 = 161, so the scan from x 155 takes in the
    // zone's start.
    const auto amberPixels = [&] {
        const auto image = varn::test::paintComponentToImage (blue, 1.0f, varn::chassis);
        int n = 0;
        for (int y = 34; y < 34 + 63; ++y)
            for (int x = 155; x < 254; ++x)
            {
                // Amber has red and green well above blue; the blue curve of operator C fails both
                // conditions, so it cannot be counted by mistake.
                const auto c = image.getPixelAt (x, y);
                n += c.getRed() > c.getBlue() + 40 && c.getGreen() > c.getBlue() + 20 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT (amberPixels(), 30);
    setLive (2, 0, 0.0f);
    blue.getPoll().timerCallback();
    EXPECT_EQ (amberPixels(), 0);
}

TEST_F (SourcePanelsTest, TabClicksAreOneGestureAndOneStep)
{
    auto& noise = make<varn::NoisePanel> (1);
    // A click on the lit tab changes nothing and must not leave an empty undo step.
    press (noise, { 50.0f, 5.0f }); // WHITE, already lit
    press (noise, { 150.0f, 16.0f }); // below the strip
    EXPECT_EQ (steps(), 0);
    // (150 - 44) / 54 is 1.96, so this hits tab 1, PINK.
    press (noise, { 150.0f, 5.0f });
    EXPECT_EQ (plain ("op.B.ncolour"), 1.0f);
    EXPECT_EQ (noise.getColour(), 1);
    EXPECT_EQ (steps(), 1);

    move (noise, { 250.0f, 5.0f });
    EXPECT_EQ (noise.getHoveredTab(), 3);
    noise.mouseExit (varn::test::makeMouseEvent (noise, { { 300.0f, 50.0f } }));
    EXPECT_EQ (noise.getHoveredTab(), -1);

    // The undo history belongs to the processor and not to the panel, so the count goes on from 1
    // to 2.
    auto& pluck = make<varn::PluckPanel> (2);
    press (pluck, { 150.0f, 5.0f });
    EXPECT_EQ (plain ("op.C.pexcite"), 2.0f);
    EXPECT_EQ (steps(), 2);

    // FORMANT decides by the raw vowel: the lit tab of 2.3 (I) still snaps to the pure vowel.
    setPlain ("op.D.vowel", 2.3f);
    auto& formant = make<varn::FormantPanel> (3);
    EXPECT_EQ (formant.litTab(), 2);
    // 2.3 rounds to tab 2, which is therefore lit, yet the value differs from 2.0 and the click
    // has to write it. Comparing tab numbers instead would ignore the click.
    press (formant, { 110.0f, 5.0f });
    EXPECT_EQ (plain ("op.D.vowel"), 2.0f);
    // Taken after the first click, so the check holds whatever the steps above added; a second
    // click on the now exact vowel adds none.
    const int before = steps();
    press (formant, { 110.0f, 5.0f });
    EXPECT_EQ (steps(), before);
}

TEST_F (SourcePanelsTest, LayoutAndTooltips)
{
    auto& noise = make<varn::NoisePanel>();
    EXPECT_EQ (noise.getCrunchKnob().getBounds(), Rect (266, 26, 52, 58));
    EXPECT_EQ (noise.getTiltKnob().getBounds(), Rect (326, 26, 52, 58));
    // Regions without a label share the empty key, where the first one wins; here that is the
    // spectrum sketch. A label that is not found gives an empty text, not an error.
    auto tips = regionTips (noise);
    EXPECT_EQ (tips["BROWN"], varn::tooltipForParameter ("op.A.ncolour", nullptr));
    EXPECT_TRUE (tips["BROWN"].startsWith ("OSC A NOISE COLOUR"));
    EXPECT_TRUE (tips[""].startsWith (utf8 ("NOISE SPECTRUM \xe2\x80\x94 a sketch")));
    EXPECT_EQ (noise.tooltipAt ({ 100, 60 }), tips[""]);

    auto& pluck = make<varn::PluckPanel> (1);
    // Four knobs of 46 fill x 200 to 384, which is exactly the panel's right edge.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (pluck.getKnob (i).getBounds(), Rect (200 + 46 * i, 26, 46, 58));
    EXPECT_TRUE (regionTips (pluck)["WAVE"].startsWith ("OSC B PLUCK EXCITE"));

    auto& formant = make<varn::FormantPanel> (2);
    EXPECT_EQ (formant.getKnob (3).getBounds(), Rect (337, 26, 46, 58));
    // A vowel tab has a tip of its own, unlike the NOISE and PLUCK tabs, which show their
    // parameter's help.
    EXPECT_EQ (regionTips (formant)["O"],
               utf8 ("VOWEL O \xe2\x80\x94 set the VOWEL to this one (the VOWEL knob morphs between them \xe2\x80\x94 "
                     "drop a MOD on it for vowel sweeps)"));
    EXPECT_EQ (formant.getKnob (0).getCaption(), "Vowel");
}

//==============================================================================
TEST_F (SourcePanelsTest, AudioInStatusMeterAndNoSignal)
{
    auto& in = make<varn::AudioInPanel>();
    EXPECT_EQ (in.getSidechainChannels(), 0);
    EXPECT_EQ (in.statusText(), "SIDECHAIN: NOT CONNECTED");
    EXPECT_EQ (in.getGainKnob().getBounds(), Rect (266, 26, 52, 58));
    in.syncMeterTimer();
    EXPECT_TRUE (in.isTimerRunning()) << "the panel shows, so its meter runs once synced";

    // Input bus 0 carries the sidechain. The panel takes up the new channel count on its next
    // tick, not when the layout changes.
    ASSERT_TRUE (proc().getBus (true, 0)->setCurrentLayout (juce::AudioChannelSet::mono()));
    in.timerCallback();
    EXPECT_EQ (in.getSidechainChannels(), 1);
    EXPECT_EQ (in.statusText(), utf8 ("SIDECHAIN: MONO \xc2\xb7 NO SIGNAL")) << "silence at the start counts at once";

    proc().sidechainMeter.store (0.5f);
    proc().sidechainPeak.store (0.8f);
    in.timerCallback();
    EXPECT_EQ (in.statusText(), "SIDECHAIN: MONO");
    // Levels are held in steps of 1/480: 0.5 * 480 = 240 and 0.8 * 480 = 384.
    EXPECT_EQ (in.getLevelSteps(), 240);
    EXPECT_EQ (in.getPeakSteps(), 384);
    writePanelGallery ("audio-in-mono-signal", in, varn::oscSource::audioIn, 2.0f);

    proc().sidechainMeter.store (0.0f);
    proc().sidechainPeak.store (0.0f);
    // Once a signal has been heard, short pauses must not raise the warning: 59 silent ticks leave
    // it off and the 60th turns it on.
    for (int i = 0; i < 59; ++i)
        in.timerCallback();
    EXPECT_FALSE (in.hasNoSignal());
    in.timerCallback();
    EXPECT_TRUE (in.hasNoSignal());
    writePanelGallery ("audio-in-no-signal", in, varn::oscSource::audioIn, 1.0f);

    ASSERT_TRUE (proc().getBus (true, 0)->setCurrentLayout (juce::AudioChannelSet::stereo()));
    // A single tick with level clears the warning at once; only its return is delayed.
    proc().sidechainMeter.store (0.2f);
    in.timerCallback();
    EXPECT_EQ (in.statusText(), "SIDECHAIN: STEREO");

    // The readout with live modulation: IN GAIN moves by 48 dB per unit. It sits under the dB
    // scale's labels (which end at y 58), not across them.
    const auto unmodulated = varn::test::paintComponentToImage (in, 2.0f);
    setPlain ("op.A.ingain", 3.0f);
    setLive (0, 2, 0.25f);
    setLive (0, 3, 0.5f);
    // 3 dB + 0.25 * 48 = 15 dB, and FOLLOW goes from 0 to 0.5.
    in.getPoll().timerCallback();
    EXPECT_EQ (in.liveReadout(), utf8 ("GAIN 15.0 dB \xc2\xb7 FOLLOW 50%"));
    const auto modulated = varn::test::paintComponentToImage (in, 2.0f);
    juce::Rectangle<int> readout;
    // Grows a box around every pixel that changed. Pictures are at scale 2, so x stops at 2 * 260,
    // left of the knobs, whose own change would otherwise count. A summed difference up to 24 is
    // taken as noise.
    for (int y = 0; y < modulated.getHeight(); ++y)
        for (int x = 0; x < 2 * 260; ++x)
        {
            const auto a = unmodulated.getPixelAt (x, y), b = modulated.getPixelAt (x, y);
            if (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue()) > 24)
                readout = readout.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : readout.getUnion ({ x, y, 1, 1 });
        }
    ASSERT_FALSE (readout.isEmpty());
    // In picture pixels the box must lie between 118 and 144, that is y 59 to 72 in the panel.
    EXPECT_GE (readout.getY(), 2 * 59);
    EXPECT_LE (readout.getBottom(), 2 * 72);
    writePanelGallery ("audio-in-stereo-live", in, varn::oscSource::audioIn, 2.0f);

    auto tips = regionTips (in);
    // Two missing labels would also compare equal, as both give an empty text; the check after
    // this one rules that out.
    EXPECT_EQ (tips["INPUT BUS"], tips["SIDECHAIN"]);
    EXPECT_TRUE (tips["SIDECHAIN"].startsWith (utf8 ("SIDECHAIN \xe2\x80\x94 the audio this osc plays")));

    host->setVisible (false);
    in.syncMeterTimer();
    EXPECT_FALSE (in.isTimerRunning());
}

//==============================================================================
TEST_F (SourcePanelsTest, PluckReadsTheEngineString)
{
    // The string is tuned so that its fundamental falls 60 dB in DECAY seconds at C4.
    for (float d : { 0.3f, 1.5f, 6.0f })
        EXPECT_NEAR (varn::pluckT60 (d, 0.5f, 1), d, d * 0.02f) << d;
    // Damping lets the highs die first, less so when bright.
    EXPECT_LT (varn::pluckT60 (1.5f, 0.1f, 8), 0.5f * varn::pluckT60 (1.5f, 0.1f, 1));
    EXPECT_GT (varn::pluckT60 (1.5f, 1.0f, 8), varn::pluckT60 (1.5f, 0.1f, 8));
    // Stiffness makes the 8th harmonic sharp.
    EXPECT_NEAR (varn::pluckStretchCents (1.5f, 0.5f, 0.0f), 0.0f, 0.5f);
    // Only the order and a minimum of one cent are pinned, so the exact curve of the stretch stays
    // free.
    const float some = varn::pluckStretchCents (1.5f, 0.5f, 0.3f), more = varn::pluckStretchCents (1.5f, 0.5f, 1.0f);
    EXPECT_GT (some, 1.0f);
    EXPECT_GT (more, some);

    auto& pluck = make<varn::PluckPanel>();
    setPlain ("op.A.ppick", 0.0f);
    // The picking point runs from 8 + 0.015 * 180 = 10.7, just off the string's end, to 8 + 0.5 *
    // 180 = 98, its middle.
    EXPECT_NEAR (pluck.pickX(), 10.7f, 1.0e-4f);
    setPlain ("op.A.ppick", 1.0f);
    EXPECT_NEAR (pluck.pickX(), 98.0f, 1.0e-4f);

    // A stretch this small is left out of the legend instead of being shown as zero cents.
    setPlain ("op.A.pstretch", 0.004f);
    EXPECT_FALSE (pluck.legendText().contains (utf8 ("\xc2\xa2")));
    EXPECT_TRUE (pluck.legendText().startsWith (utf8 ("NOISE \xc2\xb7 C4 T60 ")));
    setPlain ("op.A.pstretch", 0.5f);
    // 1.5 and 0.5 are the decay and brightness of the untouched panel. The expected cents come
    // from the same function the sketch uses, so this checks that the legend passes on the right
    // values and rounds them.
    const auto cents = juce::String (std::lround (varn::pluckStretchCents (1.5f, 0.5f, 0.5f)));
    EXPECT_TRUE (pluck.legendText().endsWith (utf8 (" +") + cents + utf8 ("\xc2\xa2"))) << pluck.legendText();

    // DECAY modulation is added in the skewed space: an offset of 0.5 from 1.5 s (the middle) ends at 20 s.
    setLive (0, 4, 0.5f);
    pluck.getPoll().timerCallback();
    EXPECT_NEAR (pluck.effective().decay, 20.0f, 1.0e-3f);
    EXPECT_NEAR (plain ("op.A.pdecay"), 1.5f, 1.0e-5f);

    // A decay line falls from the box's top-left to the floor at t = T, then runs along it.
    const auto line = varn::PluckPanel::decayLinePath ({ 8.0f, 62.0f, 180.0f, 35.0f }, 1.0f, 0.5f);
    const auto bounds = line.getBounds();
    EXPECT_NEAR (bounds.getY(), 62.0f, 1.0e-4f);
    EXPECT_NEAR (bounds.getBottom(), 97.0f, 1.0e-4f);
    EXPECT_NEAR (bounds.getRight(), 188.0f, 1.0e-4f);
}

TEST_F (SourcePanelsTest, FormantLegendsFromTheEngineBands)
{
    auto& formant = make<varn::FormantPanel>();
    // In vowel order. Frequencies from 1 kHz up are shortened to one decimal and a k, those below
    // are written out in Hz.
    const char* legends[] = { "A \xc2\xb7 F1 730 \xc2\xb7 F2 1.1k", "E \xc2\xb7 F1 530 \xc2\xb7 F2 1.8k",
                              "I \xc2\xb7 F1 270 \xc2\xb7 F2 2.3k", "O \xc2\xb7 F1 570 \xc2\xb7 F2 840",
                              "U \xc2\xb7 F1 300 \xc2\xb7 F2 870" };
    for (int v = 0; v < 5; ++v)
    {
        setPlain ("op.A.vowel", (float) v);
        EXPECT_EQ (formant.legendText(), utf8 (legends[v]));
        EXPECT_EQ (formant.litTab(), v);
    }

    setPlain ("op.A.vowel", 2.5f);
    EXPECT_EQ (formant.litTab(), 3);
    EXPECT_EQ (formant.getKnob (0).textForValue (2.5), "O");

    setPlain ("op.A.vowel", 0.0f);
    setPlain ("op.A.fshift", 12.0f);
    // 12 semitones double each band: 730 becomes 1460, shown as 1.5k.
    EXPECT_NEAR (formant.firstFormants().first, 1460.0f, 1.0f);
    EXPECT_EQ (formant.legendText(), utf8 ("A \xc2\xb7 F1 1.5k \xc2\xb7 F2 2.2k \xc2\xb7 +12.0st"));
    // 0.04 would print as +0.0st, so the shift is dropped from the legend.
    setPlain ("op.A.fshift", 0.04f);
    EXPECT_FALSE (formant.legendText().contains ("st"));

    // RES narrows the peaks without moving them.
    setPlain ("op.A.fshift", 0.0f);
    setPlain ("op.A.fres", 0.0f);
    const auto wide = formant.responseDb();
    setPlain ("op.A.fres", 1.0f);
    const auto narrow = formant.responseDb();
    EXPECT_NEAR (formant.firstFormants().first, 730.0f, 1.0f);
    // Starting from 0 dB, these find the deepest valley of each curve. Narrower peaks overlap
    // less, so the valleys between them must drop by more than 6 dB.
    float wideMin = 0.0f, narrowMin = 0.0f;
    for (size_t j = 0; j < wide.size(); ++j)
    {
        wideMin = std::min (wideMin, wide[j]);
        narrowMin = std::min (narrowMin, narrow[j]);
    }
    EXPECT_LT (narrowMin, wideMin - 6.0f);

    // Live VOWEL moves the lit tab and the curve, not the parameter; BREATH changes no sketch.
    setLive (0, 17, 0.5f);
    formant.getPoll().timerCallback();
    EXPECT_EQ (formant.litTab(), 2);
    EXPECT_EQ (plain ("op.A.vowel"), 0.0f);
    const auto before = formant.responseDb();
    setPlain ("op.A.breath", 1.0f);
    // The curves must match exactly, point by point, with the live vowel still applied to both.
    EXPECT_EQ (formant.responseDb(), before);
}
} // namespace
