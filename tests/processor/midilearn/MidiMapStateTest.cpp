/*
 * Checks how the controller table is saved in and restored from the state document. Documents are
 * made by writing a processor's state, turned into XML to be inspected or edited, packed again and
 * restored into a processor whose table is then compared. The tests cover the written form, the
 * handling of bad or conflicting entries, and which kinds of document replace, clear or leave the
 * table. The last test skips the document and hands a tree straight to restoreMidiMap, where
 * values keep their types instead of being text.
 */
#include "LearnTestSupport.h"
#include "state/StateChunk.h"

#include <limits>

using learntest::learn;
using learntest::Map;
using learntest::mapOf;

namespace
{
// With the session the result is a host document that carries the controller map; without it, a
// patch document that does not.
juce::MemoryBlock save (PALIXAudioProcessor& p, bool withSession = true)
{
    juce::MemoryBlock block;
    p.writeState (block, withSession);
    return block;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& chunk)
{
    return palix::readStateChunk (chunk.getData(), chunk.getSize()).xml;
}

juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    palix::writeStateChunk (xml, block);
    return block;
}

// Restores as a host does, with the last argument false; the patch restore further down passes
// true.
bool restoreHost (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    return p.restoreState (chunk.getData(), (int) chunk.getSize(), false);
}

// The "M" children as "cc/param/fan" texts, fan "-" when absent.
std::vector<std::string> entriesOf (const juce::XmlElement& root)
{
    // A document without the element and one with an empty element both give an empty list, so a
    // test for absence has to look for the element itself.
    std::vector<std::string> out;
    if (auto* map = root.getChildByName ("MidiMap"))
        for (auto* m : map->getChildIterator())
            out.push_back ((m->getTagName() + "/" + m->getStringAttribute ("cc") + "/" + m->getStringAttribute ("param") + "/"
                            + (m->hasAttribute ("fan") ? m->getStringAttribute ("fan") : juce::String ("-")))
                               .toStdString());
    return out;
}

// A document of p whose MidiMap holds exactly the given children.
juce::MemoryBlock withMidiMap (PALIXAudioProcessor& p, const std::vector<std::map<juce::String, juce::String>>& children)
{
    // Starts from a complete saved document, so that the map is the one thing that differs from a
    // normal restore.
    auto xml = parse (save (p));
    auto* map = xml->getChildByName ("MidiMap");
    if (map == nullptr)
        map = xml->createNewChildElement ("MidiMap");
    // Entries the processor wrote itself would mix with the given ones. The children are then
    // added in the listed order, which matters because later entries can override earlier ones.
    map->deleteAllChildElements();
    for (const auto& attributes : children)
    {
        auto* m = map->createNewChildElement ("M");
        for (const auto& [name, value] : attributes)
            m->setAttribute (name, value);
    }
    return chunkOf (*xml);
}
} // namespace

TEST (MidiMapState, SavedFormListsControllersInOrderPrimaryFirst)
{
    PALIXAudioProcessor p;
    learn (p, 64, "macro.1", { "macro.2", "macro.3" });
    learn (p, 3, "master.vol");
    // A hole in the further slots (the middle one removed) is not written.
    p.unlearnParameter ("macro.2");

    auto xml = parse (save (p));
    ASSERT_NE (xml, nullptr);
    // Controller 3 comes first although it was learned last. For controller 64 the primary has no
    // fan attribute, and macro.3 is still written as a further parameter after macro.2 in front of
    // it is gone.
    const std::vector<std::string> expected { "M/3/master.vol/-", "M/64/macro.1/-", "M/64/macro.3/1" };
    EXPECT_EQ (entriesOf (*xml), expected);

    // A patch document carries no map.
    auto patch = parse (save (p, false));
    ASSERT_NE (patch, nullptr);
    EXPECT_EQ (patch->getChildByName ("MidiMap"), nullptr);
}

TEST (MidiMapState, HostRoundTripIsByteIdentical)
{
    PALIXAudioProcessor a;
    // Covers a controller filled with four parameters, one with a single parameter and one with
    // two, learned out of numeric order.
    learn (a, 7, "macro.1", { "macro.2", "macro.3", "macro.4" });
    learn (a, 1, "master.vol");
    learn (a, 120, "voice.glide", { "wheel.pitch" });
    const auto first = save (a);

    PALIXAudioProcessor b;
    learn (b, 50, "macro.8"); // replaced by the restore
    ASSERT_TRUE (restoreHost (b, first));
    EXPECT_EQ (mapOf (b), mapOf (a));
    const auto second = save (b);
    // Comparing bytes also catches differences the map cannot show, such as a changed order of
    // entries or attributes.
    EXPECT_TRUE (first == second) << "the saved document changed on its way through a restore";
}

