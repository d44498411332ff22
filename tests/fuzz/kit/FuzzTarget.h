#pragma once

// A fuzz target: the bytes of one input from outside, handed to the plug-in's own reader.
//
//     VARN_FUZZ_TARGET (patch_file)
//     {
//         ... data, size ...
//         VARN_FUZZ_CHECK (loaded.isVoid() || ..., "what broke");
//         return 0;
//     }
//
//     VARN_FUZZ_SEEDS (patch_file)
//     {
//         return { { "init", bytesOfAPatchFile } };
//     }
//
// The name is the file's (PatchFile.cpp: patch_file), checked when it compiles. Every target
// registers its entry point, so the replay test (one program with all of them, built by the
// ordinary compiler) feeds it the files of corpus/<name>/; in a fuzz build (VARN_LIBFUZZER) the
// same file also defines libFuzzer's entry points. A broken property aborts under libFuzzer, so
// it keeps the input as a finding, and fails the input's test in the replay.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varn::fuzz
{
using Entry = int (*) (const std::uint8_t* data, std::size_t size);

// A seed input: real files of the target's kind, made by the plug-in's own writers (or written
// here by hand where it has none), kept in corpus/<target>/ as seed-<name>.
struct Seed
{
    juce::String name;
    juce::MemoryBlock bytes;
};
using SeedMaker = std::vector<Seed> (*)();
// What a target makes once before the fuzzer's clock starts (the processor, whose making takes
// seconds under the sanitizers and would pass for a hang of the first input).
using WarmUp = void (*)();

struct Target
{
    const char* name = nullptr;
    Entry entry = nullptr;
    SeedMaker seeds = nullptr;   // null when the target has none
    WarmUp warmUp = nullptr;     // null when it needs none
};

// The targets linked into this program, in name order.
std::vector<Target> targets();

struct Registration
{
    Registration (const char* name, Entry entry);
    Registration (const char* name, SeedMaker seeds);
    Registration (const char* name, WarmUp warmUp);
};

// What the replay catches when an input breaks a property.
struct PropertyBroken
{
    juce::String what;
};

// Reports a broken property: prints it and aborts under libFuzzer, throws PropertyBroken in
// the replay (setReplayMode).
[[noreturn]] void fail (const char* file, int line, const char* condition, const juce::String& what);
void setReplayMode (bool replay);
bool inReplay();

// libFuzzer's start: the framework's message manager on this thread, a scratch patches folder
// of this process's own, and the targets' warm-ups.
void initialiseFuzzer();
} // namespace varn::fuzz

#define VARN_FUZZ_CHECK(condition, what)                                                   \
    do                                                                                     \
    {                                                                                      \
        if (! (condition))                                                                 \
            ::varn::fuzz::fail (__FILE__, __LINE__, #condition, (what));                   \
    } while (false)

#if VARN_LIBFUZZER
#define VARN_FUZZ_LIBFUZZER_ENTRY(function)                                                \
    extern "C" int LLVMFuzzerInitialize (int*, char***);                                   \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);    \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                    \
    {                                                                                      \
        ::varn::fuzz::initialiseFuzzer();                                                  \
        return 0;                                                                          \
    }                                                                                      \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)     \
    {                                                                                      \
        return function (data, size);                                                      \
    }
#else
#define VARN_FUZZ_LIBFUZZER_ENTRY(function)
#endif

// VARN_FUZZ_FILE_TARGET is the name tests/fuzz/CMakeLists.txt gives the file.
#define VARN_FUZZ_TARGET(name)                                                             \
    static_assert (std::string_view (#name) == VARN_FUZZ_FILE_TARGET,                      \
                   "a fuzz target is named after its file");                               \
    static int varnFuzzEntry_##name (const std::uint8_t* data, std::size_t size);          \
    static const ::varn::fuzz::Registration varnFuzzRegistration_##name { #name, &varnFuzzEntry_##name }; \
    VARN_FUZZ_LIBFUZZER_ENTRY (varnFuzzEntry_##name)                                       \
    static int varnFuzzEntry_##name (const std::uint8_t* data, std::size_t size)

#define VARN_FUZZ_SEEDS(name)                                                              \
    static std::vector<::varn::fuzz::Seed> varnFuzzSeeds_##name();                         \
    static const ::varn::fuzz::Registration varnFuzzSeedRegistration_##name { #name, &varnFuzzSeeds_##name }; \
    static std::vector<::varn::fuzz::Seed> varnFuzzSeeds_##name()

#define VARN_FUZZ_WARM_UP(name)                                                            \
    static void varnFuzzWarmUp_##name();                                                   \
    static const ::varn::fuzz::Registration varnFuzzWarmUpRegistration_##name { #name, ::varn::fuzz::WarmUp { &varnFuzzWarmUp_##name } }; \
    static void varnFuzzWarmUp_##name()
