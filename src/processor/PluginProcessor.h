#pragma once

#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/models/ResonatorModel.h"
#include "engine/voice/AuditionPlayer.h"
#include "engine/voice/HarmonicTable.h"
#include "engine/voice/HeldKeys.h"
#include "engine/voice/KeyGate.h"
#include "engine/voice/NoteChain.h"
#include "engine/voice/ModCurve.h"
#include "engine/voice/ModGenerator.h"
#include "engine/voice/ModMatrix.h"
#include "engine/voice/ParamTable.h"
#include "engine/voice/SampleStore.h"
#include "engine/voice/UserWavetable.h"
#include "engine/voice/WavetableStore.h"
#include "engine/voice/Voice.h"
#include "engine/fx/FxRack.h"
#include "engine/handover/HandOver.h"
#include "processor/ArpLearn.h"
#include "processor/FxRackDriving.h"
#include "processor/MidiInput.h"
#include "processor/ModelStore.h"
#include "processor/Randomiser.h"
#include "state/PatchLibrary.h"
#include "state/PatchRecipe.h"
#include "state/StateSchema.h"
#include "diag/Hub.h"
#include "ui/route/RouteLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace palix
{
// The captions of one FX slot's ten parameters for its type, as the host's names of
// them read them; an empty caption is a parameter the unit does not use.
struct SlotCaptions
{
    int type = 0;
    std::array<juce::String, 10> captions;

    bool operator== (const SlotCaptions& other) const { return type == other.type && captions == other.captions; }
    bool operator!= (const SlotCaptions& other) const { return ! operator== (other); }
};

using FxSlotCaptionTable = std::array<SlotCaptions, 30>;

namespace xmlguard
{
struct Limits;
} // namespace xmlguard

class HeldDataStep;
class HistoryData;
} // namespace palix

namespace varn
{
struct OperatorImportRecipe;
} // namespace varn

// The plug-in's audio processor: the one object the VST3 wrapper creates per instance.
// It owns the parameter tree with its 933 parameters and the model the editor edits.
class PALIXAudioProcessor : public juce::AudioProcessor,
                            public juce::AudioProcessorValueTreeState::Listener,
                            public juce::AsyncUpdater,
                            public juce::Timer
{
public:
    static constexpr int numFxSlots = 30;

    PALIXAudioProcessor();
    ~PALIXAudioProcessor() override;

    const juce::String getName() const override { return "VARN"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override { audioRunning.store (false); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass (the framework's bypass parameter): the engine goes on following the
    // MIDI (note-offs, bend, pedal, controllers, the note chain), its output fades to silence
    // in 10 ms and back when the bypass ends. What the player let go of meanwhile stays let go.
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    // Any thread: asks the next audio block to hard-stop the voices and clear the FX.
    void reset() override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    // The editor window (src/ui/editor); message thread.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program is named after the current sound ("Init" when it has no name): hosts and
    // validators list programs by name, and an empty one reads as an error to them.
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    // The host's save and restore of the whole state document (StateWriter.cpp, StateReader.cpp).
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &vst3Ext; }

    // Slot-type listener: registered for the 30 "fx.N.type" parameters; any thread.
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    // Applies slot-type changes: compacts emptied slots behind the last used one (FxLayout.cpp).
    void handleAsyncUpdate() override;
    // The 33 ms housekeeping tick.
    void timerCallback() override;

    // Tells the host that FX parameter names changed, once the slots' captions have been
    // the same for two ticks, at most once every 8 ticks, and not while an FX parameter
    // gesture is open (for up to 900 ticks). Message thread.
    void refreshHostParameterNames();
    // The captions of the 30 slots as their parameters stand now.
    void computeFxCaptions (palix::FxSlotCaptionTable& out) const;

    // Block load measurement: the block's running time against its real-time length,
    // clamped to 0..4; a load of 1 or more counts one late block.
    static float blockLoad (double elapsedSeconds, int numSamples, double sampleRate) noexcept;
    void recordBlockLoad (double elapsedSeconds, int numSamples) noexcept;

    // Audio thread: hostTempo from the play head's tempo (0 when the host gives none).
    void readHostTempo() noexcept;

    //==========================================================================
    // The host's entry points never let an exception out (HostBoundary.cpp): setStateInformation,
    // getStateInformation, prepareToPlay and processBlock catch at their boundary, report through
    // the diagnostics reporter (kind "exception", "<where>: <what>") and leave the previous sound
    // playing. The audio thread only records what happened; the timer reports it.
    void reportBoundaryException (const juce::String& where, const juce::String& what) noexcept;
    // Timer: reports an exception the audio thread caught since the last tick.
    void reportAudioThreadException() noexcept;

    // Problems met while constructing (each a line of text); empty when all went well.
    // The constructor never lets an exception out: a failed step is recorded here.
    const juce::StringArray& getConstructionErrors() const noexcept { return constructionErrors; }

    //==========================================================================
    // The only input bus is the auxiliary sidechain: hosts must not take it as the main input.
    struct Vst3Ext : public juce::VST3ClientExtensions
    {
        bool getPluginHasMainInput() const override { return false; }
    };

    // The undo manager with the framework's default limits and a way back to the processor.
    // Its transaction operations are defined in UndoManager.cpp, with the byte budget of the
    // samples and sounds its steps keep, and what it does when a step's side is refused.
    class FxAwareUndoManager : public juce::UndoManager
    {
    public:
        explicit FxAwareUndoManager (PALIXAudioProcessor& p);
        ~FxAwareUndoManager() override;

        // The framework's perform; a step that keeps samples or a whole sound first makes room
        // under the budget (the oldest steps go), and steps no undo can reach let their data go.
        using juce::UndoManager::perform;
        bool perform (juce::UndoableAction* action);
        // One step back or forward. A step whose side is refused stays where it was (and false
        // is returned); takeRefusalNotice then says so.
        bool undo();
        bool redo();
        // The framework's clear, and the data of steps a later edit had put aside.
        void clearUndoHistory();
        // The framework's undo of the current step that brings back the steps it had put aside.
        bool undoCurrentTransactionOnly();
        // Lets the data of every undone step go: none can be redone any more.
        void releaseUndoneSteps();
        // A host restore replaced the history (any thread, under stateLock). The message thread
        // clears it at once, or first thing in its next undo, redo or edit, so that no step from
        // before a restore that has returned can apply.
        void historyReplaced() noexcept { replacements.fetch_add (1); }
        // Message thread: clears the history when a restore replaced it since the last clear;
        // true when it did.
        bool catchUpWithRestores();
        // The bytes of samples and sounds the history keeps besides the samples the operators
        // play, each counted once.
        juce::uint64 getHeldDataBytes() const;
        void setHeldDataBudget (juce::uint64 bytes);
        // The user's text for the last refused undo or redo, once.
        juce::String takeRefusalNotice();

        // Names a running parameter step, then opens a transaction carrying `name`.
        void beginNamedTransaction (const juce::String& name);
        // The same with no name: later parameter edits start a step of their own.
        void beginUnnamedTransaction();
        // perform(); the name fills the transaction's name only when that is still empty.
        bool performWithName (juce::UndoableAction* action, const juce::String& name);
        // One undo or redo step inside an FX edit scope (message thread).
        bool undoInFxScope();
        bool redoInFxScope();

        PALIXAudioProcessor& processor;

    private:
        friend class palix::HeldDataStep;
        bool step (bool back);
        bool stepInFxScope (bool back);
        void makeRoomFor (palix::HeldDataStep& incoming);

        std::shared_ptr<palix::HistoryData> history;
        juce::String refusalNotice;
        std::atomic<juce::uint32> replacements { 0 };
        juce::uint32 replacementsCleared = 0; // message thread
    };

    // Counts the change gestures open on FX parameters, and every change of an FX
    // parameter's value (on whichever thread sets it), so that the audio thread need not
    // read all of them each block to see that none moved.
    class FxGestureWatch : public juce::AudioProcessorParameter::Listener
    {
    public:
        void parameterValueChanged (int, float) override { valueChanges.fetch_add (1, std::memory_order_release); }
        void parameterGestureChanged (int, bool starting) override { activeGestures += starting ? 1 : -1; }
        std::atomic<int> activeGestures { 0 };
        std::atomic<juce::uint32> valueChanges { 0 };
    };

    // Counts every change of any parameter's value, each after the value the audio thread
    // reads was stored (the value tree's listeners run after it): a block that finds the
    // count where it was has no parameter to read again.
    class ParameterEpoch : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        void parameterChanged (const juce::String&, float) override { count.fetch_add (1, std::memory_order_release); }
        juce::uint32 read() const noexcept { return count.load (std::memory_order_acquire); }

    private:
        std::atomic<juce::uint32> count { 0 };
    };

    // Marks the patch dirty on a sound parameter's change unless edits are suppressed.
    class DirtyWatcher : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit DirtyWatcher (PALIXAudioProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override;
        PALIXAudioProcessor& processor;
    };

private:
    // Declared first: construction steps record their problems here from the start.
    juce::StringArray constructionErrors;

public:
    //==========================================================================
    // Model-change callbacks, installed by the editor; called on the message thread after
    // a change (onMidiProcessed and onBlockRendered on the audio thread), each only when set.
    std::function<void()> onMacroNamesChanged, onArpPatternChanged, onVoicingChanged;
    std::function<void (const juce::MidiBuffer&)> onMidiProcessed;

    FxAwareUndoManager undoManager { *this };

    std::function<void()> onModRowsChanged;
    std::function<void (int)> onSpectrumChanged, onModCurveChanged;

    // The host tempo in BPM, shared with the tempo-dependent parameter texts.
    std::shared_ptr<std::atomic<float>> hostTempo = std::make_shared<std::atomic<float>> (0.0f);

    juce::AudioProcessorValueTreeState parameters;

    std::function<void (const juce::String&, int)> onMidiLearnChanged;
    std::function<void (int)> onGaterChanged, onResonatorChanged, onDynCurveChanged, onEqBandsChanged;
    std::function<void()> onBlockRendered, onFxLayoutChanged;

    std::atomic<juce::uint32> clearedFxSlotMask { 0 }; // bit n: slot n was cleared to NONE
    std::atomic<bool> fxSlotMoveActive { false };      // a layout change rewrites slot parameters
    std::atomic<int> fxEditSeq { 0 };
    int fxEditSeqSeen = 1;                              // the audio thread's copy; 1 makes the first block see a change
    std::array<std::atomic<juce::uint8>, numFxSlots> fxSlotOrder;
    int fxEditDepth = 0;
    std::array<std::atomic<int>, numFxSlots> fxSlotTypes;

    FxGestureWatch fxGestureWatch;
    ParameterEpoch parameterEpoch;

    std::atomic<int> activeVoiceCount { 0 };

    // The EZ algorithm (1..11, 0 = custom) the FM routing is shown as.
    std::atomic<int> ezCurrentAlgorithm { 0 };
    std::atomic<float> smoothedLoad { 0.0f };

    // Asynchronous work that captured a copy checks it before touching the processor.
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);

    std::atomic<bool> stateRestored { false };
    juce::String patchName { "Init" }, patchFile;

    // Every model setter marks the patch dirty unless editSuppressDepth is above 0 (state
    // loading and slot moves raise it). Both are read by parameter listeners on any thread.
    std::atomic<bool> patchDirty { false };
    std::atomic<int> editSuppressDepth { 0 };

    DirtyWatcher dirtyWatcher { *this };

private:
    // The bodies the guarded entry points run.
    void renderHostBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&);
    void runHostBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool bypassed);
    void preparePlayback (double sampleRate, int samplesPerBlock);
    void restoreHostState (const void* data, int sizeInBytes);

    // What the audio thread caught: written by it only while pending is false, read by the timer.
    std::atomic<bool> audioExceptionPending { false };
    std::array<char, 160> audioExceptionText {};

    static BusesProperties makeBuses();
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (std::shared_ptr<std::atomic<float>> tempo,
                                                                           juce::StringArray& errors);
    void runConstructionStep (const char* what, const std::function<void()>& step);
    void forEachRangedParameter (const std::function<void (juce::RangedAudioParameter&)>& fn);

    Vst3Ext vst3Ext;

    // What the FX captions read: each slot's type, sync and p0..p9 (null when absent).
    struct FxSlotValues
    {
        std::atomic<float>* type = nullptr;
        std::atomic<float>* sync = nullptr;
        std::array<std::atomic<float>*, 10> params {};
    };
    std::array<FxSlotValues, numFxSlots> fxSlotValues;

    // Message thread only (the timer).
    int hostNameCooldown = 0, gestureTicks = 0;
    palix::FxSlotCaptionTable publishedCaptions, computedCaptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PALIXAudioProcessor)


    //==========================================================================
    // State document: writing (StateWriter.cpp), restoring (StateReader.cpp), plain parameter
    // setting and Reset to Init (ResetToInit.cpp).
