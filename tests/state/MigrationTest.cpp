/*
 * Builds saved-state trees, runs the migration steps over them in place and reads single
 * parameters back to check the result. A test gets its root from XML text or from a list of
 * left-out version attributes plus parameter values. It passes the root through a small wrapper
 * that hands the parameter child, the root's versions and a parameter lookup to the migration. The
 * masks that come back must be kept, because the modulation row rules need them together with the
 * versions of the same root. Hooks passed into the run let two tests check which steps have
 * already happened at a given moment.
 */
#include "state/Migration.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

using namespace palix;

namespace
{
// makeDoc writes these onto the root to mark a document as knowing a feature. A version attribute
// left out of this list would be absent from the documents meant to be current, so its step would
// run in them too.
const char* const allVersionAttributes[] = {
    "phaseRndV", "modLoopV", "fxLaneV", "fxTremTiltV", "fxExcDriveV", "fxDistPhaseV", "fxUtilV",
    "fxMbandV", "fxDegradeV", "fxGaterV", "fxEqV", "fxShimV", "fxTrigV", "fxDynTrV", "fxStutV",
    "fxIrV", "fxResV", "fltKeyV", "fltPanV"
};

// A handful of host parameters with the ranges and defaults the steps depend on.
struct TestParams
{
    // Ids not added here, such as op.B.phaserand or filter.1.keytrack, come back from the lookup
    // as null. Tests on unknown parameters count on that, so adding an id can change which path
    // they take.
    TestParams()
    {
        using namespace juce;
        add (std::make_unique<AudioParameterInt> (ParameterID { "op.A.uni", 1 }, "Unison", 1, 8, 1));
        add (std::make_unique<AudioParameterFloat> (ParameterID { "op.A.phaserand", 1 }, "Phase Random", 0.0f, 1.0f, 0.0f));
        add (std::make_unique<AudioParameterFloat> (ParameterID { "filter.0.keytrack", 1 }, "Key Track", -1.0f, 1.0f, 0.0f));
        add (std::make_unique<AudioParameterChoice> (ParameterID { "arp.order", 1 }, "MIDI Chain Order",
                                                     StringArray { "A", "B", "C", "D", "E", "F" }, 0));
        // The default of -6 lies strictly between the ends -60 and 6, so a test can tell falling
        // back to the default from clamping to an end.
        add (std::make_unique<AudioParameterFloat> (ParameterID { "master.vol", 1 }, "Master",
                                                    NormalisableRange<float> (-60.0f, 6.0f, 0.5f), -6.0f));
    }

    // std::move is only a cast here. The pointer changes hands inside the assignment, after the
    // key has been read through it. A second parameter with the same id replaces and destroys the
    // first.
    void add (std::unique_ptr<juce::RangedAudioParameter> p) { byId[p->getParameterID()] = std::move (p); }

    // The returned function holds this object's address and hands out pointers that the map still
    // owns, so neither may be used after the TestParams is gone.
    ParamLookup lookup() const
    {
        return [this] (const juce::String& id) -> const juce::RangedAudioParameter*
        {
            auto it = byId.find (id);
            return it != byId.end() ? it->second.get() : nullptr;
        };
    }

    std::map<juce::String, std::unique_ptr<juce::RangedAudioParameter>> byId;
};

// Malformed XML gives an invalid tree instead of a failure, so the caller has to assert isValid
// before using it.
juce::ValueTree parseDoc (const char* xml)
{
    auto e = juce::parseXML (juce::String (xml));
    return e != nullptr ? juce::ValueTree::fromXml (*e) : juce::ValueTree();
}

using Params = std::vector<std::pair<juce::String, double>>;

// A "PALIXState" root with every version attribute except the absent ones ("*" drops them all).
juce::ValueTree makeDoc (std::initializer_list<const char*> absent, const Params& params)
{
    juce::ValueTree root ("PALIXState");
    // The star counts only when it is the single entry. Next to other names it matches no
    // attribute and has no effect.
    bool none = absent.size() == 1 && juce::String (*absent.begin()) == "*";

    // Names are compared as juce::String, since comparing two const char pointers would compare
    // addresses. An empty absent list puts all attributes on the root, fxResV with 5 and the
    // others with 1.
    for (auto* a : allVersionAttributes)
        if (! none && std::find_if (absent.begin(), absent.end(), [a] (const char* x) { return juce::String (x) == a; }) == absent.end())
            root.setProperty (a, juce::String (a) == "fxResV" ? 5 : 1, nullptr);

    juce::ValueTree tree ("PALIX");
    for (auto& [id, v] : params)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", v, nullptr);
        tree.appendChild (p, nullptr);
    }
    root.appendChild (tree, nullptr);
    return root;
}

