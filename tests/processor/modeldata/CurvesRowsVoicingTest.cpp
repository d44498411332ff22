// Modulation curves and rows, the voicing table, thousandth lists and message-thread posts.
#include "processor/ModelData.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace juce::detail
{
// JUCE's Linux run loop step; the tests have no application loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
// Drains the message queue by hand. Passing true makes each step return at once when nothing is
// pending, and its false result ends the loop. The bound of 1000 steps keeps a queue that refills
// itself from hanging the test.
void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Rising values i / values, each different and below 1, so a value stored at the wrong place shows
// up in a comparison. With 50 values, element 47 is 47 / 50 = 0.94.
std::vector<float> flatPoints (int values)
{
    std::vector<float> flat ((size_t) values);
    for (int i = 0; i < values; ++i)
        flat[(size_t) i] = (float) i / (float) values;
    return flat;
}

// Builds one row in the shape setModAssignmentsFromVar reads. "mute" is written only when it is
// true, so the plain rows also cover the case where the property is absent.
juce::var rowObject (int source, const juce::String& target, double depth, bool mute = false)
{
    // DynamicObject is reference counted: the var returned at the end takes hold of it, so the raw
    // new needs no delete.
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", true);
    if (mute)
        o->setProperty ("mute", true);
    return juce::var (o);
}
} // namespace

//==============================================================================
TEST (ModCurves, PointCountsAndTheAudioSideCopy)
{
    struct Case
    {
        int values, points;
    };
    // Three values make one point, and one or two left over are dropped: 50 values give 16 points
    // with 2 left over, 4 give one point, and 2 give none.
    const Case cases[] = { { 50, 16 }, { 4, 1 }, { 48, 16 }, { 2, 0 }, { 9, 3 } };

    PALIXAudioProcessor p;
    for (const auto& c : cases)
    {
        // One curve from each side of 4, the number from which curves also have an engine in
        // modCurves.
        for (int curve : { 1, 5 })
        {
            SCOPED_TRACE (juce::String (c.values) + " values, curve " + juce::String (curve));
            const auto flat = flatPoints (c.values);
            p.setModCurvePoints (curve, flat, true);

            palix::CurvePoint out[16];
            ASSERT_EQ (p.getModCurvePoints (curve, out), c.points);
            if (c.points > 0)
            {
                // The last value of each triple is the point's curve. With 9 values the third
                // point must carry flat[8], which is 8 / 9.
                EXPECT_FLOAT_EQ (out[c.points - 1].curve, flat[(size_t) (3 * c.points - 1)]);
            }

            // What the audio thread takes at its next block is the same whole curve.
            if (curve >= 4)
            {
                // modCurves starts at curve 4, so curve 5 is its element 1.
                auto& engine = p.modCurves[(size_t) (curve - 4)];
                // The test plays the audio thread here. active() is compared only after this call
                // has picked up what the setter handed over.
                engine.takeLatest();
                EXPECT_EQ (engine.active().count, c.points);
            }

            const auto v = p.modCurveToVar (curve);
            EXPECT_EQ ((int) v["mod"], curve);
            EXPECT_EQ ((int) v["count"], c.points);
            // The list holds the stored points only, not the leftovers: 4 values in give 3 values
            // out.
            EXPECT_EQ (v["flat"].size(), 3 * c.points);
        }
    }
}

