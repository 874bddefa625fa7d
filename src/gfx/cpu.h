#pragma once

// Which optional instruction sets the running processor offers. Kernels built
// for them live in files named *_avx2.cpp and are only called after this says
// yes; SSE2 is part of x86-64 itself and needs no check.

namespace gfx {

inline bool cpu_has_avx2() { return __builtin_cpu_supports("avx2") != 0; }

}  // namespace gfx
