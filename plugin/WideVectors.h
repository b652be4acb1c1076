#pragma once

// The one switch for wide vectors. A function marked TOVAN_WIDE_VECTORS is compiled twice, for AVX2
// and for the baseline, and the copy for this processor is chosen when the library loads; code
// that picks its own AVX2 rows at run time asks TOVAN_HAS_WIDE_VECTORS first. Both copies do the
// same arithmetic in the same order (AVX2 without fused multiply-adds rounds every operation as the
// baseline does), so they give the same results; they differ in how many values an instruction
// takes.
//
// The build option TOVAN_WIDE_VECTORS (CMake) turns it off, and the sanitizer builds always do:
// every such function then has its plain copy alone, and the tests run exactly that copy.

#if !defined(TOVAN_BUILD_WIDE_VECTORS)
#error "the build says whether wide vectors are on: TOVAN_BUILD_WIDE_VECTORS (see cmake/TovanWarnings.cmake)"
#endif

#if TOVAN_BUILD_WIDE_VECTORS && defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TOVAN_HAS_WIDE_VECTORS 1
#define TOVAN_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
#define TOVAN_HAS_WIDE_VECTORS 0
#define TOVAN_WIDE_VECTORS
#endif
