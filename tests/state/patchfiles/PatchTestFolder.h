#pragma once

#include "../ScratchPatchesFolder.h"
#include "state/StateChunk.h"

#include <string>

namespace varn::test
{
// A scratch folder whose "Patches" child exists and is the patches folder.
class PatchTestFolder : public ScratchPatchesFolder
{
protected:
    PatchTestFolder() : ScratchPatchesFolder ("varn_patchfiles_", "Patches", true) {}

    // Writes exactly these bytes (no line-end or encoding changes).
    static juce::File writeBytes (const juce::File& f, const std::string& bytes)
    {
        f.getParentDirectory().createDirectory();
        if (bytes.empty())
            f.deleteFile() && f.create();   // replaceWithData deletes the file for no data
        else
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    static std::string readBytes (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return std::string (static_cast<const char*> (mb.getData()), mb.getSize());
    }

    // The chunk of a minimal state document with this root.
    static juce::MemoryBlock stateChunk (const char* root = "PALIXState")
    {
        juce::XmlElement xml (root);
        xml.setAttribute ("schema", 1);
        juce::MemoryBlock mb;
        palix::writeStateChunk (xml, mb);
        return mb;
    }
};
} // namespace varn::test
