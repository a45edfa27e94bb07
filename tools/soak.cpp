// Hours of simulated play at 60 frames per second, checking that every
// component's values stay finite and in range and that the picture still
// moves at the end as it did at the start.
//
//   soak [--hours H] [--report-every H] [--check-every FRAMES]
//
// --hours is simulated play (default 48), --report-every the simulated
// hours between report lines (default 1), --check-every the frames between
// walks of every record (default 60, one a simulated second).  Exits 1 when
// anything left its range or stopped moving.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "soak_run.h"

namespace {

bool ParseNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--hours H] [--report-every H] [--check-every FRAMES]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  orvalune::soak::Options options;
  for (int i = 1; i < argc; ++i) {
    double value = 0.0;
    if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) return Usage(argv[0]);
    if (std::strcmp(argv[i], "--hours") == 0 && value > 0.0 && value <= 24.0 * 365.0) {
      options.hours = value;
    } else if (std::strcmp(argv[i], "--report-every") == 0 && value > 0.0) {
      options.reportEveryHours = value;
    } else if (std::strcmp(argv[i], "--check-every") == 0 && value >= 1.0 && value <= 1e9) {
      options.checkEveryFrames = static_cast<int>(value);
    } else {
      return Usage(argv[0]);
    }
    ++i;
  }

  std::printf("soak: %.2f simulated hours at 60 fps into %dx%d, a report every %.2f h\n",
              options.hours, options.width, options.height, options.reportEveryHours);
  const orvalune::soak::Result result = orvalune::soak::Run(options, stdout);
  // The motion of every phase against its ticks, at the start and the end.
  std::printf("soak: worst phase motion error per frame, first half hour -> last:");
  std::printf(" main %.1e -> %.1e, travel %.1e -> %.1e", result.first.mainPhase.worst,
              result.last.mainPhase.worst, result.first.travelPhase.worst,
              result.last.travelPhase.worst);
  const std::vector<std::string> phases = orvalune::soak::OverlayPhaseNames();
  for (size_t i = 0; i < phases.size(); ++i) {
    std::printf(", %s %.1e -> %.1e", phases[i].c_str(), result.first.overlayPhases[i].worst,
                result.last.overlayPhases[i].worst);
  }
  std::printf("\nsoak: %d of 18 wire patterns and %d of 11 colour schemes were chosen\n",
              result.patternsShown, result.schemesShown);
  for (const std::string& problem : result.problems) std::printf("  %s\n", problem.c_str());
  std::printf(
      "soak: %lld frames in %.1f s real time (%.0f frames/s), %lld values out of range, %s\n",
      static_cast<long long>(result.frames), result.realSeconds,
      result.frames / (result.realSeconds > 0.0 ? result.realSeconds : 1.0),
      static_cast<long long>(result.violations), result.problems.empty() ? "passed" : "FAILED");
  return result.problems.empty() ? 0 : 1;
}