TEST (MidiMapState, RestoreSkipsMalformedEntries)
{
    using Attributes = std::map<juce::String, juce::String>;
    struct Case
    {
        const char* why;
        Attributes entry;
    };
    // 4294967296 is 2 to the power of 32 and would become 0 if cut to 32 bits; "5x" and "5.5"
    // would become 5 if reading stopped at the first odd character. Either way macro.2 would push
    // out one of the valid mappings.
    const std::vector<Case> malformed {
        { "no controller", { { "param", "macro.2" } } },
        { "negative controller", { { "cc", "-1" }, { "param", "macro.2" } } },
        { "controller above 127", { { "cc", "128" }, { "param", "macro.2" } } },
        { "controller far out of range", { { "cc", "4294967296" }, { "param", "macro.2" } } },
        { "controller not a number", { { "cc", "abc" }, { "param", "macro.2" } } },
        { "controller with trailing text", { { "cc", "5x" }, { "param", "macro.2" } } },
        { "controller not whole", { { "cc", "5.5" }, { "param", "macro.2" } } },
        { "empty controller", { { "cc", "" }, { "param", "macro.2" } } },
        { "no parameter", { { "cc", "5" } } },
        { "empty parameter", { { "cc", "5" }, { "param", "" } } },
        { "unknown parameter", { { "cc", "5" }, { "param", "no.such.param" } } },
    };

    for (const auto& c : malformed)
    {
        PALIXAudioProcessor p;
        // A valid mapping on controller 0 and one on 5 around the malformed entry: a bad
        // controller read as 0, or a bad entry on 5, would replace them.
        const auto doc = withMidiMap (p, { { { "cc", "0" }, { "param", "macro.1" } },
                                           { { "cc", "5" }, { "param", "macro.3" } },
                                           c.entry });
        // A bad entry does not fail the restore: the call succeeds and the entries before it are
        // kept.
        ASSERT_TRUE (restoreHost (p, doc)) << c.why;
        EXPECT_EQ (mapOf (p), (Map { { 0, { "macro.1" } }, { 5, { "macro.3" } } }))
            << c.why << "\n  got " << learntest::describe (mapOf (p));
    }
}

TEST (MidiMapState, RestoreAppliesTheAssignmentRule)
{
    using Attributes = std::map<juce::String, juce::String>;
    struct Case
    {
        const char* why;
        std::vector<Attributes> entries;
        Map expected;
    };
    // Entries act one after another like assignments. In the third case macro.2 goes to controller
    // 2 and then to 4, which leaves 2 with nothing.
    const std::vector<Case> cases {
        { "a further entry before any primary becomes the primary",
          { { { "cc", "9" }, { "param", "macro.2" }, { "fan", "1" } }, { { "cc", "9" }, { "param", "macro.3" }, { "fan", "1" } } },
          { { 9, { "macro.2", "macro.3" } } } },
        { "a later plain entry replaces the controller's mapping",
          { { { "cc", "9" }, { "param", "macro.2" } }, { { "cc", "9" }, { "param", "macro.3" }, { "fan", "1" } },
            { { "cc", "9" }, { "param", "macro.4" } } },
          { { 9, { "macro.4" } } } },
        { "a parameter listed twice ends where it was listed last",
          { { { "cc", "2" }, { "param", "macro.2" } }, { { "cc", "4" }, { "param", "macro.2" } } },
          { { 4, { "macro.2" } } } },
        { "a fifth parameter on one controller is dropped",
          { { { "cc", "6" }, { "param", "macro.1" } }, { { "cc", "6" }, { "param", "macro.2" }, { "fan", "1" } },
            { { "cc", "6" }, { "param", "macro.3" }, { "fan", "1" } }, { { "cc", "6" }, { "param", "macro.4" }, { "fan", "1" } },
            { { "cc", "6" }, { "param", "macro.5" }, { "fan", "1" } } },
          { { 6, { "macro.1", "macro.2", "macro.3", "macro.4" } } } },
        { "fan 0 is a primary; blanks around the controller are accepted",
          { { { "cc", " 8 " }, { "param", "macro.2" }, { "fan", "0" } } },
          { { 8, { "macro.2" } } } },
    };

    for (const auto& c : cases)
    {
        PALIXAudioProcessor p;
        // The document comes from the same processor, which has no mapping yet, so the resulting
        // table stems from the listed entries alone.
        ASSERT_TRUE (restoreHost (p, withMidiMap (p, c.entries))) << c.why;
        EXPECT_EQ (mapOf (p), c.expected) << c.why << "\n  got " << learntest::describe (mapOf (p));
    }
}