// Valid curve numbers run from 0 to 6. For -1 and 7 the setter leaves the dirty flag alone, the
// point getter reports 0 points, and the var is an object without properties.
TEST (ModCurves, ResponseCurvesStartAsIdentityAndOtherNumbersDoNothing)
{
    PALIXAudioProcessor p;
    palix::CurvePoint out[16];
    for (int curve = 4; curve < 7; ++curve)
    {
        ASSERT_EQ (p.getModCurvePoints (curve, out), 2);
        EXPECT_FLOAT_EQ (out[1].x, 1.0f);
        EXPECT_FLOAT_EQ (out[1].y, 1.0f);
    }

    // Cleared first, so that a true flag further down can only come from the calls in between.
    p.patchDirty = false;
    p.setModCurvePoints (7, flatPoints (6), true);
    p.setModCurvePoints (-1, flatPoints (6), true);
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_EQ (p.getModCurvePoints (7, out), 0);
    const auto v = p.modCurveToVar (7);
    // An ASSERT, because the next line dereferences this pointer.
    ASSERT_NE (v.getDynamicObject(), nullptr);
    EXPECT_TRUE (v.getDynamicObject()->getProperties().isEmpty());

    // A curve set without marking (the undoable action marks itself).
    p.setModCurvePoints (4, flatPoints (6), false);
    EXPECT_FALSE (p.patchDirty.load());
    p.setModCurvePoints (4, flatPoints (6), true);
    EXPECT_TRUE (p.patchDirty.load());
}

TEST (ModCurves, NonFiniteValuesAreStoredAsZero)
{
    PALIXAudioProcessor p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Six values make two points. In the second one only the NaN x and the infinite y become 0,
    // while the finite 0.5 beside them survives.
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, nan, std::numeric_limits<float>::infinity(), 0.5f }, true);
    palix::CurvePoint out[16];
    ASSERT_EQ (p.getModCurvePoints (0, out), 2);
    EXPECT_EQ (out[1].x, 0.0f);
    EXPECT_EQ (out[1].y, 0.0f);
    EXPECT_FLOAT_EQ (out[1].curve, 0.5f);
}

//==============================================================================
TEST (ModRows, InvalidRowsAreSkippedAndTheListIsCapped)
{
    PALIXAudioProcessor p;
    juce::Array<juce::var> list;
    list.add (rowObject (0, "op.A.level", 0.5));
    list.add (juce::var (3));                          // not an object
    list.add (rowObject (1, "no.such.parameter", 0.3)); // no destination
    list.add (rowObject (40, "op.B.level", 0.3));       // no such source
    list.add (rowObject (4, "op.B.level", -0.25, true)); // muted: kept, not played
    // The result is true although three of the five entries are dropped: it tells that the var was
    // a list, not that each row was usable.
    ASSERT_TRUE (p.setModAssignmentsFromVar (list));

    // The kept rows close up, so the fifth entry becomes rows[1].
    const auto rows = p.modRoutes.copyRows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0].target, "op.A.level");
    EXPECT_EQ (rows[0].destination, palix::modDestinationOf ("op.A.level"));
    EXPECT_EQ (rows[1].muted, 1);

    // Takes the rows over as the audio side does at a block start. The muted row stays in copyRows
    // but not in the active set, hence 1 against 2.
    p.modRoutes.beginBlock();
    EXPECT_EQ (p.modRoutes.activeSet().count, 1);

    const auto back = p.modAssignmentsToVar();
    ASSERT_EQ (back.size(), 2);
    EXPECT_EQ ((int) back[0]["modIdx"], 0);
    EXPECT_EQ (back[0]["target"].toString(), "op.A.level");
    EXPECT_DOUBLE_EQ ((double) back[0]["depth"], 0.5);
    EXPECT_TRUE ((bool) back[0]["bipolar"]);
    // Asks for the property itself, because reading an absent one as bool would also give false.
    EXPECT_FALSE (back[0].hasProperty ("mute"));
    EXPECT_TRUE ((bool) back[1]["mute"]);

    // All 300 rows have a valid source (0 to 31) and a known target, so the limit of 256 is the
    // only thing that can shorten the list.
    juce::Array<juce::var> many;
    for (int i = 0; i < 300; ++i)
        many.add (rowObject (i % 32, "op.C.level", 0.01 * (i % 100)));
    ASSERT_TRUE (p.setModAssignmentsFromVar (many));
    EXPECT_EQ (p.modRoutes.copyRows().size(), 256u);
}

