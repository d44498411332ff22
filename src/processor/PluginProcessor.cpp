#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"
#include "diag/Reporter.h"
#include "params/ParameterLayout.h"
#include "platform/FrameworkFolders.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"
#include "ui/fm/EzAlgorithmModel.h"

namespace
{
    // The framework's plug-in format under the name the diagnostics use.
    juce::String wrapperName (juce::AudioProcessor::WrapperType type)
    {
        switch (type)
        {
            case juce::AudioProcessor::wrapperType_VST:        return "VST";
            case juce::AudioProcessor::wrapperType_VST3:       return "VST3";
            case juce::AudioProcessor::wrapperType_AudioUnit:  return "AU";
            case juce::AudioProcessor::wrapperType_AudioUnitv3: return "AUv3";
            case juce::AudioProcessor::wrapperType_AAX:        return "AAX";
            case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
            case juce::AudioProcessor::wrapperType_Unity:      return "Unity";
            case juce::AudioProcessor::wrapperType_LV2:        return "LV2";
            case juce::AudioProcessor::wrapperType_Undefined:
            default:                                           return "Undefined";
        }
    }

    juce::String slotTypeId (int slot) { return "fx." + juce::String (slot) + ".type"; }

    // The slot number of a type id: the character after "fx." and a second digit when
    // one follows; -1 for anything else or a slot above 29.
    int slotOfTypeId (const juce::String& id)
    {
        if (! id.startsWith ("fx.") || id.length() < 4 || ! juce::CharacterFunctions::isDigit (id[3]))
            return -1;
        int slot = id[3] - '0';
        if (id.length() > 4 && juce::CharacterFunctions::isDigit (id[4]))
            slot = slot * 10 + (id[4] - '0');
        return slot <= 29 ? slot : -1;
    }

    bool watchesDirt (const juce::String& id)
    {
        return ! (id.startsWith ("wheel.") || id.startsWith ("global.") || id.startsWith ("rand."));
    }

} // namespace

juce::AudioProcessor::BusesProperties PALIXAudioProcessor::makeBuses()
{
    return juce::AudioProcessor::BusesProperties()
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

juce::AudioProcessorValueTreeState::ParameterLayout
PALIXAudioProcessor::makeLayout (std::shared_ptr<std::atomic<float>> tempo, juce::StringArray& errors)
{
    try
    {
        return palix::createParameterLayout (std::move (tempo));
    }
    catch (const std::exception& e)
    {
        errors.add ("parameter layout not built: " + juce::String (e.what()));
    }
    catch (...)
    {
        errors.add ("parameter layout not built");
    }
    return {};
}

void PALIXAudioProcessor::runConstructionStep (const char* what, const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const std::exception& e)
    {
        constructionErrors.add (juce::String (what) + " failed: " + e.what());
    }
    catch (...)
    {
        constructionErrors.add (juce::String (what) + " failed");
    }
}

void PALIXAudioProcessor::forEachRangedParameter (const std::function<void (juce::RangedAudioParameter&)>& fn)
{
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            fn (*ranged);
}

