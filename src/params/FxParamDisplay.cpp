/*
 * Translates between an FX slot's normalised 0..1 parameters and what the user reads or types.
 * fxParamDisplay picks a rule (unit, mapping, name list) from the type, the index and the slot's
 * mode parameters; fxParamValueText and fxParamValueFromText both start from that rule, so
 * changing one changes display and entry together. Numeric entry has no hand-written inverses:
 * invertFxMapping searches the display mapping itself. Captions take a separate path through
 * captionRow, which repeats the mode tests of the number rules, so the two must be kept in step.
 * withFxParamText ties the text functions to a JUCE parameter.
 */
#include "params/FxParamDisplay.h"
#include "params/FxCaptionRows.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace palix;

//==============================================================================
// Names

const juce::StringArray& offOnNames()
{
    // A function-local static is built on first use and lives until the program ends, so rules can
    // keep a pointer to it and initialisation order between files does not matter.
    static const juce::StringArray names { "OFF", "ON" };
    return names;
}

const juce::StringArray& offPhaseNames()
{
    static const juce::StringArray names { "OFF", "PHASE" };
    return names;
}

//==============================================================================
// Captions

constexpr const auto& mainRows = fxcaptions::mainRows;
// Binding by reference keeps the ten-entry array type and reads the shared table instead of a
// copy.
constexpr const auto& reverbIrRow = fxcaptions::reverbIrRow;
constexpr const auto& degradeTapeRow = fxcaptions::degradeTapeRow;
constexpr const auto& filterModeRow = fxcaptions::filterModeRow;
constexpr const auto& gaterStepsRow = fxcaptions::gaterStepsRow;
constexpr const auto& pitchShiftRow = fxcaptions::pitchShiftRow;
constexpr const auto& stutterFreeRow = fxcaptions::stutterFreeRow;
constexpr const auto& resonatorFreeRow = fxcaptions::resonatorFreeRow;

// True when the filter type replaces the usual slope list with a list of its own. The test
// compares addresses, not contents, so it relies on filterSlopeOptions returning the very object
// filterSlopeNameList returns for ordinary types.
bool hasOwnModeList (float p0)
{
    return &filterSlopeOptions (decodeFilterType (p0)) != &filterSlopeNameList();
}

//==============================================================================
// Display mappings: the value is first limited to 0..1 (a value that is not a number
// counts as 0), then mapped.

float lim (double p)
{
    // Written as a negated comparison because every comparison with NaN is false; p <= 0.0 would
    // let NaN through.
    if (! (p > 0.0))
        return 0.0f;

    return (float) std::min (p, 1.0);
}

// The floor of 1e-6 stops the result at -120 dB and keeps log10 away from zero.
double dbOf (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-6)); }

// Adapts a float mapping of the engine to the double signature the rules take. The function is a
// template argument, so each use becomes an ordinary function without stored state, and its input
// is limited to 0..1 first.
template <float (*Fn) (float)>
double mapped (double p) { return (double) Fn (lim (p)); }

