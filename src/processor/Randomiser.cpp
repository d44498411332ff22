#include "processor/Randomiser.h"
#include "processor/RandomiserRules.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

// The randomiser's run, its category switches, the amount-aware setter and the patch names.
namespace palix
{
namespace
{
    const char* const nameAdjectives[24] = { "Glassy", "Hollow", "Bright",  "Dusty",   "Velvet",  "Brittle",
                                             "Golden", "Frozen", "Warm",    "Molten",  "Silver",  "Neon",
                                             "Wired",  "Soft",   "Broken",  "Lunar",   "Static",  "Copper",
                                             "Liquid", "Distant", "Crooked", "Bitter", "Sunken",  "Tidal" };
    const char* const nameNouns[24] = { "Orbit",   "Bell",   "Engine", "Choir",   "Signal", "Comet",
                                        "Mirror",  "Circuit", "Harbor", "Prism",  "Machine", "Ember",
                                        "Drift",   "Pulse",  "Garden", "Tower",   "Ritual", "Current",
                                        "Lantern", "Spiral", "Relay",  "Canyon",  "Static", "Vessel" };

    bool isDiscrete (const juce::RangedAudioParameter& param)
    {
        return dynamic_cast<const juce::AudioParameterChoice*> (&param) != nullptr
               || dynamic_cast<const juce::AudioParameterInt*> (&param) != nullptr
               || dynamic_cast<const juce::AudioParameterBool*> (&param) != nullptr;
    }

    // The normalised value nearest `normalised` that survives the trip to a plain value and
    // back. The parameter tree stores plain values: an undo or redo sets the parameter from
    // one, and a value that came back a little different would be flushed into the tree again
    // as a new edit after the redo.
    float treeStableValue (const juce::RangedAudioParameter& param, float normalised)
    {
        const auto& range = param.getNormalisableRange();
        for (int i = 0; i < 8; ++i)
        {
            const float next = range.convertTo0to1 (range.convertFrom0to1 (normalised));
            if (juce::exactlyEqual (next, normalised))
                break;
            normalised = next;
        }
        return normalised;
    }

    void setAsEdit (juce::RangedAudioParameter& param, float normalised)
    {
        normalised = treeStableValue (param, normalised);
        if (juce::exactlyEqual (normalised, param.getValue()))
            return;
        param.beginChangeGesture();
        param.setValueNotifyingHost (normalised);
        param.endChangeGesture();
    }

    // Clears the processor's pointer to the run's context however the run ends.
    struct ContextInstall
    {
        ContextInstall (PALIXAudioProcessor& p, RandomiseContext& c) : processor (p) { processor.randomiseContext = &c; }
        ~ContextInstall() { processor.randomiseContext = nullptr; }
        PALIXAudioProcessor& processor;
    };
} // namespace

juce::String makeRandomPatchName (juce::Random& g)
{
    const juce::String adjective (nameAdjectives[g.nextInt (24)]);
    juce::String noun (nameNouns[g.nextInt (24)]);
    if (noun == adjective)
        noun = "Orbit";
    return "RANDOM " + adjective + " " + noun;
}

juce::var makeModRow (int source, const juce::String& target, float depth, bool bipolar)
{
    auto row = juce::var (new juce::DynamicObject());
    auto* o = row.getDynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", (double) depth);
    o->setProperty ("bipolar", bipolar);
    return row;
}
} // namespace palix

//==============================================================================
int PALIXAudioProcessor::randomise()
{
    // The context's coin tosses and the name each get a generator seeded anew.
    return randomiseWith (juce::Random::getSystemRandom(), juce::Random(), juce::Random());
}

