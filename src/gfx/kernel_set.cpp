/*
 * Binds each instruction set's row kernels into a constant table of function pointers and lists
 * the compiled-in tables in BUILT. Both lookups walk that list and hand out the tables themselves,
 * which have static storage, so results stay valid and need no freeing. kernel_set matches the set
 * asked for, while best_kernel_set takes the first one cpu_runs accepts, which makes the order of
 * BUILT the order of preference.
 */
#include "gfx/kernel_set.h"

// Which kernels each instruction set's build has: the one place that says so.
// The build defines RAVELMOOR_KERNELS_X86 or RAVELMOOR_KERNELS_NEON when it
// compiles that family's *_sse2/_avx2 or *_neon files.

namespace gfx::kernels {

namespace {

// Stands outside the build conditions, so BUILT is never empty and there is a set to fall back on.
constexpr KernelSet SCALAR{
    .isa = Isa::Scalar,
    .blend_alpha_row = blend_alpha_row_scalar,
    .blend_constant_row = blend_constant_row_scalar,
    .blend_color_row = blend_color_row_scalar,
    .blend_mask_row = blend_mask_row_scalar,
    .scale_rows = scale_rows_scalar,
    .scale_columns = scale_columns_scalar,
    .scale_columns_veiled = scale_columns_veiled_scalar,
};

#ifdef RAVELMOOR_KERNELS_X86
constexpr KernelSet SSE2{
    .isa = Isa::Sse2,
    .blend_alpha_row = blend_alpha_row_sse2,
    .blend_constant_row = blend_constant_row_sse2,
    .blend_color_row = blend_color_row_sse2,
    .blend_mask_row = blend_mask_row_sse2,
    .scale_rows = scale_rows_sse2,
    .scale_columns = scale_columns_sse2,
    .scale_columns_veiled = scale_columns_veiled_sse2,
};

constexpr KernelSet AVX2{
    .isa = Isa::Avx2,
    .blend_alpha_row = blend_alpha_row_avx2,
    .blend_constant_row = blend_constant_row_avx2,
    .blend_color_row = blend_color_row_avx2,
    .blend_mask_row = blend_mask_row_avx2,
    .scale_rows = scale_rows_avx2,
    .scale_columns = scale_columns_avx2,
    .scale_columns_veiled = scale_columns_veiled_avx2,
};
#endif

#ifdef RAVELMOOR_KERNELS_NEON
constexpr KernelSet NEON{
    .isa = Isa::Neon,
    .blend_alpha_row = blend_alpha_row_neon,
    .blend_constant_row = blend_constant_row_neon,
    .blend_color_row = blend_color_row_neon,
    .blend_mask_row = blend_mask_row_neon,
    .scale_rows = scale_rows_neon,
    .scale_columns = scale_columns_neon,
    .scale_columns_veiled = scale_columns_veiled_neon,
};
#endif

// Fastest first.
constexpr const KernelSet* BUILT[] = {
#ifdef RAVELMOOR_KERNELS_X86
    &AVX2,
    &SSE2,
#endif
#ifdef RAVELMOOR_KERNELS_NEON
    &NEON,
#endif
    &SCALAR,
};

// On an x86 build whose processor lacks AVX2, cpu_runs turns down the first entry and SSE2 is
// returned.
const KernelSet& choose_kernel_set() {
    for (const KernelSet* set : BUILT) {
        if (cpu_runs(set->isa)) return *set;
    }
    return SCALAR;
}

}  // namespace

const KernelSet* kernel_set(Isa isa) {
    for (const KernelSet* set : BUILT) {
        if (set->isa == isa) return set;
    }
    return nullptr;
}

const KernelSet& best_kernel_set() {
    // Initialised on the first call, even with several threads calling at once; later calls skip
    // the processor checks.
    static const KernelSet& chosen = choose_kernel_set();
    return chosen;
}

}  // namespace gfx::kernels
