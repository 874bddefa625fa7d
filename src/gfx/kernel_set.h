#pragma once

// The row kernels of one instruction set, and the choice among them. Every
// build holds the scalar set; an x86-64 build also holds SSE2 and AVX2, an
// ARM build NEON, unless it was configured with RAVELMOOR_SIMD=OFF. The
// kernels of every set give the scalar set's bytes exactly.
//
//   const KernelSet& kernels = best_kernel_set();  // once; what this CPU runs fastest
//   kernels.scale_rows(rows, weights, taps, out, width);
//
// A kernel with no twin for some instruction set takes that set's next best
// (the AVX2 set may hold SSE2 kernels, the NEON set scalar ones). Adding a
// kernel: a field here, and an entry in each set in kernel_set.cpp.

#include "gfx/blend_kernels.h"
#include "gfx/cpu.h"
#include "gfx/scale_kernels.h"

namespace gfx::kernels {

struct KernelSet {
    Isa isa = Isa::Scalar;
    BlendAlphaRow blend_alpha_row = nullptr;
    BlendConstantRow blend_constant_row = nullptr;
    BlendColorRow blend_color_row = nullptr;
    BlendMaskRow blend_mask_row = nullptr;
    ScaleRowsKernel scale_rows = nullptr;
    ScaleColumnsKernel scale_columns = nullptr;
    ScaleColumnsVeiledKernel scale_columns_veiled = nullptr;
};

// The set this build holds for `isa`, or nullptr when it holds none. It may
// still be one the running processor cannot execute (cpu_runs).
const KernelSet* kernel_set(Isa isa);

// The fastest set this build holds that the processor runs; chosen once.
const KernelSet& best_kernel_set();

}  // namespace gfx::kernels