// Flat from 0.95 upwards, so typing 95% lands in the middle of that stretch, near 0.975.
double delayFeedback (double p) { return std::min ((double) lim (p), 0.95); }
// 800 Hz to 18 kHz on an exponential curve; the middle is about 3.8 kHz.
double delayHiCut (double p) { return 800.0 * std::pow (22.5, (double) lim (p)); }
double phaserStages (double p) { return (double) fx::phaserStageCount (lim (p)); }
double distortionDrive (double p) { const double x = lim (p); return dbOf (1.0 + 31.0 * x * x * x); }
double bipolarUnit (double p) { return 2.0 * lim (p) - 1.0; }
// The exponent runs from -0.3 to 0.3, which is -6 to +6 dB with 0 dB in the middle.
double outSixDb (double p) { return dbOf (std::pow (10.0, (2.0 * lim (p) - 1.0) * 0.3)); }
double distortionPostFilter (double p) { return 2000.0 * std::pow (9.0, (double) lim (p)); }
double compressorThreshold (double p) { return 48.0 * lim (p) - 48.0; }
double kneeDb (double p) { return 12.0 * lim (p); }
double bipolar12 (double p) { return (2.0 * lim (p) - 1.0) * 12.0; }
double tapeWow (double p) { const double x = lim (p); return 1.6 * x * x; }
double tapeFlutter (double p) { const double x = lim (p); return 0.4 * x * x; }
// Falls from 16 to 1 as the value rises, 12.25 at 0.5; invertFxMapping has to handle such
// decreasing curves.
double crushBits (double p) { const double x = lim (p); return 16.0 - 15.0 * x * x; }
// Whole steps from 1 to 64: at 0.5 the product is 7.875, cut to 7, giving 8.
double crushDivisor (double p) { const double x = lim (p); return 1.0 + std::trunc (63.0 * x * x * x); }
// 20 Hz to 20 kHz, about 632 Hz in the middle; the EQ frequency uses the same curve.
double filterCutoff (double p) { return 20.0 * std::pow (1000.0, (double) lim (p)); }
double bipolar15 (double p) { return (2.0 * lim (p) - 1.0) * 15.0; }
// 0.1 to 10, with a Q of 1 exactly in the middle.
double eqQ (double p) { return 0.1 * std::pow (100.0, (double) lim (p)); }
double ringFreq (double p) { return 20.0 * std::pow (250.0, (double) lim (p)); }
double halfTurn (double p) { return 0.5 * 360.0 * lim (p); }
double limiterThreshold (double p) { return 24.0 * lim (p) - 24.0; }
// 20 ms to 0.8 s.
double limiterRelease (double p) { return 0.02 * std::pow (40.0, (double) lim (p)); }
double limiterCeiling (double p) { return 12.0 * lim (p) - 12.0; }
double doubled (double p) { return 2.0 * lim (p); }
// Any lower result of the engine's gain function is raised to -100 dB, which bounds the displayed
// range from below.
double utilityGain (double p) { return std::max ((double) fx::utilityGainDb (lim (p)), -100.0); }
double gaterOffset (double p) { return std::rint ((lim (p) - 0.5) * 16.0); } // ties to even
double gaterSwing (double p) { return (lim (p) - 0.5) * 2.0; }
double transientOut (double p) { return (2.0 * lim (p) - 1.0) * 6.0; }
// -70 to -6 dB.
double gateThreshold (double p) { return 64.0 * lim (p) - 70.0; }
double saturatorDrive (double p) { const double x = lim (p); return dbOf (1.0 + 15.0 * x * x); }
// Each whole semitone covers a stretch of input values, and invertFxMapping returns the middle of
// that stretch.
double pitchSemitones (double p) { return std::round ((2.0 * lim (p) - 1.0) * 12.0); }
double pitchFine (double p) { return (2.0 * lim (p) - 1.0) * 100.0; }
double exciterDrive (double p) { return dbOf (std::pow (16.0, 2.0 * lim (p) - 1.0)); }
double bipolar18 (double p) { return (2.0 * lim (p) - 1.0) * 18.0; }
double stutterGate (double p) { return 0.05 + 0.95 * lim (p); }
double stutterDecay (double p) { return -12.0 * lim (p); }
double stutterPitch (double p) { return std::round ((lim (p) - 0.5) * 24.0); }
// The cap at 0.999 keeps a full-scale value in the last step: 5.994 floors to 5, whereas 6 would
// lie past the six rate names. The factors in this and the next two mappings must equal the list
// lengths in fxStepValueNames.
double stutterRateStep (double p) { return std::floor (std::min ((double) lim (p), 0.999) * 6.0); }
double stutterOffsetStep (double p) { return std::floor (std::min ((double) lim (p), 0.999) * 16.0); }
double stutterLengthStep (double p) { return std::floor (std::min ((double) lim (p), 0.999) * 10.0); }
// Below 0.01 the result is the marker -999, paired with the decibelsOrOff unit; from 0.01 to 1 it
// runs from -60 to 0 dB, so 0.505 gives -30. The marker lies below the range, which keeps the
// curve rising as invertFxMapping requires.
double dynamicsGate (double p) { return p < 0.01 ? -999.0 : (lim (p) - 0.01) * 60.0 / 0.99 - 60.0; }
double bipolar24Db (double p) { return (2.0 * lim (p) - 1.0) * 24.0; }
double dynamicsThreshold (double p) { return 60.0 * lim (p) - 60.0; }
// From 0.97 up the result is the marker 999, paired with the timeOrFreeze unit. Below that the
// time grows from 0.05 s to about 10.2 s, and the marker being larger keeps the curve rising.
double resonatorDecay (double p) { const double x = lim (p); return x >= 0.97 ? 999.0 : 0.05 * std::pow (240.0, x); }
double resonatorFine (double p) { return (lim (p) - 0.5) * 100.0; }
// Note numbers 12 to 96. Subtracting 0.5 makes the centre of each of the 85 segments give a whole
// note: (42 + 0.5) / 85 yields 42 + 12 = 54.
double resonatorNote (double p) { return std::min (std::max (85.0 * lim (p) - 0.5, 0.0), 84.0) + 12.0; }

// A rule without a mapping shows the stored value as it is, and names matter only for the choice
// and step units.
FxParamDisplay rule (int unit, FxDisplayMap map = nullptr, const juce::StringArray* names = nullptr)
{
    return { unit, map, names };
}

