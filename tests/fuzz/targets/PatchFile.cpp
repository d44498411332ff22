// A patch file, loaded as the patch box loads it (loadPresetFile). An input whose first
// character that is not white space is "<" is the state document of an older (version 1) file,
// written into one; any other input is the whole file.
//
// Checks: a refused file changes nothing (sound, name, file); a loaded one takes the name the
// file gives (or the default name), saves as a patch file that loads back to the same sound, and
// whose information record is the one the save made.
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "processor/PluginProcessor.h"

namespace
{
bool startsWithMarkup (const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n')
            return data[i] == '<';
    return false;
}

juce::MemoryBlock fileBytes (const std::uint8_t* data, std::size_t size)
{
    if (! startsWithMarkup (data, size))
        return juce::MemoryBlock (data, size);

    auto* object = new juce::DynamicObject();
    juce::var root (object);
    object->setProperty ("name", "Older");
    object->setProperty ("state", juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    return varn::fuzz::bytesOf (juce::JSON::toString (root));
}
} // namespace

VARN_FUZZ_WARM_UP (patch_file)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (patch_file)
{
    auto& p = varn::fuzz::sharedProcessor();
    p.undoManager.clearUndoHistory();
    const auto folder = varn::fuzz::freshFolder ("patch-file");
    const auto file = folder.getChildFile ("Fuzzed.varn");
    const auto bytes = fileBytes (data, size);
    if (! varn::fuzz::writeFile (file, bytes.getData(), bytes.getSize()))
        return 0;

    const auto before = varn::fuzz::patchDocument (p);
    const auto nameBefore = p.getPatchName();
    const auto fileBefore = p.getPatchFile();

    const auto loaded = p.loadPresetFile (file, "Default Name");
    varn::fuzz::deliverPendingMessages();

    if (loaded.isVoid())
    {
        const auto after = varn::fuzz::patchDocument (p);
        VARN_FUZZ_CHECK (after == before, "a refused patch changed the sound (" + p.getLastPatchReport() + "), "
                                              + varn::fuzz::firstDifference (before, after));
        VARN_FUZZ_CHECK (p.getPatchName() == nameBefore && p.getPatchFile() == fileBefore, "a refused patch changed the name or file");
        p.readPatchInfo (file);
        return 0;
    }

    VARN_FUZZ_CHECK (loaded.getDynamicObject() != nullptr, "a load returned something other than an object");
    const auto expectedName = loaded.hasProperty ("name") ? loaded["name"].toString() : juce::String ("Default Name");
    VARN_FUZZ_CHECK (p.getPatchName() == expectedName, "the loaded sound took another name: " + p.getPatchName());
    VARN_FUZZ_CHECK (p.getPatchFile() == file, "the loaded sound names another file");

    const auto sound = varn::fuzz::patchDocument (p);
    const auto copy = folder.getChildFile ("Saved.varn");
    const auto name = expectedName.trim().isEmpty() ? juce::String ("Unnamed") : expectedName;
    VARN_FUZZ_CHECK (p.savePatch (name, "Fuzz", { "a", "b" }, "User", copy), "a loaded sound could not be saved");

    const auto info = p.readPatchInfo (copy);
    VARN_FUZZ_CHECK (info["name"].toString() == name && info["file"].toString() == copy.getFullPathName(),
                     "the saved patch's record is not the save's");

    p.resetToInit();
    VARN_FUZZ_CHECK (! p.loadPresetFile (copy, {}).isVoid(), "a saved patch does not load: " + p.getLastPatchReport());
    const auto reloaded = varn::fuzz::patchDocument (p);
    VARN_FUZZ_CHECK (reloaded == sound, "a saved patch loads to another sound, " + varn::fuzz::firstDifference (sound, reloaded));
    VARN_FUZZ_CHECK (p.getPatchName() == name, "a saved patch loads under another name");
    return 0;
}

VARN_FUZZ_SEEDS (patch_file)
{
    auto& p = varn::fuzz::sharedProcessor();
    std::vector<varn::fuzz::Seed> seeds;
    const auto files = varn::fuzz::factoryPatchFiles();
    for (size_t i : { (size_t) 7 })
    {
        juce::MemoryBlock bytes;
        if (i < files.size() && files[i].loadFileAsData (bytes))
            seeds.push_back ({ "factory-" + juce::String ((int) i), bytes });
    }

    // A saved patch with an embedded sample, and the state document of one as an older file.
    const auto folder = varn::fuzz::freshFolder ("patch-file-seeds");
    varn::fuzz::loadRichSound (p, 3);
    const auto saved = folder.getChildFile ("Rich.varn");
    juce::MemoryBlock bytes;
    if (p.savePatch ("Rich", "Pad", { "warm" }, "User", saved) && saved.loadFileAsData (bytes))
        seeds.push_back ({ "rich", bytes });

    const auto document = varn::fuzz::patchDocument (p);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (document.getData(), (int) document.getSize()))
        seeds.push_back ({ "older-state", varn::fuzz::bytesOf (xml->toString (juce::XmlElement::TextFormat().singleLine())) });

    p.resetToInit();
    return seeds;
}
