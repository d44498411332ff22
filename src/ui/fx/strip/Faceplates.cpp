/*
 * Finds the faceplate files in a folder, reads them within fixed limits and answers which picture
 * and colours a strip should show. A rescan builds a fresh map keyed by upper-case file name,
 * carries over what was read from unchanged files, spends the decoding budget on the pictures in
 * view first, and then swaps the map in. lookFor reads only that map and touches no file, so a
 * change on disk shows after the next rescan. generation goes up just when a rescan changed
 * something. Unusable files keep their reason in the entry's skipped text and otherwise count as
 * absent.
 */
#include "ui/fx/strip/Faceplates.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "state/JsonGuard.h"
#include "state/PatchPaths.h"
#include "ui/base/PngDecode.h"

#include <juce_core/juce_core.h>

#include <algorithm>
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
    // lastIndexOfChar gives -1 when there is no separator, so the substring then starts at 0 and
    // returns the whole name.
    const int cut = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (cut + 1);
}

// Expects the stem in upper case. WIDENER is accepted besides the type names because the lookups
// use it as a second name for UTILITY.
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
    // Any other refusal goes on in the platform layer's own words.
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
    // Guards the fixed offsets read below, the last of which is byte 23.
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
    // PNG stores its numbers with the high byte first: the bytes 00 00 03 20 give 800.
    const auto be = [&] (int at)
    {
        return ((uint32_t) head[at] << 24) | ((uint32_t) head[at + 1] << 16) | ((uint32_t) head[at + 2] << 8)
               | (uint32_t) head[at + 3];
    };
    const uint32_t w = be (16), h = be (20);
    // Compared as unsigned, so a value with the top bit set counts as too large instead of turning
    // negative. The size is known before any decoding, which lets the caller weigh it against the
    // budget first.
    if (w < 1 || h < 1 || w > (uint32_t) FaceplateStore::maxSide || h > (uint32_t) FaceplateStore::maxSide)
    {
        reason = "picture larger than 4096 px or empty";
        return false;
    }
    width = (int) w;
    height = (int) h;
    return true;
}

// The decoder's every error is a refusal with its reason; a picture of another size than its
// header announced is refused too.
juce::Image decodePng (const juce::MemoryBlock& bytes, int width, int height, juce::String& reason)
{
    auto image = decodePngBytes (bytes.getData(), bytes.getSize(), FaceplateStore::maxSide, &reason);
    if (! image.isValid())
        return {};
    // The budget was granted for the header's size, so a picture that decodes to another one must
    // not get in.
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
    // Single bad values leave the reason empty, so such a file still counts as a style; an empty
    // object does too, and overrides nothing.
    return reason.isEmpty();
}

// Counts 4 bytes per pixel whatever the image's format, so an 800 x 272 picture costs 870,400. An
// invalid image costs nothing.
juce::int64 imageBytes (const juce::Image& image)
{
    return image.isValid() ? (juce::int64) image.getWidth() * image.getHeight() * 4 : 0;
}

// Copies just the keys the file has set, so calling it from the most general style to the most
// specific lets the later one win key by key.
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

// Needs no store and knows no budget. The reason is empty on success, since it is overwritten
// either way.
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

// Takes "#" and exactly six hex digits, with spaces around them allowed: "#22303b" gives the
// opaque 0xff22303b. Short forms, forms with alpha and colour names come back as not set.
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

// The reason speaks of the document as a whole: refused by the parser, or not an object. A key
// with a bad value is skipped without a word and leaves its has flag false, so a more general
// style can still supply it.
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
        // Values out of range are ignored, not clamped: 1.5 leaves the opacity unset.
        if (std::isfinite (v) && v >= 0.0 && v <= 1.0)
        {
            s.imageOpacity = (float) v;
            s.hasImageOpacity = true;
        }
    }
    const auto texture = object->getProperty ("texture");
    // Takes a real true or false; 0, 1 and "false" in quotes are ignored.
    if (texture.isBool())
    {
        s.texture = (bool) texture;
        s.hasTexture = true;
    }
    return s;
}

