#pragma once

// The instruction sets gfx/ has kernels for, and whether the running
// processor offers each. The kernels themselves are chosen in kernel_set.h.

#include <cstdint>
#include <string_view>

namespace gfx {

// Scalar runs everywhere; SSE2 is part of x86-64 itself; AVX2 is optional on
// x86-64; NEON is part of arm64 (AArch64) and optional on 32-bit ARM.
enum class Isa : std::uint8_t { Scalar, Sse2, Avx2, Neon };

inline constexpr Isa EVERY_ISA[] = {Isa::Scalar, Isa::Sse2, Isa::Avx2, Isa::Neon};

std::string_view isa_name(Isa isa);

// Whether this processor executes `isa`'s instructions. Says nothing about
// whether this build holds kernels for it.
bool cpu_runs(Isa isa);

}  // namespace gfx
