# orvalune_component(NAME DIR DEPS...): one static library per subsystem of
# the visualiser, built from every source file in src/DIR.  The library code
# runs inside a host's process: no exceptions, no RTTI, hidden symbols.  A
# file named *_avx2.cpp holds the AVX2 kernels and alone is built for AVX2.
function(orvalune_component name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT sources)
    # A subsystem with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE orvalune_float_model ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  if(ORVALUNE_AVX2_KERNELS)
    foreach(source IN LISTS sources)
      if(source MATCHES "_avx2\\.cpp$")
        set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -mavx2)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -fvisibility=hidden
                                         -fvisibility-inlines-hidden)
  target_link_libraries(${name} PUBLIC orvalune_float_model ${ARGN} PRIVATE orvalune_warnings)
endfunction()

# orvalune_test(DIR LIBS...): one GoogleTest executable per directory of
# tests/, built from every test file in it.
function(orvalune_test dir)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(name ${dir}_tests)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} orvalune_warnings GTest::gtest_main)
  # ${dir}_test_properties, when set, adds CTest properties to every test.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${dir} ${${dir}_test_properties})
endfunction()

# The SIMD levels below the machine's highest, at which the tests of the
# kernels run once more (the plain run takes the highest): ORVALUNE_SIMD
# lowers the level of the whole process.  Each level's kernels are held to
# the scalar reference, so a level missing here still runs its pixels
# through the differential tests, which compare every level in-process.
set(ORVALUNE_LOWER_SIMD_LEVELS scalar)
if(ORVALUNE_AVX2_KERNELS AND EXISTS /proc/cpuinfo)
  file(STRINGS /proc/cpuinfo avx2_flags REGEX "^flags.* avx2( |$)" LIMIT_COUNT 1)
  if(avx2_flags)
    list(APPEND ORVALUNE_LOWER_SIMD_LEVELS sse2)
  endif()
endif()

# orvalune_test_at_lower_levels(DIR FILTER): the tests of DIR's executable
# that FILTER picks (a GoogleTest filter), registered again for each lower
# level as NAME@LEVEL, labelled simd.
function(orvalune_test_at_lower_levels dir filter)
  foreach(level ${ORVALUNE_LOWER_SIMD_LEVELS})
    gtest_discover_tests(${dir}_tests DISCOVERY_TIMEOUT 60 TEST_FILTER ${filter}
                         TEST_SUFFIX @${level}
                         PROPERTIES ENVIRONMENT ORVALUNE_SIMD=${level} LABELS simd
                                    ${${dir}_test_properties})
  endforeach()
endfunction()
