/*
 * Checks how the SIMD level is settled from two inputs, the processor's features and an optional
 * request by name. The choice itself is tested as a function of its arguments, the names by a
 * round trip, and the process-wide level against the same choice made from the real processor and
 * environment. The last test changes ORVALUNE_SIMD for the rest of the process, so it has to work
 * out its expected level before that.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/simd_level.h"

namespace orvalune {
namespace {

// ORVALUNE_SIMD lowers the level the processor allows, never raises it,
// and a value that names no level asks for nothing.
TEST(SimdLevel, TheRequestLowersTheProcessorsLevelOnly) {
  // The members are sse2, then avx2. The last case below has avx2 without sse2 and must fall to
  // Scalar.
  const CpuFeatures none{false, false}, sse2{true, false}, avx2{true, true};
  struct Case {
    CpuFeatures features;
    const char* requested;
    SimdLevel level;
    bool unknown;
  };
  const Case cases[] = {
      {avx2, nullptr, SimdLevel::Avx2, false},
      {sse2, nullptr, SimdLevel::Sse2, false},
      {none, nullptr, SimdLevel::Scalar, false},
      {avx2, "", SimdLevel::Avx2, false},
      {avx2, "sse2", SimdLevel::Sse2, false},
      {avx2, "scalar", SimdLevel::Scalar, false},
      {avx2, "avx2", SimdLevel::Avx2, false},
      {sse2, "avx2", SimdLevel::Sse2, false},
      {none, "sse2", SimdLevel::Scalar, false},
      {avx2, "AVX2", SimdLevel::Avx2, true},
      {avx2, "sse", SimdLevel::Avx2, true},
      {sse2, "avx512", SimdLevel::Sse2, true},
      {avx2, "sse2 ", SimdLevel::Avx2, true},
      {sse2, "scalar", SimdLevel::Scalar, false},
      {CpuFeatures{false, true}, nullptr, SimdLevel::Scalar, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so the check fails if the call leaves it unset.
    bool unknown = !c.unknown;
    EXPECT_EQ(ChooseSimdLevel(c.features, c.requested, unknown), c.level)
        << (c.requested ? c.requested : "(unset)");
    EXPECT_EQ(unknown, c.unknown) << (c.requested ? c.requested : "(unset)");
  }
}

TEST(SimdLevel, NamesReadBackAsTheirLevels) {
  for (const SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2}) {
    SimdLevel parsed = SimdLevel::Scalar;
    ASSERT_TRUE(ParseSimdLevel(SimdLevelName(level), parsed));
    EXPECT_EQ(parsed, level);
  }
  // A failed parse must leave the caller's value as it was.
  SimdLevel parsed = SimdLevel::Sse2;
  EXPECT_FALSE(ParseSimdLevel(nullptr, parsed));
  EXPECT_EQ(parsed, SimdLevel::Sse2);
}

// The process's level is the processor's as ORVALUNE_SIMD lowers it, and
// stays what it was first found to be.
TEST(SimdLevel, TheProcessKeepsTheLevelItChoseFirst) {
  bool unknown = false;
  const SimdLevel expected =
      ChooseSimdLevel(DetectCpuFeatures(), std::getenv("ORVALUNE_SIMD"), unknown);
  EXPECT_EQ(ProcessSimdLevel(), expected);
  // Requests a level other than the one already chosen.
  setenv("ORVALUNE_SIMD", expected == SimdLevel::Scalar ? "avx2" : "scalar", 1);
  EXPECT_EQ(ProcessSimdLevel(), expected);
}

}  // namespace
}  // namespace orvalune
