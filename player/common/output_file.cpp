#include "common/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "common/interruption.h"

namespace orvalune::player {

namespace {

// What marks our temporary files among a folder's hidden files.
constexpr std::string_view TemporaryTag = ".orvalune-partial-";
constexpr size_t RandomLength = 6;  // mkstemp's XXXXXX

std::string Quoted(const std::string& text) { return "'" + text + "'"; }
std::string ErrnoText() { return std::strerror(errno); }

std::string FolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

const char* Describe(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The refusal of anything but a regular file.  A writer that streams (a
// container without an index to rewrite at the end) could take devices,
// FIFOs and "-" where this is called; the MP4 and PNG writers cannot.
Error NotRegular(const std::string& what, OutputKind kind) {
  const char* why = kind == OutputKind::Video
                        ? "the MP4, with its index at the front, is written only to a regular "
                          "file (--no-encode renders without writing)"
                        : "the image is written only to a regular file";
  return Error{what + ", not a regular file; " + why};
}

// The first link on the way from the symlink output that lies in the
// process file system (/dev/stdout leads to /proc/self/fd/1): such a link
// names whatever a process has open, which may be a file the user appends
// to, not a file to replace.
std::optional<std::string> StreamLinkOnTheWay(const std::string& output) {
  std::filesystem::path link = output;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (lstat(link.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    const std::string folder = FolderOf(link.string());
    struct statfs system {};
    if (statfs(folder.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC) {
      return link.string();
    }
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(link, error);
    if (error) return std::nullopt;
    link = next.is_absolute() ? next : std::filesystem::path(folder) / next;
  }
  return std::nullopt;
}

struct Target {
  std::string file;  // the file to write: symlinks followed
};

Status CheckFolder(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) return Error{"the output folder " + Quoted(folder) + " does not exist"};
    return Error{"cannot use the output folder " + Quoted(folder) + ": " + ErrnoText()};
  }
  if (!S_ISDIR(info.st_mode)) return Error{Quoted(folder) + " is not a folder"};
  return Ok();
}

// Where the output goes, or why it cannot be written there.
Result<Target> FindTarget(const OutputRequest& request) {
  const std::string& output = request.output;
  if (output == "-") return NotRegular("'-' is standard output", request.kind);
  struct stat info {};
  if (lstat(output.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      return Error{"cannot use the output " + Quoted(output) + ": " + ErrnoText()};
    }
    if (auto folder = CheckFolder(FolderOf(output)); !folder) return folder.error();
    return Target{output};
  }

  Target target{output};
  std::string leads = "the output " + Quoted(output) + " is";
  if (S_ISLNK(info.st_mode)) {
    if (const auto stream = StreamLinkOnTheWay(output)) {
      const std::string where = *stream == output ? " is" : " leads to " + Quoted(*stream) + ",";
      return NotRegular("the output " + Quoted(output) + where + " an open file of a process",
                        request.kind);
    }
    if (stat(output.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        return Error{"the output " + Quoted(output) +
                     " is a dangling symlink; not writing through it"};
      }
      return Error{"cannot use the output " + Quoted(output) + ": " + ErrnoText()};
    }
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(output.c_str(), nullptr), &std::free);
    if (!resolved) return Error{"cannot use the output " + Quoted(output) + ": " + ErrnoText()};
    target.file = resolved.get();
    leads = "the output " + Quoted(output) + " leads to " + Quoted(target.file) + ",";
  }

  if (S_ISDIR(info.st_mode)) return Error{leads + " a folder"};
  if (!S_ISREG(info.st_mode)) return NotRegular(leads + " " + Describe(info.st_mode), request.kind);
  struct stat input {};
  if (!request.input.empty() && stat(request.input.c_str(), &input) == 0 && SameFile(input, info)) {
    return Error{"the output " + Quoted(output) + " is the input " + Quoted(request.input) +
                 "; choose another name for the output"};
  }
  if (!request.force) {
    if (target.file != output) {
      return Error{"the output " + Quoted(output) + " leads to the existing file " +
                   Quoted(target.file) + "; use --force to replace it"};
    }
    return Error{"the output " + Quoted(output) + " exists; use --force to replace it"};
  }
  return target;
}

// The start of the temporary names for a file in folder: the file's name,
// cut short (never inside a UTF-8 character) so that the whole name keeps
// within the folder's limit.
std::string TemporaryPrefix(const std::string& folder, const std::string& file) {
  std::string name = std::filesystem::path(file).filename().string();
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const size_t added = 1 + TemporaryTag.size() + RandomLength;
  const size_t room = static_cast<size_t>(limit) > added ? static_cast<size_t>(limit) - added : 0;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + std::string(TemporaryTag);
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + RandomLength || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    const bool alphanumeric =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric) return false;
  }
  return true;
}

// Removes the temporary files of the same output that runs killed outright
// left behind: regular files of ours, with our name, that no process holds
// locked.  A run at work holds its lock from the moment the file exists.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), &closedir);
  if (!listing) return;
  while (const dirent* entry = readdir(listing.get())) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    const std::string path = (std::filesystem::path(folder) / entry->d_name).string();
    struct stat named {
    }, opened{};
    if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid()) {
      continue;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    if (fstat(descriptor, &opened) == 0 && SameFile(named, opened) &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        SameFile(named, opened)) {
      unlink(path.c_str());
    }
    close(descriptor);
  }
}

