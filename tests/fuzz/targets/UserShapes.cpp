// A shape file in the USER shapes folder, listed by loadUserShapes; what it gives is saved as the
// curve and harmonic editors save a shape and listed again.
//
// Checks: the file is listed or skipped with a reason; a listed shape has 2 to 16 points that
// validate unchanged (x from 0 to 1, rising); saved and listed again it comes back with its name
// and points.
#include "kit/FuzzKit.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/harmonics/UserShapes.h"

VARN_FUZZ_TARGET (user_shapes)
{
    const auto folder = varn::shapesFolder();
    const auto file = varn::fuzz::placeInLibrary (folder, "Fuzzed.json", data, size);
    if (file == juce::File())
        return 0;

    juce::StringArray skipped;
    const auto shapes = varn::loadUserShapes (&skipped);
    VARN_FUZZ_CHECK (shapes.size() + (size_t) skipped.size() == 1, "the file is neither listed nor skipped once");
    if (shapes.empty())
        return 0;

    const auto shape = shapes.front();
    const auto points = shape.points.size() / 3;
    VARN_FUZZ_CHECK (shape.points.size() % 3 == 0 && points >= (size_t) varn::minShapePoints && points <= (size_t) varn::maxShapePoints,
                     juce::String ((int) shape.points.size()) + " values");
    auto revalidated = shape.points;
    VARN_FUZZ_CHECK (varn::validateShapePoints (revalidated) && revalidated == shape.points, "a listed shape does not validate as it is");
    VARN_FUZZ_CHECK (shape.name.isNotEmpty() && shape.name == shape.name.trim(), "the name [" + shape.name + "]");

    file.deleteFile();
    if (! varn::saveUserShape (shape.name, shape.points, {}))
    {
        VARN_FUZZ_CHECK (varn::safeFileName (shape.name).isEmpty(), "a listed shape with a usable name could not be saved: " + shape.name);
        return 0;
    }
    const auto again = varn::loadUserShapes();
    VARN_FUZZ_CHECK (again.size() == 1 && again[0].name == shape.name && again[0].points == shape.points, "a saved shape lists otherwise");
    return 0;
}

VARN_FUZZ_SEEDS (user_shapes)
{
    std::vector<varn::fuzz::Seed> seeds;
    if (varn::fuzz::resetLibraryFolder (varn::shapesFolder())
        && varn::saveUserShape ("Rise Fall", varn::lfoShapePoints (2), {}))
    {
        juce::MemoryBlock bytes;
        if (varn::shapesFolder().getChildFile ("Rise Fall.json").loadFileAsData (bytes))
            seeds.push_back ({ "saved", bytes });
    }
    seeds.push_back ({ "by-hand", varn::fuzz::bytesOf ("{\"points\": [0, 0.2, 0.5, 0.3333333333333333, 1.5, -2, 0.3333333333333334, 0, 0, 1, 1, 0], \"name\": 42}") });
    return seeds;
}
