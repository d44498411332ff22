#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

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
} // namespace palix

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
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &vst3Ext; }

    // Slot-type listener: registered for the 30 "fx.N.type" parameters; any thread.
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    // Applies slot-type changes (compaction of emptied slots).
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
    class FxAwareUndoManager : public juce::UndoManager
    {
    public:
        explicit FxAwareUndoManager (PALIXAudioProcessor& p) : juce::UndoManager (30000, 30), processor (p) {}
        PALIXAudioProcessor& processor;
    };

    // Counts the change gestures open on FX parameters.
    class FxGestureWatch : public juce::AudioProcessorParameter::Listener
    {
    public:
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { activeGestures += starting ? 1 : -1; }
        std::atomic<int> activeGestures { 0 };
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

    std::atomic<int> activeVoiceCount { 0 };

    // The EZ algorithm (1..11, 0 = custom) the FM routing is shown as.
    std::atomic<int> ezAlgorithm { 0 };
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
};
