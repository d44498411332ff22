// The preset list's metadata reader (readPatchMetadata), which steps through a patch file's
// members without parsing the file, against the whole parse of the same file (readPatchJson).
//
// Checks: wherever the whole parse accepts the file, the metadata reader gives the same four
// members ("name", "category", "tags", "author"): each present or absent alike and equal as
// JSON (unless they hold more than the list takes). Reading the file from a stream that hands over a few bytes at a time gives what reading
// it whole gives.
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "state/PatchFile.h"
#include "state/PatchMetadata.h"

#include <algorithm>
#include <cstring>

namespace
{
// A stream over memory that never hands over more than `step` bytes a read.
class TrickleStream : public juce::InputStream
{
public:
    TrickleStream (const void* d, size_t n, int s) : data (static_cast<const char*> (d)), size (n), step (s) {}

    juce::int64 getTotalLength() override { return (juce::int64) size; }
    bool isExhausted() override { return pos >= size; }
    juce::int64 getPosition() override { return (juce::int64) pos; }
    bool setPosition (juce::int64 p) override
    {
        pos = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) size, p);
        return true;
    }

    int read (void* dest, int wanted) override
    {
        const auto n = std::min ({ (size_t) juce::jmax (0, wanted), (size_t) step, size - pos });
        std::memcpy (dest, data + pos, n);
        pos += n;
        return (int) n;
    }

private:
    const char* data;
    size_t size, pos = 0;
    int step;
};

juce::String asJson (const juce::var& v)
{
    return juce::JSON::toString (v, true);
}

juce::String sameMembers (const juce::var& whole, const juce::var& metadata)
{
    for (const char* key : { "name", "category", "tags", "author" })
    {
        const bool inWhole = whole.hasProperty (key), inMetadata = metadata.hasProperty (key);
        if (inWhole != inMetadata)
            return juce::String (key) + (inWhole ? " is missing from the metadata" : " is only in the metadata");
        if (inWhole && asJson (whole[key]) != asJson (metadata[key]))
            return juce::String (key) + ": " + asJson (whole[key]) + " against " + asJson (metadata[key]);
    }
    return {};
}
} // namespace

VARN_FUZZ_TARGET (patch_metadata)
{
    const auto file = varn::fuzz::freshFolder ("patch-metadata").getChildFile ("Listed.varn");
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;

    const auto metadata = palix::readPatchMetadata (file);
    VARN_FUZZ_CHECK ((metadata.object.getDynamicObject() != nullptr) == metadata.error.isEmpty(),
                     "the metadata reader gave an object and a refusal, or neither: " + metadata.error);

    const int step = size > 0 ? 1 + data[size / 2] % 7 : 1;
    TrickleStream trickle (data, size, step);
    const auto trickled = palix::readPatchMetadata (trickle);
    VARN_FUZZ_CHECK (trickled.error == metadata.error, "read a few bytes at a time, the file gives another answer: " + trickled.error);
    if (metadata.error.isEmpty())
        VARN_FUZZ_CHECK (sameMembers (metadata.object, trickled.object).isEmpty(), "read a few bytes at a time: " + sameMembers (metadata.object, trickled.object));

    // Kept members larger than the list takes are refused on purpose.
    const auto whole = palix::readPatchJson (file);
    if (whole.error.isEmpty() && metadata.error != palix::patchLoadReason::fileTooLarge)
    {
        VARN_FUZZ_CHECK (metadata.error.isEmpty(), "the whole parse accepts what the metadata reader refuses: " + metadata.error);
        const auto difference = sameMembers (whole.object, metadata.object);
        VARN_FUZZ_CHECK (difference.isEmpty(), "the metadata differs from the whole parse: " + difference);
    }
    return 0;
}

VARN_FUZZ_SEEDS (patch_metadata)
{
    std::vector<varn::fuzz::Seed> seeds;
    const auto files = varn::fuzz::factoryPatchFiles();
    for (size_t i : { (size_t) 25 })
    {
        juce::MemoryBlock bytes;
        if (i < files.size() && files[i].loadFileAsData (bytes))
            seeds.push_back ({ "factory-" + juce::String ((int) i), bytes });
    }

    // Members in another order, escapes in keys and values, and a state before them.
    seeds.push_back ({ "reordered", varn::fuzz::bytesOf (
        "{\"version\": 2, \"state\": \"12.ABCDEFGHIJKLMNOP\", \"tags\": [\"a\", \"b\\u00e9\"],\r\n"
        " \"na\\u006de\": \"Esc\\\"aped\", \"category\": \"Pad\", \"author\": \"User\"}") });
    seeds.push_back ({ "nested", varn::fuzz::bytesOf (
        "\xef\xbb\xbf{\"extra\": {\"deep\": [[1, 2.5e3, -0.0], {\"k\": null}], \"t\": true},"
        " \"author\": \"Factory\", \"tags\": [], \"name\": \"\", \"category\": \"\"}") });
    return seeds;
}
