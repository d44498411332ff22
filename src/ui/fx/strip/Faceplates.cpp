#include "ui/fx/strip/Faceplates.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "platform/FileAccess.h"
#include "state/JsonGuard.h"
#include "state/PatchPaths.h"
#include "ui/base/PngDecode.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>
#include <cmath>

namespace varn
{
namespace
{
// The part after the last separator of either kind.
juce::String fileNameOf (const juce::String& path)
{
    const int cut = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (cut + 1);
}

bool knownStem (const juce::String& stem)
{
    if (stem == "_ALL" || stem == "WIDENER")
        return true;
    for (const auto& name : palix::fxTypeNames)
        if (stem == juce::String (name).toUpperCase())
            return true;
    return false;
}

// A refusal of the platform file layer as a faceplate's reason.
juce::String openReason (const juce::String& refusal, const char* tooLarge)
{
    namespace refusals = palix::platform::fileRefusal;
    if (refusal == refusals::missing)
        return "not a file";
    if (refusal == refusals::tooLarge)
        return tooLarge;
    if (refusal == refusals::unreadable)
        return "cannot be read";
    return refusal;
}

// The whole file, read only when it is a regular file of at most 8 MiB, and its header's
// size; or false with the reason.
bool readPngFile (const juce::File& file, juce::MemoryBlock& bytes, int& width, int& height, juce::String& reason)
{
    juce::String refusal;
    if (! palix::platform::readRegularFile (file, FaceplateStore::maxPngBytes, bytes, &refusal))
    {
        reason = openReason (refusal, "larger than 8 MiB");
        return false;
    }
    if (bytes.getSize() <= 32)
    {
        reason = "too small for a PNG";
        return false;
    }
    const auto* head = static_cast<const uint8_t*> (bytes.getData());
    static const uint8_t signature[8] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
    if (! std::equal (signature, signature + 8, head) || head[12] != 'I' || head[13] != 'H' || head[14] != 'D'
        || head[15] != 'R')
    {
        reason = "not a PNG file";
        return false;
    }
    const auto be = [&] (int at)
    {
        return ((uint32_t) head[at] << 24) | ((uint32_t) head[at + 1] << 16) | ((uint32_t) head[at + 2] << 8)
               | (uint32_t) head[at + 3];
    };
    const uint32_t w = be (16), h = be (20);
    if (w < 1 || h < 1 || w > (uint32_t) FaceplateStore::maxSide || h > (uint32_t) FaceplateStore::maxSide)
    {
        reason = "picture larger than 4096 px or empty";
        return false;
    }
    width = (int) w;
    height = (int) h;
    return true;
}

uint32_t crc32Of (const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu) noexcept
{
    static const auto table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return crc;
}

uint32_t bigEndian (const uint8_t* p) noexcept
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

// A file goes to the decoder only once its structure is known to be sound: every chunk
// inside the file with a correct checksum, a valid header, the known critical chunks only,
// and image data that inflates to exactly the rows the header announces, each with a valid
// filter byte. What the decoder still finds wrong is refused there.
bool pngStructureSound (const juce::MemoryBlock& file, juce::String& reason)
{
    const auto* b = static_cast<const uint8_t*> (file.getData());
    const size_t n = file.getSize();
    size_t at = 8;
    bool header = false, palette = false, ended = false, dataSeen = false, dataClosed = false;
    uint32_t w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    juce::MemoryBlock idat;
    while (at < n && ! ended)
    {
        if (n - at < 12)
            return (reason = "damaged PNG data", false);
        const uint32_t length = bigEndian (b + at);
        if (length > n - at - 12)
            return (reason = "damaged PNG data", false);
        const uint8_t* type = b + at + 4;
        const uint8_t* data = type + 4;
        if ((crc32Of (type, (size_t) length + 4) ^ 0xffffffffu) != bigEndian (data + length))
            return (reason = "damaged PNG data", false);
        const juce::String name (juce::CharPointer_ASCII ((const char*) type), 4);
        const bool critical = (type[0] & 0x20) == 0;
        if (! header && name != "IHDR")
            return (reason = "damaged PNG data", false);
        if (name == "IHDR")
        {
            if (header || length != 13)
                return (reason = "damaged PNG data", false);
            header = true;
            w = bigEndian (data);
            h = bigEndian (data + 4);
            depth = data[8];
            colour = data[9];
            interlace = data[12];
            const bool depthOk = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
                                 || (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
                                 || ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
            if (! depthOk || data[10] != 0 || data[11] != 0 || interlace > 1)
                return (reason = "damaged PNG data", false);
        }
        else if (name == "PLTE")
        {
            if (palette || dataSeen || length == 0 || length % 3 != 0 || length > 768)
                return (reason = "damaged PNG data", false);
            palette = true;
        }
        else if (name == "IDAT")
        {
            if (dataClosed)
                return (reason = "damaged PNG data", false);
            dataSeen = true;
            idat.append (data, length);
        }
        else if (name == "IEND")
            ended = true;
        else if (critical)
            return (reason = "damaged PNG data", false);
        if (dataSeen && name != "IDAT")
            dataClosed = true;
        at += (size_t) length + 12;
    }
    if (! ended || ! dataSeen || (colour == 3 && ! palette))
        return (reason = "damaged PNG data", false);

    // The rows of each pass (one pass, or the seven of the interlaced form).
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4;
    const uint64_t bitsPerPixel = (uint64_t) channels * (uint64_t) depth;
    std::vector<std::pair<uint64_t, uint64_t>> passes; // rows, bytes per row with the filter byte
    const auto addPass = [&] (uint64_t pw, uint64_t ph)
    {
        if (pw > 0 && ph > 0)
            passes.emplace_back (ph, 1 + (pw * bitsPerPixel + 7) / 8);
    };
    if (interlace == 0)
        addPass (w, h);
    else
    {
        static const int x0[] = { 0, 4, 0, 2, 0, 1, 0 }, dx[] = { 8, 8, 4, 4, 2, 2, 1 };
        static const int y0[] = { 0, 0, 4, 0, 2, 0, 1 }, dy[] = { 8, 8, 8, 4, 4, 2, 2 };
        for (int p = 0; p < 7; ++p)
            addPass ((w + (uint32_t) (dx[p] - x0[p] - 1)) / (uint32_t) dx[p], (h + (uint32_t) (dy[p] - y0[p] - 1)) / (uint32_t) dy[p]);
    }

    juce::MemoryInputStream compressed (idat, false);
    juce::GZIPDecompressorInputStream inflate (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    std::vector<uint8_t> chunk (65536);
    size_t pass = 0;
    uint64_t row = 0, inRow = 0;
    for (;;)
    {
        const int got = inflate.read (chunk.data(), (int) chunk.size());
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i)
        {
            if (pass >= passes.size())
                return (reason = "damaged PNG data", false); // more data than the rows take
            if (inRow == 0 && chunk[(size_t) i] > 4)
                return (reason = "damaged PNG data", false);
            if (++inRow == passes[pass].second)
            {
                inRow = 0;
                if (++row == passes[pass].first)
                {
                    row = 0;
                    ++pass;
                }
            }
        }
    }
    if (pass != passes.size())
        return (reason = "damaged PNG data", false);
    return true;
}

juce::Image decodePng (const juce::MemoryBlock& bytes, int width, int height, juce::String& reason)
{
    if (! pngStructureSound (bytes, reason))
        return {};
    auto image = decodePngBytes (bytes.getData(), bytes.getSize(), FaceplateStore::maxSide, &reason);
    if (! image.isValid())
        return {};
    if (image.getWidth() != width || image.getHeight() != height)
    {
        reason = "damaged PNG data";
        return {};
    }
    return image;
}

// The style of a JSON file read only when it is a regular file of at most 64 KiB; false with
// the reason when the file gave nothing.
bool readStyle (const juce::File& file, FaceplateStyle& style, juce::String& reason)
{
    juce::String refusal;
    const auto text = palix::platform::readRegularFileText (file, FaceplateStore::maxJsonBytes, &refusal);
    if (refusal.isNotEmpty())
    {
        reason = openReason (refusal, "larger than 64 KiB");
        return false;
    }
    style = parseFaceplateJson (text, &reason);
    return reason.isEmpty();
}

juce::int64 imageBytes (const juce::Image& image)
{
    return image.isValid() ? (juce::int64) image.getWidth() * image.getHeight() * 4 : 0;
}

void applyStyle (FaceplateLook& look, const FaceplateStyle& s)
{
    if (s.tint.has)
        look.tint = s.tint;
    if (s.legend.has)
        look.legend = s.legend;
    if (s.plate.has)
        look.plate = s.plate;
    if (s.hasImageOpacity)
    {
        look.imageOpacity = s.imageOpacity;
        look.hasImageOpacity = true;
    }
    if (s.hasTexture)
    {
        look.texture = s.texture;
        look.hasTexture = true;
    }
}
} // namespace

uint32_t pngChunkCrc (const void* typeAndData, size_t size) noexcept
{
    return crc32Of (static_cast<const uint8_t*> (typeAndData), size) ^ 0xffffffffu;
}

juce::File faceplatesFolder() { return palix::patchFolder().getParentDirectory().getChildFile ("Faceplates"); }

bool isFaceplateFileName (const juce::String& path)
{
    const auto name = fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return false;
    const auto extension = name.substring (dot).toLowerCase();
    auto stem = name.substring (0, dot).toUpperCase();
    if (extension == ".png")
    {
        if (stem.endsWith ("@2U") || stem.endsWith ("@3U"))
            stem = stem.dropLastCharacters (3);
    }
    else if (extension != ".json")
        return false;
    return knownStem (stem);
}

juce::Image loadFaceplatePng (const juce::File& file, juce::String* reason)
{
    juce::String why;
    juce::MemoryBlock bytes;
    int w = 0, h = 0;
    auto image = readPngFile (file, bytes, w, h, why) ? decodePng (bytes, w, h, why) : juce::Image();
    if (reason != nullptr)
        *reason = why;
    return image;
}

OptionalColour parseFaceplateColour (const juce::var& value)
{
    if (! value.isString())
        return {};
    const auto text = value.toString().trim();
    if (text.length() != 7 || text[0] != '#' || ! text.substring (1).containsOnly ("0123456789abcdefABCDEF"))
        return {};
    const auto rgb = (juce::uint32) text.substring (1).getHexValue32();
    return { juce::Colour (0xff000000u | rgb), true };
}

FaceplateStyle parseFaceplateJson (const juce::String& text, juce::String* reason)
{
    FaceplateStyle s;
    auto problem = palix::jsonguard::Problem::none;
    const auto root = palix::jsonguard::parse (text, FaceplateStore::maxJsonDepth, &problem);
    auto* object = root.getDynamicObject();
    if (reason != nullptr)
        *reason = problem != palix::jsonguard::Problem::none ? palix::jsonguard::describe (problem)
                  : object == nullptr || root.isArray()       ? juce::String ("not a JSON object")
                                                              : juce::String();
    if (object == nullptr || root.isArray())
        return s;
    s.tint = parseFaceplateColour (object->getProperty ("tint"));
    s.legend = parseFaceplateColour (object->getProperty ("legend"));
    s.plate = parseFaceplateColour (object->getProperty ("plate"));
    const auto opacity = object->getProperty ("imageOpacity");
    if ((opacity.isInt() || opacity.isInt64() || opacity.isDouble()) && ! opacity.isBool())
    {
        const double v = (double) opacity;
        if (std::isfinite (v) && v >= 0.0 && v <= 1.0)
        {
            s.imageOpacity = (float) v;
            s.hasImageOpacity = true;
        }
    }
    const auto texture = object->getProperty ("texture");
    if (texture.isBool())
    {
        s.texture = (bool) texture;
        s.hasTexture = true;
    }
    return s;
}

juce::String faceplateUnitName (int fxType)
{
    if (fxType == palix::fxtype::freqshift)
        return "PITCH";
    return palix::fxTypeNames[juce::jlimit (0, palix::fxTypeNames.size() - 1, fxType)];
}

int faceplateUnitsFor (int stripHeight) noexcept { return stripHeight == 136 ? 2 : stripHeight == 184 ? 3 : 0; }

//==============================================================================
FaceplateStore& FaceplateStore::instance()
{
    static FaceplateStore store;
    return store;
}

bool FaceplateStore::rescan (const std::vector<ShownUnit>& shownFirst)
{
    return rescanFolder (faceplatesFolder(), shownFirst);
}

juce::int64 FaceplateStore::decodedBytes() const noexcept
{
    juce::int64 total = 0;
    for (const auto& [key, e] : map)
        total += imageBytes (e.image);
    return total;
}

bool FaceplateStore::rescanFolder (const juce::File& folder, const std::vector<ShownUnit>& shownFirst)
{
    static const juce::String overBudget = "over the budget for decoded pictures";

    std::map<juce::String, Entry> fresh;
    if (folder.isDirectory())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        {
            if (! isFaceplateFileName (file.getFileName()))
                continue;
            // Names that differ only in case share a key: the one that sorts first is taken, so
            // the listing's order never decides.
            const auto key = file.getFileName().toUpperCase();
            const auto taken = fresh.find (key);
            if (taken != fresh.end() && juce::File (taken->second.path).getFileName().compare (file.getFileName()) <= 0)
                continue;
            Entry e;
            e.path = file.getFullPathName();
            e.modified = file.getLastModificationTime().toMilliseconds();
            e.size = file.getSize();
            fresh[key] = e;
        }
    }