// Step 7 of the display rule: the mapped number of a type's parameter.
FxParamDisplay numberRule (const FxParamContext& c, int index)
{
    using namespace fxtype;
    using namespace fxunit;

    // An index without a case of its own leaves the switch and gets the percent rule at the end,
    // as chorus FEEDBACK does.
    switch (c.type)
    {
        case delay:
            switch (index)
            {
                case 0: return rule (fxunit::time, mapped<fx::delayTimeSeconds>);
                case 1: return rule (percent, delayFeedback);
                case 2: return rule (hz, delayHiCut);
                case 9: return rule (fxunit::time, mapped<fx::delayPredelaySeconds>);
                default: break;
            }
            break;

        case reverb:
            if (index == 4 && ! isReverbIrMode (c.p5))
                return rule (fxunit::time, mapped<fx::reverbPredelaySeconds>);
            break;

        case chorus:
            switch (index)
            {
                case 0: return rule (adaptiveHz, mapped<fx::chorusRateHz>);
                case 1: return rule (fxunit::time, mapped<fx::chorusDepthSeconds>);
                case 4: return rule (fxunit::time, mapped<fx::chorusOffsetSeconds>);
                default: break;
            }
            break;

        case phaser:
            switch (index)
            {
                case 0: return rule (adaptiveHz, mapped<fx::phaserRateHz>);
                case 3: return rule (integer, phaserStages);
                case 4: return rule (hz, mapped<fx::phaserCenterHz>);
                default: break;
            }
            break;

        case flanger:
            switch (index)
            {
                case 0: return rule (adaptiveHz, mapped<fx::flangerRateHz>);
                case 3: return rule (fxunit::time, mapped<fx::flangerDelaySeconds>);
                default: break;
            }
            break;

        case distortion:
            switch (index)
            {
                // This switch has no entry in varn::fxChoiceValueNames, so its name list is
                // attached here; fxChoiceIndex and fxChoiceValue have matching branches for it.
                case 9: return rule (fxUnitChoice, nullptr, &offPhaseNames());
                case 0: return rule (decibels, distortionDrive);
                case 1: return rule (signedPercent, bipolarUnit);
                case 3: return rule (decibels, outSixDb);
                case 4: return rule (hz, mapped<fx::distortionPreFiltHz>);
                case 5: return rule (hz, distortionPostFilter);
                default: break;
            }
            break;

        case compression:
            switch (index)
            {
                case 0: return rule (decibels, compressorThreshold);
                case 1: return rule (ratio, mapped<fx::compressorRatio>);
                case 2: return rule (fxunit::time, mapped<fx::attackSeconds>);
                case 3: return rule (fxunit::time, mapped<fx::releaseSeconds>);
                case 4: return rule (plainDecibels, kneeDb);
                case 5: return rule (decibels, bipolar12);
                default: break;
            }
            break;

        case degrade:
            // Parameter 9 selects the engine, and the same index then means something else: 3 is
            // DROPOUTS in tape mode and AM DEPTH in the other. The test must agree with the one in
            // captionRow.
            if (decodeSwitch (c.p9))
            {
                switch (index)
                {
                    case 3: return rule (perSecond, mapped<fx::degradeRateHz>);
                    case 4: return rule (decibels, mapped<fx::degradeLevelDb>);
                    case 5: return rule (percent2, tapeWow);
                    case 6: return rule (percent2, tapeFlutter);
                    case 8: return rule (hz, mapped<fx::tapeAgeHz>);
                    default: break;
                }
            }
            else
            {
                switch (index)
                {
                    case 0: return rule (bits, crushBits);
                    case 1: return rule (divisor, crushDivisor);
                    case 2: return rule (adaptiveHz, mapped<fx::amFreqHz>);
                    default: break;
                }
            }
            break;

        case convolution:
            if (index == 5)
                return rule (fxunit::time, mapped<fx::reverbPredelaySeconds>);
            break;

        case filter:
            if (index == 1)
                return rule (hz, filterCutoff);
            break;

        case eq:
            switch (index)
            {
                case 0: return rule (hz, filterCutoff);
                case 1:
                case 3: return rule (decibels, bipolar15);
                case 2: return rule (plainNumber, eqQ);
                default: break;
            }
            break;

        case ringmod:
            switch (index)
            {
                case 0: return rule (hz, ringFreq);
                case 3: return rule (degrees, halfTurn);
                default: break;
            }
            break;

        case limiter:
            switch (index)
            {
                case 0: return rule (decibels, limiterThreshold);
                case 1: return rule (fxunit::time, limiterRelease);
                case 2: return rule (decibels, limiterCeiling);
                default: break;
            }
            break;

        case utility:
            switch (index)
            {
                case 0: return rule (percent, doubled);
                case 1: return rule (hzOrOff, mapped<fx::bassMonoHz>);
                case 2: return rule (signedPercent, bipolarUnit);
                case 3: return rule (decibels, utilityGain);
                case 4: return rule (pan, mapped<fx::bipolarDeadZone>);
                default: break;
            }
            break;

        case gater:
            // The same threshold picks gaterStepsRow in captionRow, so index 3 reads as a
            // whole-step OFFSET in step mode and as a PHASE of 0 to 180 degrees otherwise.
            if (c.p9 >= 0.5f)
            {
                switch (index)
                {
                    case 0: return rule (adaptiveHz, mapped<fx::gaterStepRateHz>);
                    case 3: return rule (signedInteger, gaterOffset);
                    case 4: return rule (signedPercent, gaterSwing);
                    default: break;
                }
            }
            else
            {
                switch (index)
                {
                    case 0: return rule (adaptiveHz, mapped<fx::gaterLfoRateHz>);
                    case 3: return rule (degrees, halfTurn);
                    default: break;
                }
            }
            break;

        case transient:
            switch (index)
            {
                case 0:
                case 1: return rule (decibels, bipolar12);
                case 2: return rule (decibels, transientOut);
                case 8: return rule (factor, mapped<fx::transientSpeed>);
                default: break;
            }
            break;

        case gate:
            switch (index)
            {
                case 0: return rule (decibels, gateThreshold);
                case 1: return rule (fxunit::time, mapped<fx::gateAttackSeconds>);
                case 2: return rule (fxunit::time, mapped<fx::gateHoldSeconds>);
                case 3: return rule (fxunit::time, mapped<fx::gateReleaseSeconds>);
                default: break;
            }
            break;

        case saturator:
            switch (index)
            {
                case 0: return rule (decibels, saturatorDrive);
                case 2: return rule (signedPercent, bipolarUnit);
                case 3: return rule (decibels, outSixDb);
                default: break;
            }
            break;

        case pitch:
            // Exactly 0.5 still counts as pitch mode, in agreement with the p4 > 0.5 test in
            // captionRow.
            if (c.p4 <= 0.5f)
            {
                switch (index)
                {
                    case 0: return rule (signedInteger, pitchSemitones);
                    case 1: return rule (cents, pitchFine);
                    case 2: return rule (fxunit::time, mapped<fx::pitchWindowSeconds>);
                    default: break;
                }
                break;
            }
            // Above 0.5 the pitch type works as a shift in Hz and takes the freqshift rules, just
            // as pitchShiftRow carries the same captions as the freqshift row.
            [[fallthrough]];

        case freqshift:
            switch (index)
            {
                case 0: return rule (signedHz, mapped<fx::freqShiftHz>);
                case 1: return rule (signedAdaptiveHz, mapped<fx::fineShiftHz>);
                default: break;
            }
            break;

        case exciter:
            switch (index)
            {
                case 1: return rule (hz, mapped<fx::exciterFreqHz>);
                case 8: return rule (decibels, exciterDrive);
                default: break;
            }
            break;

        case multiband:
            switch (index)
            {
                case 1: return rule (factor, mapped<fx::multibandTimeFactor>);
                case 3:
                case 4:
                case 5: return rule (decibels, bipolar18);
                case 6: return rule (hz, mapped<fx::multibandLowHz>);
                case 7: return rule (hz, mapped<fx::multibandHighHz>);
                default: break;
            }
            break;

        case stutter:
            switch (index)
            {
                case 0: return rule (fxunit::time, mapped<fx::stutterRepeatSeconds>);
                case 2: return rule (percent, stutterGate);
                case 3: return rule (decibels, stutterDecay);
                case 4: return rule (signedInteger, stutterPitch);
                case 7:
                    // Synced, the value picks one of six named bar lengths; unsynced, it is a
                    // time. The caption changes with it, from RATE to REFRESH.
                    if (c.synced)
                        return rule (fxUnitSteps, stutterRateStep, &varn::fxStepValueNames (7));
                    return rule (fxunit::time, mapped<fx::stutterLoopRate>);
                // The mapping yields a position in the attached list rather than a number to
                // print, so the two must have the same number of steps.
                case 8: return rule (fxUnitSteps, stutterOffsetStep, &varn::fxStepValueNames (8));
                case 9: return rule (fxUnitSteps, stutterLengthStep, &varn::fxStepValueNames (9));
                default: break;
            }
            break;

        case dynamics:
            switch (index)
            {
                case 0: return rule (decibelsOrOff, dynamicsGate);
                case 1: return rule (fxunit::time, mapped<fx::attackSeconds>);
                case 2: return rule (fxunit::time, mapped<fx::releaseSeconds>);
                case 3: return rule (fxunit::time, mapped<fx::holdSeconds>);
                case 4: return rule (plainDecibels, kneeDb);
                case 5: return rule (decibels, bipolar24Db);
                case 6: return rule (decibels, bipolar12);
                case 7: return rule (decibels, dynamicsThreshold);
                case 8: return rule (ratio, mapped<fx::compressorRatio>);
                default: break;
            }
            break;

        case resonator:
            // As for the captions, parameter 9 separates the two modes: index 0 is a signed
            // FEEDBACK here and a DECAY time in the other branch.
            if (decodeOnOff (c.p9) != 0)
            {
                switch (index)
                {
                    case 0: return rule (signedPercent, mapped<fx::bipolar099>);
                    case 1: return rule (hz, mapped<fx::freq500x36>);
                    case 7: return rule (noteAndHz, mapped<fx::combHzFromNorm>);
                    default: break;
                }
            }
            else
            {
                switch (index)
                {
                    case 0: return rule (timeOrFreeze, resonatorDecay);
                    case 2: return rule (hz, mapped<fx::freqFromNorm>);
                    case 4: return rule (cents, resonatorFine);
                    case 5: return rule (decibels, mapped<fx::bipolar24>);
                    case 7: return rule (noteName, resonatorNote);
                    default: break;
                }
            }
            break;

        default:
            break;
    }

    // Covers type 0 as well as all parameters without a special unit; with no mapping, the raw
    // 0..1 value is formatted as a percentage.
    return rule (fxunit::percent);
}