juce::String faceplateUnitName (int fxType)
{
    // This type goes by the name PITCH, so faceplates for it are looked up under that name.
    if (fxType == palix::fxtype::freqshift)
        return "PITCH";
    // An out-of-range type is pulled to the nearest end of the list, which keeps the index valid.
    return palix::fxTypeNames[juce::jlimit (0, palix::fxTypeNames.size() - 1, fxType)];
}

// The inverse of templateHeight for the two real heights. Any other height gives 0, and the
// lookups then try no file with a height suffix.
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

// Pixels held by the map now, counted in the same way as the budget of a rescan.
juce::int64 FaceplateStore::decodedBytes() const noexcept
{
    juce::int64 total = 0;
    for (const auto& [key, e] : map)
        total += imageBytes (e.image);
    return total;
}

// Returns true when something a strip could show may have changed. A missing folder gives an empty
// map, so deleting the folder clears the looks on the next rescan. shownFirst affects only which
// pictures get the budget.
bool FaceplateStore::rescanFolder (const juce::File& folder, const std::vector<ShownUnit>& shownFirst)
{
    // Doubles as a marker: the picture step compares skipped with this text to tell a file worth
    // trying again from one that is damaged.
    static const juce::String overBudget = "over the budget for decoded pictures";

    std::map<juce::String, Entry> fresh;
    if (folder.isDirectory())
    {
        // Every entry but folders and links (a link is never followed out of the folder, as in
        // the other libraries; the readers open only regular files and say why they refuse the
        // others); names that are not UTF-8 never become files.
        for (const auto& entry : palix::platform::listFolder (folder))
        {
            if (entry.kind == palix::platform::FolderEntry::Kind::folder || entry.kind == palix::platform::FolderEntry::Kind::link
                || ! isFaceplateFileName (entry.name))
                continue;
            // Names that differ only in case share a key: the one that sorts first is taken, so
            // the listing's order never decides.
            const auto key = entry.name.toUpperCase();
            const auto taken = fresh.find (key);
            // Upper case sorts before lower case, so of "delay.png" and "DELAY.png" the second is
            // taken, whichever is listed first.
            if (taken != fresh.end() && fileNameOf (taken->second.path).compare (entry.name) <= 0)
                continue;
            Entry e;
            const auto file = palix::platform::childOf (folder, entry.name);
            e.path = file.getFullPathName();
            // A regular file's size and date come with the listing; of anything else (a FIFO, a
            // device), those the system gives for it.
            const bool regular = entry.kind == palix::platform::FolderEntry::Kind::file;
            e.modified = regular ? entry.modifiedMs : file.getLastModificationTime().toMilliseconds();
            e.size = regular ? entry.size : file.getSize();
            fresh[key] = e;
        }
    }

    // Compares path, date and size and never the content. The path keeps the file's own case, so
    // another winner among names that differ in case counts as a change.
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
        // Takes over the whole old entry, including the reason of a file that failed, so a broken
        // JSON file is not read again until it changes.
        if (unchanged (key, e))
            e = map.at (key);
        else if (e.size > maxJsonBytes)
            e.skipped = "larger than 64 KiB";
        else
            e.hasStyle = readStyle (juce::File::createFileWithoutCheckingPath (e.path), e.style, e.skipped);
    }

    // Pictures: the budget goes first to the picture each shown unit shows, in the order the
    // units are shown, then to the others in name order. Unchanged files keep their picture (or
    // their reason) while the budget holds it; one that was over the budget is tried again.
    juce::int64 budget = decodedBudgetBytes;
    // A file such as _ALL.png can serve several units; this set makes sure it is loaded and
    // charged once.
    std::set<juce::String> done;
    // Settles one picture and tells whether it can be shown. An accepted picture is never larger
    // than what is left, so the budget cannot go below zero.
    const auto take = [&] (const juce::String& key)
    {
        auto& e = fresh.at (key);
        if (done.insert (key).second)
        {
            const auto old = map.find (key);
            // old is looked into only after unchanged has confirmed that it exists; the order of
            // the two tests matters.
            const bool keep = unchanged (key, e) && old->second.skipped != overBudget;
            // An entry without a picture is kept as well, which carries over the reason of a
            // damaged file without decoding it again.
            if (keep && (! old->second.image.isValid() || imageBytes (old->second.image) <= budget))
                e = old->second;
            else if (keep)
                e.skipped = overBudget;
            else
            {
                juce::MemoryBlock bytes;
                int w = 0, h = 0;
                if (readPngFile (juce::File::createFileWithoutCheckingPath (e.path), bytes, w, h, e.skipped))
                {
                    // Weighed by the header's size, so a picture that does not fit is never
                    // decoded.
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
        // The order of names must stay the same as in lookFor, or the budget would go to pictures
        // that are not on screen. For DELAY at 2U it is DELAY@2U, DELAY, _ALL@2U, _ALL.
        const auto name = unit.name.toUpperCase();
        const juce::String alias = name == "UTILITY" ? "WIDENER" : "";
        const juce::String suffix = unit.units == 2 ? "@2U" : unit.units == 3 ? "@3U" : "";
        bool shown = false;
        // Stops at the first picture that loads. A damaged or oversized one gives false and the
        // next is tried, just as lookFor passes over entries without a valid image.
        for (const auto& stem : { name, alias, juce::String ("_ALL") })
            for (const auto& key : { suffix.isEmpty() ? juce::String() : stem + suffix, stem })
                if (! shown && stem.isNotEmpty() && key.isNotEmpty() && fresh.count (key + ".PNG") != 0)
                    shown = take (key + ".PNG");
    }
    std::vector<juce::String> keys;
    // The map is sorted by key, so what is left of the budget is handed out in a fixed order.
    for (const auto& entry : fresh)
        keys.push_back (entry.first);
    for (const auto& key : keys)
        if (key.endsWith (".PNG"))
            take (key);

    // With equal sizes, a removed file means that some new key is missing from the old map, which
    // the loop below finds.
    bool changed = fresh.size() != map.size();
    for (const auto& [key, e] : fresh)
    {
        if (changed)
            break;
        const auto old = map.find (key);
        // Images compare by their shared pixel data, not by content. A picture carried over is
        // equal, while one that lost or gained its place in the budget differs even though its
        // file did not change.
        changed = ! unchanged (key, e) || old->second.image != e.image;
    }
    // Swapped in only now, because the steps above still read the old entries.
    map = std::move (fresh);
    if (changed)
        ++generation;
    return changed;
}

// Picture and style are resolved in opposite directions. The first valid picture wins, from the
// unit's own name to _ALL, whereas styles are laid over each other from _ALL to the unit. If
// _ALL.json sets tint and legend and DELAY.json sets tint, DELAY gets its own tint and the legend
// of _ALL.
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
                look.imageFile = juce::File::createFileWithoutCheckingPath (it->second.path).getFileName();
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

// Scales the image to cover the rectangle, centres it and clips the rest, keeping its proportions.
void drawFaceplateImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r, float opacity)
{
    if (! image.isValid() || opacity <= 0.0f || r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    // The larger ratio wins. An 800 x 272 picture in a strip of 380 x 136 has 0.5 by height and
    // 0.475 by width; 0.5 makes it 400 wide, and 10 units are cropped on each side.
    const float s = std::max (r.getHeight() / (float) image.getHeight(), r.getWidth() / (float) image.getWidth());
    // Gives the caller back its own clip and opacity at the end.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float w = (float) image.getWidth() * s, h = (float) image.getHeight() * s;
    g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated (r.getCentreX() - w * 0.5f,
                                                                                 r.getCentreY() - h * 0.5f));
}
} // namespace varn
