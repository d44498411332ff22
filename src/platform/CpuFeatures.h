#pragma once

// What the processor the plug-in runs on can do beyond the x86-64 baseline (SSE2), as the
// processor and the operating system report it: an instruction set counts only when the
// system also saves the wider registers it uses.
namespace palix::platform
{
// AVX2 (256-bit integer and float vectors), with the system saving the 256-bit registers.
bool processorHasAvx2() noexcept;
} // namespace palix::platform
