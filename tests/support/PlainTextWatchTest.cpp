// Linked with the watch into every test program that has it: in each of them, every plain-text
// entry point of the framework that the watch wraps fails the running test on a UTF-8 text and
// lets an ASCII one through, so a program whose link lost a wrap fails here.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

namespace
{
struct WayIn
{
    const char* name;
    void (*pass) (const char* text);
};

// Each hands the text to the framework as a plain char text, the way the name says.
const WayIn waysIn[] = {
    { "String (const char*)", [] (const char* t) { juce::String s (t); } },
    { "String (const char*, size_t)", [] (const char* t) { juce::String s (t, 64); } },
    { "String (CharPointer_ASCII)", [] (const char* t) { const juce::String s { juce::CharPointer_ASCII (t) }; } },
    { "var (const char*)", [] (const char* t) { juce::var v (t); } },
    { "var = const char*", [] (const char* t) { juce::var v; v = t; } },
    { "const char* + String", [] (const char* t) { auto s = t + juce::String ("!"); } },
    { "StringArray (const char* const*)", [] (const char* t) { const char* list[] { "a", t, nullptr }; juce::StringArray a (list); } },
    { "StringArray (const char* const*, int)", [] (const char* t) { const char* list[] { "a", t }; juce::StringArray a (list, 2); } },
    { "StringArray { const char*... }", [] (const char* t) { juce::StringArray a { "a", t }; } },
    { "translate (const char*)", [] (const char* t) { auto s = juce::translate (t); } },
};

// The failures the watch reported while `way` handed it `text`.
std::vector<std::string> reportsOf (const WayIn& way, const char* text)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter catcher (
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        way.pass (text);
    }
    std::vector<std::string> out;
    for (int i = 0; i < results.size(); ++i)
        out.emplace_back (results.GetTestPartResult (i).message());
    return out;
}
} // namespace

TEST (PlainTextWatch, EveryWayInFailsAUtf8TextAndPassesAscii)
{
    for (const auto& way : waysIn)
    {
        const auto caught = reportsOf (way, "LOAD \xc2\xb7 OSC A");
        EXPECT_EQ (caught.size(), 1u) << way.name;
        if (! caught.empty())
        {
            EXPECT_NE (caught[0].find ("LOAD \\xc2\\xb7 OSC A"), std::string::npos) << way.name << ": " << caught[0];
        }
        EXPECT_TRUE (reportsOf (way, "LOAD - OSC A").empty()) << way.name;
    }

    // the UTF-8 ways in stay open
    const char* const dot = "\xc2\xb7";
    EXPECT_EQ (juce::String::fromUTF8 (dot).length(), 1);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (dot)).length(), 1);
    EXPECT_EQ ((juce::String ("A") + dot).length(), 2);
}