int PALIXAudioProcessor::randomiseWith (juce::Random& g, const juce::Random& chance, const juce::Random& names)
{
    const int amount = getRandomAmount();
    if (amount <= 0)
        return 0;

    // A whole-sound edit like a patch load: a host saving on its own thread waits for the
    // run to end instead of catching half a new sound.
    const juce::ScopedLock documentLock (stateLock);

    palix::RandomiseContext context;
    context.amount = (float) amount / 100.0f;
    context.chance = chance;
    const palix::ContextInstall install (*this, context);

    // Edits made before the run stay in their own step.
    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("RANDOMISE");

    bool anyLit = false;
    for (int i = 0; i < palix::numRandomiseCategories && ! anyLit; ++i)
        anyLit = isRandomiseCategoryOn (i);

    if (anyLit)
    {
        auto nameGenerator = names;
        const auto newName = palix::makeRandomPatchName (nameGenerator);
        juce::String oldName, oldFile;
        {
            const juce::SpinLock::ScopedLockType lock (modelLock);
            oldName = patchName;
            oldFile = patchFile;
        }
        undoManager.perform (new varn::PatchNameAction (*this, oldName, oldFile, patchDirty.load(), newName));
    }

    palix::RandomiseSwitches s;
    s.harmonicMode = juce::roundToInt (readParameterPlain ("rand.harm", 1.0f));
    s.randomPhases = readParameterPlain ("rand.phase", 0.0f) > 0.5f;
    s.tuning = readParameterPlain ("rand.tune", 1.0f) > 0.5f;
    s.unison = readParameterPlain ("rand.uni", 1.0f) > 0.5f;
    s.fmMatrix = readParameterPlain ("rand.matrix", 1.0f) > 0.5f;
    s.envelopes = readParameterPlain ("rand.env", 1.0f) > 0.5f;
    s.filters = readParameterPlain ("rand.filter", 1.0f) > 0.5f;
    s.mask = randomCategoryMask.load();
    s.oscTypes = s.maskBit (palix::randbit::oscType);
    s.tuningTypes = s.tuning && randomTuneTypes.load();

    palix::randomiseOperators (*this, g, s);
    palix::randomiseModEnvelopes (*this, g, s);
    palix::randomiseSpectra (*this, g, s);
    palix::randomiseFmCables (*this, g, s);
    palix::randomiseFilters (*this, g, s);
    // The modulation rules read the slots the FX chain has just filled.
    randomiseFxChain (g, s.maskBit (palix::randbit::fxChain), s.maskBit (palix::randbit::routing));
    randomiseModulation (g, s.maskBit (palix::randbit::modMatrix), s.maskBit (palix::randbit::macros));
    palix::randomiseNoteTools (*this, g, s);

    // Every parameter change of the run joins the "RANDOMISE" step; the step then closes, so
    // that the next edit makes a step of its own.
    parameters.copyState();
    rebuildOperatorWavetables();
    undoManager.beginUnnamedTransaction();
    return 0;
}

//==============================================================================
void PALIXAudioProcessor::setRandomiseCategory (int index, bool on)
{
    if (index < 0 || index >= palix::numRandomiseCategories)
        return;
    const auto& row = palix::randomiseCategory (index);
    if (row.switchId == nullptr)
    {
        if (on)
            randomCategoryMask.fetch_or (1 << index);
        else
            randomCategoryMask.fetch_and (~(1 << index));
        return;
    }

    const juce::String id (row.switchId);
    float value = on ? 1.0f : 0.0f;
    if (id == "rand.harm")
    {
        // Lighting WAVES again brings back the mode it had (PRESET or RANDOM).
        const float current = readParameterPlain (id, 0.0f);
        if (on)
            value = current > 0.5f ? current : juce::jmax (rememberedHarmonicMode.load(), 1.0f);
        else if (current > 0.5f)
            rememberedHarmonicMode.store (current);
    }
    setParameterPlain (id, value);
}

bool PALIXAudioProcessor::isRandomiseCategoryOn (int index) const
{
    if (index < 0 || index >= palix::numRandomiseCategories)
        return false;
    const auto& row = palix::randomiseCategory (index);
    if (row.switchId == nullptr)
        return (randomCategoryMask.load() >> index & 1) != 0;
    return readParameterPlain (row.switchId, row.defaultOn ? 1.0f : 0.0f) > 0.5f;
}

void PALIXAudioProcessor::setRandomiseParameter (const juce::String& id, float plainValue)
{
    if (id.startsWith ("rand."))
        setParameterPlain (id, plainValue);
}

float PALIXAudioProcessor::readParameterPlain (const juce::String& id, float fallback) const
{
    if (auto* raw = parameters.getRawParameterValue (id))
        return raw->load();
    return fallback;
}

int PALIXAudioProcessor::getFxSlotType (int slot) const
{
    if (slot < 0 || slot >= numFxSlots)
        return 0;
    return juce::roundToInt (readParameterPlain ("fx." + juce::String (slot) + ".type", 0.0f));
}

//==============================================================================
void PALIXAudioProcessor::setRandomisedParameter (const juce::String& id, float plainValue)
{
    auto* param = parameters.getParameter (id);
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    const float target = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    const auto* context = randomiseContext;
    if (context == nullptr || context->exactValues || context->amount >= 1.0f)
    {
        palix::setAsEdit (*param, target);
        return;
    }

    const float a = context->amount;
    if (a <= 0.0f)
        return;
    const float current = param->getValue();
    if (! palix::isDiscrete (*param))
    {
        palix::setAsEdit (*param, current + (target - current) * a);
        return;
    }
    if (juce::exactlyEqual (target, current))
        return;
    if (a > randomiseContext->chance.nextFloat())
        palix::setAsEdit (*param, target);
}

bool PALIXAudioProcessor::rollRandomiseAmount()
{
    auto* context = randomiseContext;
    if (context == nullptr || context->amount >= 1.0f)
        return true;
    return context->amount > context->chance.nextFloat();
}
