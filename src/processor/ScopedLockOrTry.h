#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
// Holds a lock for the scope: waits for it when `wait` is set, otherwise takes it only when
// it is free at once (isLocked() tells which). Message-thread use only.
class ScopedLockOrTry
{
public:
    ScopedLockOrTry (const juce::CriticalSection& section, bool wait) noexcept
        : lock (section), locked (wait ? (section.enter(), true) : section.tryEnter())
    {
    }

    ~ScopedLockOrTry()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

private:
    const juce::CriticalSection& lock;
    const bool locked;

    JUCE_DECLARE_NON_COPYABLE (ScopedLockOrTry)
};
} // namespace palix