struct LockedFile {
  std::string path;
  int descriptor = -1;
};

// A new temporary file, locked before anything else can treat it as stale.
Result<LockedFile> CreateLocked(const std::string& folder, const std::string& prefix) {
  const std::string pattern =
      (std::filesystem::path(folder) / (prefix + std::string(RandomLength, 'X'))).string();
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
      return Error{"cannot write in the folder " + Quoted(folder) + ": " + ErrnoText()};
    }
    // A file system without locks has them for no one, so nothing there
    // takes the file for stale either.
    const bool locked = flock(descriptor, LOCK_EX) == 0;
    struct stat opened {
    }, named{};
    // A run cleaning up may have taken the file for stale in the moment
    // before the lock; then it is gone and another one is made.
    if (!locked || (fstat(descriptor, &opened) == 0 && stat(name.data(), &named) == 0 &&
                    SameFile(opened, named))) {
      return LockedFile{name.data(), descriptor};
    }
    close(descriptor);
  }
  return Error{"cannot keep a temporary file in the folder " + Quoted(folder)};
}

// Moves from to to unless to exists: 0, or the errno of the failure
// (EEXIST when the name is taken).
int MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No such rename here: link fails if the name exists, where rename would
  // replace it.  Some file systems have no hard links either; there the
  // check and the move are two steps.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  if (access(to.c_str(), F_OK) == 0) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// "NAME (n).EXT" beside file, the way a file manager names a second copy.
std::string NumberedName(const std::string& file, int n) {
  const std::filesystem::path path(file);
  const std::string stem = path.stem().string(), extension = path.extension().string();
  return (std::filesystem::path(FolderOf(file)) /
          (stem + " (" + std::to_string(n) + ")" + extension))
      .string();
}

}  // namespace

Status CheckOutputPath(const OutputRequest& request) {
  if (auto target = FindTarget(request); !target) return target.error();
  return Ok();
}

void RemoveLeftoverTemporaries(const std::string& output) {
  std::string file = output;
  struct stat info {};
  if (lstat(output.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(output.c_str(), nullptr), &std::free);
    if (!resolved) return;
    file = resolved.get();
  }
  const std::string folder = FolderOf(file);
  RemoveStaleTemporaries(folder, TemporaryPrefix(folder, file));
}

Result<TemporaryOutput> TemporaryOutput::Create(const OutputRequest& request) {
  auto target = FindTarget(request);
  if (!target) return target.error();
  const std::string folder = FolderOf(target->file);
  const std::string prefix = TemporaryPrefix(folder, target->file);
  RemoveStaleTemporaries(folder, prefix);
  auto created = CreateLocked(folder, prefix);
  if (!created) return created.error();
  // mkstemp makes the file readable by its owner only; a finished file
  // should get the permissions any new file of the user gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(created->descriptor, 0666 & ~mask);
  RemoveOnSecondSignal(created->path);
  return TemporaryOutput(request, target->file, created->path, created->descriptor);
}

TemporaryOutput::TemporaryOutput(TemporaryOutput&& other) noexcept
    : shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      descriptor_(std::exchange(other.descriptor_, -1)),
      force_(other.force_),
      discardWhenStopped_(other.discardWhenStopped_) {}

TemporaryOutput::~TemporaryOutput() {
  if (!temporary_.empty()) {
    RemoveOnSecondSignal("");
    unlink(temporary_.c_str());
  }
  if (descriptor_ >= 0) close(descriptor_);
}

Status TemporaryOutput::Commit() {
  // A write that the file system could not keep shows here at the latest,
  // and a power cut after the move cannot leave an empty file in place of
  // the old one.
  if (fsync(descriptor_) != 0) return Error{"cannot write " + Quoted(shown_) + ": " + ErrnoText()};
  if (discardWhenStopped_ && InterruptionRequested()) {
    return InterruptedError(Quoted(shown_) + " was not written");
  }

  const SecondSignalDeferred deferred;
  struct stat info {};
  if (lstat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return KeepElsewhere(std::string("became ") + Describe(info.st_mode) + " while it was written");
  }
  int failure = 0;
  if (force_) {
    failure = rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
  } else {
    failure = MoveWithoutReplacing(temporary_, target_);
    if (failure == EEXIST) return KeepElsewhere("appeared while it was written");
  }
  if (failure != 0) {
    return Error{"cannot move the finished file to " + Quoted(shown_) + ": " +
                 std::strerror(failure)};
  }
  RemoveOnSecondSignal("");
  temporary_.clear();
  // The new name, made durable too where the file system allows.
  const int folder = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return Ok();
}

Error TemporaryOutput::KeepElsewhere(const std::string& what) {
  // The work is done: it goes under the first free name beside the output
  // rather than away with the temporary file.
  const std::string refused = "the output " + Quoted(shown_) + " " + what;
  for (int n = 1; n < 100; ++n) {
    const std::string kept = NumberedName(target_, n);
    const int failure = MoveWithoutReplacing(temporary_, kept);
    if (failure == EEXIST) continue;
    if (failure != 0) break;
    RemoveOnSecondSignal("");
    temporary_.clear();
    return Error{refused + "; the finished file is kept as " + Quoted(kept)};
  }
  return Error{refused + "; use --force to replace it"};
}

}  // namespace orvalune::player