TEST (MidiMapState, WhichDocumentsTouchTheMap)
{
    PALIXAudioProcessor source;
    learn (source, 20, "macro.6");
    const auto hostDoc = save (source);
    const auto patchDoc = save (source, false);

    PALIXAudioProcessor p;
    learn (p, 3, "macro.1");

    // A patch leaves the map alone.
    ASSERT_TRUE (p.restoreState (patchDoc.getData(), (int) patchDoc.getSize(), true));
    // Controller 20 of the source must not arrive, and controller 3 must not be cleared.
    EXPECT_EQ (mapOf (p), (Map { { 3, { "macro.1" } } }));

    // A host document without the element clears it.
    auto xml = parse (hostDoc);
    xml->deleteAllChildElementsWithTagName ("MidiMap");
    ASSERT_TRUE (restoreHost (p, chunkOf (*xml)));
    // The mapping of controller 3 predates this restore; a host document stands for the whole
    // session, so it may not linger.
    EXPECT_TRUE (mapOf (p).empty());

    // A bare parameter tree (the oldest host documents) clears it too.
    learn (p, 3, "macro.1");
    // Has to outlive bare, which points at a child that this document owns. The mapping is learned
    // again just before because the previous restore left the table empty and a second clearing
    // would prove nothing.
    const auto full = parse (hostDoc);
    auto* bare = full->getChildByName ("PALIX");
    ASSERT_NE (bare, nullptr);
    ASSERT_TRUE (restoreHost (p, chunkOf (*bare)));
    EXPECT_TRUE (mapOf (p).empty());
}

TEST (MidiMapState, RestoreAsksTheEditorToRefreshEverything)
{
    PALIXAudioProcessor source;
    learn (source, 20, "macro.6");
    const auto doc = save (source);

    PALIXAudioProcessor p;
    learntest::LearnReports reports (p);
    ASSERT_TRUE (restoreHost (p, doc));
    ASSERT_FALSE (reports.seen.empty());
    // The empty id with -1 names no single parameter and comes as the last report, after whatever
    // the restore reported before it.
    EXPECT_EQ (reports.seen.back(), (std::pair<juce::String, int> { {}, -1 }));
}

TEST (MidiMapState, InMemoryTreeTakesWholeNumbersOnly)
{
    struct Case
    {
        juce::var controller;
        int expected; // -1: skipped
    };
    // 6.0 counts as whole and 6.5 does not. true is refused although it converts to 1, while the
    // text "12" is read as a number, the form it has in a saved document.
    const std::vector<Case> cases {
        { 5, 5 }, { (juce::int64) 127, 127 }, { 6.0, 6 }, { 6.5, -1 }, { 128, -1 }, { -1, -1 },
        { std::numeric_limits<double>::quiet_NaN(), -1 }, { true, -1 }, { juce::var(), -1 }, { "12", 12 },
    };

    for (const auto& c : cases)
    {
        PALIXAudioProcessor p;
        juce::ValueTree map ("MidiMap");
        juce::ValueTree m ("M");
        m.setProperty ("cc", c.controller, nullptr);
        m.setProperty ("param", "macro.2", nullptr);
        map.appendChild (m, nullptr);

        p.restoreMidiMap (map);
        // The processor starts without mappings, so a skipped entry leaves an empty map.
        const Map expected = c.expected < 0 ? Map {} : Map { { c.expected, { "macro.2" } } };
        EXPECT_EQ (mapOf (p), expected) << c.controller.toString();
    }

    // An invalid tree only clears.
    PALIXAudioProcessor p;
    learn (p, 4, "macro.1");
    // The braces make an invalid ValueTree; controller 4 was mapped just before, so an ignored
    // call would show.
    p.restoreMidiMap ({});
    EXPECT_TRUE (mapOf (p).empty());
}
