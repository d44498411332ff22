#pragma once

// Faceplates: pictures and small colour files in the "Faceplates" folder beside the patches
// folder that dress an FX unit's strip. The process keeps one store of what it read; the FX
// page rescans it when it is shown and on request, and each strip asks it for its unit's
// look. The files are a setting of the computer, never part of a patch or session. Files
// come from the user: every picture's header is checked before it is decoded, and the
// decoded pictures together stay within a fixed budget; a file that fails is skipped with
// its reason. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>

namespace varn
{
juce::File faceplatesFolder();
bool isFaceplateFileName (const juce::String& path);

// The checksum of a PNG chunk over its type and data.
uint32_t pngChunkCrc (const void* typeAndData, size_t size) noexcept;

// The picture of a PNG file, or an invalid image; `reason` (when given) tells why not.
juce::Image loadFaceplatePng (const juce::File& file, juce::String* reason = nullptr);

struct OptionalColour
{
    juce::Colour colour;
    bool has = false;
};

struct FaceplateStyle
{
    OptionalColour tint, legend, plate;
    float imageOpacity = 1.0f;
    bool hasImageOpacity = false;
    bool texture = true;
    bool hasTexture = false;
};

OptionalColour parseFaceplateColour (const juce::var& value);
FaceplateStyle parseFaceplateJson (const juce::String& text);

struct FaceplateLook
{
    juce::Image image;
    juce::String imageFile;
    OptionalColour tint, legend, plate;
    float imageOpacity = 1.0f;
    bool hasImageOpacity = false;
    bool texture = true;
    bool hasTexture = false;
};

class FaceplateStore
{
public:
    static constexpr juce::int64 maxPngBytes = 8 * 1024 * 1024;
    static constexpr int maxSide = 4096;
    static constexpr juce::int64 maxJsonBytes = 65536;
    // What all decoded pictures together may take (a 4096 x 4096 picture takes 64 MiB).
    juce::int64 decodedBudgetBytes = (juce::int64) 192 * 1024 * 1024;

    struct Entry
    {
        juce::String path;
        juce::int64 modified = 0, size = 0;
        juce::Image image;
        FaceplateStyle style;
        bool hasStyle = false;
        juce::String skipped; // why the file gave nothing (empty when it was taken)
    };

    static FaceplateStore& instance();

    // Reads the folder again; true when anything changed (then the generation goes up).
    bool rescan();
    // The folder is given for tests; rescan() reads faceplatesFolder().
    bool rescanFolder (const juce::File& folder);

    // The look of a unit (its displayed name) for a strip of that many units (2 or 3; any
    // other value for other heights).
    FaceplateLook lookFor (const juce::String& unitName, int units) const;

    int generation = 0;
    const std::map<juce::String, Entry>& entries() const noexcept { return map; }
    juce::int64 decodedBytes() const noexcept;

private:
    std::map<juce::String, Entry> map;
};

// Paints the picture cover-fit into r (cropped, centred) at the opacity.
void drawFaceplateImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r, float opacity);
} // namespace varn
