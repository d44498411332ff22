#include "HardenTestKit.h"

// The A/B slot of a host state is decoded with the bounded decoder of the patch files: a byte
// count that is negative, huge, missing or not covered by the text leaves both slots empty,
// allocates nothing for it and throws nothing into the host.
namespace
{
juce::MemoryBlock stateWithBlob (PALIXAudioProcessor& p, const juce::String& blob)
{
    const auto saved = harden::hostState (p);
    auto xml = palix::readStateChunk (saved.getData(), saved.getSize()).xml;
    xml->setAttribute ("abActive", 0);
    xml->setAttribute ("abBlob", blob);
    xml->setAttribute ("abName", "B side");
    juce::MemoryBlock chunk;
    palix::writeStateChunk (*xml, chunk);
    return chunk;
}

TEST (AbBlob, BadByteCountsLeaveBothSlotsEmpty)
{
    PALIXAudioProcessor p;
    juce::MemoryBlock patchDocument;
    p.writeState (patchDocument, false);
    const auto good = palix::encodeStateBase64 (patchDocument);
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    // The good blob fills slot B; the same bytes under a bad count fill nothing.
    auto chunk = stateWithBlob (p, good);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (p.getAbSlots().entries[1].filled);
    EXPECT_EQ (p.getAbSlots().entries[1].snapshot.name, "B side");

    for (const char* count : { "-1.", "2147483647.", "99999999999.", "12", "", "." })
    {
        const juce::String blob = juce::String (count) + (juce::String (count).endsWithChar ('.') ? body : juce::String());
        chunk = stateWithBlob (p, blob);
        EXPECT_NO_THROW (p.setStateInformation (chunk.getData(), (int) chunk.getSize())) << count;
        EXPECT_TRUE (p.getLastStateRejection().isEmpty()) << count;
        const auto slots = p.getAbSlots();
        EXPECT_FALSE (slots.entries[0].filled) << count;
        EXPECT_FALSE (slots.entries[1].filled) << count;
    }

    // The 35-byte blob of "-1." and a short body: refused before anything is sized by it.
    chunk = stateWithBlob (p, "-1." + juce::String::repeatedString ("A", 32));
    EXPECT_NO_THROW (p.setStateInformation (chunk.getData(), (int) chunk.getSize()));
    EXPECT_FALSE (p.getAbSlots().entries[1].filled);
}
} // namespace