// value limited to 0..hi; a value that is not a number counts as 0.
float limitTo (float value, float hi)
{
    return value > 0.0f ? std::min (value, hi) : 0.0f;
}
} // namespace

namespace palix
{
namespace
{
// The caption row a slot's state selects (the main row of its type unless a mode picks
// another one).
const char* const* captionRow (int t, const float* values, bool synced)
{
    // The caller must supply at least ten values and a type already limited to 0..25, since
    // neither is checked here.
    const float p0 = values[0], p4 = values[4], p5 = values[5], p9 = values[9];

    if (t == fxtype::reverb && isReverbIrMode (p5))
        return reverbIrRow;
    if (t == fxtype::degrade && decodeSwitch (p9))
        return degradeTapeRow;
    if (t == fxtype::filter && hasOwnModeList (p0))
        return filterModeRow;
    if (t == fxtype::gater && p9 >= 0.5f)
        return gaterStepsRow;
    if (t == fxtype::pitch && p4 > 0.5f)
        return pitchShiftRow;
    // The reverse of the other modes: the main row belongs to the synced state, and this row
    // replaces it when sync is off.
    if (t == fxtype::stutter && ! synced)
        return stutterFreeRow;
    if (t == fxtype::resonator && decodeOnOff (p9) != 0)
        return resonatorFreeRow;
    return mainRows[t];
}
} // namespace

// Returns the table entry unchanged, blank or not. Without slot values no mode can be known, so
// the main row is used; an index outside 0..9 gives an empty string.
juce::String fxCaptionRowEntry (int type, const float* values, bool synced, int index)
{
    if (index < 0 || index > 9)
        return {};
    // Type codes outside the table take the nearest row: 30 reads the resonator row and -1 the
    // blank row of type 0.
    const int t = std::clamp (type, 0, 25);
    return values == nullptr ? mainRows[t][index] : captionRow (t, values, synced)[index];
}

// Produces the caption of a parameter in its present mode: fixed exceptions first, then the
// selected row, then names for switches the rows leave blank. Unlike fxCaptionRowEntry it returns
// an empty string when values is null.
juce::String fxParamCaption (int type, const float* values, bool synced, int index)
{
    if (index < 0 || index > 9 || values == nullptr)
        return {};

    const int t = std::clamp (type, 0, 25);
    const float p9 = values[9];
    const char* const* row = captionRow (t, values, synced);

    // The filter rows do hold KEYTRACK at this index, so this exit has to come before the row
    // lookup; fxCaptionRowEntry still returns the word.
    if (t == fxtype::filter && index == 5)
        return {};

    // The row only says TYPE here, so this fuller caption must be chosen before the row is read;
    // the same goes for the distortion type below.
    if (t == fxtype::filter && index == 0)
        return "FILTER TYPE";

    if (t == fxtype::distortion && index == 2)
        return "DIST TYPE";

    // A blank entry is an empty literal whose first character is 0, so this tests for text without
    // building a string.
    if (row[index][0] != 0)
        return row[index];

    // Reached only when the row entry is blank. Giving one of these indices a text in the rows
    // would hide its caption here.
    if ((t == fxtype::transient || t == fxtype::dynamics) && index == 9) return "TRIGGER";
    if (t == fxtype::stutter && index == 6) return "TRIGGER";
    if (t == fxtype::multiband && index == 8) return "SOLO";
    if (t == fxtype::distortion && index == 9) return "PHASE";
    // Ping-pong has a caption only in step mode, although fxChoiceValueNames supplies its OFF and
    // ON names in both modes.
    if (t == fxtype::gater && index == 6) return p9 >= 0.5f ? "PING-PONG" : "";
    if ((t == fxtype::gater || t == fxtype::degrade) && index == 9) return "MODE";
    if (t == fxtype::pitch && index == 4) return "MODE";
    if (t == fxtype::resonator && index == 9) return "TAB";
    return {};
}

// The 4 matches the position of "IR" in the algorithm list of fxChoiceValueNames; reordering that
// list means changing this test as well.
bool isReverbIrMode (float p5)
{
    return fx::reverbAlgorithm (p5) == 4;
}

// Decodes a normalised value into a position in the parameter's name list. The argument second
// matters only for the distortion type, where it carries the slot's PHASE switch. Negative values
// and NaN count as 0 in the branches that use c or u.
int fxChoiceIndex (int type, int index, float value, float second)
{
    // With the 0.999 cap a full-scale value stays in the last segment without a clamp: 5 * 0.999
    // floors to 4. The branches using u allow 1.0 and clamp the result instead.
    const float c = limitTo (value, 0.999f);
    const float u = limitTo (value, 1.0f);

    switch (type)
    {
        case fxtype::reverb:
            return index == 6 ? decodeChoice5 (value) : (int) std::floor (5.0f * c);
        case fxtype::distortion:
            if (index == 9)
                return value >= 0.5f ? 1 : 0;
            // PHASE, position 7, is reached only through the switch, which overrides the type
            // value. The value itself covers the seven names before it.
            return second >= 0.5f ? 7 : (int) std::floor (7.0f * c);
        case fxtype::filter:
            // 18 types, or three equal parts for index 4, whichever list filterSlopeOptions
            // supplies for the names. A type value of 0.5 gives 9 and a slope value of 0.5 gives
            // 1.
            return index == 0 ? std::clamp ((int) std::floor (18.0f * u), 0, 17)
                              : std::clamp ((int) std::floor (3.0f * u), 0, 2);
        case fxtype::eq:
        case fxtype::utility:
            // Exactly 0.5 is off here but on in the next group; the difference matters for values
            // stored at the midpoint.
            return value > 0.5f ? 1 : 0;
        case fxtype::transient:
        case fxtype::exciter:
        case fxtype::stutter:
        case fxtype::dynamics:
            return value >= 0.5f ? 1 : 0;
        case fxtype::resonator:
            return decodeOnOff (value);
        case fxtype::multiband:
            // Eight combinations in the order of multibandSolos: 0.4 gives 3, ALL, and 0.5 gives
            // 4, NONE.
            return std::clamp ((int) std::floor (8.0f * u), 0, 7);
        case fxtype::degrade:
            return decodeSwitch (value) ? 1 : 0;
        case fxtype::gater:
            return index == 6 ? (value > 0.5f ? 1 : 0) : (value >= 0.5f ? 1 : 0);
        default:
            return 0;
    }
}

// Returns the centre of the segment for item i, so that decoding gives i back with the most room
// for rounding. Out-of-range items go to the nearest end.
float fxChoiceValue (int type, int index, int i, int count)
{
    // Divides by the seven reachable types, not by count, which is eight with PHASE: FOLD, item 3,
    // becomes 3.5 / 7 = 0.5, and fxChoiceIndex floors 7 * 0.5 back to 3.
    if (type == fxtype::distortion && index == 2)
        return ((float) std::clamp (i, 0, 6) + 0.5f) / 7.0f;

    if (type == fxtype::distortion && index == 9)
        return i >= 1 ? 1.0f : 0.0f;

    // At least 1, so an empty list cannot divide by zero. Two items give 0.25 and 0.75, clear of
    // both kinds of 0.5 test in fxChoiceIndex.
    const int n = std::max (count, 1);
    return ((float) std::clamp (i, 0, n - 1) + 0.5f) / (float) n;
}

// The order of the tests is the rule: a filter's own mode list, then fixed names, then sync
// divisions, then the reverb's IR parameters, and numbers last. Each step returns, so a later one
// sees only what the earlier ones left.
FxParamDisplay fxParamDisplay (const FxParamContext& context, int index)
{
    const int type = context.type;

    if (index < 0)
        return rule (fxunit::percent);

    // Must come before the general name lookup, which returns the ordinary slope list for this
    // index whatever the filter type.
    if (type == fxtype::filter && index == 4)
        return rule (fxUnitChoice, nullptr, &filterSlopeOptions (decodeFilterType (context.p0)));

    const bool irMode = type == fxtype::reverb && isReverbIrMode (context.p5);

    // In IR mode index 6 is TONE, a number, so the INTERVAL names listed for it have to be
    // skipped.
    if (! (irMode && index == 6))
    {
        if (const auto* names = varn::fxChoiceValueNames (type, index))
            return rule (fxUnitChoice, nullptr, names);

        const bool syncable = type == fxtype::delay || type == fxtype::chorus || type == fxtype::phaser
                           || type == fxtype::flanger || type == fxtype::gater || type == fxtype::stutter;

        // For these types only index 0 follows the sync switch here; the stutter's index 7 has its
        // own synced rule in numberRule.
        if (index == 0 && context.synced && syncable)
            return rule (fxUnitSyncDivision);
    }

    if (irMode)
    {
        // ALGO at index 5 has already returned with its names, so it does not reach this switch.
        switch (index)
        {
            case 7: return context.synced ? rule (fxUnitSyncDivision)
                                          : rule (fxunit::time, mapped<fx::irPredelaySeconds>);
            case 6: return rule (fxunit::signedPercent, mapped<fx::irToneAmount>);
            case 8: return rule (fxunit::percent, mapped<fx::irEarlyAmount>);
            default: return rule (fxunit::percent);
        }
    }

    return numberRule (context, index);
}

// Formats one parameter value for display. Named units look up a list entry, sync divisions get
// their own text, and the rest is mapped and formatted by unit.
juce::String fxParamValueText (const FxParamContext& context, int index, float value)
{
    const auto d = fxParamDisplay (context, index);

    if (d.unit == fxUnitChoice && d.names != nullptr && ! d.names->isEmpty())
    {
        const int i = fxChoiceIndex (context.type, index, value, context.p9);
        // The clamp covers lists shorter than the decoder's range, so the lookup stays inside the
        // list.
        return (*d.names)[std::clamp (i, 0, d.names->size() - 1)];
    }

    if (d.unit == fxUnitSteps && d.names != nullptr && ! d.names->isEmpty())
    {
        const double step = d.map != nullptr ? d.map (value) : 0.0;
        // Converting NaN or infinity to int is undefined, so the finite test comes first and such
        // a step shows the first name.
        const int i = std::isfinite (step) ? (int) std::clamp (step, 0.0, (double) d.names->size() - 1) : 0;
        return (*d.names)[i];
    }

    if (d.unit == fxUnitSyncDivision)
    {
        // The division list depends on the effective type, which is worked out from parameter 5 as
        // well; fxParamValueFromText uses the same code, so both directions read one list.
        const int code = fx::effectiveType (context.type, context.p5);
        const int division = fx::syncDivisionOf (value, code);
        const bool gaterSteps = context.type == fxtype::gater && context.p9 >= 0.5f;
        return varn::fxSyncDivisionText (code, division, context.bpm, false, gaterSteps);
    }

    return varn::formatFxValueByUnit (d.unit, d.map != nullptr ? d.map (value) : (double) value);
}

// Turns typed text into a normalised value, using the same rule as fxParamValueText. The context
// must describe the slot as it is now, since a mode change alters what the text means;
// currentValue is needed only for the distortion type.
float fxParamValueFromText (const FxParamContext& context, int index, const juce::String& text,
                            float currentValue)
{
    const auto d = fxParamDisplay (context, index);

    if (d.unit == fxUnitSteps)
    {
        const int n = d.names != nullptr ? d.names->size() : 0;

        if (n == 0)
            return 0.0f;

        // Entries are stored at segment centres: "1 BAR" for the stutter rate is item 3 of 6, so
        // 3.5 / 6 = 0.583, which stutterRateStep floors back to 3.
        const int i = std::clamp (matchChoiceText (*d.names, text), 0, n - 1);
        return ((float) i + 0.5f) / (float) n;
    }

    if (d.unit != fxUnitChoice && d.unit != fxUnitSyncDivision)
    {
        double v = parseFxValueByUnit (d.unit, text);

        // A typed ratio never selects the limiter end of the ratio range.
        if (d.unit == fxunit::ratio && v < 1000.0)
            v = std::min (v, (double) fx::compressorRatio (0.97f));

        // The typed number is in display units, so the mapping has to be searched backwards;
        // without a mapping it already is the normalised value.
        if (d.map != nullptr)
            return invertFxMapping (d.map, v);

        return std::isfinite (v) ? (float) std::clamp (v, 0.0, 1.0) : 0.0f;
    }

    const juce::StringArray* names = d.names;
    juce::String typed = text;

    if (d.unit == fxUnitSyncDivision)
    {
        names = &varn::syncDivisionNamesForCode (fx::effectiveType (context.type, context.p5));
        // Keeps the part before the arrow, drops trailing asterisks, and trims around both. Text
        // without an arrow passes through whole, so a plain division name works too.
        typed = typed.upToFirstOccurrenceOf (varn::syncArrow().trim(), false, false)
                     .trim()
                     .trimCharactersAtEnd ("*")
                     .trim();
    }

    const int n = names != nullptr ? names->size() : 0;

    // "free" is not in the trigger list, so it is accepted here as another word for item 0,
    // ALWAYS: 0.5 / 2 = 0.25.
    if (context.type == fxtype::stutter && index == 6 && normaliseValueText (typed) == "free")
        return 0.5f / (float) std::max (n, 1);

    const int i = names != nullptr ? matchChoiceText (*names, typed) : 0;

    if (d.unit == fxUnitChoice)
    {
        // The PHASE type is the slot's PHASE switch, which the type parameter cannot reach:
        // naming it leaves the type where it is (rather than selecting another type).
        if (context.type == fxtype::distortion && index == 2 && i >= 7 && std::isfinite (currentValue))
            return currentValue;

        return fxChoiceValue (context.type, index, i, n);
    }

    // Sync divisions use equal segments as well, so the centre of segment i is stored.
    return ((float) i + 0.5f) / (float) std::max (n, 1);
}

// Finds the input for which a monotonic mapping gives target, without a written inverse. Two
// bisections find the first and last input that match within the tolerance, and the middle of that
// stretch is returned. A target beyond the mapping's range gives the nearest end, 0 or 1; a null
// mapping or non-finite target gives 0. A mapping that changes direction inside 0..1 would break
// the search.
float invertFxMapping (FxDisplayMap map, double target)
{
    if (map == nullptr || ! std::isfinite (target))
        return 0.0f;

    // Relative to the target but at least 1e-5, to absorb float rounding inside the mappings, also
    // for targets near zero.
    const double tolerance = std::max (std::abs (target), 1.0) * 1.0e-5;
    // Negating a falling curve and its target turns both searches into the rising case; crushBits,
    // from 16 down to 1, is one such curve.
    const bool increasing = map (1.0) >= map (0.0);
    const double sign = increasing ? 1.0 : -1.0;
    auto g = [map, sign] (double x) { return sign * map (x); };
    const double goal = sign * target;

    // The first input whose output reaches the target, less the tolerance.
    double lower;

    if (g (0.0) >= goal - tolerance)
        lower = 0.0;
    else if (g (1.0) < goal - tolerance)
        lower = 1.0;
    else
    {
        double lo = 0.0, hi = 1.0;

        // The output at lo stays below the goal and the output at hi reaches it. Forty halvings
        // leave a gap of about 1e-12, finer than the float result can hold.
        for (int i = 0; i < 40; ++i)
        {
            const double m = 0.5 * (lo + hi);
            (g (m) < goal - tolerance ? lo : hi) = m;
        }

        lower = hi;
    }

    // The last input whose output does not pass the target plus the tolerance; here lo is the side
    // that still matches.
    double upper;

    if (g (1.0) <= goal + tolerance)
        upper = 1.0;
    else if (g (0.0) > goal + tolerance)
        upper = 0.0;
    else
    {
        double lo = 0.0, hi = 1.0;

        for (int i = 0; i < 40; ++i)
        {
            const double m = 0.5 * (lo + hi);
            (g (m) > goal + tolerance ? hi : lo) = m;
        }

        upper = lo;
    }

    // For 3 semitones pitchSemitones holds from about 0.604 to 0.646, so 0.625 is returned, away
    // from both edges. If the target falls inside a jump of the mapping, no input matches and the
    // searches cross; lower, just past the jump, is then used.
    return (float) (upper >= lower ? 0.5 * (lower + upper) : lower);
}

// Finds the list item the text names: an exact match first, then a prefix that fits a single item,
// and finally parseChoiceIndex. Both sides are normalised before they are compared.
int matchChoiceText (const juce::StringArray& list, const juce::String& text)
{
    if (list.isEmpty())
        return parseChoiceIndex (list, text);

    const auto key = normaliseValueText (text);

    // Exact matches need their own pass before prefixes: "LOW" among the multiband solos is an
    // item itself but also begins "LOW + HIGH" and "LOW + MID".
    for (int i = 0; i < list.size(); ++i)
        if (normaliseValueText (list[i]) == key)
            return i;

    // An empty key is a prefix of every item, so it skips this pass.
    if (key.isNotEmpty())
    {
        int match = -1, count = 0;

        for (int i = 0; i < list.size(); ++i)
        {
            if (normaliseValueText (list[i]).startsWith (key))
            {
                match = i;
                ++count;
            }
        }

        // An ambiguous start selects nothing here: "TA" fits both TANH and TAPE and goes on to
        // parseChoiceIndex.
        if (count == 1)
            return match;
    }

    return parseChoiceIndex (list, text);
}

// Attaches both text directions to a parameter's attributes. The callbacks are copied into the
// lambdas and run at each conversion, so the text follows the slot's present mode; whatever they
// refer to must outlive the parameter.
juce::AudioParameterFloatAttributes withFxParamText (std::function<FxParamContext()> context, int index,
                                                      std::function<float()> currentValue,
                                                      juce::AudioParameterFloatAttributes attributes)
{
    // Each with... call returns a changed copy, so the chained result has to be returned.
    return attributes
        .withStringFromValueFunction ([context, index] (float value, int maximumLength)
                                      {
                                          const auto c = context != nullptr ? context() : FxParamContext {};
                                          return cutToLength (fxParamValueText (c, index, value), maximumLength);
                                      })
        .withValueFromStringFunction ([context, index, currentValue] (const juce::String& text)
                                      {
                                          const auto c = context != nullptr ? context() : FxParamContext {};
                                          // Without a callback the current value is NaN.
                                          // fxParamValueFromText then cannot keep the old type
                                          // when PHASE is typed and stores the last of the seven
                                          // types.
                                          const float current = currentValue != nullptr
                                                                  ? currentValue()
                                                                  : std::numeric_limits<float>::quiet_NaN();
                                          return fxParamValueFromText (c, index, text, current);
                                      });
}
} // namespace palix

