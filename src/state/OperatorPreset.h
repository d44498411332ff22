#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Reading Ableton Operator presets (".adv", and the device inside an ".adg" rack): gzip-compressed
// or plain XML. The reader turns a file's bytes into one plain record of Operator's settings, each
// value clamped to Operator's own range, or into a short lower-case reason for the refusal. It
// knows nothing of this synthesiser; the conversion maps the record onto the sound.
//
// The file is hostile input until proven otherwise: its size is bounded on disk, the inflated text
// is bounded while inflating (never allocated beyond the bound), and the XML passes the strict XML
// guard (no DOCTYPE, no entities, bounded depth and element count) before the parser sees it.
// Pure functions of the bytes and the name: no state, no locks. Message thread (or any thread but
// the audio thread).
namespace varn
{
namespace operatorLimits
{
constexpr juce::int64 maxFileBytes = (juce::int64) 4 << 20;   // 4 MiB on disk
constexpr size_t maxInflatedBytes = (size_t) 2 << 20;         // 2 MiB of text
constexpr int inflateChunkBytes = 65536;
constexpr int maxDepth = 256;                                 // the root is level 1
constexpr int maxElements = 100000;
constexpr int maxSearchDepth = 264;                           // the device search
constexpr int maxNumberLength = 40;
constexpr int maxNameLength = 40;
constexpr int maxCreatorLength = 60;
} // namespace operatorLimits

// The refusals, exactly as the user reads them after the file's name.
namespace operatorRefusal
{
constexpr const char* missing = "the file does not exist";
constexpr const char* empty = "the file is empty";
constexpr const char* tooLarge = "the file is too large to be an Operator preset";
constexpr const char* unreadable = "the file could not be read";
constexpr const char* inflatesTooLarge = "the file decompresses to more than 2 MB, so it is not an Operator preset";
constexpr const char* notInflated = "the file could not be decompressed";
constexpr const char* notText = "the file is not valid text";
constexpr const char* noXml = "the file is not an Operator preset (no XML inside)";
constexpr const char* tooDeep = "the file nests more than 256 levels deep or holds more than 100000 elements and was refused";
constexpr const char* damaged = "the file is damaged (the XML could not be read)";
constexpr const char* noDevice = "no Operator device found in this file";
} // namespace operatorRefusal

// -70 dB, Operator's floor for amplitude levels and volumes.
constexpr float operatorMinGain = 0.000316228f;

// One Operator envelope; times in milliseconds. The caller sets the defaults that differ
// between envelopes (see the factory functions below).
struct OperatorEnvelope
{
    float attackTime = 0.1f, decayTime = 400.0f, releaseTime = 400.0f, loopTime = 100.0f;
    float attackLevel = operatorMinGain;   // where the envelope starts
    float decayLevel = 1.0f;               // the peak at the end of the attack
    float sustainLevel = 1.0f;
    float releaseLevel = operatorMinGain;  // where the release ends
    float attackSlope = 0.0f, decaySlope = 1.0f, releaseSlope = 1.0f;
    int loopMode = 0;                      // 1..3 loop, 4 trigger
    int repeatTime = 3;
    float timeVelScale = 0.0f;

    static OperatorEnvelope oscillatorA();
    static OperatorEnvelope oscillatorBtoD();
    static OperatorEnvelope lfo();
    static OperatorEnvelope pitch();
    static OperatorEnvelope filter();
};

struct OperatorModConnection
{
    int connection = 0;   // Operator's destination number 0..23; 0 is none
    float amount = 0.0f;  // -100..100
};

struct OperatorOsc
{
    bool isOn = true;
    float volume = operatorMinGain;   // linear gain; 1 for oscillator A
    int waveForm = 0;                 // 0..22
    int coarse = 1;
    float fine = 0.0f;                // per mille
    bool fixedOn = false;
    float fixedFrequency = 100.0f;
    int fixedMultiplier = 4;
    float velCoarseScale = 0.0f;
    float feedback = 0.0f;            // %
    float phase = 0.0f;               // %
    bool retrigger = true;
    float velScale = 50.0f, keyScale = 0.0f;
    bool lfoOn = true, pitchEnvOn = true;
    int numHarmonics = 0;             // 0..2: 16, 32 or 64 user harmonics
    bool normalize = true;
    std::array<float, 64> harmonics {};
    OperatorEnvelope envelope = OperatorEnvelope::oscillatorBtoD();
};

// A MIDI source's two connections.
using OperatorModPair = std::array<OperatorModConnection, 2>;

struct OperatorPreset
{
    OperatorPreset();