TEST (ModRows, AVarThatIsNoListChangesNothing)
{
    PALIXAudioProcessor p;
    juce::Array<juce::var> list;
    list.add (rowObject (0, "op.A.level", 0.5));
    ASSERT_TRUE (p.setModAssignmentsFromVar (list));
    p.patchDirty = false;

    // A string is refused as a whole: the row stored before stays, and the patch is not marked.
    EXPECT_FALSE (p.setModAssignmentsFromVar (juce::var ("rows")));
    EXPECT_EQ (p.modRoutes.copyRows().size(), 1u);
    EXPECT_FALSE (p.patchDirty.load());

    // An empty list clears them.
    EXPECT_TRUE (p.setModAssignmentsFromVar (juce::Array<juce::var>()));
    EXPECT_TRUE (p.modRoutes.copyRows().empty());
}

//==============================================================================
TEST (VoicingTable, ValuesAreClampedAndRoundedToThousandths)
{
    // Kept for comparison, since a value that is not finite falls back to the default of its own
    // cell, not to 0.
    float defaults[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (defaults);

    PALIXAudioProcessor p;
    float table[palix::voicingTableSize];
    p.getVoicingTable (table);
    // The flat index is slot * 4 + lane, so table[4] is slot 1 lane 0 and table[63] is slot 15
    // lane 3. Values are limited to -1..1 and rounded: 1.2345 ends at 1, 0.0004 at 0 and 0.1236 at
    // 0.124.
    table[0] = 1.2345f;
    table[1] = 0.0004f;
    table[2] = 0.1236f;
    table[3] = std::numeric_limits<float>::quiet_NaN();
    table[4] = -7.0f;
    table[5] = -0.0625f; // -62.5 thousandths: half away from zero
    p.setVoicingTable (table);

    EXPECT_FLOAT_EQ (p.getVoicingValue (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (p.getVoicingValue (0, 1), 0.0f);
    EXPECT_NEAR (p.getVoicingValue (0, 2), 0.124f, 1e-6f);
    EXPECT_FLOAT_EQ (p.getVoicingValue (0, 3), defaults[3]);
    EXPECT_FLOAT_EQ (p.getVoicingValue (1, 0), -1.0f);
    EXPECT_NEAR (p.getVoicingValue (1, 1), -0.063f, 1e-6f);

    p.setVoicingValue (15, 3, std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (p.getVoicingValue (15, 3), defaults[63]);
    // 0.5625 is exact in binary, so 562.5 thousandths is a true tie, and it goes up to 563.
    p.setVoicingValue (15, 2, 0.5625f);
    EXPECT_NEAR (p.getVoicingValue (15, 2), 0.563f, 1e-6f);

    // Slot and lane have to be checked separately. Slot 0 lane 4 would give flat index 4, which is
    // the valid cell of slot 1 lane 0 and holds -1 by now, yet the getter must return 0.
    for (auto [slot, lane] : { std::pair { 16, 0 }, std::pair { -1, 0 }, std::pair { 0, 4 } })
    {
        EXPECT_EQ (p.getVoicingValue (slot, lane), 0.0f);
        p.setVoicingValue (slot, lane, 0.3f); // ignored
    }
    p.getVoicingTable (table);
    EXPECT_NEAR (table[62], 0.563f, 1e-6f);
}

//==============================================================================
TEST (MilliList, TokensAreReadOrSkipped)
{
    struct Case
    {
        const char* text;
        float expected[4];
    };
    // 9 marks a position the text leaves as it was.
    const Case cases[] = {
        { "1500 -2 abc 12345678", { 1.0f, -0.002f, 9.0f, 9.0f } },
        { "5  7", { 0.005f, 9.0f, 0.007f, 9.0f } },
        { "-0 - 250 1 2 3", { 0.0f, 9.0f, 0.25f, 0.001f } },
        { "", { 9.0f, 9.0f, 9.0f, 9.0f } },
        { "-1234567 +5 1e3 0x10", { -1.0f, 9.0f, 9.0f, 9.0f } },
    };
    // A token's place in the text is its index in the output, even when it is skipped. "5  7" has
    // an empty token between its two spaces, so 7 lands at index 2. Seven digits are read and
    // clamped (-1234567 gives -1), while eight digits, a plus sign, an exponent or a hex prefix
    // make the token invalid. Tokens past the fourth are ignored.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // 9 lies outside the clamp range of -1 to 1, so the parser cannot have written it.
        float out[4] = { 9.0f, 9.0f, 9.0f, 9.0f };
        palix::parseMilliList (c.text, out, 4, -1.0f, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (out[i], c.expected[i]) << i;
    }
}

TEST (MilliList, OnlyTheFirst2048CharactersCount)
{
    juce::String text;
    for (int i = 0; i < 600; ++i)
        text << "100 ";                   // 4 characters a token: 512 tokens in 2048
    // -5 is out of range too and marks untouched entries. Token 511 fills characters 2044 to 2047
    // and is still read, while token 512 starts at 2048 and is not.
    std::vector<float> out (600, -5.0f);
    palix::parseMilliList (text, out.data(), 600, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ (out[511], 0.1f);
    EXPECT_FLOAT_EQ (out[512], -5.0f);
}

//==============================================================================
TEST (MessageThreadPosts, RunNowOnTheMessageThreadAndLaterFromOthers)
{
    PALIXAudioProcessor p;
    int ranNow = 0;
    // Adds 1 for a call with this same processor and 100 for any other, so a total of 1 also
    // proves a single call.
    p.runOnMessageThread ([&] (PALIXAudioProcessor& self) { ranNow += &self == &p ? 1 : 100; });
    EXPECT_EQ (ranNow, 1);

    std::atomic<int> ranLater { 0 };
    std::thread other ([&] { p.runOnMessageThread ([&] (PALIXAudioProcessor&) { ++ranLater; }); });
    // The join returns only if the post does not wait for its function to run: this thread
    // dispatches nothing until later, so a waiting post would block both threads.
    other.join();
    EXPECT_EQ (ranLater.load(), 0);
    dispatchPendingMessages();
    EXPECT_EQ (ranLater.load(), 1);
}

// The processor is destroyed while its post is still queued. The counter lives outside the inner
// block, so it can still be read after the queue has been drained.
TEST (MessageThreadPosts, APostedFunctionDoesNotRunOnceTheProcessorIsGone)
{
    std::atomic<int> ran { 0 };
    {
        auto p = std::make_unique<PALIXAudioProcessor>();
        std::thread other ([&] { p->runOnMessageThread ([&] (PALIXAudioProcessor&) { ++ran; }); });
        other.join();
    }
    dispatchPendingMessages();
    EXPECT_EQ (ran.load(), 0);
}

TEST (MessageThreadPosts, NotifyModelListenersCallsTheSixInOrder)
{
    PALIXAudioProcessor p;
    juce::StringArray calls;
    p.onSpectrumChanged = [&] (int op) { calls.add ("spectrum " + juce::String (op)); };
    p.onModRowsChanged = [&] { calls.add ("rows"); };
    p.onModCurveChanged = [&] (int c) { calls.add ("curve " + juce::String (c)); };
    p.onMacroNamesChanged = [&] { calls.add ("macros"); };
    p.onArpPatternChanged = [&] { calls.add ("arp"); };
    p.onVoicingChanged = [&] { calls.add ("voicing"); };
    // The spectrum and curve callbacks receive -1 here, a number that no single operator or curve
    // has.
    p.notifyModelListeners();
    EXPECT_EQ (calls.joinIntoString (", "), "spectrum -1, rows, curve -1, macros, arp, voicing");

    p.onModRowsChanged = nullptr; // an absent callback is skipped
    calls.clear();
    p.notifyModelListeners();
    // Five calls instead of six: the callbacks after the gap still run.
    EXPECT_EQ (calls.size(), 5);
}
