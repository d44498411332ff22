// What a document's shape costs its readers: the Init host state with one extra element of 87,000
// distinct attribute names (1.09 MB) in ascending and in descending order, against a plain
// element of the same size; the same names spread 200 to an element; a patch file whose top
// object holds 79,000 extra members, ascending and descending; 60,000 names spread over
// elements of a state, 87,000 on one element of an Operator preset, 75,000 over objects of a
// patch file, ascending and descending; a host state of 3.4 million
// one-letter attributes (16.8 MB) with the peak memory its restore takes (run that one alone:
// the counter is the process's peak resident size above what it held before); and the marking
// of a name of 262,144 characters.
#include "processor/PluginProcessor.h"
#include "state/OperatorPreset.h"
#include "state/StateChunk.h"
#include "ui/base/OutsideNames.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace
{
// Each benchmark names with a letter of its own: the framework keeps interned names a while.
std::string nameOf (int i, char prefix)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%c%07d", prefix, i);
    return text;
}

std::string repeat (const std::string& s, int n)
{
    std::string out;
    out.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string initText (PALIXAudioProcessor& p)
{
    juce::MemoryBlock mb;
    p.getStateInformation (mb);
    auto* b = static_cast<const char*> (mb.getData());
    return std::string (b + palix::stateChunkHeaderSize, mb.getSize() - palix::stateChunkHeaderSize - 1);
}

juce::MemoryBlock chunkOf (const std::string& xml)
{
    juce::MemoryBlock mb;
    juce::MemoryOutputStream out (mb, false);
    out.writeInt ((int) palix::stateChunkMagic);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    return mb;
}

std::string withChild (const std::string& document, const std::string& child)
{
    const auto at = document.rfind ("</PALIXState>");
    return document.substr (0, at) + child + document.substr (at);
}

// kind 0: plain (one long value), 1: names ascending, 2: descending, 3: descending 200 to an element.
std::string junk (int kind, int count)
{
    std::string out = "<J";
    for (int i = 0; i < count; ++i)
    {
        if (kind == 3 && i > 0 && i % 200 == 0)
            out += "/><J";
        out += " " + nameOf (kind == 1 ? i : count - 1 - i, (char) ('a' + kind)) + "=\"\"";
    }
    out += "/>";
    if (kind == 0)
        return "<J v=\"" + std::string (out.size() - 9, 'x') + "\"/>";
    return out;
}

void restoreShaped (benchmark::State& state)
{
    PALIXAudioProcessor p;
    const auto chunk = chunkOf (withChild (initText (p), junk ((int) state.range (0), 87000)));
    for (auto _ : state)
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    state.counters["MB"] = (double) chunk.getSize() / 1.0e6;
    state.SetLabel (p.getLastStateRejection().isEmpty() ? "read" : p.getLastStateRejection().toStdString());
}
BENCHMARK (restoreShaped)->ArgName ("plain0_asc1_desc2_spread3")->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (1);

void patchFileMembers (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-members");
    folder.createDirectory();
    PALIXAudioProcessor p;
    const auto seedFile = folder.getChildFile ("seed.varn");
    p.savePatch ("Seed", "Pads", {}, "User", seedFile);
    const auto seed = seedFile.loadFileAsString().toStdString();
    std::string members;
    const bool descending = state.range (0) == 1;
    for (int i = 0; i < 79000; ++i)
        members += ",\"" + nameOf (descending ? 78999 - i : i, descending ? 'n' : 'm') + "\":0";
    const auto file = folder.getChildFile ("members.varn");
    // After the file's own members: the preset list reads its four and stops before these.
    const auto close = seed.rfind ('}');
    const auto text = seed.substr (0, close) + members + seed.substr (close);
    file.replaceWithData (text.data(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (p.loadPresetFile (file, {}));
    state.counters["MB"] = (double) text.size() / 1.0e6;
    state.SetLabel (p.getLastPatchReport().toStdString());
    folder.deleteRecursively();
}
BENCHMARK (patchFileMembers)->ArgName ("asc0_desc1")->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (1);

// Documents of the shapes the readers take: 60,000 names in the Init state, 200 to an element
// (distinct names spread, 1 MB); an Operator preset of 87,000 names on one element (1 MB); a
// patch file of 75,000 names, 250 to an object. Ascending (0) and descending (1) names.
void restoreSpreadNames (benchmark::State& state)
{
    PALIXAudioProcessor p;
    const bool descending = state.range (0) == 1;
    const char prefix = descending ? 'q' : 'p';
    std::string child = "<J";
    for (int i = 0; i < 60000; ++i)
    {
        if (i > 0 && i % 200 == 0)
            child += "/><J";
        child += " " + nameOf (descending ? 59999 - i : i, prefix) + "=\"\"";
    }
    const auto chunk = chunkOf (withChild (initText (p), child + "/>"));
    for (auto _ : state)
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    state.counters["MB"] = (double) chunk.getSize() / 1.0e6;
    state.SetLabel (p.getLastStateRejection().isEmpty() ? "read" : p.getLastStateRejection().toStdString());
}
BENCHMARK (restoreSpreadNames)->ArgName ("asc0_desc1")->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (1);

void operatorPresetNames (benchmark::State& state)
{
    const bool descending = state.range (0) == 1;
    std::string text = "<?xml version=\"1.0\"?><Ableton><Operator><UserName Value=\"Shape\"/><Globals/><J";
    for (int i = 0; i < 87000; ++i)
        text += " " + nameOf (descending ? 86999 - i : i, descending ? 's' : 'r') + "=\"\"";
    text += "/></Operator></Ableton>";
    varn::OperatorReadResult read;
    for (auto _ : state)
        read = varn::parseOperatorPreset (text.data(), text.size(), "p");
    state.counters["MB"] = (double) text.size() / 1.0e6;
    state.SetLabel (read.ok ? "read" : read.error.toStdString());
}
BENCHMARK (operatorPresetNames)->ArgName ("asc0_desc1")->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (1);

void patchFileSpreadNames (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-spread");
    folder.createDirectory();
    PALIXAudioProcessor p;
    const auto seedFile = folder.getChildFile ("seed.varn");
    p.savePatch ("Seed", "Pads", {}, "User", seedFile);
    const auto seed = seedFile.loadFileAsString().toStdString();
    const bool descending = state.range (0) == 1;
    std::string x = ",\"x\":[";
    for (int o = 0; o < 300; ++o)
    {
        x += o == 0 ? "{" : ",{";
        for (int i = 0; i < 250; ++i)
        {
            const int n = o * 250 + i;
            x += (i == 0 ? "\"" : ",\"") + nameOf (descending ? 74999 - n : n, descending ? 'u' : 't') + "\":0";
        }
        x += "}";
    }
    x += "]";
    const auto close = seed.rfind ('}');
    const auto text = seed.substr (0, close) + x + seed.substr (close);
    const auto file = folder.getChildFile ("spread.varn");
    file.replaceWithData (text.data(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize (p.loadPresetFile (file, {}));
    state.counters["MB"] = (double) text.size() / 1.0e6;
    state.SetLabel (p.getLastPatchReport().isEmpty() ? "loaded" : p.getLastPatchReport().toStdString());
    folder.deleteRecursively();
}
BENCHMARK (patchFileSpreadNames)->ArgName ("asc0_desc1")->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (1);

long peakKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void denseAttributesPeak (benchmark::State& state)
{
    PALIXAudioProcessor p;
    const auto chunk = chunkOf (withChild (initText (p), repeat ("<J" + repeat (" a=\"\"", 200) + "/>", 17000)));
    const auto before = peakKilobytes();
    for (auto _ : state)
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    state.counters["MB"] = (double) chunk.getSize() / 1.0e6;
    state.counters["peakMBAbove"] = (double) (peakKilobytes() - before) / 1024.0;
    state.SetLabel (p.getLastStateRejection().isEmpty() ? "read" : p.getLastStateRejection().toStdString());
}
BENCHMARK (denseAttributesPeak)->Unit (benchmark::kMillisecond)->Iterations (1);

void markLongName (benchmark::State& state)
{
    juce::String name;
    {
        std::string utf8;
        for (int i = 0; i < 262144; ++i)
            utf8 += i % 2 == 0 ? "\xe2\x80\x8b" : "a";
        name = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (varn::outsidenames::markControls (name));
}
BENCHMARK (markLongName)->Unit (benchmark::kMillisecond);
} // namespace