public:
    // Held by every whole-document reader and writer: restores, patch and snapshot loads, the A/B
    // commands, Init and every save. A save on any thread therefore sees one consistent sound, and
    // two restores never interleave. Recursive; taken before any other lock of the processor and
    // never held across a wait for another thread; never taken by the audio thread.
    juce::CriticalSection stateLock;

    // A host document (withSession) carries the per-instance settings and the MIDI map beside
    // the sound; a patch document carries the sound only. Any thread; no failure path. The
    // parameters are read from their current values, not flushed through the parameter tree,
    // so a save changes nothing and records no undo step.
    void writeState (juce::MemoryBlock& dest, bool withSession);
    // What a document may leave out so that its reader takes it back (see writeHostState).
    struct StateWriteParts
    {
        bool inactiveAbSlot;    // "abBlob" and the attributes of that slot
        bool embeddedSamples;   // the samples' embedded data ("flac", "rate"); the references stay
        // Every slot's unit models as stored, whatever the slot's type (a DYNAMICS curve, a
        // RESONATOR model behind another unit; an EQ slot's band set, not the set as it sounds),
        // so that applying the document gives back exactly the models it was taken from. Patch
        // files and the host's document leave the hidden ones out.
        bool hiddenModels = false;
    };
    void writeState (juce::MemoryBlock& dest, bool withSession, const StateWriteParts& parts);
    // The host's save (getStateInformation): a host document the state reader takes back within
    // `limits`. When the whole document would not fit them (a sample-laden sound in both A/B
    // slots), the inactive A/B slot is left out, and if that is not enough the embedded sample
    // data too, so the host keeps the sound, which then loads its samples from their files. The
    // host cannot be told; what it keeps always loads.
    void writeHostState (juce::MemoryBlock& dest, const palix::xmlguard::Limits& limits);
    // The parameter tree as the document carries it: one "PARAM" {id, plain value} per
    // parameter, in parameter order, read from the parameters themselves. Any thread.
    juce::ValueTree parameterTreeSnapshot() const;
    // Clears the undo history where its users are: at once on the message thread (or when there
    // is none), else posted there, so a restore on a host thread never pulls it from under an edit;
    // until then no undo or redo applies a step of it (FxAwareUndoManager::historyReplaced). Never
    // throws: once counted, the history is replaced whether or not the clear could be sent.
    void clearUndoHistoryOnMessageThread() noexcept;

    // Reads a host document (isPatch false) or a patch document and returns true when it was
    // applied. False means the document was rejected: nothing of the sound changed and the
    // reason is kept for getLastStateRejection.
    bool restoreState (const void* data, int sizeInBytes, bool isPatch);
    static bool isOwnStateChunk (const void* data, int sizeInBytes);
    void reportStateRejected (int sizeInBytes, bool isPatch, const juce::String& reason);
    // "state rejected: " and the reason of the last rejected document, empty when none was.
    juce::String getLastStateRejection() const;

    // Sets one parameter from a plain value (snapped to its range) with host notification and
    // makes the parameter tree hold the new value at once. Ids that name no parameter are ignored.
    void setParameterPlain (const juce::String& id, float plainValue);
    // A patch keeps the "global.", "rand." and "wheel." parameters and sets every other one to
    // the tree's value or its default; the host's tree replaces the whole parameter state.
    void applyParameterTree (const juce::ValueTree& tree, bool isPatch);

    // Puts the live sound into the init state; no undo step, no name change. Message thread.
    void resetToInit();
    // The default points of modulation curve idx (0..3 a rise and fall, 4..6 a straight rise).
    static std::vector<palix::StateCurvePoint> defaultModCurvePoints (int idx);
    // Sets the seven modulation curves to their default points without marking the sound dirty.
    void resetModCurves();

    // The sound's model data as the document carries it, one record per section.
    struct StateSoundModel
    {
        struct Spectrum
        {
            int numPartials = 1;
            std::array<float, palix::stateMaxPartials> amps {}, phases {};
            juce::String waveName;
        };
        struct IrRef
        {
            juce::String path, rel;
        };
        struct UserWavetable
        {
            juce::String name;
            int numFrames = 0;
            std::vector<float> samples;   // numFrames x 512
        };

        std::array<Spectrum, 4> spectra;
        std::array<std::vector<palix::StateCurvePoint>, palix::stateModCurveCount> curves;
        std::array<int, 4> parkedModes { -1, -1, -1, -1 };
        std::vector<palix::StateModRow> rows;
        juce::StringArray macroNames;             // eight entries, empty = no name
        juce::String arpSteps, arpName;           // the pattern's text form; empty = no steps
        std::array<float, palix::voicingTableSize> voicing {};
        std::array<IrRef, numFxSlots> irs;
        std::array<int, numFxSlots> fxTypes {};   // each slot's type, rounded
        std::array<palix::GaterPattern, numFxSlots> gaters;
        std::array<palix::ResonatorModel, numFxSlots> resonators;
        std::array<palix::DynCurve, numFxSlots> dynCurves;
        std::array<palix::EqBands, numFxSlots> eqBands;   // the live set for EQ slots, unless hiddenModels
        std::array<palix::StateSampleEntry, 4> samples;  // an empty path = no sample
        std::array<UserWavetable, 4> wavetables;
        bool hiddenModels = false;                // see StateWriteParts
    };

    // The document as a tree: the sound from `model`, and with `session` (a host document) the
    // per-instance attributes, the FX visuals overrides and the MIDI map.
    struct StateSession
    {
        palix::SessionAttributes attributes;
        std::array<int, numFxSlots> fxVisualsOverrides {};
        std::array<palix::StateMidiMapEntry, 128> midiMap;
    };
    static juce::ValueTree buildStateTree (const StateSoundModel& model, const StateSession* session,
                                           const juce::String& routeNodes, const juce::ValueTree& parameterTree);

    // What this processor holds of the model data and the session, copied for a save.
    void gatherStateSoundModel (StateSoundModel& out) const;
    void gatherStateSession (StateSession& out);

    // The EZ algorithm the user picked (0 = none); ezCurrentAlgorithm is the one the routing shows.
    std::atomic<int> ezPickedAlgorithm { 0 };

    // The operator samples and user wavetables a document holds, read and decoded before
    // anything of the sound changes (StateSamples.cpp).
    struct StateOperatorMedia
    {
        std::array<palix::StateSampleEntry, 4> refs;   // the references as the restore stores them
        std::array<palix::smp::SamplePtr, 4> samples;  // decoded embedded samples, empty for none
        std::array<juce::String, 4> texts;             // the embedded text each was decoded from
        std::array<juce::String, 4> refusals;          // why an embedded sample was refused
        std::array<std::shared_ptr<const varn::wttab::WtUser>, 4> wavetables;
        juce::StringArray problems;                    // damaged entries, each left out
    };
    // Fills `out` from the document's "OpSamples" and "OpWavetables". An entry whose embedded
    // data is damaged or larger than this system ever writes is left out (a sample keeps its
    // reference as a missing file) and named in `problems`. Touches nothing of the processor.
    static void readStateOperatorMedia (const juce::ValueTree& root, StateOperatorMedia& out);
    // Installs the four samples and user wavetables (an empty entry clears the operator).
    void applyStateOperatorMedia (const StateOperatorMedia& media);
    // The writer's copy of the samples (with their embedded text) and user wavetables.
    void gatherStateOperatorMedia (StateSoundModel& out);

    // After every accepted restore: the FX units the slots' types need, the editor's model
    // callbacks on the message thread, and a new stateLoadGeneration with a change message
    // from stateLoadBroadcaster, so that an open editor can refresh itself.
    void refreshAfterStateLoad();
    std::atomic<juce::uint32> stateLoadGeneration { 0 };
    juce::ChangeBroadcaster stateLoadBroadcaster;

    // Whole operator tables (OperatorTablePublication.cpp). Any thread but the audio thread;
    // both block until the next table buffer may be written. Indices outside 0..3 are ignored.
    // The table is copied, its values made finite, rebuilt at the current sample rate and
    // published; the operator's wave name then follows the table.
    void setOperatorHarmonicTable (int op, const palix::HarmonicTable& table);
    // Operator A's saw or, for B to D, the sine.
    void resetOperatorHarmonics (int op);

private:
    void restoreBareDocument (juce::ValueTree& root, bool isPatch);
    void restoreSoundSections (const juce::ValueTree& root, bool isPatch, const StateOperatorMedia& media);
    // A host's document beside its sound: the settings, A/B slots, MIDI map, EZ view, name, file
    // and dirty flag. Read before anything changes; committed at the restore's end, where nothing
    // fails, with the history it replaces (unless that went first).
    struct HostSession;
    std::unique_ptr<HostSession> readHostSession (const juce::ValueTree& root, bool bare);
    void readAbSlots (const juce::ValueTree& root, palix::AbSlots& incoming);
    void commitHostSession (HostSession& session, bool replaceHistory);
    // Whether a document names operator samples or user wavetables, whose data a restore decodes.
    static bool bringsOperatorMedia (const juce::ValueTree& root);
    void restoreEzAlgorithm (int picked);
    // The model sections of a document; each resets what the document does not mention.
    void restoreFxIrs (const juce::ValueTree& root);
    void restoreFxUnitModels (const juce::ValueTree& root, const palix::EqBandsTable& converted);
    void restoreHarmonics (const juce::ValueTree& root);
    void restoreModCurves (const juce::ValueTree& root);
    void restoreVoicing (const juce::ValueTree& root);
    // Every FX slot's gater, resonator, dynamics curve and EQ bands to their defaults, pushed.
    void resetFxUnitModels();
    void clearFxIrs();
    void notifyFxUnitModelListeners();

    juce::String lastStateRejection;   // guarded by modelLock; also what a restore left out

    //==========================================================================
    // Everything below is the sound engine's side of the processor.
