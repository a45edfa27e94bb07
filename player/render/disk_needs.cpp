#include "render/disk_needs.h"

#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>

namespace orvalune::player {

namespace {

// The video's bit rate, measured on silence at 60 fps (which this
// visualiser draws with the most detail), is about 3.3 Mbit/s at 320x180 and
// grows with the 0.68th power of the pixel count (21 Mbit/s at 1280x720, 37
// Mbit/s at 1920x1080); the demo track takes 90 % of it, busy music 40 to
// 45 %.  A tenth more is allowed for pictures busier than those.
constexpr double VideoBitsAt320x180 = 3.6e6;
constexpr double PixelExponent = 0.68;
// The AAC stream at its nominal rate, and the file's own structure.
constexpr double AudioBits = 192e3;
constexpr double Overhead = 1.02;

// Renders that may need less than this are not worth a word.
constexpr double LargeBytes = 1e9;
// An hour's index for the whole file, at 60 fps, took 65 MB more at the
// peak than fragments did (docs/memory.md); beyond an hour, fragments.
constexpr double LongestWholeIndexSeconds = 3600.0;

std::string Bytes(double bytes) {
  char text[32];
  if (bytes >= 10e9) {
    std::snprintf(text, sizeof text, "%.0f GB", bytes / 1e9);
  } else if (bytes >= 1e9) {
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", std::ceil(bytes / 1e6));
  }
  return text;
}

}  // namespace

double EstimatedFileBytes(int width, int height, double fps, double seconds) {
  const double pixels = static_cast<double>(width) * height;
  const double video =
      VideoBitsAt320x180 * std::pow(pixels / (320.0 * 180.0), PixelExponent) * fps / 60.0;
  return (video + AudioBits) / 8.0 * seconds * Overhead;
}

bool WriteInFragments(std::optional<double> seconds) {
  return !seconds || *seconds > LongestWholeIndexSeconds;
}

std::vector<std::string> DiskNeeds(int width, int height, double fps, double seconds,
                                   uint64_t freeBytes, const std::string& folder, bool quiet) {
  std::vector<std::string> lines;
  const double needed = EstimatedFileBytes(width, height, fps, seconds);
  const auto free = static_cast<double>(freeBytes);
  if (needed > free) {
    lines.push_back("warning: this render may need up to about " + Bytes(needed) +
                    " of disk, more than the " + Bytes(free) + " free in '" + folder +
                    "'; if the disk fills, it stops with an error and keeps nothing");
  } else if (needed >= LargeBytes && !quiet) {
    lines.push_back("this render will need up to about " + Bytes(needed) + " of disk (" +
                    Bytes(free) + " free in '" + folder + "')");
  }
  return lines;
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace orvalune::player
