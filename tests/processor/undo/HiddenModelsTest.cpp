// The unit models a slot keeps while it plays another unit (a DYNAMICS curve, a RESONATOR model)
// and an EQ slot's stored band set beside its live band: whole-sound steps (Init, A/B, a preset
// load, randomise) keep all of them, so repeated undo and redo across those steps end in every
// state the history recorded.
#include "UndoTestSupport.h"

#include <functional>
#include <string>
#include <vector>

using varn::test::RecordedHistory;

namespace
{
constexpr int delay = 1, eq = 11, dynamics = 24, resonator = 25;

class HiddenModels : public RecordedHistory
{
public: // the table below names the steps by member pointer
    ~HiddenModels() override { patchFile.deleteFile(); }

    void setType (int type)
    {
        step ([&]
        {
            drag ("fx.0.type", { (float) type });
            commit();
        });
    }

    // The models, each left hidden behind a later step.
    void hideDynamicsCurve()
    {
        setType (dynamics);
        step ([&]
        {
            auto curve = palix::DynCurve::fromPreset (3);
            curve.y[1] = -300;
            curve.preset = -1;
            commit();
            proc->undoManager.beginNamedTransaction ("DYNAMICS: CURVE");
            proc->undoManager.perform (new varn::FxDynCurveAction (*proc, 0, proc->getFxDynCurve (0), curve));
            proc->undoManager.beginUnnamedTransaction();
        });
        setType (delay);
    }

    void hideResonatorModel()
    {
        setType (resonator);
        step ([&] { ASSERT_TRUE (proc->setResonatorNoteFine (0, 1, 30)); });
        setType (delay);
    }

    // An EQ slot whose selected band's knob moved after the band edit: the live band and the
    // stored one differ.
    void hideEqBands()
    {
        setType (eq);
        step ([&]
        {
            auto bands = proc->getFxEqBands (0);
            bands.selected = 2;
            bands.bands[2].gain = 0.8f;
            bands.bands[4].frequency = 0.2f;
            ASSERT_TRUE (proc->setEqBandsWithUndo (0, proc->getFxEqBands (0), bands, "EQ: BAND 3"));
        });
        step ([&]
        {
            drag ("fx.0.p1", { 0.3f });
            commit();
        });
    }

    // The whole-sound steps between.
    void initAndUndo() { step ([&] { proc->loadInitPreset(); }); }

    void abRoundTrip()
    {
        step ([&] { proc->switchAbSlot (1); });
        step ([&] { proc->switchAbSlot (0); });
    }

    void presetLoad()
    {
        PALIXAudioProcessor other;
        other.setMacroName (0, "Other");
        patchFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("varn-hidden-models", ".varn");
        ASSERT_TRUE (other.savePatch ("Other", "", {}, "User", patchFile));
        step ([&] { ASSERT_TRUE (proc->loadPresetFile (patchFile, {}).isObject()); });
    }

    // Twice, then the sound's own snapshot applied again, as an A/B switch or an undo does.
    void randomiseTwice()
    {
        proc->setRandomFxCount (3);
        for (juce::int64 seed : { 11, 12 })
            step ([&]
            {
                juce::Random values (seed);
                proc->randomiseWith (values, juce::Random (seed + 100), juce::Random (seed + 200));
            });
        ASSERT_TRUE (proc->applyPatchSnapshot (proc->capturePatchSnapshot()));
        expectRecorded (recorded.size() - 1, "its own snapshot applied");
    }

    juce::File patchFile;
};

TEST_F (HiddenModels, WholeSoundStepsKeepEveryModelTheSoundHas)
{
    struct Model
    {
        const char* what;
        void (HiddenModels::*hide)();
    };
    struct Between
    {
        const char* what;
        void (HiddenModels::*steps)();
    };
    const Model models[] = {
        { "a DYNAMICS curve behind a DELAY", &HiddenModels::hideDynamicsCurve },
        { "a RESONATOR model behind a DELAY", &HiddenModels::hideResonatorModel },
        { "an EQ slot's stored bands beside its live band", &HiddenModels::hideEqBands },
    };
    const Between between[] = {
        { "Init", &HiddenModels::initAndUndo },
        { "an A/B round trip", &HiddenModels::abRoundTrip },
        { "a preset load", &HiddenModels::presetLoad },
        { "randomise", &HiddenModels::randomiseTwice },
    };
    for (const auto& m : models)
        for (const auto& b : between)
        {
            SCOPED_TRACE (std::string (m.what) + ", then " + b.what);
            proc = std::make_unique<PALIXAudioProcessor>();
            recorded = { recordedState() };
            (this->*m.hide)();
            (this->*b.steps)();
            walkTheHistory();
        }
}

// Randomise twice, apply the sound's own snapshot, and undo the second run.
// The stored band sets come back with everything else, seed after seed.
TEST_F (HiddenModels, UndoingARandomiseAfterASnapshotReturnsTheSoundBeforeIt)
{
    for (juce::int64 seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE (seed);
        proc = std::make_unique<PALIXAudioProcessor>();
        proc->setRandomFxCount (4);
        juce::Random first (seed), second (seed + 1000);
        proc->randomiseWith (first, juce::Random (seed + 2000), juce::Random (seed + 3000));
        const auto beforeSecond = recordedState();
        proc->randomiseWith (second, juce::Random (seed + 4000), juce::Random (seed + 5000));

        ASSERT_TRUE (proc->applyPatchSnapshot (proc->capturePatchSnapshot()));
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        const auto now = recordedState();
        EXPECT_TRUE (now == beforeSecond) << varn::test::firstDifference (now, beforeSecond);
    }
}
} // namespace
