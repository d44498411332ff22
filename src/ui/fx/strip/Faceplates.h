#pragma once

// Faceplates: pictures and small colour files in the "Faceplates" folder beside the patches
// folder that dress an FX unit's strip. The process keeps one store of what it read; the FX
// page rescans it when it is shown and on request, and each strip asks it for its unit's
// look. The files are a setting of the computer, never part of a patch or session. Files
// come from the user: every picture's header is checked before it is decoded, and the
// decoded pictures together stay within a fixed budget; a file that fails is skipped with
// its reason. Files are opened only when regular (never a pipe or a device) and read up to
// their format's limit. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace varn
{
juce::File faceplatesFolder();
bool isFaceplateFileName (const juce::String& path);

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
// The style a JSON text sets; `reason` (when given) tells why the text set nothing ("not JSON",
// "JSON nests too deeply", "not a JSON object"), empty when it was read.
FaceplateStyle parseFaceplateJson (const juce::String& text, juce::String* reason = nullptr);

// The unit name a strip of this FX type looks its faceplate up by ("PITCH" for FREQSHIFT), and
// the units of a strip that tall (2 for 136 px, 3 for 184 px, else 0).
juce::String faceplateUnitName (int fxType);
int faceplateUnitsFor (int stripHeight) noexcept;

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
    static constexpr int maxJsonDepth = 8;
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

    // A unit on the page: its displayed name and units as lookFor takes them.
    struct ShownUnit
    {
        juce::String name;
        int units = 0;
    };

    static FaceplateStore& instance();

    // Reads the folder again; true when anything changed (then the generation goes up). The
    // budget for decoded pictures goes first to the pictures of the units shown, in the order
    // given, then to the others in name order. Of files whose names differ only in case, the
    // one whose name sorts first (by character code) is taken.
    bool rescan (const std::vector<ShownUnit>& shownFirst = {});
    // The folder is given for tests; rescan() reads faceplatesFolder().
    bool rescanFolder (const juce::File& folder, const std::vector<ShownUnit>& shownFirst = {});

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
