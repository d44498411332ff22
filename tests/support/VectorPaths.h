#pragma once

#include "engine/voice/VectorPath.h"

#include <vector>

namespace varn::test
{
// Every vector path of the voice render, and those this processor can take.
inline std::vector<palix::simd::Path> allVectorPaths() { return { palix::simd::Path::sse2, palix::simd::Path::avx2 }; }

inline std::vector<palix::simd::Path> availableVectorPaths()
{
    std::vector<palix::simd::Path> paths;
    for (auto p : allVectorPaths())
        if (palix::simd::available (p))
            paths.push_back (p);
    return paths;
}

// The render takes `path` while this lives (when the processor can), then the path before.
class VectorPathScope
{
public:
    explicit VectorPathScope (palix::simd::Path path) : taken (palix::simd::usePath (path)) {}
    ~VectorPathScope() { palix::simd::usePath (before); }
    bool isTaken() const noexcept { return taken; }

private:
    palix::simd::Path before = palix::simd::activePath();
    bool taken;
};
} // namespace varn::test
