#pragma once

#include "state/StateChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace varn::test
{
// A scratch folder whose "Patches" child is made the patches folder through the environment.
class PatchTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv ("VARN_PATCHES_DIR");
        hadEnv = old != nullptr;
        oldEnv = old != nullptr ? old : "";

        temp = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("varn_patchfiles_" + juce::Uuid().toString()); // unique across parallel test processes
        temp.createDirectory();
        patches = temp.getChildFile ("Patches");
        patches.createDirectory();
        setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadEnv)
            setenv ("VARN_PATCHES_DIR", oldEnv.c_str(), 1);
        else
            unsetenv ("VARN_PATCHES_DIR");

        temp.deleteRecursively();
    }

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

    juce::File temp, patches;
    bool hadEnv = false;
    std::string oldEnv;
};
} // namespace varn::test
