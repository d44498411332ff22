#pragma once

#include <juce_core/juce_core.h>

// What stands between a diagnostics text and the network: user folders, e-mail addresses,
// code-like tokens and long hexadecimal strings are rewritten, and a caller's context is
// cut down to harmless keys and plain values. Pure functions; any thread.
namespace varn::diag
{
// The text with, in this order: the user's home folder (as written, with case) made "~";
// the user part after "/Users/" or "/home/" made "~"; the user part after a drive's
// Users folder (any case) made "~"; e-mail addresses made "<email>"; code-like tokens
// (three or more groups of 4 to 12 letters or digits joined by single dashes, standing as
// a word of their own) made "<code>"; runs of 32 or more hexadecimal digits made "<hex>".
// Then cut to at most maxLength characters.
juce::String redactText (const juce::String& text, int maxLength);

// A new object holding at most 16 of the context's properties, in their order: keys of 1
// to 32 characters from [A-Za-z0-9_.-] that are not "ip" and contain none of "name",
// "code", "email", "user", "machine", "token", "path", "secret" (any case); values that
// are bools, finite numbers, or texts (redacted to 200 characters). Anything else is left
// out and does not count.
juce::var sanitiseContext (const juce::NamedValueSet& context);
} // namespace varn::diag
