// A user wave file (".varnwt") in the wavetables folder, read by the harmonic editor's wave menu
// (userwave::readFile); what it gives is saved as the editor saves a wave and read again.
//
// Checks: a refusal has a reason and leaves the wave as it was; a wave read has 256 levels and
// phases in 0..1; the folder's listing names the file; saved and read again the wave is the same.
#include "kit/FuzzKit.h"
#include "ui/harmonics/UserWaveFiles.h"

namespace
{
bool inUnitRange (const std::array<float, varn::userwave::numPartials>& values)
{
    for (float v : values)
        if (! (v >= 0.0f && v <= 1.0f))
            return false;
    return true;
}
} // namespace

VARN_FUZZ_TARGET (user_waves)
{
    namespace uw = varn::userwave;
    const auto folder = varn::wavetablesFolder();
    const auto file = varn::fuzz::placeInLibrary (folder, "Fuzzed.varnwt", data, size);
    if (file == juce::File())
        return 0;

    VARN_FUZZ_CHECK (uw::listNames (folder) == juce::StringArray ("Fuzzed"), "the listing does not name the file");

    uw::Wave wave;
    wave.amps[3] = 0.5f;   // what a refusal must leave
    const auto before = wave;
    const auto problem = uw::readFile (file, wave);
    if (problem.isNotEmpty())
    {
        VARN_FUZZ_CHECK (wave.amps == before.amps && wave.phases == before.phases, "a refused file changed the wave: " + problem);
        return 0;
    }
    VARN_FUZZ_CHECK (inUnitRange (wave.amps) && inUnitRange (wave.phases), "a level or phase outside 0..1");

    const auto saved = uw::save (folder, "Saved Copy", wave);
    VARN_FUZZ_CHECK (saved.saved, "a wave read could not be saved: " + saved.message.text);
    uw::Wave again;
    const auto reread = uw::readFile (saved.file, again);
    VARN_FUZZ_CHECK (reread.isEmpty(), "a saved wave does not read: " + reread);
    VARN_FUZZ_CHECK (again.amps == wave.amps && again.phases == wave.phases, "a saved wave reads back otherwise");
    return 0;
}

VARN_FUZZ_SEEDS (user_waves)
{
    namespace uw = varn::userwave;
    std::vector<varn::fuzz::Seed> seeds;
    uw::Wave wave;
    for (size_t k = 0; k < 40; ++k)
    {
        wave.amps[k] = 1.0f / (float) (k + 1);
        wave.phases[k] = k % 3 == 0 ? 0.25f : 0.0f;
    }
    const auto folder = varn::wavetablesFolder();
    juce::MemoryBlock bytes;
    if (varn::fuzz::resetLibraryFolder (folder))
        if (const auto saved = uw::save (folder, "Saw Forty", wave); saved.saved && saved.file.loadFileAsData (bytes))
            seeds.push_back ({ "saved", bytes });
    seeds.push_back ({ "by-hand", varn::fuzz::bytesOf ("{\"name\": \"x\", \"amps\": [1, 0.5, \"0.25\", -3, 7, null, true, 1e400], \"phases\": 0.5}") });
    return seeds;
}
