/*
 * Rewrites personal details in diagnostic text and filters a caller's context values down to an
 * allowed set. redactText applies a literal replacement of the home folder, then the shared
 * regular expressions in a fixed order, then the length cut. sanitiseContext tests each key and
 * value type and passes text values through redactText. The one shared state is the constant rule
 * set, built on first use.
 */
#include "diag/Redaction.h"
#include "platform/UserFolders.h"

#include <cmath>
#include <regex>
#include <string>

namespace varn::diag
{
namespace
{
    // The rewrite rules, compiled once (thread-safe static initialisation) and shared.
    struct Rules
    {
        std::regex unixHome { R"((/Users/|/home/)[^/\s"']+)" };
        // Accepts runs of either slash, so paths whose backslashes were doubled by escaping match
        // as well.
        std::regex driveUsers { R"(([A-Z]:[\\/]+Users[\\/]+)[^\\/\s"']+)", std::regex::ECMAScript | std::regex::icase };
        std::regex email { R"([^\s@<>"',;:/]+@[^\s@<>"',;:/]+\.[A-Za-z]{2,})" };
        // No look-behind in this grammar: the character before the token is captured and
        // written back.
        std::regex code { R"((^|[^A-Za-z0-9_])[A-Za-z0-9]{4,12}(?:-[A-Za-z0-9]{4,12}){2,}(?![A-Za-z0-9_]))" };
        std::regex hex { R"([0-9a-fA-F]{32,})" };
    };

    const Rules& rules()
    {
        static const Rules r;
        return r;
    }

    std::string replaceAll (std::string text, const std::string& what, const std::string& with)
    {
        // An empty search text would match at each position without advancing, and the loop would
        // not end.
        if (what.empty())
            return text;
        std::string out;
        size_t from = 0;
        for (size_t at = text.find (what); at != std::string::npos; at = text.find (what, from))
        {
            out.append (text, from, at - from);
            out += with;
            // Continues behind the match, so inserted text is not searched again.
            from = at + what.size();
        }
        out.append (text, from, std::string::npos);
        return out;
    }

    bool keyAllowed (const juce::String& key)
    {
        if (key.isEmpty() || key.length() > 32
            || ! key.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-"))
            return false;

        const auto lower = key.toLowerCase();
        if (lower == "ip")
            return false;
        // These are substring tests, so "hostname" and "codec" are refused too. "ip" is compared
        // as a whole key above, which lets "clip" through.
        for (const char* word : { "name", "code", "email", "user", "machine", "token", "path", "secret" })
            if (lower.contains (word))
                return false;
        return true;
    }
} // namespace

juce::String redactText (const juce::String& text, int maxLength)
{
    const auto& r = rules();
    std::string s = text.toStdString();

    const auto home = palix::platform::userHomeFolder().getFullPathName();
    // The length test keeps an empty or one-character home such as "/" from turning each slash
    // into "~". This step precedes the general patterns, which would change the user part of the
    // path and stop the literal match.
    if (home.length() >= 2)
        s = replaceAll (s, home.toStdString(), "~");

    s = std::regex_replace (s, r.unixHome, "$1~");
    s = std::regex_replace (s, r.driveUsers, "$1~");
    s = std::regex_replace (s, r.email, "<email>");
    s = std::regex_replace (s, r.code, "$1<code>");
    s = std::regex_replace (s, r.hex, "<hex>");

    auto result = juce::String::fromUTF8 (s.data(), (int) s.size());
    // Cut last, because cutting first could leave half an e-mail address or token that the
    // patterns no longer recognise. A marker may be cut short instead. A negative limit counts as
    // 0 and gives an empty text.
    if (result.length() > juce::jmax (0, maxLength))
        result = result.substring (0, juce::jmax (0, maxLength));
    return result;
}

juce::var sanitiseContext (const juce::NamedValueSet& context)
{
    auto* out = new juce::DynamicObject();
    // The var shares ownership of the object, so out stays valid for as long as result holds it.
    juce::var result (out);
    int copied = 0;

    for (const auto& property : context)
    {
        if (copied >= 16)
            break;

        const auto key = property.name.toString();
        if (! keyAllowed (key))
            continue;

        const auto& value = property.value;
        if (value.isBool())
        {
            out->setProperty (property.name, (bool) value);
        }
        else if (value.isInt() || value.isInt64() || value.isDouble())
        {
            // JSON has no notation for NaN or infinity.
            if (! std::isfinite ((double) value))
                continue;
            out->setProperty (property.name, value);
        }
        else if (value.isString())
        {
            out->setProperty (property.name, redactText (value.toString(), 200));
        }
        else
        {
            // Arrays, objects and empty values are dropped whole; their contents would otherwise
            // pass unredacted.
            continue;
        }
        ++copied;
    }

    return result;
}
} // namespace varn::diag
