#pragma once

#include <xmmintrin.h>

namespace palix
{

// Flushes denormals to zero and treats denormal inputs as zero until it goes out of
// scope, as juce::ScopedNoDenormals does, but touches the control register only when
// those modes are not set already: nested inside the audio callback's own guard it
// costs one register read.
class NoDenormalsGuard
{
public:
    NoDenormalsGuard() noexcept : saved (_mm_getcsr())
    {
        if ((saved & modes) != modes)
            _mm_setcsr (saved | modes);
    }

    ~NoDenormalsGuard()
    {
        if ((saved & modes) != modes)
            _mm_setcsr (saved);
    }

    NoDenormalsGuard (const NoDenormalsGuard&) = delete;
    NoDenormalsGuard& operator= (const NoDenormalsGuard&) = delete;

private:
    static constexpr unsigned int modes = 0x8040; // flush to zero, denormals are zero
    unsigned int saved;
};

} // namespace palix