// A ValueTree is a handle to shared data, so changes made through params show up in the caller's
// root. Only the masks need returning.
MigrationMasks migrate (juce::ValueTree& root, const TestParams& tp, const MigrationHooks& hooks = {})
{
    auto params = root.getChildWithName ("PALIX");
    return migrateParameterTree (params, StateVersions::fromRoot (root), tp.lookup(), hooks);
}

bool hasParam (const juce::ValueTree& tree, const char* id) { return findParamById (tree, id).isValid(); }
// The fallback -99 is outside the values these tests expect, so a parameter that was never created
// fails a comparison instead of passing as 0.
float value (const juce::ValueTree& tree, const char* id) { return paramValueOr (findParamById (tree, id), -99.0f); }

//==============================================================================
TEST (Migration, DocumentWithoutVersionsComesUpToDate)
{
    // The root carries no version attribute at all, so the steps for old type numbers and those
    // for absent features run in one pass. Slots 0 and 1 hold the two old types whose rows are
    // treated differently further down.
    TestParams tp;
    auto root = parseDoc (R"(<?xml version="1.0" encoding="UTF-8"?>
        <PALIXState>
          <PALIX>
            <PARAM id="fx.0.type" value="14"/><PARAM id="fx.0.p0" value="0.2"/><PARAM id="fx.0.p1" value="0.7"/>
            <PARAM id="fx.1.type" value="13"/><PARAM id="fx.1.p2" value="0.3"/>
          </PALIX>
          <ModAssignments>
            <A modIdx="1" target="fx.1.p5" depth="0.5" bipolar="0"/>
            <A modIdx="1" target="fx.1.p2" depth="0.5" bipolar="0"/>
            <A modIdx="1" target="fx.0.p5" depth="0.5" bipolar="0"/>
          </ModAssignments>
        </PALIXState>)");
    ASSERT_TRUE (root.isValid());

    auto masks = migrate (root, tp);
    auto params = root.getChildWithName ("PALIX");

    // LIMITER became COMPRESSION.
    EXPECT_FLOAT_EQ (value (params, "fx.0.type"), 7.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.0.p0"), 0.6f);
    // The 0.7 stored as p1 is expected in p3 afterwards, while p1 itself ends at 1. The rewrite
    // therefore has to read the old values before it overwrites them.
    EXPECT_FLOAT_EQ (value (params, "fx.0.p1"), 1.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.0.p2"), 0.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.0.p3"), 0.7f);
    EXPECT_FLOAT_EQ (value (params, "fx.0.p4"), 0.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.0.p5"), 0.5f);

    // FREQSHIFT became PITCH; its own p2 stays.
    EXPECT_FLOAT_EQ (value (params, "fx.1.type"), 20.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.1.p4"), 1.0f);
    EXPECT_FLOAT_EQ (value (params, "fx.1.p5"), 0.5f);
    EXPECT_FLOAT_EQ (value (params, "fx.1.p2"), 0.3f);
    // Bit n stands for slot n. Only slot 1 is set, so the rewritten slot 0 does not count as
    // retired, and that is why its rows stay unmuted.
    EXPECT_EQ (masks.retired, 1u << 1);

    // The other steps of a document that knows no feature.
    EXPECT_FLOAT_EQ (value (params, "arp.order"), 5.0f);
    EXPECT_FLOAT_EQ (value (params, "filter.0.keytrack"), 1.0f);
    // Slot 29 is the highest one and does not occur in the XML, so this shows that missing
    // parameters are created up to the last slot.
    EXPECT_FLOAT_EQ (value (params, "fx.29.p8"), 0.5f);
    EXPECT_FLOAT_EQ (value (params, "modparam.2.mode"), 2.0f);

    // Rows: the retired slot's p5 is muted, its p2 is not; the rewritten LIMITER slot's rows stay.
    const bool expectedMute[] = { true, false, false };
    // Rows are matched with expectedMute by position, so a row added to the XML needs its entry at
    // the same place in the array.
    int i = 0;
    for (auto a : root.getChildWithName ("ModAssignments"))
    {
        StateModRow row;
        row.target = a["target"].toString();
        applyMigrationRowRules (row, masks, StateVersions::fromRoot (root));
        EXPECT_EQ (row.mute, expectedMute[i]) << row.target;
        ++i;
    }
}

struct StepCase
{
    const char* name;
    // An initializer_list only refers to its elements. They live as long as the cases array that
    // is brace-initialised in place; a StepCase copied out of it would keep a dangling list.
    std::initializer_list<const char*> absent;
    Params in;
    Params expected;
    // Ids that must not exist after the run. They catch a step that writes more parameters than it
    // should or runs when its version is present.
    std::vector<const char*> missing;
};

// Leaving out one attribute lets one versioned step run, while an empty list shows what happens in
// a current document. For phase random, unison 4 with nothing stored gives 1, unison 1 gives 0
// even over a stored 0.7, an operator with no entries gets 0, and unison 3 keeps its stored 0.2.
TEST (Migration, EachStepOnItsOwnFixture)
{
    // Type numbers are rounded before they are compared. In the rounding case 2.4 becomes 2 and
    // gets the reverb's p7, while 2.5 becomes 3 and -0.4 becomes 0, so those two slots get none.
    // In the reverb IR cases a p5 of 0.85 sets p6 to 0.5, but a p5 of 0.5 leaves the stored p6 of
    // 0.3 alone.
    const StepCase cases[] = {
        { "convolution becomes the IR reverb", {}, { { "fx.1.type", 9 } }, { { "fx.1.type", 2 }, { "fx.1.p5", 0.9 } }, {} },
        { "ringmod becomes none and keeps its values", {}, { { "fx.2.type", 12 }, { "fx.2.p0", 0.3 } },
          { { "fx.2.type", 0 }, { "fx.2.p0", 0.3 } }, { "fx.2.p5" } },
        { "saturator becomes distortion", {}, { { "fx.4.type", 19 }, { "fx.4.p0", 0.1 }, { "fx.4.p2", 0.3 } },
          { { "fx.4.type", 6 }, { "fx.4.p0", 0.1 }, { "fx.4.p1", 0.3 }, { "fx.4.p2", 11.0 / 14.0 }, { "fx.4.p3", 0.5 },
            { "fx.4.p4", 0 }, { "fx.4.p5", 1 }, { "fx.4.p9", 0 } }, {} },
        { "type values round half away from zero", { "fxIrV" },
          { { "fx.0.type", 2.4 }, { "fx.1.type", 2.5 }, { "fx.2.type", -0.4 } },
          { { "fx.0.p7", 0 } }, { "fx.1.p7", "fx.2.p7" } },
        { "phase random follows unison", { "phaseRndV" },
          { { "op.A.uni", 4 }, { "op.B.uni", 1 }, { "op.B.phaserand", 0.7 }, { "op.D.uni", 3 }, { "op.D.phaserand", 0.2 } },
          { { "op.A.phaserand", 1 }, { "op.B.phaserand", 0 }, { "op.C.phaserand", 0 }, { "op.D.phaserand", 0.2 } }, {} },
        { "generator modes 1SHOT LOOP FREE 1SHOT", { "modLoopV" }, { { "modparam.1.mode", 0 } },
          { { "modparam.0.mode", 0 }, { "modparam.1.mode", 0 }, { "modparam.2.mode", 2 }, { "modparam.3.mode", 0 } }, {} },
        { "every slot gets its lane values", { "fxLaneV" }, { { "fx.5.p8", 0.9 }, { "fx.5.p9", 0.9 } },
          { { "fx.5.p8", 0.5 }, { "fx.5.p9", 0 }, { "fx.29.p8", 0.5 }, { "fx.0.p9", 0 } }, {} },
        { "gater tilt", { "fxTremTiltV" }, { { "fx.3.type", 16 } }, { { "fx.3.p8", 0.5 } }, { "fx.3.p9" } },
        { "exciter drive", { "fxExcDriveV" }, { { "fx.3.type", 21 } }, { { "fx.3.p8", 0.5 }, { "fx.3.p9", 0 } }, {} },
        { "distortion phase", { "fxDistPhaseV" }, { { "fx.3.type", 6 }, { "fx.3.p9", 0.7 } }, { { "fx.3.p9", 0 } }, {} },
        { "utility", { "fxUtilV" }, { { "fx.3.type", 15 } },
          { { "fx.3.p3", 0.5 }, { "fx.3.p5", 0.5 }, { "fx.3.p8", 0.5 }, { "fx.3.p9", 0 } }, { "fx.3.p2" } },
        { "multiband", { "fxMbandV" }, { { "fx.3.type", 22 } }, { { "fx.3.p6", 0.5 }, { "fx.3.p8", 0.5 } }, { "fx.3.p9" } },
        { "degrade", { "fxDegradeV" }, { { "fx.3.type", 8 } }, { { "fx.3.p9", 0 } }, { "fx.3.p5" } },
        { "gater steps", { "fxGaterV" }, { { "fx.3.type", 16 } }, { { "fx.3.p9", 0 } }, { "fx.3.p8" } },
        { "reverb shimmer", { "fxShimV" }, { { "fx.3.type", 2 } }, { { "fx.3.p9", 0 } }, { "fx.3.p7" } },
        { "trigger on transient and dynamics", { "fxTrigV" }, { { "fx.3.type", 17 }, { "fx.4.type", 24 } },
          { { "fx.3.p9", 0 }, { "fx.4.p9", 0 } }, { "fx.4.p7" } },
        { "dynamics transient", { "fxDynTrV" }, { { "fx.3.type", 24 } }, { { "fx.3.p7", 1 }, { "fx.3.p8", 0 } }, {} },
        { "stutter", { "fxStutV" }, { { "fx.3.type", 23 } },
          { { "fx.3.p6", 1 }, { "fx.3.p7", 7.0 / 12.0 }, { "fx.3.p8", 1.0 / 32.0 }, { "fx.3.p9", 0.75 } }, {} },
        { "reverb IR setting", { "fxIrV" }, { { "fx.3.type", 2 }, { "fx.3.p5", 0.85 }, { "fx.4.type", 2 }, { "fx.4.p5", 0.5 }, { "fx.4.p6", 0.3 } },
          { { "fx.3.p6", 0.5 }, { "fx.3.p7", 0 }, { "fx.3.p8", 0 }, { "fx.4.p6", 0.3 }, { "fx.4.p7", 0 } }, {} },
        { "filter key tracking", { "fltKeyV" }, {}, { { "filter.0.keytrack", 1 } }, { "filter.1.keytrack" } },
        { "existing key tracking stays", { "fltKeyV" }, { { "filter.0.keytrack", 0.25 } }, { { "filter.0.keytrack", 0.25 } }, {} },
        { "arp order stays", {}, { { "arp.order", 2 } }, { { "arp.order", 2 } }, {} },
        { "current document: only the three steps that always run", {},
          { { "fx.3.type", 23 }, { "op.A.uni", 1 }, { "op.A.phaserand", 0.4 } },
          { { "op.A.phaserand", 0.4 }, { "arp.order", 5 } }, { "fx.3.p6", "fx.0.p8", "modparam.0.mode", "filter.0.keytrack" } },
    };

    TestParams tp;

    for (auto& c : cases)
    {
        // A fresh root for each case, because migrate edits it in place and values left by one
        // case would hide a missing write in the next.
        auto root = makeDoc (c.absent, c.in);
        migrate (root, tp);
        auto params = root.getChildWithName ("PALIX");

        // The expected doubles, such as 7.0 / 12.0, are narrowed to float so that both sides carry
        // the same rounding.
        for (auto& [id, v] : c.expected)
            EXPECT_FLOAT_EQ (value (params, id.toRawUTF8()), (float) v) << c.name << ": " << id;

        for (auto* id : c.missing)
            EXPECT_FALSE (hasParam (params, id)) << c.name << ": " << id;
    }
}

TEST (Migration, ClampingUsesTheParameterRanges)
{
    TestParams tp;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The unknown ids have no range to clamp to. There 5 is kept, while NaN and the finite but
    // huge 1e31 both become 0.
    auto root = makeDoc ({}, { { "master.vol", nan }, { "filter.0.keytrack", 3.0 }, { "op.A.uni", -inf },
                               { "arp.order", 2.5 }, { "op.A.phaserand", -0.5 },
                               { "unknown.a", 1e31 }, { "unknown.b", 5.0 }, { "unknown.c", nan } });
    migrate (root, tp);
    auto params = root.getChildWithName ("PALIX");

    EXPECT_FLOAT_EQ (value (params, "master.vol"), -6.0f);          // not finite: the default
    EXPECT_FLOAT_EQ (value (params, "filter.0.keytrack"), 1.0f);    // above the range: its end
    EXPECT_FLOAT_EQ (value (params, "op.A.uni"), 1.0f);             // the default
    EXPECT_FLOAT_EQ (value (params, "arp.order"), 2.5f);            // inside the range: not snapped
    EXPECT_FLOAT_EQ (value (params, "op.A.phaserand"), 0.0f);       // below the range: its start
    EXPECT_FLOAT_EQ (value (params, "unknown.a"), 0.0f);
    EXPECT_FLOAT_EQ (value (params, "unknown.b"), 5.0f);
    EXPECT_FLOAT_EQ (value (params, "unknown.c"), 0.0f);
    // The bad value is replaced and the entry stays. Without this check a removed parameter would
    // go unnoticed only if the fallback were 0.
    EXPECT_TRUE (hasParam (params, "unknown.a"));
}

TEST (Migration, RowRulesMuteRowsOnChangedParameters)
{
    struct RowCase { std::initializer_list<const char*> absent; Params params; const char* target; int destination; bool mute; };
    // Muting is decided per slot and per parameter. Type 13 in slot 2 mutes fx.2.p5 but neither
    // fx.2.p2 nor fx.3.p5. For the reverb, p6 is muted only when p5 is 0.85, the case in which p6
    // is overwritten, while p7 is muted even with p5 at 0.5. The pan rows depend on fltPanV alone
    // and carry a destination number.
    const RowCase cases[] = {
        { { "fxLaneV" }, {}, "fx.7.p8", -1, true },
        { { "fxLaneV" }, {}, "fx.7.p9", -1, true },
        { { "fxLaneV" }, {}, "fx.7.p7", -1, false },
        { { "fxLaneV" }, {}, "fx.7.mix", -1, false },
        { {}, { { "fx.2.type", 13 } }, "fx.2.p5", -1, true },
        { {}, { { "fx.2.type", 13 } }, "fx.2.p2", -1, false },
        { {}, { { "fx.2.type", 13 } }, "fx.3.p5", -1, false },
        { { "fxUtilV" }, { { "fx.4.type", 15 } }, "fx.4.p3", -1, true },
        { { "fxUtilV" }, { { "fx.4.type", 15 } }, "fx.4.p2", -1, false },
        { { "fxDegradeV" }, { { "fx.4.type", 8 } }, "fx.4.p5", -1, true },   // muted on p5..p9 though only p9 is set
        { { "fxIrV" }, { { "fx.1.type", 2 }, { "fx.1.p5", 0.85 } }, "fx.1.p6", -1, true },
        { { "fxIrV" }, { { "fx.1.type", 2 }, { "fx.1.p5", 0.5 } }, "fx.1.p6", -1, false },
        { { "fxIrV" }, { { "fx.1.type", 2 }, { "fx.1.p5", 0.5 } }, "fx.1.p7", -1, true },
        { { "fxStutV" }, { { "fx.0.type", 23 } }, "fx.0.p6", -1, true },
        { { "fxDynTrV" }, { { "fx.0.type", 24 } }, "fx.0.p8", -1, true },
        { { "fltPanV" }, {}, "filter.0.pan", 666, true },
        { { "fltPanV" }, {}, "filter.1.pan", 667, true },
        { {}, {}, "filter.1.pan", 667, false },
        { { "*" }, {}, "op.A.level", 12, false },
    };

    TestParams tp;

    for (auto& c : cases)
    {
        auto root = makeDoc (c.absent, c.params);
        // The migration has to run first, since the masks record which slots it changed and the
        // row rules cannot find that out from the row.
        auto masks = migrate (root, tp);
        StateModRow row;
        row.target = c.target;
        row.destination = c.destination;
        row.depth = 0.25f;
        applyMigrationRowRules (row, masks, StateVersions::fromRoot (root));
        EXPECT_EQ (row.mute, c.mute) << c.target;
        EXPECT_FLOAT_EQ (row.depth, 0.25f);   // a muted row keeps its depth
    }
}

TEST (Migration, MigratingAgainChangesNothing)
{
    TestParams tp;
    // Types 14, 19 and 9 are replaced in the first run and master.vol is clamped from 100 to 6, so
    // a second run should find nothing left to do.
    const Params params { { "fx.0.type", 14 }, { "fx.0.p0", 0.2 }, { "fx.1.type", 19 }, { "fx.2.type", 9 },
                          { "fx.3.type", 23 }, { "op.A.uni", 3 }, { "master.vol", 100.0 } };

    // A current document: twice gives the same as once.
    auto once = makeDoc ({}, params);
    migrate (once, tp);
    // A deep copy is needed. Plain assignment would share the data, and the comparison would then
    // hold whatever the second run did.
    auto twice = once.createCopy();
    migrate (twice, tp);
    EXPECT_TRUE (once.isEquivalentTo (twice));

    // An older document, once brought up to date and saved with all versions, stays as it is.
    auto legacy = makeDoc ({ "*" }, params);
    migrate (legacy, tp);
    // Stands in for saving: a root with all version attributes whose parameters are swapped for
    // the migrated ones. The child is copied because a tree can have only one parent.
    auto saved = makeDoc ({}, {});
    saved.removeAllChildren (nullptr);
    saved.appendChild (legacy.getChildWithName ("PALIX").createCopy(), nullptr);
    auto again = saved.createCopy();
    migrate (again, tp);
    EXPECT_TRUE (saved.isEquivalentTo (again));
}

TEST (Migration, BareDocumentsUseTheOlderOrder)
{
    TestParams tp;
    // The copy has no parent, so the parameter tree arrives without a root and without version
    // attributes, even though makeDoc wrote them all.
    auto bare = makeDoc ({}, { { "fx.0.type", 24 }, { "fx.0.p7", 0.3 }, { "fx.1.type", 25 }, { "fx.1.p2", 0.4 } })
                    .getChildWithName ("PALIX").createCopy();

    int eqCalls = 0, resonatorCalls = 0;
    MigrationHooks hooks;
    // The checks inside a hook count only if it is called, which is why eqCalls is compared with 1
    // at the end.
    hooks.legacyEq = [&] (juce::ValueTree& t, bool present)
    {
        ++eqCalls;
        EXPECT_FALSE (present);
        // The reverb-IR step ran before it in this order, the filter key-tracking step did not yet.
        EXPECT_FALSE (hasParam (t, "filter.0.keytrack"));
    };
    hooks.resonators = [&] (juce::ValueTree&, int) { ++resonatorCalls; };

    migrateBareParameterTree (bare, tp.lookup(), hooks);
    EXPECT_FLOAT_EQ (value (bare, "fx.0.p8"), 0.5f);   // lane values, no dynamics-transient step
    EXPECT_FLOAT_EQ (value (bare, "fx.0.p7"), 0.3f);
    EXPECT_FLOAT_EQ (value (bare, "fx.1.p2"), 0.4f);
    EXPECT_FLOAT_EQ (value (bare, "arp.order"), 5.0f);
    EXPECT_EQ (eqCalls, 1);
    EXPECT_EQ (resonatorCalls, 0);

    // The same slot inside a root that lacks only fxDynTrV. Here the dynamics step does run and
    // overwrites p7 with 1 and sets p8 to 0, where the bare tree kept 0.3 and got 0.5.
    auto wrapped = makeDoc ({ "fxDynTrV" }, { { "fx.0.type", 24 }, { "fx.0.p7", 0.3 } });
    migrate (wrapped, tp);
    EXPECT_FLOAT_EQ (value (wrapped.getChildWithName ("PALIX"), "fx.0.p7"), 1.0f);
    EXPECT_FLOAT_EQ (value (wrapped.getChildWithName ("PALIX"), "fx.0.p8"), 0.0f);
}

TEST (Migration, HooksRunInTheirPlaces)
{
    TestParams tp;
    auto root = makeDoc ({ "*" }, { { "fx.0.type", 16 }, { "fx.1.type", 2 } });
    // The star left this attribute out too. Putting it back as 4, not makeDoc's usual 5, shows
    // that the hook receives the document's own number.
    root.setProperty ("fxResV", 4, nullptr);

    // Starts at -1 so that the last check fails if the hook is never called.
    int resonatorVersion = -1;
    MigrationHooks hooks;
    hooks.legacyEq = [&] (juce::ValueTree& t, bool)
    {
        EXPECT_FLOAT_EQ (value (t, "fx.0.p9"), 0.0f);    // gater steps ran before
        EXPECT_FALSE (hasParam (t, "fx.1.p7"));          // reverb IR runs after
    };
    // Together the two hooks pin the order for a document with a root: the EQ hook, the reverb IR
    // step, the resonators hook, then filter key tracking.
    hooks.resonators = [&] (juce::ValueTree& t, int v)
    {
        resonatorVersion = v;
        EXPECT_TRUE (hasParam (t, "fx.1.p7"));
        EXPECT_FALSE (hasParam (t, "filter.0.keytrack"));
    };
    migrate (root, tp, hooks);
    EXPECT_EQ (resonatorVersion, 4);
}

// Slots run from 0 to 29 without leading zeros. Index 0 is mix and p0 to p9 follow as 1 to 10, so
// fx.29.p9 gives slot 29 and index 10.
TEST (Migration, FxSlotParameterIds)
{
    struct Case { const char* id; bool ok; int slot, index; };
    const Case cases[] = {
        { "fx.0.mix", true, 0, 0 }, { "fx.29.p9", true, 29, 10 }, { "fx.7.p0", true, 7, 1 },
        { "fx.30.p0", false, 0, 0 }, { "fx.05.p1", false, 0, 0 }, { "fx.5.p10", false, 0, 0 },
        { "fx.5.type", false, 0, 0 }, { "fx..p1", false, 0, 0 }, { "fx.100.p1", false, 0, 0 },
        { "fx.stackBound0", false, 0, 0 }, { "op.A.p1", false, 0, 0 },
        { "fx.1.p\xc4\xb1", false, 0, 0 },   // U+0131, whose low byte is the digit 1
    };

    for (auto& c : cases)
    {
        // -7 is no valid slot or index, so finding it unchanged proves that a rejected id leaves
        // both outputs untouched.
        int slot = -7, index = -7;
        // CharPointer_UTF8 makes the two bytes of U+0131 arrive as one character. Cut down to 8
        // bits, 0x131 would be 0x31, the digit 1, and the id would pass as p1.
        EXPECT_EQ (fxSlotParamOf (juce::CharPointer_UTF8 (c.id), slot, index), c.ok) << c.id;
        EXPECT_EQ (slot, c.ok ? c.slot : -7) << c.id;
        EXPECT_EQ (index, c.ok ? c.index : -7) << c.id;
    }
}
} // namespace

// In C++ converting NaN or a double beyond the range of int to int is undefined, so the number has
// to be bounded before it is converted.
TEST (StateVersionsRead, AbsurdResonatorVersionTextStaysInRange)
{
    for (const char* text : { "99999999999999999999999", "-1e300", "nan", "abc" })
    {
        juce::ValueTree root ("PALIXState");
        root.setProperty (palix::stateFeatureAttribute (palix::StateFeature::fxRes), text, nullptr);
        const auto v = palix::StateVersions::fromRoot (root);
        // Only the bounds are pinned, not the number chosen for each text.
        EXPECT_GE (v.fxResV, -1000000) << text;
        EXPECT_LE (v.fxResV, 1000000) << text;
    }
}