PALIXAudioProcessor::PALIXAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, &undoManager, "PALIX", makeLayout (hostTempo, constructionErrors))
{
    // The framework's own look-ups of the home and user folders (its file dialogs, its font
    // list) take the folders this instance takes.
    palix::platform::routeFrameworkFolderLookups();

    for (int i = 0; i < numFxSlots; ++i)
    {
        fxSlotOrder[(size_t) i].store ((juce::uint8) i);
        fxSlotTypes[(size_t) i].store (0);
        fxVisualsSlotModes[(size_t) i].store (0);
    }
    for (auto& m : parkedModes)
        m.store (-1);
    for (auto& s : mpeSlideValues)
        s.store (0.5f);

    // Operator A's first table is a saw, B, C and D start as sines.
    opTableBuffers = std::make_unique<palix::HarmonicTableBlock>();
    opTableBuffers->tables[0] = palix::makeSawHarmonicTable();
    for (int op = 1; op < 4; ++op)
        opTableBuffers->tables[3 * op] = palix::makeSineHarmonicTable();
    for (int op = 0; op < 4; ++op)
        opTableBuffers->tables[3 * op].buildMips (44100.0f);
    initialiseModelData();
    resetModCurves(); // the seven curves start at their default points

    cacheParameterPointers();
    initFxRack();

    runConstructionStep ("diagnostics", [this]
    {
        auto& reporter = varn::diag::Reporter::instance();
        reporter.isEnabled();
        reporter.setHostContext (juce::PluginHostType().getHostDescription(), wrapperName (wrapperType));
        reporter.arm();
    });

    runConstructionStep ("slot types", [this]
    {
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            const auto id = slotTypeId (slot);
            if (auto* type = parameters.getParameter (id))
            {
                parameters.addParameterListener (id, this);
                fxSlotTypes[(size_t) slot].store (juce::roundToInt (type->convertFrom0to1 (type->getValue())));
            }
        }
    });

    runConstructionStep ("FX captions", [this]
    {
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            const auto prefix = "fx." + juce::String (slot) + ".";
            auto& v = fxSlotValues[(size_t) slot];
            v.type = parameters.getRawParameterValue (prefix + "type");
            v.sync = parameters.getRawParameterValue (prefix + "sync");
            for (int k = 0; k < 10; ++k)
                v.params[(size_t) k] = parameters.getRawParameterValue (prefix + "p" + juce::String (k));
        }
        // A fresh instance starts from the names it has: nothing to announce.
        computeFxCaptions (computedCaptions);
        publishedCaptions = computedCaptions;
    });

    runConstructionStep ("parameter listeners", [this]
    {
        forEachRangedParameter ([this] (juce::RangedAudioParameter& p)
        {
            const auto id = p.getParameterID();
            if (watchesDirt (id))
                parameters.addParameterListener (id, &dirtyWatcher);
            parameters.addParameterListener (id, &parameterEpoch);
            if (id.startsWith ("fx."))
                p.addListener (&fxGestureWatch);
        });
    });

    startTimer (33);

    runConstructionStep ("FM routing", [this]
    {
        ezCurrentAlgorithm.exchange (varn::ez::bestAlgorithm (0, varn::ez::readFmState (parameters)));
    });

    // The synthesiser: one sound and sixteen voices reading the parameter table.
    synth = std::make_unique<StealableSynth>();
    synth->addSound (new palix::PALIXSound());
    initModulationDriving();
    for (int k = 0; k < StealableSynth::numVoices; ++k)
    {
        auto* voice = new palix::PALIXVoice (&paramTable, opTableBuffers.get(), &modRoutes, &voiceLinks);
        voice->voiceIndex = k;
        voice->setCurrentPlaybackSampleRate (synth->getSampleRate());
        synth->addVoice (voice);
        synth->registerVoice (voice, k);
    }
    // The voices read their parameters again only after one of them changed.
    forEachRangedParameter ([this] (juce::RangedAudioParameter& p)
    {
        if (! p.getParameterID().startsWith ("fx."))
            parameters.addParameterListener (p.getParameterID(), &synth->parameterChanges);
    });
    monoNoteStack.reserve (128);
    pedalHeldReleases.reserve (128);
    monoScratch.reserve (128);
    synth->setNoteStealingEnabled (true);
    midiInput.engineReset = [this] (bool clearFx, bool hard) { resetEngine (clearFx, hard); };

    // Once per patches folder: the factory sounds are written as patch files.
    runConstructionStep ("factory patches", [this] { if (! palix::factoryPatchesInstalled()) installFactoryPatches(); });

    // The user IR and sample folders; a failure is left to the features that need them.
    runConstructionStep ("user folders", []
    {
        for (const auto& folder : { palix::userSiblingFolder ("IRs"), palix::userSiblingFolder ("Samples") })
            if (folder != juce::File() && ! folder.isDirectory())
                folder.createDirectory();
    });

    primeParameterListeners();
}

