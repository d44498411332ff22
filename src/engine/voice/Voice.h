#pragma once

#include "engine/voice/Envelope.h"
#include "engine/voice/HarmonicTable.h"
#include "engine/voice/ModCurve.h"
#include "engine/voice/ModGenerator.h"
#include "engine/voice/ModMatrix.h"
#include "engine/voice/ModSources.h"
#include "engine/voice/Operator.h"
#include "engine/voice/ParamTable.h"
#include "engine/voice/VoiceActivity.h"
#include "engine/voice/VoiceTail.h"
#include "engine/voice/Voicing.h"
#include "engine/voice/WavetableStore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace palix
{

// The one sound every note plays.
class PALIXSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The processor's records a voice reads or writes besides the parameter values. Any
// pointer may be null: the voice then skips what needs it (or uses the default named).
// These are the record slots of the processor's table layout (activity 72, sidechain
// 97, envelopes-needed 301, poly pressure 335, note counter 336, per-channel bend,
// pressure and slide 338-340, response curves 352, voicing table 362), held as typed
// pointers because the parameter table holds floats only.
//
// Per block, before the voices render, the processor takes the route bank's newest
// rows (ModRouteBank::beginBlock), fills and advances the four MOD generator records
// the bank points to, and takes the newest response curves (ModCurve::takeLatest).
struct VoiceLinks
{
    VoiceActivity* activity = nullptr;
    const SidechainCapture* sidechain = nullptr;
    // Set by the processor when a modulation row uses ENV2-ENV4 or the editor shows one.
    const std::atomic<bool>* modEnvelopesNeeded = nullptr;

    // Poly pressure 0..1 of the 128 notes.
    const std::atomic<float>* polyPressure = nullptr;
    // The note counter shared by all voices; every note random value drawn takes it
    // and increments it.
    std::atomic<int32_t>* noteCounter = nullptr;
    // Per MIDI channel 1..16 (entry channel - 1), while per-note channels are on:
    // the latest bend (-1..1), pressure (0..1) and slide (0..1). The voice reads the
    // pressure and slide tables only together with the bend table.
    const std::atomic<float>* channelBend = nullptr;
    const std::atomic<float>* channelPressure = nullptr;
    const std::atomic<float>* channelSlide = nullptr;
    // The three response curves VEL, NOTE, AT (ModCurve[3]); the processor takes their
    // newest points (takeLatest) once per block before the voices render.
    const ModCurve* curves = nullptr;
    // The voicing table: 64 values -1..1, entry voice * 4 + lane.
    const std::atomic<float>* voicingTable = nullptr;
    // The operators' samples (the audio-side fields the store keeps for the block)
    // and their playable wavetables.
    const smp::SampleStore* samples = nullptr;
    const wt::TableStore* wavetables = nullptr;
};

// The number of modulation destinations a voice keeps values for.
constexpr int numModDestinations = 753;

// The parameter values of one render of several voices, read from the table once for all
// of them (each voice's block set-up reads a few hundred). An absent slot holds a NaN, so
// that a read of it falls to its default as a read of the table does.
//
// With them it keeps what every voice's block set-up computes alike from the parameters
// alone: each value as a voice whose modulation leaves its destinations at 0 computes it
// (the same operations on the same values), so that such a voice takes it as it is.
struct CommonSetUp
{
    bool lanesNeutral = false; // voicing off: every voice's lanes are neutral
    // ENV1 A-D: attack, decay, sustain, release, and the three curves.
    float envTimes[4][4] {}, envCurves[4][3] {};
    // Switched on, and audible or modulating; the operators rendered then, with their sync
    // and ring sources (as the voice's closure over sync and ring finds them).
    bool on[4] {}, wanted[4] {}, needed[4] {};
    int32_t syncSource[4] { -1, -1, -1, -1 }, ringSource[4] { -1, -1, -1, -1 };
    float ringMix[4] {};
    bool anySync = false, anyRing = false;
    float width[4] {};
    int32_t unison[4] {};
    float detune[4] {};
    // The tuning mode and its factor on the voice's frequency and pitch (RATIO, SEMI), or
    // the fixed frequency (HZ).
    int32_t tune[4] {};
    float tuning[4] {};
    float keytrack[4] {}, level[4] {}, out[4] {}, panL[4] {}, panR[4] {};
    int32_t source[4] {};
    float inGain[4] {}, inFollow[4] {};
    float fm[4][4] {}; // modulator, carrier (feedback on the diagonal), lanes' FM scale 1
};

//
// A snapshot kept from one render to the next (the synthesiser's) reads the parameters again
// only after a change to one of them was counted; the values the processor keeps itself are
// read every render.
struct ParamSnapshot
{
    explicit ParamSnapshot (const ParamTable* t) noexcept : table (t) {}
    const ParamTable* table = nullptr;
    bool filled = false;
    float values[slot::count];
    // The values as the table holds them now (once; later calls keep them).
    const float* take() noexcept;
    // A kept snapshot at the start of a render, given the count of parameter changes: every
    // value again (and the common set-up anew) when the count moved, else only the values
    // the processor keeps.
    void renew (uint32_t changes) noexcept;
    uint32_t changesSeen = 0;
    // Counts the fills; a voice that kept its set-up compares it. Only a snapshot that lasts
    // from one render to the next (the processor's) is marked `lasting`.
    uint32_t generation = 0;
    bool lasting = false;

    bool commonReady = false;
    CommonSetUp common;
};

// One of the synthesiser's voices: four operators A-D with their amplitude
// envelopes (ENV1 A-D) and the three modulation envelopes ENV2-ENV4. The render
// writes operator k into channels 2k and 2k + 1 of an eight-channel buffer, or sums
// the four into channels 0 and 1 of a smaller one; it adds and never clears. A voice
// stopped without tail-off hands its audible operators to a tail that fades out over
// 5 ms while the voice plays on.
//
//
// Every block the voice gathers its modulation sources (its own MOD generator
// states, the note sources VEL, NOTE, AT and RND, the smoothed per-note MPE values,
// the envelopes, macros, bend, key and voicing lanes) and evaluates the route
// bank's rows into modValues and keyTrack. Without a route bank the evaluation is
// skipped and modValues and keyTrack keep what was written into them. The voicing
// lanes detune the operators and scale FM, envelope and glide times, and drive a
// tone shelf on the voice's output.
//
// Every operator source is built: WAVE, AUDIO IN, NOISE, PLUCK, FORMANT, SAMPLE,
// GRANULAR and WAVETABLE.
class PALIXVoice : public juce::SynthesiserVoice
{
public:
    PALIXVoice (const ParamTable* params, HarmonicTableBlock* harmonicTables, ModRouteBank* routeBank,
                const VoiceLinks* links = nullptr);
    ~PALIXVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // One sub-block of several voices, as if each rendered it in turn: every voice's
    // block set-up in order, their sample loops (voices whose operators run as vector
    // lanes side by side, in chunks of renderChunk samples), and their tails and
    // buses added in voice order. Null entries are skipped. 0 when no voice had
    // anything to render or a tail to run (the buses are untouched); otherwise
    // `renderedAny` with bit k set for each operator k whose bus pair may have been
    // written. The lanes run four voices a vector, or eight where the processor has
    // AVX2 (VectorPath.h).
    // With `kept`, the parameters come from that snapshot, renewed with the count of
    // parameter changes `changes` (ParamSnapshot::renew).
    static constexpr uint32_t renderedAny = 16;
    static uint32_t renderVoices (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int startSample,
                              int numSamples, ParamSnapshot* kept = nullptr, uint32_t changes = 0) noexcept;
    static constexpr int renderChunk = 256;
    // The lanes' bus values go onto the buses this many samples at a time.
    static constexpr int busPart = 64;
    static constexpr int maxLanes = 8;

    // The lane kernel for one set of vector operations (LaneKernel.h).
    template <class V>
    struct Lanes;

    // The voices of one sub-block in order as units: a group of voices that run as vector
    // lanes side by side (voices between them that add nothing left out), or a single
    // voice (the full per-sample loop, or only a tail).
    struct RenderUnit
    {
        PALIXVoice* voices[maxLanes] {};
        int count = 0;
        bool group = false;
    };
    static constexpr int maxRenderUnits = 64;
    // The units of `voices` whose set-up ran, with groups of at most `groupSize` voices.
    static int formUnits (PALIXVoice* const* voices, int count, int groupSize, RenderUnit* units) noexcept;
    // The operators a group renders in some voice (bit k: operator k).
    static int operatorMask (const RenderUnit& unit) noexcept;

    // Group unit u, whose voices render the operators `mask`, for the chunk at `offset`
    // (and unit u + 1 beside it, where it is `pairable` and renders the same operators); the
    // units it took (Lanes::runUnitsIn, VoiceLanesEntry.h).
    using UnitRunner = int (*) (int mask, const RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                                int offset, int length) noexcept;
    // The lanes of one vector path: groups of up to `width` voices, and those of at most
    // `narrowWidth` (where it is less) through the narrower lanes.
    struct LanePath
    {
        int width = 4;
        int narrowWidth = 4;
        UnitRunner wide = nullptr;
        UnitRunner narrow = nullptr;
    };
    // One sub-block of the voices whose set-up ran, through the lanes of `path`.
    static void renderUnits (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int n,
                             const LanePath& path) noexcept;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // f = a4 * 2^((12 * masterOct + masterSemi + note - 69) / 12).
    float noteFrequency (int midiNote) const noexcept;
    // clamp(v)^(2^(1.5 * velCurve)) faded toward 1 as velSens falls to 0.
    float velocityCurve (float velocity) const noexcept;
    // The per-note MIDI channel 2..16 of the note, or 0 (per-note channels off or none).
    int mpeChannel() noexcept;
    // The larger of the channel pressure and the poly pressure of the voice's note.
    float currentPressure() const noexcept;
    // The RND value of a note from the shared note counter (incremented here) and
    // "src.rnd.dist".
    float drawNoteRandom (int midiNote) noexcept;
    // This block's VEL, NOTE, AT and RND source values.
    void computeNoteSources (float out[4]) const noexcept;
    // What the VEL, NOTE and AT response curves are given this block (0..1 each): the
    // note's velocity, its key in the NOTE range and its pressure.
    void responseInputs (float out[3]) const noexcept;

    void refreshOpEnvelopes() noexcept;
    // ENV1 A-D from these settings (attack, decay, sustain, release; the three curves) and
    // the voicing lane's envelope scale.
    void applyOpEnvelopes (const float (*times)[4], const float (*curves)[3]) noexcept;
    void refreshModEnvelopes() noexcept;
    void reseedForNote() noexcept;
    // Mono legato: new note, pitch target and velocity target; envelopes and
    // operator phases stay as they are, and the next block does not ramp the
    // operators' pitch.
    void retriggerLegato (int midiNote, float velocity) noexcept;
    // A 5 ms straight fade of every envelope, for a sounding voice that is disabled.
    void forceRelease() noexcept;

    // This block's voicing lanes from the voicing parameters and the lane clock,
    // with the change flags against the previous lanes.
    void updateLanes() noexcept;
    // The same while voicing is off: neutral lanes.
    void neutralLanes() noexcept;
    void takeLanes (const VoiceLanes& next) noexcept;
    // Voicing lanes back to neutral, with their clock, change tracking and tone shelf.
    void resetLanes() noexcept;
    // The processor's hard reset, after the voice was stopped without tail-off: no tail,
    // neutral lanes (drift clock included), note counters at 0, and the next note starts
    // at its own pitch instead of gliding from the note the reset cut off.
    void restAfterHardReset() noexcept;

    // Copies the audible operators of the last block into the tail (hard stop).
    void captureTail() noexcept;
    // Renders up to n samples of the tail into the buses.
    void renderTail (juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept;

    // The pluck memory for the voice's rate: two halves of eight lines per operator
    // (the tail of a hard stop keeps ringing in one half while the voice plays on in
    // the other), each line 50 ms + 8 samples long; the operators' strings and
    // formant banks drop their designs for the new rate.
    void preparePluckMemory();
    // Hands operator k's strings the lines of its current half.
    void attachPluckLines (int k) noexcept;
    // Operator k's strings move to the other half (after a tail took their lines).
    void flipPluckHalf (int k) noexcept;

    // Written by the processor every block.
    float glideTime = 0.0f;
    float glideCurve = 0.0f;
    uint8_t enabled = 1;
    int32_t voiceIndex = 0;
    int32_t mpeNoteChannel = 0; // written at note on while per-note channels are on
    // The operator scope the voice writes into (the processor sets it on the one voice
    // the editor follows, null on the others).
    OpScopeTrace* scopeTrace = nullptr;

    // The voice's own state of MOD 1-4 (the modes that follow notes).
    VoiceGenState modState[4];

    // Written by the modulation matrix each block: destination values, and key
    // tracking in semitones (operator frequency A-D, crunch A-D, formant shift A-D).
    float modValues[numModDestinations] {};
    KeyTrackAmounts keyTrack;
    // The route bank's last evaluation left modValues and keyTrack at zero (a later one
    // without rows need not clear them again).
    uint8_t modValuesClear = 0;
    // Which of the route bank's sets evaluated into modValues last (see evaluateVoice).
    uint32_t modSetSeen = 0;

    // The voice's voicing lane values of the block (neutral: no detune, scales 1),
    // and the tone shelf they drive.
    VoiceLanes lanes;
    ToneShelf tone;
    double laneClock = 0.0;
    float prevCents[4] {};
    float prevFmScale = 1.0f;
    uint8_t fmScaleChanged = 0;
    uint8_t centsChanged[4] {};

    int32_t noteCount = 0;
    double sampleRate = 44100.0;

    Operator ops[4];
    Envelope env[7]; // ENV1 A-D, ENV2, ENV3, ENV4
    int32_t attackRamp[4] {};
    int32_t attackRampLength = 32;
    int32_t velocityRampLength = 220;

    // The last block's values, kept for the tail of a hard stop.
    struct BlockSnapshot
    {
        uint8_t active[4] {};
        float level[4] {}, outLevel[4] {}, panL[4] {}, panR[4] {};
        float fm[16] {}; // modulator * 4 + carrier
        uint8_t audioIn[4] {};
        float inGain[4] {}, inFollow[4] {};
        int32_t syncSource[4] { -1, -1, -1, -1 };
        int32_t ringSource[4] { -1, -1, -1, -1 };
        float ringMix[4] {};
    };
    BlockSnapshot snapshot;

    // Per-block working state carried from one block to the next.
    int32_t syncSource[4] { -1, -1, -1, -1 };
    int32_t ringSource[4] { -1, -1, -1, -1 };
    float ringMix[4] {}, ringMixStart[4] {}, ringMixPrev[4] {};
    uint8_t ringPrimed[4] {};
    uint8_t audioIn[4] {}, audioInPrimed[4] {};
    float inGain[4] {}, inFollow[4] {}, inGainPrev[4] {}, inFollowPrev[4] {};
    float prevLevel[4] {}, prevOut[4] {}, prevPanL[4] {}, prevPanR[4] {}, prevFreq[4] {};
    float prevFm[4][4] {};
    uint8_t wasActive[4] {}, ampModulated[4] {}, pitchModulated[4] {};
    uint8_t holdPitch = 0;
    uint8_t everAudible[4] {};
    uint8_t tiltModulated[4] {}; // last block's NOISE tilt was modulated

    // Delay lines of the operators' strings: line m of half h of operator k starts at
    // (2k + h) * 8 * pluckLineLength + m * pluckLineLength.
    std::vector<float> pluckMemory;
    int32_t pluckLineLength = 0;
    int32_t pluckHalf[4] {};
    uint8_t grainModulated[4] {}; // grain size or density was modulated last block

    VoiceTail tail;
    int32_t tailLength = 220;

    int32_t note = 60;
    float freq = 0.0f;
    float targetFreq = 0.0f;
    float glideStartFreq = 0.0f;
    float glideElapsed = 0.0f;
    float velocity = 0.0f;
    int32_t sourceNote = 60;
    float rnd = 0.5f, rndSmoothed = 0.5f;
    float pressureSmoothed = 0.0f;
    uint8_t pressurePrimed = 0;
    uint8_t released = 0;
    uint8_t publishPending = 0;
    float glidedNote = 60.0f;
    float glideStartNote = 60.0f;
    float velocityTarget = 1.0f;
    float velocityGain = 1.0f;
    uint8_t hardStopped = 0;
    uint64_t stamp = 0;
    int32_t noteStarts = 0;
    float pitchWheel = 0.0f;

    int32_t mpeCached = 0;
    uint8_t mpeFrozen = 0;
    uint8_t mpePrimed = 0;
    float mpeBend = 0.0f, mpePressure = 0.0f, mpeSlide = 0.5f;
    double scopePhase = 0.0;
    // Blocks whose operator set-up repeated the last one's (counted for the tests).
    uint32_t repeatedSetUps = 0;

private:
    // The values the block set-up hands to the per-sample loop.
    struct BlockFrame
    {
        int startSample = 0; // of this render within the processor's block
        bool needed[4] {};
        int source[4] {};
        float pitch = 1.0f;
        float freq[4] {}, level[4] {}, outLevel[4] {}, panL[4] {}, panR[4] {}, width[4] {};
        bool audible[4] {};
        float fm[4][4] {};
        bool anySync = false, anyRing = false, anyAudioIn = false;

        bool interpolateAmp[4] {}, interpolatePitch[4] {};
        float startLevel[4] {}, startOut[4] {}, startPanL[4] {}, startPanR[4] {}, startFreq[4] {};
        float startFm[4][4] {};

        float oldVelocityGain = 1.0f, velocityInc = 0.0f;
    };

    // The sample loop's state across the chunks of one block.
    struct LoopState
    {
        bool rendering = false; // the operators render this block
        bool vector = false;    // as vector lanes
        int startSample = 0, n = 0;
        float w = 1.0f;
        bool needed[4] {}, rampAmp[4] {}, rampPitch[4] {};
        bool anyAmpRamp = false, anyPitchRamp = false, anySync = false, anyRing = false, anyAudioIn = false;
        float width[4] {}, targetFreq[4] {}, startFreq[4] {};
        float oldGain = 1.0f, gainInc = 0.0f;
        bool shelved = false;
        double scopeStep = 0.0;
        // The running values, fixed for the block unless ramped.
        float level[4] {}, outLevel[4] {}, panL[4] {}, panR[4] {}, fm[4][4] {}, coef[4][4] {};
        // Amplitude ramps as {start, change over the block}.
        struct AmpRamp
        {
            float level[2], out[2], panL[2], panR[2], fm[4][2];
        } ramp[4] {};
    };

    // The last block's operator set-up, kept while nothing it was worked out from moved:
    // the same fill of the parameters, no modulation, the same pitch, note and voicing
    // lanes, and nothing ramped or gliding within it. Such a block's set-up gives the same
    // values again and leaves the carried state as it found it, so the next one only
    // repeats the steps that follow the operators' sources.
    struct KeptSetUp
    {
        bool valid = false;
        const ParamSnapshot* snapshot = nullptr;
        uint32_t generation = 0;
        float pitch = 0.0f, freq = 0.0f, fmScale = 1.0f, cents[4] {};
        int32_t note = 0;
        double sampleRate = 0.0;
        BlockFrame frame;
    };

    // The tail's set-up for the block.
    struct TailRun
    {
        int length = 0, startSample = 0;
        float width[4] {}, step = 1.0f, coef[4][4] {};
        bool rendered[4] {}, anySync = false, anyRing = false;
    };

    // A parameter value, from the render's snapshot while the block set-up runs.
    float param (int index, float fallback) const noexcept
    {
        if (blockParams == nullptr || (unsigned) index >= (unsigned) slot::count)
            return readParam (params, index, fallback);
        const float v = blockParams[index];
        return std::isfinite (v) ? v : fallback;
    }
    // Reads the parameters from `shared` (when it holds this voice's table) until
    // releaseSnapshot.
    void useSnapshot (ParamSnapshot* shared) noexcept;
    void releaseSnapshot() noexcept { blockParams = nullptr; }
    float pitchFactor() noexcept;
    // Operator k's frequency from its tuning (OperatorMath::tuning), the pitch factor, the
    // global and the operator's pitch modulation (when some row may reach them) and the
    // voicing lane's cents.
    float operatorFrequency (int k, int tune, float tuning, float pitch, bool pitchReached) const noexcept;
    void glideOneBlock (int n) noexcept;
    // The block's modulation sources and their evaluation through the route bank.
    void evaluateModulation (int n) noexcept;
    void smoothMpe (int n) noexcept;
    VoicingParams voicingParams (float* values, float* table) const noexcept;
    void takeHarmonicTables() noexcept;
    // Which destinations the voice's modulation values may hold other than 0 this block.
    struct ModReach
    {
        const uint32_t* bits = nullptr; // null: any
        uint16_t keys = 0xFFFF;
        bool none = false;
        bool dest (int d) const noexcept { return ! none && (bits == nullptr || ((bits[d >> 5] >> (d & 31)) & 1u) != 0); }
        bool key (int k) const noexcept { return ! none && ((keys >> k) & 1) != 0; }
    };
    ModReach modReach() const noexcept;
    // The block set-up's values that follow from the parameters alone (modulation at 0),
    // from the snapshot's parameters.
    void computeCommonSetUp (CommonSetUp& c) noexcept;
    // The set-up of the operators; with `common`, values whose destinations no row reaches
    // are taken from it.
    void setUpOperators (BlockFrame& f, int n, const CommonSetUp* common) noexcept;
    // The kept set-up still holds for this block (with this pitch factor).
    bool keptSetUpHolds (const ParamSnapshot* shared, float pitch) const noexcept;
    // Keeps the set-up just made when the next block may repeat it.
    void keepSetUp (const ParamSnapshot* shared, const BlockFrame& f) noexcept;
    // The kept set-up for this block: its values, and what follows the sources.
    void repeatSetUp (BlockFrame& f, int n) noexcept;
    void forgetSetUp() noexcept { keptSetUp.valid = false; }
    // Operator k is not rendered this block: its tables taken at once, no input.
    void restOperator (int k, int startSample) noexcept;
    // The NOISE, PLUCK and FORMANT set-up of rendered operator k at frequency f: tilt
    // and crunch, then each source told whether it is the one chosen.
    void setUpSynthSources (int k, int source, float f, int n) noexcept;
    void publishNoteStart (int n) noexcept;
    // SAMPLE, GRANULAR and WAVETABLE set-up of a rendered operator; for an operator
    // not rendered, and for the tail's operators, only what follows the stores.
    void setUpStoredSources (int k, int source, int n, int startSample) noexcept;
    void followStoredSources (int k, int startSample) noexcept;
    void followStoredSourcesInTail (int startSample) noexcept;
    // The block set-up, up to the sample loop (parameters from the snapshot, which may
    // be null).
    void beginBlock (int startSample, int n, ParamSnapshot* shared) noexcept;
    void beginLoop (const BlockFrame& f, int startSample, int n) noexcept;
    // The loop of a repeated set-up: the last block's running values, which nothing ramped,
    // with this block's position, length and gain.
    void continueLoop (const BlockFrame& f, int startSample, int n) noexcept;
    // The loop's position and length, and the operators' frequencies and tables.
    void startLoop (const BlockFrame& f, int startSample, int n) noexcept;
    // The velocity gain, the tone shelf and the scope, and whether the lanes run it.
    void finishLoop (const BlockFrame& f) noexcept;
    void updateCoefficients (int m) noexcept;
    // ENV1 A-D for the next `count` samples into envChunk.
    void stepEnvelopes (int count) noexcept;
    // The full per-sample loop over samples [offset, offset + count) of the block.
    void runSamples (int offset, int count) noexcept;
    // The chunk's operator values onto the buses (through the tone shelf when it is on).
    void addChunk (juce::AudioBuffer<float>& buffer, int offset, int count) noexcept;
    void prepareTail (int startSample, int n, ParamSnapshot* shared = nullptr) noexcept;
    void runTail (juce::AudioBuffer<float>& buffer, int offset, int count) noexcept;
    // Some ENV1 still shapes an operator that reached its bus (any ENV1 when none
    // has): attack, decay, release, or sustain at 0.0005 or above.
    bool stillSounding() const noexcept;
    void endOfNoteCheck() noexcept;
    // The operators' wavetable readers let go of their tables (the voice became free).
    void dropTableLinks() noexcept;
    void setActivityGate (int32_t gate) noexcept;

    const ParamTable* params = nullptr;
    HarmonicTableBlock* harmonicTables = nullptr;
    ModRouteBank* routeBank = nullptr;
    const VoiceLinks* links = nullptr;
    const float* blockParams = nullptr; // the snapshot's values while the set-up runs

    LoopState loop;
    KeptSetUp keptSetUp;
    TailRun tailRun;
    // One chunk of the sample loop: ENV1 levels and the operators' left and right bus
    // values, four per sample.
    alignas (16) float envChunk[renderChunk][4] {};
    alignas (16) float chunkL[renderChunk][4] {};
    alignas (16) float chunkR[renderChunk][4] {};
    // A group of lane voices keeps one part of its chunk here, in its first voice: ENV1
    // levels, left and right bus values, each [operator][sample][voice].
    alignas (32) float groupScratch[3 * 4 * busPart * maxLanes] {};

    JUCE_DECLARE_NON_COPYABLE (PALIXVoice)
};

} // namespace palix
