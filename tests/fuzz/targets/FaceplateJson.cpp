// A faceplate's colour file (parseFaceplateJson), and the same file in a faceplates folder as
// the store reads it, under a unit's own name with an _ALL file beneath it.
//
// Checks: a text refused with a reason sets nothing; every colour set is opaque, an opacity set
// lies in 0..1; the store's look of the unit takes each key the file sets from the file and every
// other key from _ALL; a file whose bytes are not UTF-8 is refused, and every key comes from _ALL.
#include "kit/FuzzKit.h"
#include "platform/TextRules.h"
#include "ui/fx/strip/Faceplates.h"

#include <cstring>

namespace
{
juce::String colourText (const varn::OptionalColour& c)
{
    return c.has ? c.colour.toDisplayString (true) : juce::String ("-");
}

juce::String styleProblem (const varn::FaceplateStyle& s)
{
    for (const auto* c : { &s.tint, &s.legend, &s.plate })
        if (c->has && c->colour.getAlpha() != 0xff)
            return "a colour that is not opaque: " + colourText (*c);
    if (s.hasImageOpacity && ! (s.imageOpacity >= 0.0f && s.imageOpacity <= 1.0f))
        return "opacity " + juce::String (s.imageOpacity);
    return {};
}

// The _ALL file beneath the unit's own: every key set, to values no fuzzed file gives.
const char* const baseStyle = "{\"tint\": \"#010203\", \"legend\": \"#040506\", \"plate\": \"#070809\", \"imageOpacity\": 0.125, \"texture\": false}";
} // namespace

VARN_FUZZ_TARGET (faceplate_json)
{
    const auto folder = varn::fuzz::freshFolder ("faceplate-json");
    const auto file = folder.getChildFile ("REVERB.json");
    if (! varn::fuzz::writeFile (file, data, size) || ! folder.getChildFile ("_ALL.json").replaceWithText (baseStyle))
        return 0;

    juce::String reason;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto parsed = varn::parseFaceplateJson (text, &reason);
    const bool setsAny = parsed.tint.has || parsed.legend.has || parsed.plate.has || parsed.hasImageOpacity || parsed.hasTexture;
    VARN_FUZZ_CHECK (reason.isEmpty() || ! setsAny, "a refused text set keys: " + reason);
    VARN_FUZZ_CHECK (styleProblem (parsed).isEmpty(), styleProblem (parsed));

    // Only files without a 0 byte or a byte order mark read as this text does.
    if (size > varn::FaceplateStore::maxJsonBytes || std::memchr (data, 0, size) != nullptr || (size >= 3 && data[0] == 0xef))
        return 0;

    varn::FaceplateStore store;
    store.rescanFolder (folder);
    const auto look = store.lookFor ("REVERB", 3);
    const auto base = varn::parseFaceplateJson (baseStyle);
    const auto style = palix::platform::isOwnTextUtf8 (data, size) ? parsed : varn::FaceplateStyle {};
    const auto expect = [] (const varn::OptionalColour& own, const varn::OptionalColour& fallback) { return own.has ? own : fallback; };
    VARN_FUZZ_CHECK (colourText (look.tint) == colourText (expect (style.tint, base.tint))
                         && colourText (look.legend) == colourText (expect (style.legend, base.legend))
                         && colourText (look.plate) == colourText (expect (style.plate, base.plate)),
                     "the look's colours are not the file's over _ALL's");
    VARN_FUZZ_CHECK (look.hasImageOpacity && juce::exactlyEqual (look.imageOpacity, style.hasImageOpacity ? style.imageOpacity : base.imageOpacity),
                     "the look's opacity is not the file's over _ALL's");
    VARN_FUZZ_CHECK (look.hasTexture && look.texture == (style.hasTexture ? style.texture : base.texture),
                     "the look's texture is not the file's over _ALL's");
    return 0;
}

VARN_FUZZ_SEEDS (faceplate_json)
{
    return {
        { "all-keys", varn::fuzz::bytesOf ("{\n  \"tint\": \"#22303b\",\n  \"legend\": \" #FFEEDD \",\n  \"plate\": \"#000000\",\n"
                                           "  \"imageOpacity\": 0.6,\n  \"texture\": true\n}\n") },
        { "bad-values", varn::fuzz::bytesOf ("{\"tint\": \"#abc\", \"legend\": 16777215, \"plate\": \"22303b\", \"imageOpacity\": true,"
                                             " \"texture\": \"false\", \"other\": [1, {\"x\": null}]}") },
        { "edge-values", varn::fuzz::bytesOf ("{\"imageOpacity\": 0, \"texture\": false, \"tint\": \"#Ff00aA\"}") },
    };
}