PALIXAudioProcessor::~PALIXAudioProcessor()
{
    stopTimer();
    aliveToken->store (false);

    for (int slot = 0; slot < numFxSlots; ++slot)
        parameters.removeParameterListener (slotTypeId (slot), this);

    forEachRangedParameter ([this] (juce::RangedAudioParameter& p)
    {
        parameters.removeParameterListener (p.getParameterID(), &dirtyWatcher);
        parameters.removeParameterListener (p.getParameterID(), &parameterEpoch);
        p.removeListener (&fxGestureWatch);
        if (synth != nullptr)
            parameters.removeParameterListener (p.getParameterID(), &synth->parameterChanges);
    });

    cancelPendingUpdate();
}

void PALIXAudioProcessor::DirtyWatcher::parameterChanged (const juce::String&, float)
{
    if (processor.editSuppressDepth.load() == 0)
        processor.patchDirty.store (true);
}

void PALIXAudioProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    const int slot = slotOfTypeId (parameterId);
    if (slot < 0)
        return;

    // A type picked in the editor gets its units at once, before the audio thread plays
    // it; changes from other threads, moves, loads and undo steps prepare them elsewhere
    // (the timer, the closing FX edit scope, the state load, the offline render).
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (onMessageThread && ! fxSlotMoveActive.load() && editSuppressDepth.load() == 0 && fxEditDepth == 0)
        prepareFxSlotResources();

    const int newType = juce::roundToInt (newValue);
    const int oldType = fxSlotTypes[(size_t) slot].exchange (newType);

    if (newType != 0 || oldType == 0)
        return;

    // Only an edit made on the message thread outside a layout move, a state load and
    // an undo or redo schedules the compaction of the emptied slot.
    if (onMessageThread && ! fxSlotMoveActive.load() && editSuppressDepth.load() <= 0 && ! undoManager.isPerformingUndoRedo())
    {
        clearedFxSlotMask.fetch_or (1u << slot);
        triggerAsyncUpdate();
    }
}

float PALIXAudioProcessor::blockLoad (double elapsedSeconds, int numSamples, double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double blockSeconds = juce::jmax (numSamples, 1) / rate;
    const double load = elapsedSeconds / blockSeconds;
    if (! std::isfinite (load))
        return load > 0.0 ? 4.0f : 0.0f;
    return (float) juce::jlimit (0.0, 4.0, load);
}

void PALIXAudioProcessor::recordBlockLoad (double elapsedSeconds, int numSamples) noexcept
{
    audioBlocksDone.fetch_add (1, std::memory_order_release);
    audioInBlock.store (false, std::memory_order_release);

    const float load = blockLoad (elapsedSeconds, numSamples, getSampleRate());
    if (load >= 1.0f)
        palix::lateBlockCount.fetch_add (1);
    const float smoothed = smoothedLoad.load();
    smoothedLoad.store (smoothed + (load - smoothed) * 0.1f);

    int active = 0;
    for (int i = 0; i < StealableSynth::numVoices; ++i)
        active += StealableSynth::isActive (*synth->voice (i)) ? 1 : 0;
    activeVoiceCount.store (active);
}

void PALIXAudioProcessor::readHostTempo() noexcept
{
    // The tempo-synced parameter texts show what the host's tempo makes of a division;
    // 0 when the host gives no tempo (or none that is a usable number).
    // The block's position, asked of the play head once: the sub-blocks read it from here.
    auto& position = blockCache->hostPosition;
    position = {};
    if (auto* head = getPlayHead())
        position = head->getPosition();
    double bpm = 0.0;
    if (position.hasValue())
        if (const auto tempo = position->getBpm())
            bpm = *tempo;

    hostTempo->store (std::isfinite (bpm) && bpm > 0.0 ? (float) juce::jmin (bpm, 1.0e6) : 0.0f);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Nothing may propagate into the host: only a failure to allocate the processor
    // itself can reach here, and the wrapper is then given no processor.
    try
    {
        return new PALIXAudioProcessor();
    }
    catch (...)
    {
        return nullptr;
    }
}
