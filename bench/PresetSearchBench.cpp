// The preset box over a library of 5000 patch files in 50 folders: what opening the browse
// menu costs, and what one keystroke of the search costs (matching every entry and building
// the menu of hits, which the box does again on every key).
//
//   BM_PresetBrowseMenu       one browse menu with the folder tree
//   BM_PresetSearchKeystroke  one keystroke of "warm pad" typed letter by letter (mean per key)
//   BM_PresetListRebuild      the header's list rebuilt from the warm patch-info cache
#include "HeaderBarRig.h"
#include "processor/PluginProcessor.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/PatchBox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr int kFolders = 50, kPerFolder = 100;

const char* const words[] = { "warm", "pad", "glass", "bass", "lead", "pluck", "keys", "soft", "dark", "bright" };

juce::File makeLibrary()
{
    static const juce::File folder = []
    {
        auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-library-5000");
        root.deleteRecursively();
        root.createDirectory();
        root.getChildFile (".factory-installed").replaceWithText ("1");
        for (int f = 0; f < kFolders; ++f)
        {
            const auto sub = root.getChildFile ("Folder " + juce::String (f)).getChildFile (words[f % 10]);
            sub.createDirectory();
            for (int i = 0; i < kPerFolder; ++i)
            {
                const auto name = juce::String (words[(i + f) % 10]) + " " + words[(i * 7 + 3) % 10] + " " + juce::String (i);
                const auto text = "{\"name\": \"" + name + "\", \"category\": \"" + words[i % 10]
                                  + "\", \"tags\": [\"" + words[(i + 3) % 10] + "\"], \"version\": 2, \"state\": \"\"}";
                sub.getChildFile (name + ".varn").replaceWithText (text);
            }
        }
        return root;
    }();
    return folder;
}

struct Rig : varn::bench::HeaderBarRig
{
    Rig() : HeaderBarRig (makeLibrary()) {}
};

void BM_PresetBrowseMenu (benchmark::State& state)
{
    Rig rig;
    auto& box = rig.bar->getPatchBox();
    for (auto _ : state)
    {
        auto menu = box.buildBrowseMenu();
        benchmark::DoNotOptimize (menu);
    }
    state.counters["entries"] = box.getNumItems();
}
BENCHMARK (BM_PresetBrowseMenu)->Unit (benchmark::kMillisecond);

void BM_PresetSearchKeystroke (benchmark::State& state)
{
    Rig rig;
    auto& box = rig.bar->getPatchBox();
    const juce::String typed ("warm pad");
    std::size_t hits = 0;
    for (auto _ : state)
    {
        for (int n = 1; n <= typed.length(); ++n)
        {
            const auto query = typed.substring (0, n);
            auto menu = box.buildSearchMenu (query);
            benchmark::DoNotOptimize (menu);
        }
    }
    hits = box.findMatches (typed).size();
    state.counters["entries"] = box.getNumItems();
    state.counters["last_hits"] = static_cast<double> (hits);
    state.counters["us_per_key"] = benchmark::Counter (static_cast<double> (state.iterations() * typed.length()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PresetSearchKeystroke)->Unit (benchmark::kMillisecond);

void BM_PresetListRebuild (benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
        rig.bar->rebuildPresetList();
    state.counters["entries"] = rig.bar->getPatchBox().getNumItems();
}
BENCHMARK (BM_PresetListRebuild)->Unit (benchmark::kMillisecond);
} // namespace