    const auto unchanged = [this] (const juce::String& key, const Entry& e)
    {
        const auto old = map.find (key);
        return old != map.end() && old->second.path == e.path && old->second.modified == e.modified
               && old->second.size == e.size;
    };

    // Styles: unchanged files keep what was read from them.
    for (auto& [key, e] : fresh)
    {
        if (! key.endsWith (".JSON"))
            continue;
        if (unchanged (key, e))
            e = map.at (key);
        else if (e.size > maxJsonBytes)
            e.skipped = "larger than 64 KiB";
        else
            e.hasStyle = readStyle (juce::File (e.path), e.style, e.skipped);
    }

    // Pictures: the budget goes first to the picture each shown unit shows, in the order the
    // units are shown, then to the others in name order. Unchanged files keep their picture (or
    // their reason) while the budget holds it; one that was over the budget is tried again.
    juce::int64 budget = decodedBudgetBytes;
    std::set<juce::String> done;
    const auto take = [&] (const juce::String& key)
    {
        auto& e = fresh.at (key);
        if (done.insert (key).second)
        {
            const auto old = map.find (key);
            const bool keep = unchanged (key, e) && old->second.skipped != overBudget;
            if (keep && (! old->second.image.isValid() || imageBytes (old->second.image) <= budget))
                e = old->second;
            else if (keep)
                e.skipped = overBudget;
            else
            {
                juce::MemoryBlock bytes;
                int w = 0, h = 0;
                if (readPngFile (juce::File (e.path), bytes, w, h, e.skipped))
                {
                    if ((juce::int64) w * h * 4 > budget)
                        e.skipped = overBudget;
                    else
                        e.image = decodePng (bytes, w, h, e.skipped);
                }
            }
            budget -= imageBytes (e.image);
        }
        return e.image.isValid();
    };

