// The unit models a slot keeps while it plays another unit (a DYNAMICS curve, a RESONATOR model)
// and an EQ slot's stored band set beside its live band: whole-sound steps (Init, A/B, a preset
// load, randomise) keep all of them, so repeated undo and redo across those steps end in every
// state the history recorded.
#include "UndoTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using varn::test::UndoFixture;

namespace
{
constexpr int delay = 1, eq = 11, dynamics = 24, resonator = 25;

class HiddenModels : public UndoFixture
{
public: // the table below names the steps by member pointer
    ~HiddenModels() override { patchFile.deleteFile(); }

    // Everything the sound holds: its document with the models its slots hide, as stored.
    juce::String exact()
    {
        juce::MemoryBlock block;
        proc->writeState (block, false, PALIXAudioProcessor::StateWriteParts { true, true, true });
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
    }

    // Where two documents first part, for the failure message.
    static std::string firstDifference (const juce::String& a, const juce::String& b)
    {
        const std::string x = a.toStdString(), y = b.toStdString();
        const auto i = (size_t) (std::mismatch (x.begin(), x.begin() + (std::ptrdiff_t) std::min (x.size(), y.size()), y.begin()).first - x.begin());
        const auto from = i < 60 ? 0 : i - 60;
        return "now:      ..." + x.substr (from, 120) + "\nrecorded: ..." + y.substr (from, 120);
    }

    void expectRecorded (size_t k, const char* how)
    {
        const auto now = exact();
        EXPECT_TRUE (now == recorded[k]) << how << " state " << k << "\n" << firstDifference (now, recorded[k]);
    }

    // One step of the history, and the state it leaves.
    void step (const std::function<void()>& edit)
    {
        const int before = proc->undoManager.getUndoDescriptions().size();
        edit();
        ASSERT_EQ (proc->undoManager.getUndoDescriptions().size(), before + 1) << steps();
        recorded.push_back (exact());
    }

    void setType (int type)
    {
        step ([&]
        {
            drag ("fx.0.type", { (float) type });
            commit();
        });
    }

    // Undo to the first state and redo to the last, twice: every state on the way as recorded.
    void walkTheHistory()
    {
        for (int round = 0; round < 2; ++round)
        {
            expectRecorded (recorded.size() - 1, "at the top");
            for (size_t k = recorded.size() - 1; k > 0; --k)
            {
                ASSERT_TRUE (proc->undoManager.undoInFxScope()) << k;
                expectRecorded (k - 1, "undone to");
            }
            for (size_t k = 1; k < recorded.size(); ++k)
            {
                ASSERT_TRUE (proc->undoManager.redoInFxScope()) << k;
                expectRecorded (k, "redone to");
            }
        }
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

    std::vector<juce::String> recorded;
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
            recorded = { exact() };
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
        const auto beforeSecond = exact();
        proc->randomiseWith (second, juce::Random (seed + 4000), juce::Random (seed + 5000));

        ASSERT_TRUE (proc->applyPatchSnapshot (proc->capturePatchSnapshot()));
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        const auto now = exact();
        EXPECT_TRUE (now == beforeSecond) << firstDifference (now, beforeSecond);
    }
}
} // namespace
