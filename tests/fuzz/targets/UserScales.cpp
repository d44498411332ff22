// A scale file in the USER scales folder, listed by loadUserScales; what it gives is saved as the
// scale tool saves a scale and listed again.
//
// Checks: the file is listed or skipped with a reason; a listed scale has a 12-bit mask with a
// note in it and a trimmed name; saved and listed again it comes back with its name and mask.
#include "kit/FuzzKit.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/ScaleLibrary.h"

VARN_FUZZ_TARGET (user_scales)
{
    const auto folder = varn::scalesFolder();
    const auto file = varn::fuzz::placeInLibrary (folder, "Fuzzed.json", data, size);
    if (file == juce::File())
        return 0;

    juce::StringArray skipped;
    const auto scales = varn::loadUserScales (&skipped);
    VARN_FUZZ_CHECK (scales.size() + (size_t) skipped.size() == 1, "the file is neither listed nor skipped once");
    if (scales.empty())
        return 0;

    const auto scale = scales.front();
    VARN_FUZZ_CHECK (scale.mask != 0 && scale.mask < (1u << 12), "mask " + juce::String (scale.mask));
    VARN_FUZZ_CHECK (scale.name.isNotEmpty() && scale.name == scale.name.trim(), "the name [" + scale.name + "]");

    file.deleteFile();
    if (! varn::saveUserScale (scale.name, scale.mask, {}))
    {
        VARN_FUZZ_CHECK (varn::safeFileName (scale.name).isEmpty(), "a listed scale with a usable name could not be saved: " + scale.name);
        return 0;
    }
    const auto again = varn::loadUserScales();
    VARN_FUZZ_CHECK (again.size() == 1 && again[0].name == scale.name && again[0].mask == scale.mask, "a saved scale lists otherwise");
    return 0;
}

VARN_FUZZ_SEEDS (user_scales)
{
    std::vector<varn::fuzz::Seed> seeds;
    if (varn::fuzz::resetLibraryFolder (varn::scalesFolder()) && varn::saveUserScale ("Hira", 0x18d, {}))
    {
        juce::MemoryBlock bytes;
        if (varn::userScaleFile ("Hira").loadFileAsData (bytes))
            seeds.push_back ({ "saved", bytes });
    }
    seeds.push_back ({ "by-hand", varn::fuzz::bytesOf ("{\"degrees\": [0, 11, 12, -1, 3.5, 4, \"7\", 7], \"name\": \"\"}") });
    return seeds;
}