public:
    class StealableSynth;

    // The voice settings read from the parameters every sub-block.
    struct VoiceSettings
    {
        bool mono = false;
        bool retrigger = false;
        int voiceCount = 16;
        float glide = 0.0f;
        float glideCurve = 0.0f;
    };

    // One sub-block's MONO bookkeeping.
    struct MonoRecord
    {
        juce::SynthesiserVoice* voice = nullptr;
        bool retrigger = false;
        bool noteOn = false;
        bool noteStarted = false;
    };

    struct HeldNote
    {
        int note = 0;
        float velocity = 0.0f;
        int channel = 0;
    };

    //==========================================================================
    // Parameter pointers, filled once by the constructor (ParamPointers.cpp).
    void cacheParameterPointers();

    palix::ParamTable paramTable {};

    std::atomic<float>* macroParams[8] {};
    std::atomic<float>* fxOn[numFxSlots] {};
    std::atomic<float>* fxType[numFxSlots] {};
    std::atomic<float>* fxSync[numFxSlots] {};
    std::atomic<float>* fxRackType[numFxSlots] {};
    std::atomic<float>* fxRackP4[numFxSlots] {};
    std::atomic<float>* fxRackMix[numFxSlots] {};
    std::atomic<float>* fxRackParams[numFxSlots][10] {};
    std::atomic<float>* fxStackBound[2] {};
    std::atomic<float>* fxStackOn[3] {};
    std::atomic<float>* fxRoute[9][6] {};
    std::atomic<float>* learnWheelMod = nullptr;
    std::atomic<float>* modMode[4] {};
    std::atomic<float>* modRate[4] {};
    std::atomic<float>* modRateB[4] {};
    std::atomic<float>* modSync[4] {};
    std::atomic<float>* modFeel[4] {};
    std::atomic<float>* modRandom[4] {};
    std::atomic<float>* modRndStep[4] {};
    std::atomic<float>* modRndSmooth[4] {};
    std::atomic<float>* masterVol = nullptr;
    std::atomic<float>* voiceMode = nullptr;
    std::atomic<float>* voiceCount = nullptr;
    std::atomic<float>* voiceGlide = nullptr;
    std::atomic<float>* voiceGlideCurve = nullptr;
    std::atomic<float>* voiceRetrigger = nullptr;
    std::atomic<float>* stealRule = nullptr;
    std::atomic<float>* sustainMode = nullptr;
    std::atomic<float>* chordOn = nullptr;
    std::atomic<float>* chordIv[6] {};
    std::atomic<float>* scaleOn = nullptr;
    std::atomic<float>* scaleRoot = nullptr;
    std::atomic<float>* scaleType = nullptr;
    std::atomic<float>* scaleMode = nullptr;
    std::atomic<float>* scaleNotes[12] {};
    std::atomic<float>* arpOn = nullptr;
    std::atomic<float>* arpMode = nullptr;
    std::atomic<float>* arpRate = nullptr;
    std::atomic<float>* arpOctaves = nullptr;
    std::atomic<float>* arpGate = nullptr;
    std::atomic<float>* arpSwing = nullptr;
    std::atomic<float>* arpLatch = nullptr;
    std::atomic<float>* arpRetrig = nullptr;
    std::atomic<float>* arpSyncBar = nullptr;
    std::atomic<float>* arpOrder = nullptr;

    // Values the processor computes and the voices read through the table.
    std::array<std::atomic<float>, 8> macroValues {};          // smoothed M1..M8, 0..1
    std::atomic<float> bendPosition { 0.5f };                   // 0..1
    std::atomic<float> modEnvDisplayFlag { 0.0f };              // 0 or 1
    std::atomic<float> channelPressureValue { 0.0f };           // 0..1
    std::array<std::atomic<float>, 128> polyPressureValues {};  // 0..1 per note
    std::atomic<float> mpeActiveValue { 0.0f };                 // 0 or 1
    std::array<std::atomic<float>, 16> mpeBendValues {};        // -1..1 per channel
    std::array<std::atomic<float>, 16> mpePressureValues {};    // 0..1 per channel
    std::array<std::atomic<float>, 16> mpeSlideValues {};       // 0..1 per channel, 0.5 at rest
    std::atomic<float> hostPitchWheel { 0.0f };                 // -1..1
    std::atomic<float> mpeRangeValue { 48.0f };                 // 1..96 semitones
    std::array<std::atomic<float>, palix::voicingTableSize> voicingTable {};

    //==========================================================================
    // Model store and accessors (ModelStore.cpp). Locked ones hold modelLock for the copy only.
    juce::SpinLock modelLock;

    juce::String getOperatorWaveName (int op) const;
    void setOperatorWaveName (int op, const juce::String& name);
    juce::String getMacroName (int i) const;
    juce::String getMacroDisplayName (int i) const;
    void setMacroName (int i, const juce::String& text);

    // The custom arpeggiator pattern and its name (ArpPatternModel.cpp), locked. The setter
    // also publishes the pattern to arpPatternAudio for the USER mode.
    static constexpr int maxArpPatternNameLength = 24;
    void setArpPattern (const palix::arp::Pattern& pattern, const juce::String& name);
    palix::arp::Pattern getArpPattern() const;
    juce::String getArpPatternName() const;

    int getModParkedMode (int i) const noexcept;
    void setModParkedMode (int i, int mode) noexcept;

    palix::PaneLayout getPaneLayout() const noexcept;
    void setPaneLayout (palix::PaneLayout& layout) noexcept;

    int getTipDelay() const noexcept { return tipDelay.load(); }
    void setTipDelay (int v) noexcept { tipDelay.store (juce::jlimit (0, 4, v)); }
    int getSpecMode() const noexcept { return specMode.load(); }
    void setSpecMode (int v) noexcept { specMode.store (juce::jlimit (0, 3, v)); }
    int getSpecSpeed() const noexcept { return specSpeed.load(); }
    void setSpecSpeed (int v) noexcept { specSpeed.store (juce::jlimit (0, 2, v)); }
    int getSpecFft() const noexcept { return specFft.load(); }
    void setSpecFft (int v) noexcept { specFft.store (juce::jlimit (0, 3, v)); }
    int getMidiChannel() const noexcept { return midiChannel.load(); }
    void setMidiChannel (int v) noexcept { midiChannel.store (juce::jlimit (0, 16, v)); }
    bool getMpeOn() const noexcept { return mpeOn.load(); }
    void setMpeOn (bool on) noexcept { mpeOn.store (on); }
    int getMpeRange() const noexcept { return mpeRange.load(); }
    void setMpeRange (int v) noexcept { mpeRange.store (juce::jlimit (1, 96, v)); }
    int getRandomAmount() const noexcept { return randomAmount.load(); }
    void setRandomAmount (int v) noexcept { randomAmount.store (juce::jlimit (0, 100, v)); }
    int getRandomFxCount() const noexcept { return randomFxCount.load(); }
    void setRandomFxCount (int v) noexcept { randomFxCount.store (juce::jlimit (0, 8, v)); }

    int getFxVisualsMode() const noexcept { return fxVisualsMode.load(); }
    void setFxVisualsMode (int m) noexcept;
    int getFxVisualsSlotMode (int pos) const noexcept;
    void setFxVisualsSlotMode (int pos, int v) noexcept;
    void clearFxVisualsSlotModes() noexcept;
    // Every slot's own mode (0 = follow the global mode), and all of them set at once.
    using FxVisualsSlotModes = std::array<int, numFxSlots>;
    FxVisualsSlotModes getFxVisualsSlotModes() const noexcept;
    void setFxVisualsSlotModes (const FxVisualsSlotModes& modes) noexcept;
    juce::uint64 getFxVisualsMask() const noexcept { return fxVisualsMask.load(); }

    juce::String getPatchName() const;
    void setPatchName (const juce::String& name) { setPatchNameAndFile (name, {}); }
    void setPatchNameAndFile (const juce::String& name, const juce::String& path);
    juce::File getPatchFile() const;

    // Editor and MIDI settings. The audio thread reads midiChannel, mpeOn and mpeRange once
    // per sub-block, so every setting is an atomic.
    std::atomic<int> tipDelay { 2 }, specMode { 0 }, specSpeed { 0 }, specFft { 2 };
    std::atomic<int> midiChannel { 0 };
    std::atomic<bool> mpeOn { false };
    std::atomic<int> mpeRange { 48 };
    std::atomic<int> editorW { 1000 }, editorH { 730 }, settingsCollapsed { 24 };
    std::atomic<bool> advancedFm { true };
    std::atomic<int> randomAmount { 100 }, randomFxCount { 0 }, randomCategoryMask { palix::defaultRandomiseMask() };
    std::atomic<bool> randomTuneTypes { false };
    std::atomic<float> rememberedHarmonicMode { 1.0f };

    //==========================================================================
    // The randomiser (Randomiser.cpp with the category rules in RandomiserSound.cpp,
    // RandomiserModulation.cpp and RandomiserFx.cpp). Message thread.

    // One throw of the dice: new values for the lit categories, moved as far as the amount
    // says, and a "RANDOM ..." name, all as one undo step "RANDOMISE". Amount 0 does nothing.
    // Values come from the thread's own generator; returns 0.
    int randomise();
    // The same run with the generators of its values, its amount coin tosses and its name
    // given (fixed seeds make a run repeatable).
    int randomiseWith (juce::Random& values, const juce::Random& chance, const juce::Random& names);
    // Category 0..15 by its switch parameter (0..5) or its bit of the mask (6..15).
    void setRandomiseCategory (int index, bool on);
    bool isRandomiseCategoryOn (int index) const;
    // Takes a saved mask; only the bits of categories 6..15 are kept.
    void setRandomiseMask (int mask) noexcept { randomCategoryMask.store (mask & palix::randomiseMaskBits()); }
    // Sets a plain value, for the "rand." parameters only.
    void setRandomiseParameter (const juce::String& id, float plainValue);
    // The setter every rule writes through: outside a run, inside an exact scope or at the
    // full amount the legal value nearest `plainValue`; below it a continuous parameter
    // moves that part of the way and a discrete one switches with that probability.
    void setRandomisedParameter (const juce::String& id, float plainValue);
    // True with probability = the run's amount (always outside a run).
    bool rollRandomiseAmount();
    // The parameter's plain value as the tree holds it, or the fallback for an unknown id.
    float readParameterPlain (const juce::String& id, float fallback) const;
    // The rounded type of slot position 0..29, 0 when the parameter is missing.
    int getFxSlotType (int slot) const;
    // The FX CHAIN and ROUTING categories, and the MOD MATRIX and MACROS categories.
    void randomiseFxChain (juce::Random& g, bool fxChain, bool routing);
    void randomiseModulation (juce::Random& g, bool mod, bool macros);

    palix::RandomiseContext* randomiseContext = nullptr; // the run in progress, else none

    juce::CriticalSection abLock;
    palix::AbSlots abSlots;

    //==========================================================================
    // Patch files, whole-sound snapshots, A/B compare and Init (PatchCommands.cpp, with their
    // undo steps in PatchActions.cpp). Message thread, except savePatch during the factory
    // installation.

    // Writes a ".varn" file of the sound: the name as given (false when it is blank after
    // trimming), into the target or, when its path is empty, the patches folder's file for the
    // name. On success the sound takes that name and file and is clean.
    // A failure leaves its reason in `failure` when given ("empty name", "folder not created",
    // "file not written", or the exception's text).
    bool savePatch (const juce::String& name, const juce::String& category, const juce::StringArray& tags,
                    const juce::String& author, const juce::File& target, juce::String* failure = nullptr);
    // True when SAVE may write over this file as the current preset's own: a patch the library
    // lists (palix::isListedPatchFile), or a file this instance loaded or saved since it was made.
    // A file that only a document named is neither. Any thread.
    bool isChosenPatchFile (const juce::File& file) const;
    // Loads a ".varn" file as one undo step "Load preset"; the parsed object, void on failure.
    // A refused file (by its checks or by the restore) changes nothing: sound, name, file,
    // dirty flag and undo history stay as they were.
    juce::var loadPresetFile (const juce::File& file, const juce::String& defaultName);
    // The patch information records, through the processor's one cache.
    juce::var readPatchInfo (const juce::File& file);
    juce::var patchInfoByName (const juce::String& patchName);
    juce::var listPatchLibrary();
    bool deletePatchFile (const juce::File& file);
    palix::PatchInfoCache& getPatchInfoCache() noexcept { return patchInfoCache; }
    // The kind and message of the last patch save or load failure ("kind: message"), empty when
    // none failed. Sending it as a diagnostics event is not part of this build.
    juce::String getLastPatchReport() const;

    palix::PatchSnapshot capturePatchSnapshot();
    // Restores the snapshot's state as a patch, then takes its name, file and dirty flag. A state
    // the restore refuses (reported through reportStateRejected) changes nothing, the name, file
    // and dirty flag included; false then.
    bool applyPatchSnapshot (const palix::PatchSnapshot& snapshot);
    // Records one whole-sound step from `before` to the live sound; the caller has begun the
    // named transaction and changed the sound. The slots' own VISUALS modes, which the session
    // keeps and the command cleared, go back and forth with the sound: `visualsBefore` are the
    // modes before the command.
    void pushPatchStateAction (palix::PatchSnapshot before, const FxVisualsSlotModes& visualsBefore);

    // The A/B commands; invalid or equal indices, an empty source and the active target do nothing.
    // False when the slot's sound was refused: then nothing changed and no step was recorded.
    bool copyAbSlot (int from, int to);
    bool switchAbSlot (int target);
    // Applies the snapshot when given, then replaces the slots and the active index; a refused
    // snapshot keeps the slots as well (false).
    bool restoreAbSlots (const palix::AbSlots& slots, const palix::PatchSnapshot* snapshot);
    bool isAbSlotUsed (int index);
    palix::AbSlots getAbSlots();

    // The Init command: one undo step "Init preset" to the init sound named "Init", no file, clean.
    void loadInitPreset();

    // An imported Operator preset (OperatorImportApply.cpp): resets to the init sound, applies
    // the converted recipe, its wave names and its EZ algorithm as one undo step
    // "IMPORT OPERATOR: <name>"; the sound takes the name, no file, and is dirty. Returns the
    // recipe applier's problems. Message thread.
    juce::StringArray applyOperatorImport (const varn::OperatorImportRecipe& recipe, const juce::String& displayName);

    //==========================================================================
    // Factory sounds and the default patch (FactoryPatches.cpp).

    // Writes every factory sound missing from the patches folder as a patch file (author
    // "Factory", in its category's folder), removes the old root-level factory copies once the
    // set is complete, restores the sound that was live, and writes the installation marker
    // when every factory patch exists. Records no undo step. Returns the number of files written.
    int installFactoryPatches();
    // Resets to the init sound, sets "filter.0.keytrack" to 1 and applies the recipe; returns
    // the applier's problems.
    juce::StringArray applyFactoryRecipe (const palix::PatchRecipe& recipe);
    // The start-up load of the default patch; runs at most once per instance and is skipped when
    // the host restored a state, the sound is dirty or a patch file is set. True when loaded.
    bool loadDefaultPatchOnce();
    // The timer's part: counts ticks and calls loadDefaultPatchOnce on the 30th.
    void tickDefaultPatchLoad();

    static constexpr int defaultPatchTicks = 30;
    bool defaultPatchChecked = false;   // message thread
    int startupTicks = 0;               // message thread