    juce::String name { "Operator" }, creator;
    std::array<OperatorOsc, 4> osc;

    int algorithm = 0, numVoices = 5;
    bool retriggerMode = false;
    float transpose = 0.0f, pitchBendRange = 5.0f;
    float volume = 0.1258925f;        // -18 dB
    float panorama = 0.0f, panoramaKeyScale = 0.0f, panoramaRndScale = 0.0f;
    float tone = 0.7f, spreadAmount = 0.0f;
    bool portamentoOn = false;
    float portamentoTime = 50.0f;
    float envTime = 0.0f, envTimeKeyScale = 0.0f;
    bool legacyMode = false;

    bool lfoOn = false;
    int lfoType = 0, lfoRange = 0;
    float lfoRate = 100.0f;
    int lfoRateSynced = 3;
    float lfoRateKeyScale = 0.0f;
    bool lfoRetrigger = true;
    float lfoAmount = 0.1f, lfoAmountA = 100.0f, lfoAmountVelScale = 0.0f;
    OperatorEnvelope lfoEnvelope = OperatorEnvelope::lfo();
    bool lfoPitchEnvOn = true;
    OperatorModConnection lfoDestB { 0, 100.0f };

    bool pitchEnvOn = false;
    OperatorEnvelope pitchEnvelope = OperatorEnvelope::pitch();
    float pitchEnvAmount = 1.0f, pitchEnvAmountA = 100.0f;
    OperatorModConnection pitchEnvDestB { 0, 100.0f };

    bool filterOn = true;
    int filterType = 0, filterLegacyType = -1;   // "Type" feeds exactly one of them
    float filterMorph = 0.0f;
    int filterCircuitLpHp = 0, filterCircuitBpNoMo = 0;
    bool filterSlope = true;
    float filterFrequency = 12000.0f, filterResonance = 0.277778f, filterDrive = 0.0f;
    float filterKeyScale = 100.0f, filterVelScale = 0.0f, filterEnvAmount = 0.0f;
    OperatorEnvelope filterEnvelope = OperatorEnvelope::filter();
    bool filterLfoOn = false;

    int shaperType = 0;
    float shaperDrive = 0.0f, shaperDryWet = 100.0f;

    OperatorModPair velDest {}, keyDest {};
    std::array<OperatorModPair, 3> ctrlDest {};   // aftertouch, pitch bend, mod wheel

    juce::StringArray notes;   // at most the one parse-failure line
};

struct OperatorReadResult
{
    bool ok = false;
    juce::String error;        // one of operatorRefusal when ok is false
    OperatorPreset preset;     // the defaults when ok is false
};

// The one reader note, added when any value was present but not readable.
extern const char* const operatorParseFailureNote;

// Checks the file (it must be a regular file of 1 byte to 4 MiB), loads it whole and parses it
// with the file's name without extension as the fallback name.
OperatorReadResult readOperatorPresetFile (const juce::File& file);

// The bytes of a file: inflated when gzip, checked as UTF-8 text, bounded, guarded and parsed.
OperatorReadResult parseOperatorPreset (const void* data, size_t size, const juce::String& fallbackName);

// Printable ASCII only (others become spaces), trimmed, inner runs of spaces collapsed, cut to
// 40 characters and trimmed again. May be empty.
juce::String sanitiseOperatorName (const juce::String& name);

// The same, then "/", "\" and ":" become "-"; empty becomes "Operator". The imported sound's
// name and its undo step's.
juce::String operatorPatchName (const juce::String& name);
} // namespace varn