    for (const auto& unit : shownFirst)
    {
        const auto name = unit.name.toUpperCase();
        const juce::String alias = name == "UTILITY" ? "WIDENER" : "";
        const juce::String suffix = unit.units == 2 ? "@2U" : unit.units == 3 ? "@3U" : "";
        bool shown = false;
        for (const auto& stem : { name, alias, juce::String ("_ALL") })
            for (const auto& key : { suffix.isEmpty() ? juce::String() : stem + suffix, stem })
                if (! shown && stem.isNotEmpty() && key.isNotEmpty() && fresh.count (key + ".PNG") != 0)
                    shown = take (key + ".PNG");
    }
    std::vector<juce::String> keys;
    for (const auto& entry : fresh)
        keys.push_back (entry.first);
    for (const auto& key : keys)
        if (key.endsWith (".PNG"))
            take (key);

    bool changed = fresh.size() != map.size();
    for (const auto& [key, e] : fresh)
    {
        if (changed)
            break;
        const auto old = map.find (key);
        changed = ! unchanged (key, e) || old->second.image != e.image;
    }
    map = std::move (fresh);
    if (changed)
        ++generation;
    return changed;
}

FaceplateLook FaceplateStore::lookFor (const juce::String& unitName, int units) const
{
    const auto name = unitName.toUpperCase();
    const juce::String alias = name == "UTILITY" ? "WIDENER" : "";
    const juce::String suffix = units == 2 ? "@2U" : units == 3 ? "@3U" : "";

    FaceplateLook look;
    const juce::String stems[] = { name, alias, "_ALL" };
    for (const auto& stem : stems)
    {
        if (stem.isEmpty() || look.image.isValid())
            continue;
        for (const auto& key : { suffix.isEmpty() ? juce::String() : stem + suffix, stem })
        {
            if (key.isEmpty())
                continue;
            const auto it = map.find (key + ".PNG");
            if (it != map.end() && it->second.image.isValid())
            {
                look.image = it->second.image;
                look.imageFile = juce::File (it->second.path).getFileName();
                break;
            }
        }
    }

    for (const auto& stem : { juce::String ("_ALL"), alias, name })
    {
        if (stem.isEmpty())
            continue;
        const auto it = map.find (stem + ".JSON");
        if (it != map.end() && it->second.hasStyle)
            applyStyle (look, it->second.style);
    }
    return look;
}

void drawFaceplateImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r, float opacity)
{
    if (! image.isValid() || opacity <= 0.0f || r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    const float s = std::max (r.getHeight() / (float) image.getHeight(), r.getWidth() / (float) image.getWidth());
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float w = (float) image.getWidth() * s, h = (float) image.getHeight() * s;
    g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated (r.getCentreX() - w * 0.5f,
                                                                                 r.getCentreY() - h * 0.5f));
}
} // namespace varn
