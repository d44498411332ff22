// The header's preset list over big patch folders, each made once in the temporary folder:
//
//   BM_PresetList20000Patches  20,000 small patch files in 20 folders
//   BM_PresetListHugePatch     one patch file of 200 MB (a state with embedded samples), among a few
//   BM_PatchLibraryListing20000Patches   the processor's listing of the 20,000 alone (no box)
//
// Each case times rebuildPresetList on the message thread once the first scan has filled the
// patch-info cache (the library as it is after the editor opened). The counter first_scan_ms is
// that first scan (making the header bar, which lists the library), and entries the list's size.
#include "HeaderBarRig.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/PatchBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
const char* const words[] = { "warm", "pad", "glass", "bass", "lead", "pluck", "keys", "soft", "dark", "bright" };

juce::String patchText (const juce::String& name, int i, const juce::String& state)
{
    return "{\r\n  \"name\": \"" + name + "\",\r\n  \"category\": \"" + words[i % 10] + "\",\r\n  \"tags\": [\r\n    \""
           + words[(i + 3) % 10] + "\"\r\n  ],\r\n  \"author\": \"User\",\r\n  \"version\": 2,\r\n  \"state\": \"" + state
           + "\"\r\n}";
}

juce::File freshFolder (const char* name)
{
    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    root.deleteRecursively();
    root.createDirectory();
    root.getChildFile (".factory-installed").replaceWithText ("1");
    return root;
}

juce::File manySmallPatches()
{
    static const juce::File folder = []
    {
        auto root = freshFolder ("varn-bench-library-20000");
        for (int f = 0; f < 20; ++f)
        {
            const auto sub = root.getChildFile ("Bank " + juce::String (f + 1));
            sub.createDirectory();
            for (int i = 0; i < 1000; ++i)
            {
                const auto name = juce::String (words[(i + f) % 10]) + " " + words[(i * 7 + 3) % 10] + " " + juce::String (i);
                sub.getChildFile (name + ".varn").replaceWithText (patchText (name, i, "1234.abcdef"));
            }
        }
        return root;
    }();
    return folder;
}

juce::File oneHugePatch()
{
    static const juce::File folder = []
    {
        auto root = freshFolder ("varn-bench-library-huge");
        for (int i = 0; i < 8; ++i)
            root.getChildFile ("Small " + juce::String (i) + ".varn").replaceWithText (patchText ("Small " + juce::String (i), i, "1.a"));

        // 200 MB of state text, as a patch with embedded samples carries it.
        juce::FileOutputStream out (root.getChildFile ("Huge Sampler.varn"));
        out.setPosition (0);
        out.truncate();
        const auto head = patchText ("Huge Sampler", 0, "@");
        const auto at = head.indexOfChar ('@');
        out.writeText (head.substring (0, at) + "157286400.", false, false, nullptr);
        juce::MemoryBlock chunk (1 << 20);
        auto* bytes = static_cast<char*> (chunk.getData());
        for (size_t k = 0; k < chunk.getSize(); ++k)
            bytes[k] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"[k % 63];
        for (int mb = 0; mb < 200; ++mb)
            out.write (chunk.getData(), chunk.getSize());
        out.writeText (head.substring (at + 1), false, false, nullptr);
        out.flush();
        return root;
    }();
    return folder;
}

using Rig = varn::bench::HeaderBarRig;

void rebuildAgain (benchmark::State& state, const juce::File& library)
{
    Rig rig (library);
    for (auto _ : state)
        rig.bar->rebuildPresetList();
    state.counters["entries"] = rig.bar->getPatchBox().getNumItems();
    state.counters["first_scan_ms"] = rig.firstScanMs;
}

void BM_PresetList20000Patches (benchmark::State& state) { rebuildAgain (state, manySmallPatches()); }
BENCHMARK (BM_PresetList20000Patches)->Unit (benchmark::kMillisecond);

// The processor's listing alone (the folder walk and the cache), without the box.
void BM_PatchLibraryListing20000Patches (benchmark::State& state)
{
    Rig rig (manySmallPatches());
    for (auto _ : state)
        benchmark::DoNotOptimize (rig.processor->listPatchLibrary());
}
BENCHMARK (BM_PatchLibraryListing20000Patches)->Unit (benchmark::kMillisecond);

void BM_PresetListHugePatch (benchmark::State& state) { rebuildAgain (state, oneHugePatch()); }
BENCHMARK (BM_PresetListHugePatch)->Unit (benchmark::kMillisecond);
} // namespace
