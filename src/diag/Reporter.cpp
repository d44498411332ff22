#include "diag/Reporter.h"

namespace palix
{
std::atomic<juce::uint32> lateBlockCount { 0 };
} // namespace palix

namespace varn::diag
{
Reporter& Reporter::instance()
{
    static Reporter reporter;
    return reporter;
}

Reporter::Reporter()
{
    isEnabled();
}

juce::File Reporter::optInFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (folder == juce::File())
        return {};
    return folder.getChildFile ("VARN").getChildFile ("diagnostics.txt");
}

bool Reporter::readOptIn (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;
    if (file.getSize() >= 64)
        return false;
    return file.loadFileAsString().trim() == "on";
}

bool Reporter::isEnabled()
{
    const bool on = readOptIn (optInFile());
    optedIn.store (on);
    return on;
}

void Reporter::setHostContext (const juce::String& hostName, const juce::String& pluginFormat)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (host.isEmpty())
        host = hostName.substring (0, 64);
    if (format.isEmpty())
        format = pluginFormat.substring (0, 16);
}

juce::String Reporter::hostName() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return host;
}

juce::String Reporter::pluginFormat() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return format;
}

void Reporter::arm()
{
    armed.store (optedIn.load());
}
} // namespace varn::diag
