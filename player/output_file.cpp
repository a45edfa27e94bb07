/*
 * Checks an output path, reserves a uniquely named file beside it, and later gives that file the
 * final name. Create runs CheckOutputPath before touching the disk and returns an object that owns
 * the temporary file; the writer fills path(), then Commit publishes it. A non-empty temporary_
 * marks that ownership, so the destructor removes the file whenever Commit was not reached or
 * failed.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace orvalune::player {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A bare name such as "a.mp4" has an empty parent path, which stat would reject, so it becomes
// ".".
std::filesystem::path FolderOf(const std::string& output) {
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

Status CheckOutputPath(const std::string& output, bool force) {
  struct stat info {};
  const std::string folder = FolderOf(output).string();
  if (stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) return Error{"the output folder " + Quoted(folder) + " does not exist"};
    return Error{"cannot use the output folder " + Quoted(folder) + ": " + std::strerror(errno)};
  }
  if (!S_ISDIR(info.st_mode)) return Error{Quoted(folder) + " is not a folder"};
  if (stat(output.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Error{"the output " + Quoted(output) + " is a folder"};
    if (!force) {
      return Error{"the output " + Quoted(output) + " exists; use --force to replace it"};
    }
  }
  return Ok();
}

Result<TemporaryOutput> TemporaryOutput::Create(const std::string& output, bool force) {
  if (auto status = CheckOutputPath(output, force); !status) return status.error();
  const std::filesystem::path target(output);
  // Staying in the output's folder keeps the later link or rename within one file system;
  // "out/a.mp4" gives "out/.a.mp4.partial-XXXXXX".
  const std::string pattern =
      (FolderOf(output) / ("." + target.filename().string() + ".partial-XXXXXX")).string();
  // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    return Error{"cannot write in the folder " + Quoted(FolderOf(output).string()) + ": " +
                 std::strerror(errno)};
  }
  // mkstemp makes the file readable by its owner only; a finished video
  // should get the permissions any new file of the user gets.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so the old one goes straight back; 022 gives 0644
  // below.
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  close(descriptor);
  return TemporaryOutput(output, name.data(), force);
}

// The exchange surely empties the source's name, so its destructor cannot delete the file this
// object now owns.
TemporaryOutput::TemporaryOutput(TemporaryOutput&& other) noexcept
    : output_(std::move(other.output_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      force_(other.force_) {}

TemporaryOutput::~TemporaryOutput() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

Status TemporaryOutput::Commit() {
  if (force_) {
    if (rename(temporary_.c_str(), output_.c_str()) != 0) {
      return Error{"cannot move the finished file to " + Quoted(output_) + ": " +
                   std::strerror(errno)};
    }
  } else {
    // link fails if the name exists, where rename would replace it.  Some
    // file systems have no hard links; there the check and the move are two
    // steps.
    int result = link(temporary_.c_str(), output_.c_str());
    if (result != 0 && (errno == EPERM || errno == EOPNOTSUPP) &&
        access(output_.c_str(), F_OK) != 0) {
      result = rename(temporary_.c_str(), output_.c_str());
    }
    if (result != 0) {
      // Also reached when link is unsupported and the rename was skipped because the name was
      // taken.
      if (errno == EEXIST || access(output_.c_str(), F_OK) == 0) {
        return Error{"the output " + Quoted(output_) +
                     " appeared while rendering; use --force to replace it"};
      }
      return Error{"cannot move the finished file to " + Quoted(output_) + ": " +
                   std::strerror(errno)};
    }
    unlink(temporary_.c_str());
  }
  // Cleared only on success, which ends the destructor's duty to delete.
  temporary_.clear();
  return Ok();
}

}  // namespace orvalune::player
