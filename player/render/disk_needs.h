// What a render's file will take on the disk, told before a long render
// starts, and how the file keeps its index at that length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalune::player {

// About how many bytes the MP4 of seconds of video at width x height and
// fps takes, at most: the larger of the sizes measured on busy music and on
// silence (which this visualiser draws with more detail), with the audio
// at its full bit rate.
double EstimatedFileBytes(int width, int height, double fps, double seconds);

// Whether a render of this length is written in fragments (see
// VideoFormat::fragmented): beyond an hour, or when its length is not
// known, an index for the whole file would grow without bound.
bool WriteInFragments(std::optional<double> seconds);

// The lines to print before a render of seconds into a folder with
// freeBytes of room starts, without the program's name: a notice of what a
// large render will need (unless quiet), and a warning when it may need
// more than the room there is.
std::vector<std::string> DiskNeeds(int width, int height, double fps, double seconds,
                                   uint64_t freeBytes, const std::string& folder, bool quiet);

// The room left to an ordinary user in the file system holding path.
std::optional<uint64_t> FreeBytes(const std::string& path);

}  // namespace orvalune::player
