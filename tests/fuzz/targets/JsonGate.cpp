// The JSON gate (jsonguard::scan) against the framework's parser, on any UTF-8 text.
//
// Checks: a text the gate accepts, the framework parses without an error into an object or an
// array, and the gate counted its nesting exactly: it accepts the text at the parsed value's
// depth and refuses it one level below, and it accepts the framework's own text of the value at
// that depth; no object it let through holds more members than the gate's bound.
#include "kit/FuzzKit.h"
#include "state/JsonGuard.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Nested objects and arrays of a value, without recursion (the top level counts as 1).
int depthOf (const juce::var& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::var*, int>> stack { { &root, 1 } };
    while (! stack.empty())
    {
        const auto [v, depth] = stack.back();
        stack.pop_back();
        if (const auto* array = v->getArray())
        {
            deepest = juce::jmax (deepest, depth);
            for (const auto& item : *array)
                stack.push_back ({ &item, depth + 1 });
        }
        else if (const auto* object = v->getDynamicObject())
        {
            deepest = juce::jmax (deepest, depth);
            VARN_FUZZ_CHECK (object->getProperties().size() <= palix::jsonguard::maxObjectMembers,
                             "the gate let through an object of more members than its bound: "
                                 + juce::String (object->getProperties().size()));
            for (const auto& property : object->getProperties())
                stack.push_back ({ &property.value, depth + 1 });
        }
    }
    return deepest;
}

constexpr int roomyDepth = 64;
} // namespace

VARN_FUZZ_TARGET (json_gate)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (size == 0 || std::memchr (text, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;   // the readers refuse these before the gate

    using palix::jsonguard::Problem;
    if (palix::jsonguard::scan (text, size, roomyDepth) != Problem::none)
        return 0;

    const auto string = juce::String::fromUTF8 (text, (int) size);
    juce::var parsed;
    const auto result = juce::JSON::parse (string, parsed);
    VARN_FUZZ_CHECK (result.wasOk(), "the gate let through what the parser refuses: " + result.getErrorMessage());
    VARN_FUZZ_CHECK (parsed.isArray() || parsed.isObject(), "the gate let through a text that is not an object or an array");

    // The gate refuses a member given twice, so the value holds all the text nests.
    const int depth = depthOf (parsed);
    VARN_FUZZ_CHECK (palix::jsonguard::scan (text, size, depth) == Problem::none, "the gate counts deeper than the parser reads: " + juce::String (depth));
    VARN_FUZZ_CHECK (palix::jsonguard::scan (text, size, depth - 1) == Problem::tooDeep, "the gate counts less deep than the parser reads: " + juce::String (depth));
    VARN_FUZZ_CHECK (! palix::jsonguard::parse (string, roomyDepth).isVoid(), "the gate's own parse refuses what it accepts");

    // What the framework writes of the value, the gate accepts at the value's depth.
    for (const bool compact : { true, false })
    {
        const auto written = juce::JSON::toString (parsed, compact);
        VARN_FUZZ_CHECK (palix::jsonguard::scan (written.toRawUTF8(), written.getNumBytesAsUTF8(), depth) == Problem::none,
                         "the gate refuses the framework's own text of the value at its depth " + juce::String (depth) + ": " + written.substring (0, 200));
    }
    return 0;
}

VARN_FUZZ_SEEDS (json_gate)
{
    return {
        { "patch", varn::fuzz::bytesOf ("{\r\n  \"name\": \"Bass \\u00e9\\ud83c\\udfb9\",\r\n  \"category\": \"Bass\",\r\n  \"tags\": [\"a\", \"\\\"q\\\"\"],\r\n"
                                        "  \"author\": \"User\",\r\n  \"version\": 2,\r\n  \"state\": \"9.ABCDEFGHIJKL\"\r\n}") },
        { "numbers", varn::fuzz::bytesOf ("[0, -0, 1.5, -2.25e-3, 1E+4, 123456789012345678, 0.000001, 1e-0300, true, false, null]") },
        { "nested", varn::fuzz::bytesOf ("{\"a\": [{\"b\": [[], {}]}, [[[1]]]], \"c\": {\"d\": {\"e\": \"\\/\\b\\f\\n\\r\\t\"}}}") },
        { "shape", varn::fuzz::bytesOf ("{\"name\": \"Ramp\", \"points\": [0, 0, 0, 1, 1, 0.5]}") },
    };
}