namespace varn
{
// The name shown for a type. freqshift appears as PITCH, the same text as the pitch type, so the
// name cannot be turned back into a type code; codes outside the list take the nearest entry.
juce::String fxTypeDisplayName (int type)
{
    if (type == palix::fxtype::freqshift)
        return "PITCH";

    const auto& names = palix::fxTypeNames;
    return names[std::clamp (type, 0, names.size() - 1)];
}

// Returns the fixed names of a choice parameter, or null when it has none, which sends
// fxParamDisplay on to its sync and number rules. The lists are static, so the pointers stay
// valid. Item order must match the decoding in fxChoiceIndex.
const juce::StringArray* fxChoiceValueNames (int type, int index)
{
    using namespace palix::fxtype;

    static const juce::StringArray reverbAlgorithms { "HALL", "PLATE", "ROOM", "SPRING", "IR" };
    static const juce::StringArray reverbIntervals { "-12 ST", "+7 ST", "+12 ST", "+19 ST", "+24 ST" };
    // PHASE has to stay last: the type value reaches only the first seven names, and fxChoiceIndex
    // returns 7 for the switch.
    static const juce::StringArray distortionTypes { "TANH", "HARD", "CUBE", "FOLD", "SINE", "TAPE", "TUBE", "PHASE" };
    static const juce::StringArray degradeEngines { "CRUSH", "TAPE" };
    static const juce::StringArray gaterModes { "LFO", "STEPS" };
    static const juce::StringArray gaterPingPong { "OFF", "ON" };
    static const juce::StringArray triggerSources { "AUDIO", "MIDI" };
    static const juce::StringArray exciterModes { "SHELF", "PEAK" };
    static const juce::StringArray multibandSolos { "HIGH", "LOW + HIGH", "MID + HIGH", "ALL", "NONE", "LOW", "MID", "LOW + MID" };
    static const juce::StringArray stutterTriggers { "ALWAYS", "MIDI" };
    static const juce::StringArray resonatorTabs { "A", "B" };
    static const juce::StringArray resonatorModes { "TUNED", "FREE" };

    switch (type)
    {
        case reverb:
            if (index == 5) return &reverbAlgorithms;
            if (index == 6) return &reverbIntervals;
            break;
        case distortion:
            if (index == 2) return &distortionTypes;
            break;
        case degrade:
            if (index == 9) return &degradeEngines;
            break;
        case filter:
            if (index == 0) return &palix::filterTypeNames;
            // The ordinary list only; fxParamDisplay handles this index earlier because some
            // filter types use a list of their own.
            if (index == 4) return &palix::filterSlopeNameList();
            break;
        case eq:
            if (index == 4) return &offOnNames();
            break;
        case utility:
            // The five utility switches, from PHASE L to DC BLOCK.
            if (index >= 5 && index <= 9) return &offOnNames();
            break;
        case gater:
            if (index == 6) return &gaterPingPong;
            if (index == 9) return &gaterModes;
            break;
        case transient:
        case dynamics:
            if (index == 9) return &triggerSources;
            break;
        case exciter:
            if (index == 9) return &exciterModes;
            break;
        case multiband:
            if (index == 8) return &multibandSolos;
            break;
        case stutter:
            if (index == 6) return &stutterTriggers;
            break;
        case resonator:
            if (index == 8) return &resonatorTabs;
            if (index == 9) return &resonatorModes;
            break;
        default:
            break;
    }

    return nullptr;
}

// Names for the stutter's stepped parameters, chosen by parameter index: 7 for rates, 9 for
// lengths, and any other number for offsets. The lengths of 6, 10 and 16 must match the factors in
// the stutter step mappings.
const juce::StringArray& fxStepValueNames (int which)
{
    static const juce::StringArray rates { "1/4", "1/2", "3/4", "1 BAR", "2 BAR", "4 BAR" };
    static const juce::StringArray lengths { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2", "3/4", "1 BAR", "2 BAR", "4 BAR" };
    // Built once by the lambda on first call, from "0/16" to "15/16".
    static const juce::StringArray offsets = []
    {
        juce::StringArray names;
        for (int i = 0; i < 16; ++i)
            names.add (juce::String (i) + "/16");
        return names;
    }();

    return which == 7 ? rates : which == 9 ? lengths : offsets;
}
} // namespace varn
