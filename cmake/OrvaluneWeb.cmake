# The WebAssembly build with emscripten: the library, the page's module and,
# for the tests, a host that performs the frozen runs under node.
#   make web   configures build-web with emscripten's toolchain and builds
#              the static site in build-web/site
#
# With ORVALUNE_WEB_SIMD the library's SSE2 paths are compiled to WebAssembly
# SIMD (emscripten maps the SSE2 intrinsics); without it the scalar ones.  The
# AVX2 paths exist on x86-64 only and are left out either way.

option(ORVALUNE_WEB_SIMD "Compile the SSE2 paths to WebAssembly SIMD" ON)
if(ORVALUNE_WEB_SIMD)
  add_compile_options(-msimd128 -msse2)
endif()

add_subdirectory(src)
add_subdirectory(web)
if(ORVALUNE_BUILD_TESTS)
  add_subdirectory(tests/web)
endif()
