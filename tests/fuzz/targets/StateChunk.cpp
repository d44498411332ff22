// The host's state chunk, as setStateInformation receives it. An input that begins with the
// chunk's magic is the chunk itself; any other input is the text of a state document, put into a
// chunk whose length field fits it (so that mutations of the document reach the reader rather
// than the length check).
//
// Checks: a chunk that is not this system's changes nothing; a restored state saves a document
// that restores to the same state (what we save, we load back); the sound renders finite audio;
// after any restore, the file SAVE would write (the current patch file, and the file of either A/B
// slot, which a switch makes the current one) is empty or a listed patch of the patches folder.
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include <cstring>

namespace
{
juce::MemoryBlock chunkOf (const std::uint8_t* data, std::size_t size)
{
    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
        return juce::MemoryBlock (data, size);

    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt ((int) palix::stateChunkMagic);
    out.writeInt ((int) size + 1);
    out.write (data, size);
    out.writeByte (0);
    return chunk;
}

juce::MemoryBlock hostState (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The first file SAVE could write that lies elsewhere than a listed patch of the patches folder;
// empty when there is none.
juce::String fileOutsideThePatches (PALIXAudioProcessor& p)
{
    juce::StringArray files { p.getPatchFile().getFullPathName() };
    const auto slots = p.getAbSlots();
    for (const auto& entry : slots.entries)
        if (entry.filled)
            files.add (entry.snapshot.file);

    for (const auto& file : files)
        if (file.isNotEmpty() && ! palix::isListedPatchFile (juce::File (file)))
            return file;
    return {};
}
} // namespace

VARN_FUZZ_WARM_UP (state_chunk)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (state_chunk)
{
    auto& p = varn::fuzz::sharedProcessor();
    const auto chunk = chunkOf (data, size);
    const auto before = varn::fuzz::patchDocument (p);

    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    varn::fuzz::deliverPendingMessages();

    const auto outside = fileOutsideThePatches (p);
    VARN_FUZZ_CHECK (outside.isEmpty(), "after the restore SAVE could write " + outside);

    if (! PALIXAudioProcessor::isOwnStateChunk (chunk.getData(), (int) chunk.getSize()))
    {
        const auto after = varn::fuzz::patchDocument (p);
        VARN_FUZZ_CHECK (after == before, "a refused state changed the sound (" + p.getLastStateRejection() + "), "
                                              + varn::fuzz::firstDifference (before, after));
        return 0;
    }

    const auto saved = hostState (p);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    varn::fuzz::deliverPendingMessages();
    const auto again = hostState (p);
    VARN_FUZZ_CHECK (again == saved, "the saved state restores to another state, " + varn::fuzz::firstDifference (saved, again));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    VARN_FUZZ_CHECK (varn::fuzz::renderBlock (p, midi), "a restored state renders samples that are not finite");
    return 0;
}

VARN_FUZZ_SEEDS (state_chunk)
{
    auto& p = varn::fuzz::sharedProcessor();
    std::vector<varn::fuzz::Seed> seeds;
    const auto before = hostState (p);

    p.resetToInit();
    seeds.push_back ({ "init", hostState (p) });

    varn::fuzz::loadRichSound (p, 30);
    seeds.push_back ({ "rich", hostState (p) });

    // The same document as text, which the target wraps into a chunk.
    const auto read = palix::readStateChunk (seeds.back().bytes.getData(), seeds.back().bytes.getSize());
    if (read.xml != nullptr)
        seeds.push_back ({ "rich-text", varn::fuzz::bytesOf (read.xml->toString (juce::XmlElement::TextFormat().singleLine())) });

    // The older bare parameter tree.
    if (auto tree = p.parameterTreeSnapshot().createXml())
        seeds.push_back ({ "bare-tree", varn::fuzz::bytesOf (tree->toString (juce::XmlElement::TextFormat().singleLine())) });

    p.setStateInformation (before.getData(), (int) before.getSize());
    return seeds;
}