private:
    // Restores a patch chunk; true when the sound was replaced.
    bool restorePatchChunk (const juce::MemoryBlock& chunk);
    // Ends an A/B command whose sound was refused; false.
    bool abandonAbCommand();
    void reportPatchEvent (const juce::String& kind, const juce::String& message);

    palix::PatchInfoCache patchInfoCache;
    juce::String lastPatchReport;   // guarded by modelLock

    // The files loadPresetFile loaded and savePatch wrote (full paths), for isChosenPatchFile.
    void rememberChosenPatchFile (const juce::File& file);
    juce::CriticalSection chosenFilesLock;
    juce::StringArray chosenPatchFiles;   // guarded by chosenFilesLock

public:

    //==========================================================================
    // Audio callback (AudioCallback.cpp).
    void renderSubBlock (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, int numSamples);
    int sidechainChannelCount (const juce::AudioBuffer<float>& buffer) const noexcept;
    void captureSidechain (const juce::AudioBuffer<float>& buffer, int channels, int startSample, int numSamples) noexcept;
    void clearSidechainCapture() noexcept;
    void applyMasterGain (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    void updateOutputMeters (const juce::AudioBuffer<float>& out, int numSamples) noexcept;
    static float meterValueFromLevel (float level) noexcept;
    // The sub-block length for the current host block: the capacity, at most 32 while a
    // macro's smoothed value still differs from its parameter, and at most what the
    // fastest modulating MOD generator allows (generatorSubBlockLimit).
    int chooseSubBlockSize (const juce::MidiBuffer& hostMidi) const noexcept;

    // Playback preparation and reset (PlaybackSetup.cpp).
    void resetEngine (bool clearFx, bool hard);
    void resetNoteSources() noexcept;

    // Voice allocation (VoiceAllocation.cpp).
    VoiceSettings readVoiceSettings() noexcept;
    void applyVoiceSettings (const VoiceSettings&) noexcept;
    void routeMonoMidi (MonoRecord&, const juce::MidiBuffer& finalMidi);
    bool handleMonoEvent (MonoRecord&, const juce::MidiMessage&);
    void monoNoteOff (MonoRecord&, int note, int channel);
    void startMonoNote (MonoRecord&, int channel, int note, float velocity);
    void removeFromNoteStack (int note);
    void clearMonoState() noexcept;
    void renderSynth (bool mono, MonoRecord&, juce::MidiBuffer& finalMidi, int numSamples);
    void renderSynthRange (juce::AudioBuffer<float>& scratch, juce::MidiBuffer& midi, int start, int count);

    //==========================================================================
    // Note chain driving (NoteChainDriving.cpp): ARP, CHORD and SCALE in the order
    // "arp.order" selects, the held-key trackers and the key gate. Audio thread, apart
    // from arpPatternAudio, which the message thread writes.

    // The scale lock of this sub-block from "scale.on", "scale.mode", "scale.root",
    // "scale.type" and "scale.n0".."scale.n11" (SHADE only marks keys: the lock is off).
    palix::ScaleLock readScaleSettings() const noexcept;
    // The scale's root (0..11) and 12-bit mask, whether or not the lock is on.
    void getScaleMask (int& root, int& mask) const noexcept;
    // The host transport at the first frame of the current sub-block.
    palix::arp::Position readTransport() const noexcept;
    // The arpeggiator's and the chord tool's settings of this sub-block.
    palix::arp::Settings readArpSettings() const noexcept;
    palix::ArpParameterValues readArpParameterValues() const noexcept;
    // The global modulation of the arpeggiator's rate, octaves, gate and swing, finite,
    // stored into arpModulationView on the way.
    std::array<float, 4> arpModulation() const noexcept;
    // The global modulation of the arpeggiator's rate, octaves, gate and swing
    // destinations as the last sub-block read it, for the editor.
    mutable std::array<std::atomic<float>, 4> arpModulationView {};
    palix::ChordSettings readChordSettings() const noexcept;

    // Runs the chain over the sub-block's conditioned MIDI and returns the MIDI the voices
    // play. A new "arp.order" first releases every voice with its tail and clears the chain.
    juce::MidiBuffer& runNoteChain (juce::MidiBuffer& midi, int numSamples, bool mono) noexcept;
    // Clears what the engine reset clears of the chain, the trackers and the key gate.
    void resetNoteChain() noexcept;

    // The key gate's events and held-key summaries for the FX rack's MIDI-triggered and
    // note-following units, rebuilt every sub-block from the final MIDI.
    struct FxNoteInput
    {
        std::array<palix::GateEvent, palix::KeyGate::maxEvents> events {};
        int count = 0;
        bool heldBefore = false;        // keys were held before this sub-block
        palix::HeldNoteList played;     // keys as played, before the chain
        palix::HeldNoteList afterChain; // notes after the chain
        int scaleRoot = 0;
        int scaleMask = 0xFFF;
    };
    void feedFxNoteInput (const juce::MidiBuffer& finalMidi) noexcept;
    const FxNoteInput& getFxNoteInput() const noexcept { return fxNoteInput; }

    // The custom arpeggiator pattern as the message thread publishes it for the USER mode.
    palix::handover::SeqFeed<palix::arp::Pattern> arpPatternAudio;

    palix::NoteChain noteChain; // holds the arpeggiator, the chord tool and the scale remap
    palix::arp::Engine& arpRunner = noteChain.arp;
    palix::HeldKeys heldKeysPlayed, heldKeysFinal;
    palix::KeyGate keyGate;

private:
    FxNoteInput fxNoteInput;
    int chainOrderApplied = -1;
    bool keyGateResetPending = false; // set by the engine reset, taken by the next key gate run
    // End of the note chain block.

    //==========================================================================
    // The audition player (AuditionDriving.cpp): the editor's wave preview, and the
    // notes routed to it instead of the synthesiser while its listen mode is on.
public:
    palix::AuditionPlayer& getAuditionPlayer() noexcept { return *auditionPlayer; }
    // Message thread: hands a wave (256 amplitudes, 256 phases in cycles) to the player,
    // built at the processor's sample rate; false when the player has no free slot.
    bool playAuditionWave (const float* amps, const float* phases);
    // Audio thread. While the listen mode is on, note-ons and note-offs go to the player
    // and are taken out of the MIDI; switching it on releases the voices, switching it
    // off silences the player's notes.
    juce::MidiBuffer& routePreviewNotes (juce::MidiBuffer& midi);
    // Adds the player's output after the FX rack.
    void renderAudition (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    // prepareToPlay: the preview MIDI reserved and the player's rate; the engine reset:
    // a hard one silences the player's notes too.
    void prepareAudition (double sampleRate);
    void resetAudition (bool hard) noexcept;

private:
    std::unique_ptr<palix::AuditionPlayer> auditionPlayer = std::make_unique<palix::AuditionPlayer>();
    juce::MidiBuffer previewMidi;
    bool auditionListenSeen = false;
    // End of the audition block.

public:
    StealableSynth& getSynth() noexcept { return *synth; }
    palix::MidiInput& getMidiInput() noexcept { return midiInput; }

    // Audio-thread state the message thread reads.
    struct OutputMeter
    {
        std::atomic<float> level { 0.0f }, peak { 0.0f };
        std::atomic<juce::uint8> clip { 0 };
        float hold = 0.0f; // audio thread only
    };
    std::array<OutputMeter, 2> outputMeters;
    std::atomic<float> sidechainMeter { 0.0f }, sidechainPeak { 0.0f };
    std::atomic<int> maxRecentBlock { 0 };
    // The editor's shown modulation envelope (-1 = none).
    std::atomic<int> editorModEnvShown { -1 };

    // Where the current sub-block starts inside the host block (0 outside sub-blocks).
    int getSubBlockOffset() const noexcept { return subBlockOffset; }
    int getSubBlockCapacity() const noexcept { return subBlockCapacity; }

    // The sidechain capture as the AUDIO IN source reads it (audio thread).
    struct SidechainCapture
    {
        const float* channels[3] {};
        int numFrames = 0;
        int numChannels = 0;
    };
    const SidechainCapture& getSidechainCapture() const noexcept { return sidechainCapture; }
    float sidechainAttackCoeff() const noexcept { return scAttack; }
    float sidechainReleaseCoeff() const noexcept { return scRelease; }
    int stereoScratchFrames() const noexcept { return stereoScratch.getNumSamples(); }
    int sidechainCaptureFrames() const noexcept { return sidechainBuffer.getNumSamples(); }
    int sidechainCaptureChannels() const noexcept { return sidechainBuffer.getNumChannels(); }

    std::atomic<int> lastPlayedNote { -1 };

    //==========================================================================
    // FX rack driving (FxRackDriving.cpp): the rack, its note input and feeds, and the
    // live block it publishes for the FX page. Audio thread unless noted.

    // The sub-block's transport as the rack takes it.
    struct FxTransport
    {
        float tempo = 0.0f;
        double position = 0.0;
        bool playing = false;
    };

    // Constructed by the processor's constructor as if prepared for 44100 Hz and blocks
    // of 512 samples.
    palix::FxRack fxRack;

    // The global modulation of the FX slots and section filters (all zero until the
    // modulation step points it at its buffers).
    palix::FxModulationInput fxModInput;


    std::array<palix::FxSlotParams, numFxSlots> fxSnapshot;
    // What the snapshot was last built from: per position its type, mix, p0..p9, on and
    // sync as read, then the linear and semitone modulation of the FX destinations and
    // the sample rate. The snapshot is built again only when one of them changed.
    static constexpr int fxSnapshotInputCount = numFxSlots * 14 + 2 * numFxSlots * 11 + 1;
    std::array<float, fxSnapshotInputCount> fxSnapshotInputs {};
    bool fxSnapshotBuilt = false;
    std::array<const std::atomic<float>*, (size_t) numFxSlots * 14> fxSnapshotSources {};
    bool fxSnapshotSourcesReady = false;
    // The FX parameters' change count the cached values were read at; they are read
    // again when it moved, and every fxFullCheckInterval-th block all the same.
    juce::uint32 fxParamChangesSeen = 0, fxModSumsSeen = 0;
    int fxBlocksSinceFullCheck = 0;
    static constexpr int fxFullCheckInterval = 64;
    // What the last hand-over to the rack carried: a block with the same snapshot, edit
    // sequence, layout and cleared slots, and a rack of settled empty slots, hands
    // nothing over again (the result would be the same).
    bool snapshotEmpty() const noexcept;
    bool outputKnownSilent = false; // audio thread: this sub-block's output holds only zeros
    bool opBusesSilent = false;     // audio thread: no voice wrote into this sub-block's buses
    bool fxSnapshotHandedOver = false, fxLiveValuesPublished = false;
    int fxHandedSequence = -1, fxLiveValuesStamp = -1;
    juce::uint32 fxHandedCleared = 0;
    int fxHandedBounds[2] {};
    std::array<juce::uint8, 30> fxHandedOrder {};
    // Reads the snapshot's inputs; true when they differ from the last build's.
    bool fxSnapshotInputsChanged() noexcept;
    std::array<int, 2> fxFilterUpdates {}; // section filter recomputations, per filter
    // What the FX driving keeps from block to block besides the snapshot: the values it
    // works out from the parameters and the modulation sums, kept until one of them moved
    // (FxRackDriving.cpp).
    struct FxDriveCache;
    struct FxDriveCacheDeleter
    {
        void operator() (FxDriveCache*) const noexcept;
    };
    static FxDriveCache* makeFxDriveCache();
    std::unique_ptr<FxDriveCache, FxDriveCacheDeleter> fxDriveCache { makeFxDriveCache() };

    // The live scopes and hits of the FX slots; the rack writes it, the editor reads it.
    palix::FxFeed fxFeed;

    // Written by the FX page (message thread): the slots are on screen, and the positions
    // (bit per position) whose scope or hits it draws.
    std::atomic<bool> fxVisualsOn { false };
    std::atomic<juce::uint64> fxScopeRequestMask { 0 };
    // The FX live block (any thread reads it under its sequence counter).
    palix::handover::SeqFeed<palix::FxLiveBlock> fxLiveBlock;

    void initFxRack();
    // Makes the heap units each slot's type needs (under the rack's lock) and asks the
    // audio thread to retire the ones no slot needs any more. Message thread: after a
    // prepare, an FX type change, an FX edit, a layout change or a state load, and from
    // the timer; the audio thread too, every sub-block while the host renders offline.
    void prepareFxSlotResources();
    // The same, under the name older callers use.
    void resetFxRack (bool clearFx) noexcept;
    FxTransport readFxTransport (int numSamplesBefore) const noexcept;
    void buildFxSlotSnapshot() noexcept;
    // Shifts slot s's parameters by their KEY modulation in semitones (base: the values
    // before modulation; the record's values are shifted in place and its live
    // modulation follows them).
    void applyFxKeyShifts (int s, int type, bool sync, const std::array<float, 10>& base,
                           palix::FxSlotParams& record) noexcept;
    void driveFxRack (juce::AudioBuffer<float>& out, int numSamples, const FxTransport& transport) noexcept;
    void renderFxMono (juce::AudioBuffer<float>& out, int numSamples) noexcept;
    void publishFxLiveBlock (bool visuals, bool consistent, const juce::uint8* order) noexcept;
    static void clearFxSlotSnapshot (palix::FxSlotParams* records, int count) noexcept;

private:
    // The raw copy of the frames last published, for change detection.
    std::array<varn::fxfeed::SlotFeedFrame, numFxSlots> fxPublishedFrames {};
    bool fxPublishedVisuals = false;
    palix::FxLiveBlock fxLiveScratch;

private:
    palix::MidiInputSettings midiSettings() const noexcept;
    void publishMidiValues() noexcept;
    void smoothMacros (int numSamples) noexcept;
    float macroTarget (int i) const noexcept;
    float currentSampleRate() const noexcept
    {
        const double sr = getSampleRate();
        return sr > 0.0 ? (float) sr : 44100.0f;
    }

    palix::PaneLayout paneLayout;   // guarded by modelLock
    std::array<std::atomic<int>, 4> parkedModes;
    std::atomic<int> fxVisualsMode { 0 };
    std::array<std::atomic<int>, numFxSlots> fxVisualsSlotModes;
    std::atomic<juce::uint64> fxVisualsMask { 0 };
    void recomputeFxVisualsMask() noexcept;
    juce::String operatorWaveNames[4], macroNames[8];
    palix::arp::Pattern customArpPattern;   // under modelLock
    juce::String customArpName;             // under modelLock; empty when the pattern has no steps

    std::unique_ptr<palix::HarmonicTableBlock> opTableBuffers;
    juce::CriticalSection harmonicLock;
    std::unique_ptr<StealableSynth> synth;
    palix::MidiInput midiInput;

    // Block statistics.
    int subBlockCapacity = 0;
    int preparedBlockSize = 1;
    int windowLargest = 0;
    juce::int64 windowFrames = 0;
    int previousWindowLargest = 0;

    // Macro smoothing.
    std::array<float, 8> macroSmoothed {};
    bool macrosJumpNext = true;

    std::atomic<bool> resetRequested { false };
    juce::MidiBuffer subBlockMidi;
    int subBlockOffset = 0;

    juce::AudioBuffer<float> opBusScratch, stereoScratch, sidechainBuffer;
    SidechainCapture sidechainCapture;
    float scAttack = 0.0f, scRelease = 0.0f, scEnvelope = 0.0f, scMeterState = 0.0f, scPeakState = 0.0f, scHold = 0.0f;

    float lastMasterGain = 1.0f;
    bool masterRampPrimed = false, masterModulatedLast = false;

    // The host's bypass, as the current block asks it, and the output's gain fading to it.
    bool hostBypassed = false;
    float bypassGain = 1.0f;
    void applyBypassFade (juce::AudioBuffer<float>& out, int numSamples) noexcept;

    // Quiet blocks (QuietBlocks.cpp). A full block that ends with the engine at rest (no
    // voice, tail or preview, silence out of the rack, meters, smoothers and fades settled)
    // arms the watch with the inputs it started from; a later block with no MIDI whose
    // inputs are all still those renders nothing: it clears its output and moves on the
    // clocks a full block would move.
    struct QuietWatch
    {
        bool armed = false;
        juce::uint32 parameters = 0;
        int fxEditSequence = 0;
        int midiChannel = 0, mpeRange = 0, modEnvShown = -1;
        bool mpeOn = false, visuals = false, bypassed = false;
        juce::uint64 visualsMask = 0, scopeMask = 0;

        bool sameInputs (const QuietWatch& other) const noexcept;
    };
    QuietWatch quietWatch;
    QuietWatch quietInputs() const noexcept;
    bool engineAtRest() const noexcept;
    bool blockCanBeQuiet (const juce::MidiBuffer& midi, int numSamples, int sidechainChannels) const noexcept;
    void armQuietWatch (const QuietWatch& inputsAtStart) noexcept;
    void renderQuietBlock (juce::MidiBuffer& midi, int numSamples) noexcept;

public:
    bool quietBlocksAllowed = true; // audio thread; a test switches the shortcut off to compare
    juce::uint64 quietBlocksRun = 0; // audio thread; counted for tests

private:
    bool offlineSeen = false;

    // MONO state.
    std::vector<HeldNote> monoNoteStack;
    std::vector<int> pedalHeldReleases, monoScratch;
    bool monoPedalDown = false;
    int monoLastNote = -1;
    juce::MidiBuffer monoPassThrough;

    //==========================================================================
    // Undo history, undoable actions, FX layout changes and model edits with undo
    // (UndoManager.cpp, UndoableActions.cpp, FxLayout.cpp). Message thread unless noted.
public:
    class UndoStepNamer;
    class EditOriginWatch;
    class FxLayoutAction;

    // Undoes (n < 0) or redoes (n > 0) up to |n| steps; the number of steps made.
    int stepUndoHistory (int n);
    // Adds one flushed parameter value to the running parameter step.
    void recordParameterEdit (const juce::String& parameterId);
    // Names the current transaction after its first parameter when it is a parameter step.
    void nameParameterUndoStep();
    bool isParameterStepCurrent();
    // Writes host and MIDI values that arrived off the message thread into the parameter
    // tree without recording them, so that no flush puts them into the history.
    void absorbForeignParameterValues();
    // After an undo or redo: the tree holds the values the parameters hold. A recorded value
    // that a skewed or stepped range does not give back as it was would otherwise differ from
    // its parameter's, and the tree's next flush would record it as a new step over the redo list.
    void settleParameterTree();
    // Removes the current step when it holds nothing but a host value the tree's own flush
    // recorded before it could be absorbed (message thread, outside an undo or redo).
    void dropForeignOnlyStep();
    // Before the history is read or moved (message thread): the values the tree has not flushed
    // yet join the running step, which is named, host values go into the tree unrecorded, and a
    // step that only a host value opened is taken out.
    void takeInNewestEdit();

    // FX rack layout (FxLayout.cpp). moveFxSlot makes no transaction boundary: the caller
    // names the step around it. A bound of -1 is left as it is.
    void moveFxSlot (int from, int to, int bound0, int bound1);
    void moveFxSlotWithUndo (int from, int to);
    void moveFxSlotData (int from, int to);
    void updateFxVisualsMask() noexcept { recomputeFxVisualsMask(); }

    // Model edits, each one named step (nothing happens when nothing would change).
    void renameMacroWithUndo (int macro, const juce::String& name);
    bool reseedVoicingWithUndo();
    bool setModParkedModeWithUndo (int modulator, bool random);
    // With selectPattern set, the step also turns the arpeggiator on in the USER mode.
    bool setArpPatternWithUndo (const palix::arp::Pattern& pattern, const juce::String& name,
                                const juce::String& stepName, bool selectPattern);
    // ModelEdits.cpp. The voicing edits compare the table the editor started from with
    // the new one; the EQ edit also sets the slot's p0..p2 to the selected band's values.
    bool setVoicingTableWithUndo (const std::array<float, palix::voicingTableSize>& current,
                                  const std::array<float, palix::voicingTableSize>& next, const juce::String& stepName);
    bool randomiseVoicingWithUndo();
    bool setEqBandsWithUndo (int slot, const palix::EqBands& startedFrom, palix::EqBands next,
                             const juce::String& stepName);
    // Operator samples and user wavetables (ModelEdits.cpp). A load returns whether the file
    // was decoded (a file that is not makes no step, and its loader's reason goes to `reason`
    // when given); the embed edit whether a step was made.
    // An empty step name of an import becomes "Import wavetable: OSC <letter> · <table name>".
    bool loadOperatorSampleWithUndo (int op, const juce::String& path, juce::String* reason = nullptr);
    bool setOperatorSampleEmbeddedWithUndo (int op, bool embed);
    void clearOperatorSampleWithUndo (int op);
    void importWavetableWithUndo (int op, std::shared_ptr<const varn::wttab::WtUser> table,
                                  const juce::String& stepName);

    // The running parameter step.
    juce::StringArray paramStepIds;
    int paramStepIndex = -1;
    int undoEpoch = 0;
    int paramStepEpoch = 0;
    juce::String lastParamStepName;

    // Above 0 while an operation of the processor itself sets parameters without a gesture
    // (slot moves, compaction): such changes are edits, not host automation.
    int ownEditDepth = 0;
    // Between beginNamedTransaction and the end of that edit.
    bool namedEditOpen = false;
    // Set while the processor writes a host value into the tree itself.
    bool writingForeignValue = false;
    // Some parameter holds a host or MIDI value the tree has not taken yet (any thread).
    std::atomic<bool> foreignValuesPending { false };
    // The history position of a step opened only by such a host value, -1 for none.
    int foreignOnlyStep = -1;
    bool foreignStepStashedRedo = false;

private:
    // Registers the watchers below once the parameter tree exists; being the last member,
    // it removes them before anything else is destroyed.
    struct UndoWiring
    {
        explicit UndoWiring (PALIXAudioProcessor&);
        ~UndoWiring();
        PALIXAudioProcessor& processor;
        std::unique_ptr<UndoStepNamer> namer;
        std::unique_ptr<EditOriginWatch> origins;
        std::unique_ptr<juce::AsyncUpdater> foreignStepDrop;
    };
    UndoWiring undoWiring { *this };

    //==========================================================================
    // MIDI CC learn and mapping, the on-screen keyboard's notes (MidiLearn.cpp, with the
    // saved form in MidiLearnState.cpp) and ARP LEARN (ArpLearn.cpp). Message thread unless
    // noted.
public:
    static constexpr int numCcExtras = 3;

    // Completes a captured learn, then arms learning for the parameter; the further ids
    // follow the same controller. An id that names no parameter (or an empty one) disarms.
    void armMidiLearn (const juce::String& parameterId, const juce::StringArray& furtherIds = {});
    // Completes a learn the audio thread captured (the timer calls it every tick).
    void consumePendingLearn();
    // Assigns under learnMutex and reports the result through onMidiLearnChanged.
    void assignCcById (int controller, const juce::String& parameterId, bool further);
    // The assignment rule; the caller holds learnMutex. A plain learn replaces the
    // controller's whole mapping; a further parameter takes the first free slot and is
    // refused (false, left unmapped) when all three are used.
    bool assignCcParameter (int controller, juce::RangedAudioParameter* parameter, bool further);
    void unlearnParameter (const juce::String& parameterId);
    // Replaces the controller's mapping by the listed parameters, the first as primary.
    void setCcParameters (int controller, const juce::StringArray& parameterIds);
    // Primary first; empty when none or out of range.
    juce::StringArray getCcParameterIds (int controller) const;
    // One property per mapped parameter: its id = the controller number.
    juce::var midiMapToVar() const;
    // Clears the table and loads the saved "MidiMap" form (an invalid tree only clears);
    // any thread that loads state.
    void restoreMidiMap (const juce::ValueTree& map);
    // The same in two halves: the mappings the saved form names (allocates), and the table set
    // to them (allocates nothing).
    struct MidiMapping
    {
        int controller;
        juce::RangedAudioParameter* parameter;
        bool further;
    };
    std::vector<MidiMapping> readMidiMap (const juce::ValueTree& map);
    void installMidiMap (const std::vector<MidiMapping>& mappings);
    // The table in its saved form (any thread that saves state).
    void gatherMidiMap (std::array<palix::StateMidiMapEntry, 128>& out);
    // Removes mappings as one undo step "MIDI: unlearn CC <n>"; nothing when none is mapped.
    void unlearnCcWithUndo (const juce::String& parameterId);
    void unlearnParametersWithUndo (const juce::StringArray& parameterIds);

    // The on-screen keyboard: false for a note outside 0..127 or when the queue is full.
    bool keyboardNoteOn (int note, float velocity);
    bool keyboardNoteOff (int note);

    // Audio thread, in place: a control change completes an armed learn, or drives the
    // controller's parameters (CC 1 also drives "wheel.mod").
    void applyMidiMappings (juce::MidiBuffer& midi) noexcept;

    // The table: entries are read by the audio thread without a lock and replaced whole.
    std::array<std::atomic<juce::RangedAudioParameter*>, 128> ccPrimary {};
    std::array<std::array<std::atomic<juce::RangedAudioParameter*>, numCcExtras>, 128> ccExtras {};
    juce::StringArray learnExtraIds;            // under learnMutex
    std::atomic<int> learnArmedIndex { -1 };    // parameter index, -1 = not armed
    std::atomic<int> pendingLearn { -1 };       // parameter index x 128 + controller, -1 = none
    std::mutex learnMutex;

    // ARP LEARN. The editor polls while the state is 1 (learning); 2 = a pattern is ready.
    juce::uint32 startArpLearn();
    int pollArpLearn();
    void finishArpLearn();
    bool takeArpLearnPattern (palix::arp::Pattern& out);
    // Takes the learned pattern and makes it the USER pattern, arpeggiator on, as the undo
    // step "ARP LEARN"; false when no pattern was ready or nothing changed.
    bool storeArpLearnPattern (const juce::String& name);
    int getArpLearnState() const noexcept { return arpLearn.state(); }
    int getArpLearnCount() const noexcept { return arpLearn.count(); }
    // Audio thread: captures the conditioned MIDI while learning.
    void captureArpLearn (const juce::MidiBuffer& midi) noexcept { arpLearn.capture (midi); }

    // Constructor, once every listener is registered: has each parameter notify its listeners
    // once with its unchanged value, so that the framework's listener lists reserve their
    // bookkeeping here and not on the audio thread, where mapped controllers and host
    // automation first reach a parameter. No value, step or dirty flag changes.
    void primeParameterListeners();

private:
    void removeFromCcTable (const std::function<bool (const juce::RangedAudioParameter&)>& matches);
    void notifyMidiLearn (const juce::String& parameterId, int controller);

    juce::RangedAudioParameter* const wheelModParameter = parameters.getParameter ("wheel.mod");
    palix::ArpLearn arpLearn;
    // End of the MIDI learn block.
    //==========================================================================
    // Operator samples, user wavetables and the playable wavetables (OperatorSamples.cpp).
    // Message thread (or a thread restoring the state) unless noted; the audio thread
    // only reads the stores' raw pointers.
public:
    // The sample an operator refers to: full path, path relative to the samples folder,
    // file size in bytes and whether the state document carries the sample itself.
    struct OperatorSampleRef
    {
        juce::String path, rel;
        juce::int64 size = 0;
        bool embed = false;

        bool operator== (const OperatorSampleRef& o) const
        {
            return path == o.path && rel == o.rel && size == o.size && embed == o.embed;
        }
        bool operator!= (const OperatorSampleRef& o) const { return ! operator== (o); }
    };

    // Stores the reference and installs the data (loading ref.path when data is empty; a
    // file another operator already plays is shared). A reference whose file cannot be had
    // is kept and flagged missing; the reason is returned (empty when the data is there or
    // the path is empty).
    juce::String setOperatorSample (int op, OperatorSampleRef ref, palix::smp::SamplePtr data);
    // Loads a file picked by the user. On failure the reason is returned and nothing changes.
    juce::String loadOperatorSampleFile (int op, const juce::File& file);
    OperatorSampleRef getOperatorSampleRef (int op) const;
    palix::smp::SamplePtr getOperatorSample (int op) const;
    bool isOperatorSampleMissing (int op) const noexcept;
    // Why the operator's stored file gave no data (the loader's reason); empty while it has
    // its data or names no file.
    juce::String getOperatorSampleRefusal (int op) const;
    // The reason is that of the sample's embedded data, which a restore refused (its file, if
    // any, could not be had either).
    bool isOperatorSampleRefusalEmbedded (int op) const;
    // The sample's text for the state document, encoded once per sample and cached.
    juce::String embeddedSampleText (const palix::smp::SampleData& sample);
    // Caches the text a restore decoded the sample from, so that saving or snapshotting the
    // sound it plays never encodes it again.
    void keepEmbeddedSampleText (const palix::smp::SampleData& sample, const juce::String& text);

    // A malformed table counts as none.
    void setOperatorWavetable (int op, std::shared_ptr<const varn::wttab::WtUser> table);
    std::shared_ptr<const varn::wttab::WtUser> getOperatorWavetable (int op) const;
    // Rebuilds the playable table of every operator whose source, bank, user table or
    // sample rate changed since its last build.
    void rebuildOperatorWavetables();
    // The wave name of the built-in wave the operator's spectrum equals, else "CUSTOM".
    void refreshOperatorWaveName (int op);
    // Housekeeping (the timer): frees retired samples and tables nothing can still play.
    void purgeRetiredOperatorData();

    // Audio thread, first step of every sub-block: adopts newly installed samples (with the
    // crossfade from the previous one) and counts the block for both stores.
    void adoptOperatorSamples (int numSamples) noexcept;
    // prepareToPlay: the current samples without a fade, the stores purged, the tables rebuilt.
    void prepareOperatorSamples (double sampleRate);

    palix::smp::SampleStore sampleStore;
    palix::wt::TableStore tableStore;
    juce::ChangeBroadcaster sampleChangeBroadcaster, wavetableChangeBroadcaster;

private:
    palix::smp::SamplePtr sharedOperatorSample (const juce::File& file) const;

    struct WavetableKey
    {
        int bank = -1; // -1: no wavetable
        int id = 0;
        double rate = 0.0;
    };
    struct SampleTextEntry
    {
        juce::uint64 key = 0;
        juce::String text;
    };

    std::array<OperatorSampleRef, 4> opSampleRefs;           // under modelLock
    std::array<juce::String, 4> opSampleRefusals;             // under modelLock
    std::array<bool, 4> opSampleRefusalsEmbedded {};          // under modelLock
    // The reference a restore refused the embedded data of, with the reason, so that an undo
    // step that brings the reference back brings the reason too.
    struct EmbeddedRefusal
    {
        OperatorSampleRef ref;
        juce::String reason;
    };
    std::array<EmbeddedRefusal, 4> opEmbeddedRefusals;        // under modelLock
    std::array<std::atomic<bool>, 4> opSampleMissing {};
    juce::CriticalSection sampleTextLock;                     // taken before sampleStore.lock
    std::array<SampleTextEntry, 4> sampleTextCache;           // under sampleTextLock
    void cacheSampleText (juce::uint64 key, const juce::String& text); // sampleTextLock held
    juce::SpinLock userWavetableLock;
    std::array<std::shared_ptr<const varn::wttab::WtUser>, 4> opUserWavetables; // under userWavetableLock
    juce::CriticalSection wavetableLock;                      // taken before tableStore.lock
    std::array<WavetableKey, 4> opWavetableKeys;              // under wavetableLock
    std::atomic<double> preparedSampleRate { 0.0 };

    //==========================================================================
    // Model data of the operators and the FX slots: spectra with their table buffers,
    // modulation curves and rows, the voicing table (ModelData.cpp, OperatorBuffers.cpp)
    // and the per-slot FX models (FxSlotData.cpp).
public:
    struct OperatorSpectrum
    {
        float amps[palix::HarmonicTable::maxPartials] {};
        float phases[palix::HarmonicTable::maxPartials] {};
        int numPartials = 1; // 1..256
    };

    // A rebuild of one operator table: fills the buffer it is given.
    using OperatorTableEdit = std::function<void (palix::HarmonicTable&)>;

    // Message thread (or a thread restoring state). Sets one operator's spectrum: at most
    // 256 partials, none gives one silent partial. A non-blocking call returns false when
    // the table buffers are busy; the edit is then left to the housekeeping rebuild.
    bool setOperatorSpectrum (int op, const std::vector<float>& amps, const std::vector<float>& phases, bool blocking);
    // Message thread. Hands one operator's spectrum over without ever waiting for the audio
    // thread: it waits for the operator lock only (held for a table build at most). When the
    // next table buffer may not be rewritten yet, the spectrum becomes the operator's model
    // at once (what getOperatorSpectrum, the state writer and later edits see) and the
    // housekeeping tick publishes it to the audio thread as soon as the buffer is free.
    // Always true for an operator 0..3.
    bool handOverOperatorSpectrum (int op, const std::vector<float>& amps, const std::vector<float>& phases);
    // True while a handed-over spectrum waits for its buffer.
    bool isOperatorSpectrumUnpublished (int op) const noexcept;
    // The table build of a spectrum (the spectrum must outlive the edit).
    OperatorTableEdit spectrumTableEdit (const OperatorSpectrum& spectrum) const;
    juce::var operatorSpectrumToVar (int op) const;
    OperatorSpectrum getOperatorSpectrum (int op) const;
    double getOperatorSpectrumPendingSince (int op) const noexcept;

    // The three-buffer rotation of the operator tables. The audio thread plays the current
    // buffer; a writer fills the next one and makes it current. A buffer is rewritten only
    // after the grace period has passed since it stopped being current.
    bool editOperatorBuffer (int op, bool blocking, const OperatorTableEdit& edit);
    // Under harmonicLock: how long the next buffer must still rest (<= 0: writable now).
    double operatorBufferWaitMs (int op) noexcept;
    // Under harmonicLock, after the wait: fills the next buffer and makes it current.
    void fillNextOperatorBuffer (int op, bool pull, const OperatorTableEdit& edit);
    // Until every operator can take one edit without waiting (before undo and redo).
    void waitForOperatorBuffers();
    // Under harmonicLock: opSpectra[op] from the current buffer; clears the partial cache.
    void pullOperatorSpectrum (int op);
    // Sleeps, or advances the offline clock while it runs.
    void waitOrAdvanceClock (double ms);
    // The rotation's clock in milliseconds: the offline clock while it runs, else real time.
    double operatorClockMs() const noexcept;
    double operatorGracePeriodMs() const noexcept;
    const palix::HarmonicTable& currentOperatorTable (int op) const noexcept;
    int currentOperatorBuffer (int op) const noexcept;

    // Modulation curves 0..6: MOD 1..4 shapes, then the VEL, KEY and PRESSURE responses.
    static constexpr int numModCurves = 7;
    int getModCurvePoints (int curve, palix::CurvePoint* out16) const;
    void setModCurvePoints (int curve, const std::vector<float>& flat, bool markDirty);
    juce::var modCurveToVar (int curve) const;

    // Modulation rows.
    juce::var modAssignmentsToVar() const;
    // False (and nothing changes) when the var is not an array.
    bool setModAssignmentsFromVar (const juce::var& rows);

    // Voicing table: 16 voice slots x 4 lanes, values in [-1, 1] in steps of 0.001.
    void setVoicingTable (const float* values64);
    void getVoicingTable (float* out64) const;
    float getVoicingValue (int slot, int lane) const noexcept;
    void setVoicingValue (int slot, int lane, float value);
    bool isAnalogVoicingActive() const noexcept;

    // Runs fn now when called on the message thread, else posts it there; a posted
    // function only runs while the processor still exists.
    void runOnMessageThread (std::function<void (PALIXAudioProcessor&)> fn);
    // Message thread: the six whole-model callbacks.
    void notifyModelListeners();
    // Marks the patch dirty unless edits are suppressed.
    void markPatchDirty() noexcept;

    std::array<OperatorSpectrum, 4> opSpectra {};          // under harmonicLock
    std::array<std::array<float, 64>, 4> opPartialCache {}; // under harmonicLock; -1 = none
    std::atomic<bool> audioRunning { false };
    std::atomic<double> offlineClock { -1.0 };              // ms; negative: real time

    // The four MOD generator records and the three response curves the engine plays.
    std::array<palix::BreakpointLfo, 4> modGenerators;
    std::array<palix::ModCurve, 3> modCurves;
    palix::ModRouteBank modRoutes { modGenerators.data() };

    //==========================================================================
    // Modulation sources per sub-block (ModulationDriving.cpp): the MOD generators'
    // restart and advance, the global source frame and its sums, the bend and
    // aftertouch smoothing, the note sources of the newest voice and the records the
    // voices link to. Audio thread unless noted.

    // Constructor: the voices' links and the rate parameters the sync division reads.
    void initModulationDriving();
    // prepareToPlay and the engine reset: the note sources, the ENV2-ENV4 copies and the
    // bend smoother back to rest, and with `generators` the four MOD generators too
    // (sampleRate <= 0 keeps their rate).
    void resetModulationSources (double sampleRate, bool generators = true) noexcept;
    // Step 1 of a sub-block: the newest rows and response curves; the display flag.
    void beginModulationBlock() noexcept;
    void restartModGenerators (bool mono, MonoRecord& record, const juce::MidiBuffer& modulationMidi) noexcept;
    palix::GeneratorTransport generatorTransport (int numSamples) const noexcept;
    void advanceModGenerators (int numSamples, const palix::GeneratorTransport& transport, bool gate) noexcept;
    void updateGlobalSources (int numSamples, const MonoRecord& record, const palix::GeneratorTransport& transport) noexcept;
    void updateVoiceFeeds (int numSamples) noexcept;
    void updateNoteSources (palix::PALIXVoice* voice, int numSamples) noexcept;
    void writeVoiceSourceEntries (palix::GlobalSourceFrame& frame) const noexcept;
    // The sub-block length the fastest modulating generator allows (0 = no limit);
    // trigger: a note-on in the host block, or a running arpeggiator.
    int generatorSubBlockLimit (bool trigger) const noexcept;

    // The live modulation of every destination as the editor reads it: the offset in
    // normalised units and the shift in semitones (KEY rows), published by the audio
    // thread once a host block.
    struct LiveModTable
    {
        std::array<float, palix::kModDestinations> offsets {};
        std::array<float, palix::kModDestinations> semitones {};
    };
    palix::handover::SeqFeed<LiveModTable> liveModOffsets;
    // Any thread: a consistent copy of the last published table; false when the audio
    // thread kept publishing during every try (the copy is then unusable).
    bool readLiveModulation (LiveModTable& out) const noexcept { return liveModOffsets.readRetrying (out, 64); }
    // The MIDI note of the newest sounding voice, 60 until a note has sounded (audio thread
    // writes, anyone reads).
    std::atomic<int> newestNoteNumber { 60 };
    // The filter's old key-tracking amount ("filter.<n>.keytrack"), 0 when it is missing.
    float keytrackValue (int n) const
    {
        auto* v = parameters.getRawParameterValue ("filter." + juce::String (n) + ".keytrack");
        return v != nullptr ? v->load() : 0.0f;
    }
    // The table last written into the feed: an unchanged table is not written again
    // (idle, the sums stay the same block after block).
    LiveModTable liveModPublished;
    std::array<float, palix::kModDestinations> liveModLinearSeen {}, liveModKeySeen {};
    bool liveModEverPublished = false;
    bool liveModChanged = false; // the last publication found a sum changed (the next block reads it)
    juce::uint32 liveModSumsSeen = 0; // the route bank's change count at the last look
    // Any thread: the live offset of the parameter's modulation destination (0 for an id
    // that is no modulation destination, or while a publication could not be read).
    float getDestinationModValue (const juce::String& parameterId) const noexcept;
    // Audio thread, at the end of a host block.
    void publishLiveModulation() noexcept;

    // The section filters' scope for the filter panel's analyser: the panel sets the
    // filter index and the enabled flag; the rack appends that filter's output to the ring.
    palix::SectionFilterScope& getFilterScope() noexcept { return filterScope; }

    const palix::GlobalSourceFrame& getGlobalSourceFrame() const noexcept { return globalSources; }
    const std::array<float, palix::kModDestinations>& getGlobalModulation() const noexcept { return modRoutes.globalSums(); }
    const palix::VoiceLinks& getVoiceLinks() const noexcept { return voiceLinks; }
    const palix::VoiceActivity& getVoiceActivity() const noexcept { return voiceActivity; }
    const palix::PALIXVoice* getNewestVoice() const noexcept { return newestVoice; }

    // Editor feeds, written once per sub-block by updateVoiceFeeds. The editor writes
    // which operator envelope (0..3) and modulation envelope (0..2, -1 none) it shows,
    // and whether it wants the operator scope.
    struct EnvelopeDot
    {
        std::atomic<int> stage { 0 };
        std::atomic<float> level { 0.0f }, position { 0.0f };
        std::atomic<bool> releasing { false };
        std::atomic<bool> releasedInAttack { false }; // releasing, and the release began in the attack
    };
    std::atomic<int> editorOpEnvShown { 0 };
    std::atomic<bool> scopeWanted { false };
    std::array<EnvelopeDot, 16> opEnvDots, modEnvDots;
    std::atomic<int> opEnvDotCount { 0 }, modEnvDotCount { 0 };
    std::array<std::atomic<int>, 16> heldVoiceKeys;  // key numbers of the voices playing a note, -1 for the rest
    std::atomic<juce::uint32> voicingSlotMask { 0 };
    std::atomic<bool> voiceKeyFlag { false };
    std::atomic<int> newestVoiceIndex { -1 };

    // The operators' modulation rings: operator k * 21 + i, for the destinations
    // opRingDestinations[i] + k, from the newest voice or, without one, the global sums.
    static constexpr std::array<int, 21> opRingDestinations { 668, 672, 676, 680, 684, 688, 692, 696, 700, 704, 708,
                                                              712, 716, 720, 724, 728, 659, 655, 732, 736, 740 };
    std::array<std::atomic<float>, 84> opRingAmounts {};

    // What the modulation panel shows of each MOD generator: its output of the last
    // sub-block, its phase 0..1, the current value of its random line and a counter that
    // changes whenever that line picks a new value (ModGeneratorFeeds.cpp).
    struct ModGeneratorFeed
    {
        std::atomic<float> value { 0.0f };
        std::atomic<float> phase { 0.0f };
        std::atomic<float> randomValue { 0.5f };
        std::atomic<int32_t> pickCounter { 0 };
    };
    std::array<ModGeneratorFeed, 4> modGeneratorFeeds;
    // The RND value the newest sounding note drew (0..1; 0.5 until a note drew one),
    // written by publishVoiceDisplay for the modulation panel.
    std::atomic<float> lastNoteRandom { 0.5f };
    // What the VEL, NOTE and AT response curves were given last (0..1, before the curve),
    // for the markers of the modulation panel: the newest sounding voice's velocity, key
    // and pressure; without a voice AT follows the channel's smoothed aftertouch and VEL
    // and NOTE hold the last note's. Written by updateNoteSources.
    std::array<std::atomic<float>, 3> responseSourceInputs { 0.0f, 0.5f, 0.0f };
    // Audio thread, after the voices rendered: the phase (and, for a generator whose
    // random line restarts per note, the random value and pick counter) of the newest
    // sounding voice's own generator, else those of the processor's.
    void publishModGeneratorFeeds() noexcept;

    // Any thread: the last complete operator scope (4 operators x 64 bins, operator-major).
    // False when no copy was published yet or a publication was in progress. With a serial:
    // also false, copying nothing, while the published copy is still the one of that serial;
    // after a read the serial is the read copy's.
    bool readOperatorScope (float* out256, juce::uint32* serial = nullptr) const noexcept;

    // The sample panel's feed (SourceFeeds.cpp), written once per sub-block from the
    // newest voice: per operator its SAMPLE playhead, then its 32 grains, each as a
    // fraction of the file, -1 where none plays.
    struct SamplePlayheads
    {
        static constexpr int kPerOperator = 33;
        SamplePlayheads() noexcept;
        float values[4][kPerOperator];
    };
    // Any thread: the last complete publication; false while one is being written.
    bool readSamplePlayheads (SamplePlayheads& out) const noexcept;

private:
    palix::SectionFilterScope filterScope;
    palix::VoiceLinks voiceLinks;
    palix::VoiceActivity voiceActivity;
    palix::SidechainCapture voiceSidechain;
    std::atomic<bool> modEnvelopesNeeded { false };
    std::atomic<int32_t> noteModCounter { 0 };
    juce::AudioProcessorParameter* modRateParams[4] {};
    std::array<float, 4> ratePositions {}; // audio thread: their normalised values as last read

    palix::GlobalSourceFrame globalSources;
    std::array<float, palix::kModDestinations> fastestModCycle {};
    palix::BendSmoother bendSmoother;
    palix::AftertouchSmoother aftertouchSmoother;
    std::array<palix::GlobalEnvCopy, 3> globalEnvCopies;
    palix::PALIXVoice* newestVoice = nullptr;
    std::array<float, 4> newestEnv1 {};   // the newest voice's ENV1 A-D of the last sub-block
    std::array<float, 4> noteSources { 0.0f, 0.5f, 0.0f, 0.5f }; // VEL, NOTE, AT, RND
    std::array<float, 4> laneSources { 0.5f, 0.5f, 0.5f, 0.5f }; // VOICE A-D
    std::array<float, 3> envSources {};   // ENV2-ENV4
    float keySource = 0.0f, pressureSource = 0.0f, slideSource = 0.5f;
    bool voiceKeyHeld = false;
    palix::OpScopeTrace scopeTrace;
    std::array<std::atomic<float>, 4 * palix::OpScopeTrace::kBins> scopeCopy {};
    std::atomic<juce::uint32> scopeSequence { 0 };
    bool scopePublished = false;
    void publishVoiceDisplay() noexcept;
    void publishOperatorScope() noexcept;
    void publishOperatorSourceMods (const palix::PALIXVoice* voice) noexcept;
    void publishSamplePlayheads (const palix::PALIXVoice* voice) noexcept;
    palix::handover::SeqFeed<SamplePlayheads> samplePlayheadFeed;
    SamplePlayheads samplePlayheadsWritten;
    bool samplePlayheadsEverWritten = false;
    bool samplePlayheadsWrittenEmpty = false; // the feed holds a frame that shows nothing
    // The route bank's change count when the operators' ring amounts were last taken
    // from the global sums (no newest voice), and whether they were.
    juce::uint32 opRingSumsSeen = 0;
    bool opRingFromSums = false;
    // What publishMidiValues stored last of the per-note and per-channel values.
    std::array<float, 128> polyPressureStored {};
    std::array<float, 48> mpeValuesStored {};
    bool midiValuesStored = false;
    // What the audio thread keeps from one block for the next (BlockCache.h): settings
    // worked out from the parameters, read again only after the parameter count moved,
    // and what the per-block feeds last published. Made with the processor.
    struct BlockCache;
    struct BlockCacheDeleter
    {
        void operator() (BlockCache*) const noexcept;
    };
    std::unique_ptr<BlockCache, BlockCacheDeleter> blockCache;
    // End of the modulation sources block.

public:

    //==========================================================================
    // FX slot models, stored by slot position under modelLock and copied into the feeds
    // of the rack unit that plays the position (fxSlotOrder[position] % 30).
    struct FxIrPath
    {
        juce::String path, rel;
    };

    // The gater steps as the unit reads them, and the model feeds of a rack unit (they
    // live in the unit's slot record).
    using GaterSteps = palix::fx::GaterStepRecord;
    using FxUnitFeeds = palix::FxSlotFeeds;

    void setFxEqBands (int position, palix::EqBands bands);
    void setFxDynCurve (int position, palix::DynCurve curve);
    void setFxGaterPattern (int position, palix::GaterPattern pattern);
    void setFxResonatorModel (int position, palix::ResonatorModel model, bool raw);
    // Stores the slot's impulse response file, loads it into the unit that plays the position
    // (an empty path clears the unit's file) and flags it missing when that fails.
    void setFxIr (int position, const juce::String& path, const juce::String& rel);

    palix::EqBands getFxEqBands (int position) const;
    palix::EqBands getFxEqBandsLive (int position) const;
    palix::DynCurve getFxDynCurve (int position) const;
    palix::GaterPattern getFxGaterPattern (int position) const;
    palix::ResonatorModel getFxResonatorModel (int position) const;
    FxIrPath getFxIrPath (int position) const;
    bool isFxIrMissing (int position) const noexcept;
    // Why the position's IR file was not loaded (its loader's reason); empty while it plays or
    // names no file.
    juce::String getFxIrRefusal (int position) const;
    // The position plays an IR file that holds less than its header states.
    bool isFxIrShort (int position) const noexcept;

    void pushAllEqBands();
    void pushAllDynCurves();
    void pushAllGaterPatterns();
    void pushAllResonatorModels();

    // The current value of the position's generic parameter k (0..9) clamped to [0, 1];
    // the default when the parameter is missing or its value is not finite.
    float getFxParamNorm (int position, int k, float defaultValue) const noexcept;
    // The heap-unit bits each rack unit needs for the types its positions play now.
    std::array<juce::uint32, numFxSlots> wantedFxUnitResources() const noexcept;
    // The heap-unit bits an FX type needs (the type limited to 0..25).
    static juce::uint32 resourceFlagsOfType (int type) noexcept;

    // Audio thread: publishes the 30 x 11 live values; returns the new (even) sequence.
    static constexpr int numLiveFxValues = 11;
    int publishLiveFxValues (const float* values330, int stamp) noexcept;
    // Message thread: a whole copy, or false while it is being written.
    bool readLiveFxValues (float* out330, int& stamp) const noexcept;
    int getLiveFxGeneration() const noexcept { return liveFxGeneration.load(); }

    FxUnitFeeds& getFxUnitFeeds (int unit) noexcept { return fxRack.getSlot (unit).feeds; }

private:
    int fxUnitOfPosition (int position) const noexcept;
    void publishEqToUnit (int position, const palix::EqBands&);
    void publishGaterToUnit (int position, const palix::GaterPattern&);
    void callOnMessageThreadOnly (const std::function<void (int)>& callback, int position) const;

    std::array<double, 4> opSpectrumPendingSince { -1.0e9, -1.0e9, -1.0e9, -1.0e9 }; // under harmonicLock
    // opSpectra[op] was handed over and is not in a table yet.
    std::array<bool, 4> opSpectrumUnpublished {};                                      // under harmonicLock
    std::array<std::array<double, 3>, 4> opTableRetiredAt {};                           // under harmonicLock
    // Beside the grace period, a retired table buffer waits for the audio block that may
    // still read it: the audio thread flags each block while it runs and counts it when it
    // ends; a switch records whether a block was running then and the count.
    std::atomic<bool> audioInBlock { false };
    std::atomic<juce::int64> audioBlocksDone { 0 };
    std::array<std::array<juce::int64, 3>, 4> opTableRetiredBlock {};                   // under harmonicLock
    std::array<std::array<bool, 3>, 4> opTableRetiredInBlock {};                        // under harmonicLock

    // Message-side copies of the published curves (the engine's halves are the audio thread's).
    struct CurveCopy
    {
        std::array<palix::CurvePoint, palix::ModCurve::kMaxPoints> points {};
        int count = 0;
    };
    std::array<CurveCopy, numModCurves> modCurveCopies {}; // under modelLock

    std::array<palix::EqBands, numFxSlots> fxEqBands {};
    std::array<palix::DynCurve, numFxSlots> fxDynCurves {};
    std::array<palix::GaterPattern, numFxSlots> fxGaterPatterns {};
    std::array<palix::ResonatorModel, numFxSlots> fxResonatorModels {};
    std::array<FxIrPath, numFxSlots> fxIrPaths {};
    std::array<std::atomic<bool>, numFxSlots> fxIrMissing {};

    std::array<std::atomic<float>, numFxSlots * numLiveFxValues> liveFxValues {};
    std::atomic<int> liveFxSeq { 0 }, liveFxStamp { 0 }, liveFxGeneration { 0 };

    // Called once by the constructor.
    void initialiseModelData();

    //==========================================================================
    // Resonator editing (ResonatorEditing.cpp): the edits of a RESONATOR slot's notes and
    // switches. Message thread. Each takes the slot position first and returns true when it
    // made one undo step, which sets the slot's parameter and its note model together. A
    // refusal stores its message for the editor (takeResonatorMessage), changes nothing and
    // makes no step.
public:
    bool setResonatorDrive (int position, int level);              // OFF, LOW, MED, HIGH
    bool setResonatorAfterChain (int position, bool afterChain);
    bool setResonatorGlide (int position, int index);
    bool setResonatorFollowMidi (int position, bool follow);
    bool setResonatorStack (int position, int n);
    bool setResonatorMode (int position, bool modeB);
    bool setResonatorConst (int position, bool on);
    bool setResonatorFilterType (int position, int type);
    bool setResonatorFilterOn (int position, bool on);
    bool setResonatorSource (int position, int source);            // KEY, MIDI, SCALE
    bool setResonatorTuning (int position, int tuning);            // 0 TUNED, 1 FREE
    bool setResonatorShape (int position, int index);
    bool stepResonatorShape (int position, int direction);
    bool resetResonatorPitches (int position);
    bool learnResonatorFromKeys (int position);
    bool toggleResonatorKey (int position, int offset);
    bool moveResonatorNote (int position, int note, int offset);
    bool setResonatorNoteFine (int position, int note, int cents);
    bool setResonatorNoteGain (int position, int note, float decibels);
    bool resetResonatorNoteGainFine (int position, int note);
    bool setResonatorNoteSide (int position, int note, int side);  // L+R, L, R

    // A drag of a note's fine tuning or gain stores each value without a step; its commit
    // makes the one step of the whole drag from the model before the drag.
    void nudgeResonatorNoteFine (int position, int note, int cents);
    void nudgeResonatorNoteGain (int position, int note, float decibels);
    bool commitResonatorNoteFine (int position, int note, const palix::ResonatorModel& before);
    bool commitResonatorNoteGain (int position, int note, const palix::ResonatorModel& before);

    // The common core: the parameter p<paramIndex> (none for -1) and the model (null: the
    // stored one) become one step when either changes; `before` (null: the stored model) is
    // what the step undoes to.
    bool applyResonatorEdit (int position, const juce::String& stepName, const palix::ResonatorModel* model,
                             int paramIndex, float paramValue, const palix::ResonatorModel* before);
    // The note check in front of the core: refuses a set that spans more than 48 or whose
    // lowest note would take the root out of its range; moves the root by the lowest note.
    bool applyResonatorNotes (int position, const juce::String& stepName, palix::ResonatorModel model,
                              const palix::ResonatorModel* before);

    // p7 of the position (0.42941177, note 48, without the parameter) and its root note.
    float resonatorRootValue (int position) const;
    int resonatorRootNote (int position) const;
    // The name of the key at an offset over the root ("C3", "Eb4").
    juce::String resonatorKeyName (int position, int offset) const;
    int findResonatorNote (int position, int offset) const;
    bool isResonatorFull (int position) const;
    // The scale degree (-100..100, counted from C3 plus the scale root) nearest to a note.
    int scaleDegreeOfNote (int note) const;
    // The last refusal, cleared as it is taken.
    juce::String takeResonatorMessage();

    juce::String resonatorMessage;

private:
    // One named step: the parameters that change (inside gestures) and the model action.
    void makeResonatorStep (int position, const juce::String& stepName,
                            std::initializer_list<std::pair<int, float>> changedParams,
                            const palix::ResonatorModel* before, const palix::ResonatorModel* after);
    // End of the resonator editing block.

    //==========================================================================
    // Housekeeping (Housekeeping.cpp): the 33 ms tick with its default patch and harmonic
    // table steps, the offline harmonic step, and the partial modulation the audio thread
    // publishes for them.
public:
    // Audio thread, every sub-block after the global sources: the global modulation of
    // partials 1..64 of each operator, for the harmonic rebuild.
    void publishPartialModulation() noexcept;
    float getPartialModulation (int op, int partial) const noexcept;
    // Rebuilds the table of each operator whose modulated partials moved (or, with force,
    // that is or was modulated). The caller holds harmonicLock.
    void rebuildHarmonicTables (bool offline, bool force);
    // Audio thread, once per sub-block while the host renders offline: the harmonic
    // rebuild every sampleRate / 30 samples, forced on the first offline block.
    void offlineHarmonicStep (int numSamples);
    bool isPartialModulationActive (int op) const noexcept;

    // The rebuild's thresholds: an offset below this counts as no modulation; a modulated
    // operator is rebuilt when a partial moved by at least the step; a spectrum edit that
    // could not publish holds the real-time rebuild back this long.
    static constexpr float partialModThreshold = 0.0001f;
    static constexpr float partialRebuildStep = 0.004f;
    static constexpr double spectrumEditHoldMs = 100.0;

private:
    int offlineCountdown = 0;          // audio thread
    bool offlineBuiltOnce = false;     // audio thread
    std::array<bool, 4> partialModActive {};                    // under harmonicLock
    std::array<std::atomic<float>, 4 * 64> partialModulation {}; // written by the audio thread
    std::array<float, 4 * 64> partialModulationSeen {};           // the sums last stored (audio thread)
    bool partialModulationStored = false;
    juce::uint32 partialModulationSumsSeen = 0;

    //==========================================================================
    // The routing graph's node layout, the request hub, slot units and the patch's relative
    // path (RouteLayoutStore.cpp). Message thread, apart from the state writer and reader.
public:
    // False (out untouched) while the automatic layout is used; else the ten positions.
    bool getRouteNodes (varn::RouteLayout& out) const;
    // Stores a user layout, counts a revision and marks the patch dirty unless suppressed.
    void setRouteNodes (const varn::RouteLayout& nodes);
    // Back to the automatic layout (the stored positions stay); counts a revision.
    void clearRouteNodes();
    bool isRouteLayoutCustom() const noexcept { return routeCustom.load(); }
    int getRouteRevision() const noexcept { return routeRevision.load(); }
    // The state document's "routeNodes" text, empty while the layout is automatic.
    juce::String routeNodesStateText() const;
    // Takes the layout a state document's root carries, or the automatic one.
    void restoreRouteNodes (const juce::ValueTree& root);

    // The rack unit that plays a slot position (clamped to 0..29).
    palix::FxSlot& getFxSlotUnit (int position) noexcept;
    // The current patch file relative to the patches folder ('/' separators), or empty.
    juce::String getPatchRelativePath() const;

    // Every instance holds the process's request hub, so it lives while one does.
    std::shared_ptr<varn::net::Hub> netHub = varn::net::Hub::getOrCreate();

private:
    varn::RouteLayout routeLayout;           // under modelLock
    std::atomic<bool> routeCustom { false };
    std::atomic<int> routeRevision { 0 };
};
