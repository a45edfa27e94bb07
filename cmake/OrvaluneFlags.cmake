# Compiler settings shared by every target.
#
# The visualiser's numbers must come out the same on every build (the Linux
# library and the 32-bit Windows plug-in render identical frames from the
# same input), so the floating-point model is pinned down here: no fused
# multiply-add contraction, no fast-math reassociation, and SSE2 arithmetic
# rather than the x87 stack (with its excess precision) on 32-bit x86.

add_library(orvalune_warnings INTERFACE)
target_compile_options(orvalune_warnings INTERFACE -Wall -Wextra)
if(ORVALUNE_WERROR)
  target_compile_options(orvalune_warnings INTERFACE -Werror)
  # GCC 12 at -O3 reports overlapping copies inside std::string's own
  # inlined code (a false -Wrestrict); it stays a warning.
  target_compile_options(orvalune_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-error=restrict>)
endif()

add_library(orvalune_float_model INTERFACE)
target_compile_options(orvalune_float_model INTERFACE -ffp-contract=off -fno-fast-math)
# GCC 12's basic-block vectoriser can hand a value stored as a float to the
# next operation still unrounded (Orthogonalize on x86-64 at -O2), which
# breaks the identical frames of the two builds.
target_compile_options(orvalune_float_model INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)
# (WebAssembly has no x87: emscripten names its processor x86 all the same.)
if((CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4) AND NOT EMSCRIPTEN)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "86")
    target_compile_options(orvalune_float_model INTERFACE -msse2 -mfpmath=sse)
  endif()
endif()

# The AVX2 kernels, in the files named *_avx2.cpp and built with -mavx2
# (see orvalune_component), exist on x86-64 only; the level the processor
# allows is chosen at run time.
set(ORVALUNE_AVX2_KERNELS OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND NOT EMSCRIPTEN)
  set(ORVALUNE_AVX2_KERNELS ON)
  add_compile_definitions(ORVALUNE_AVX2_KERNELS)
endif()

if(ORVALUNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
                      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero)
endif()

# The wire patterns' vertex tables are evaluated at compile time; clang's
# default evaluation budget is smaller than GCC's.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fconstexpr-steps=67108864)
endif()
