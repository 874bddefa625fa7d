/*
 * Names instruction sets and tells whether the processor runs them, answering from the target
 * architecture where that settles it and asking at run time where the set is optional.
 */
#include "gfx/cpu.h"

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace gfx {

std::string_view isa_name(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
            return "scalar";
        case Isa::Sse2:
            return "sse2";
        case Isa::Avx2:
            return "avx2";
        case Isa::Neon:
            return "neon";
    }
    return "unknown";
}

bool cpu_runs(Isa isa) {
    switch (isa) {
        case Isa::Scalar:
            return true;
        case Isa::Sse2:
#if defined(__x86_64__)
            return true;
#else
            return false;
#endif
        case Isa::Avx2:
#if defined(__x86_64__)
            // The builtin promises only a nonzero result for support, hence the comparison.
            return __builtin_cpu_supports("avx2") != 0;
#else
            return false;
#endif
        case Isa::Neon:
#if defined(__aarch64__)
            return true;
#elif defined(__arm__)
            // Debian's armhf baseline has VFPv3 but not NEON: the kernel says
            // whether this processor has it.
            return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#else
            return false;
#endif
    }
    // Reached only by a value outside the enumerators, which counts as unsupported.
    return false;
}

}  // namespace gfx
