#pragma once

// The RESONATOR heap unit (FX type 25). Two engines, chosen by p9: TUNED (below 0.5), the
// five-voice bank tuned to the resolved notes of the slot's note model; FREE (0.5 and
// above), up to four pairs of feedback combs in series, tuned to one note and its
// harmonics. Switching engines crossfades over about 11 ms.
//
// Made, prepared and released on the message thread (the unit lifecycle). On the audio
// thread the update dispatch hands it p0..p9, the run dispatch syncs its notes once per
// piece (the model from the slot's resonator feed, the rack's held notes and scale) and
// runs it. It publishes its notes and ring levels into the slot's resonator display.

#include "engine/fx/models/ResonatorPitches.h"
#include "engine/fx/units/HeapUnit.h"
#include "engine/fx/units/ResonatorBank.h"
#include "engine/fx/units/ResonatorDisplay.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace palix
{
struct FxNoteContext;
class ResonatorFeed;
} // namespace palix

namespace palix::fx
{
class Resonator : public HeapUnit
{
public:
    static constexpr int chunkSize = 64;
    static constexpr int controlInterval = 16;
    static constexpr int ringInterval = 256;
    static constexpr int numPairs = 4;
    enum Engine : int32_t { tuned = 0, free = 1 };

    Resonator();

    // Message thread: sizes the bank and the combs for a sample rate, then resets.
    void prepare (double sampleRate) override;

    // The slot's model feed (read once per sync) and display record; either may be null.
    void link (const ResonatorFeed* feed, ResonatorDisplayFeed* display) noexcept;

    // Clears every running state: the bank, the combs, the crossfade, the stored notes.
    void reset() noexcept;

    // The slot's ten values p0..p9. Audio thread.
    void update (const float* p) noexcept;

    // Reads the model and follows the held notes; recomputes the pitches only when the
    // model, the notes or a parameter changed. Audio thread, before the piece's audio.
    void syncNotes (const FxNoteContext& context) noexcept;

    // One piece in place. The slot's on/off ramp moves toward rampTarget by rampStep per
    // sample and the mix cursor by mixStep; the engines are excited by the input times
    // the mix, and each output sample is dry + (W - dry) * mix * ramp with
    // W = wet + (1 - mix) * dry while the mix is below 1 (else W = wet). `right` may be
    // null (mono: the right side runs on silence).
    void process (float* left, float* right, int n, float& ramp, float rampTarget, float rampStep, float& mixCursor,
                  float mixStep) noexcept;

    // Read access for tests and the display.
    int32_t getEngine() const noexcept { return engine; }
    int32_t getFromEngine() const noexcept { return fromEngine; }
    int32_t getFadeLeft() const noexcept { return fadeLeft; }
    int32_t getFadeLength() const noexcept { return fadeLength; }
    bool isPairActive (int pair) const noexcept { return pairs[(size_t) (pair & 3)].active; }
    float getFreeHz() const noexcept { return freeHz; }
    float getCurrentNote() const noexcept { return currentNote; }
    const ResonatorPitchList& getPitchList() const noexcept { return pitchList; }
    const ResonatorModel& getModel() const noexcept { return model; }
    const ResonatorBank& getBank() const noexcept { return bank; }
    float getRingLevel (int voice) const noexcept { return ringLevels[(size_t) std::clamp (voice, 0, 5)]; }

private:
    struct CombLine
    {
        std::vector<float> buffer;
        uint32_t mask = 0;
        float largestDelay = 56.0f;
        uint32_t writePos = 0;
        float delay = 100.0f, delayStep = 0.0f, delayTarget = 100.0f;
        int32_t delayRampLeft = 0;
        float lowPass = 0.0f;
        float dcIn = 0.0f, dcOut = 0.0f;

        void clear() noexcept;
    };

    struct CombPair
    {
        std::array<CombLine, 2> lines;
        bool active = false, starting = false;
        float fade = 0.0f, fadeStep = 0.0f;
        float feedback = 0.0f, inputGain = 1.0f;
    };

    void processBank (int offset, int n) noexcept;
    void controlStep (int n) noexcept;
    void updatePitch (int n) noexcept;
    void updateCombs() noexcept;
    void combSample (float& a, float& b) noexcept;
    void resetComb() noexcept;
    void resetTuned() noexcept;
    void resetEngine (int32_t e) noexcept;
    void updateRingLevels (int n) noexcept;
    void publishDisplay() noexcept;
    bool tunedSounds() const noexcept { return engine == tuned || (fadeLeft > 0 && fromEngine == tuned); }
    bool freeSounds() const noexcept { return engine == free || (fadeLeft > 0 && fromEngine == free); }

    ResonatorDisplayFeed* display = nullptr;
    const ResonatorFeed* feed = nullptr;
    float sr = 44100.0f;
    ResonatorPitchList pitchList;
    ResonatorModel model;

    // the note context last worked from
    HeldNoteList contextAfterChain, contextPlayed;
    int32_t contextRoot = 0;
    int32_t contextMask = 2741;
    HeldNoteList followed;
    bool initialised = false;
    bool tornRead = false;

    ResonatorBank bank;
    ResonatorBankParams tunedParams;
    float rootValue = 0.5f, tuneValue = 0.5f;

    int32_t engine = tuned, fromEngine = tuned;
    int32_t fadeLeft = 0, fadeLength = 480;

    int32_t controlCountdown = 0;
    int32_t sinceControl = 0;
    int32_t sinceRing = 0;
    std::array<float, 6> ringLevels {}; // five voices, then the FREE engine

    // FREE engine
    std::array<CombPair, numPairs> pairs;
    float combFeedback = 0.0f;
    float lowPassCoefficient = 0.5f;
    float detune = 0.35f;
    float driveAmount = 0.0f;
    float setNote = 57.0f;
    float currentNote = 57.0f;
    float glideFactor = 1.0f;
    float driveGain = 1.0f;
    float compensation = 1.0f;
    float combDc = 1.0f - 22.05f / 44100.0f;
    float freeHz = 220.0f;
    float freePeak = 0.0f;
    bool firstStep = true;

    ResonatorDisplay shown; // the display as last published

    // per-chunk work
    std::array<float, chunkSize> dryL {}, dryR {}, inL {}, inR {}, wetL {}, wetR {}, gains {}, mixes {};
    std::array<float, chunkSize> tunedL {}, tunedR {}, freeL {}, freeR {};
};

// Makes a unit at the defaults (null when there is no memory); the unit lifecycle links
// it to its slot's feed and display and prepares it. Message thread.
Resonator* makeResonator() noexcept;
} // namespace palix::fx
