/*
 * Turns the visualiser's bytes into a freshly loaded library that one caller owns.
 * LoadPrivateLibrary picks the bytes, and LoadCopy writes them to a memory file or, if that cannot
 * be written or loaded, to a temporary file. The first attempt's failure travels on in the final
 * error's text. A CopyFile takes over each written descriptor before the load, so an early return
 * also closes and removes it.
 */
#include "private_library.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The library's file, built into this plug-in by embedded_library.S.
extern "C" const unsigned char orvalune_embedded_library_start[];
extern "C" const unsigned char orvalune_embedded_library_end[];

namespace orvalune::gst {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// write may take fewer bytes than asked, so each pass resumes at written. An interrupted call is
// repeated, while a result of 0 counts as failure and so cannot loop for ever.
bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = write(fd, bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return false;
    written += static_cast<size_t>(result);
  }
  return true;
}

// An anonymous memory file that may be mapped for execution.  Kernels that
// seal memory files against execution by default want MFD_EXEC (0x10);
// older ones do not know the flag.
int ExecutableMemoryFile() {
  constexpr unsigned MfdExec = 0x0010U;
  const int fd = memfd_create("orvalune-library", MFD_CLOEXEC | MfdExec);
  if (fd >= 0 || errno != EINVAL) return fd;
  return memfd_create("orvalune-library", MFD_CLOEXEC);
}

player::Result<PrivateLibrary> LoadCopy(std::span<const unsigned char> bytes) {
  const int memory = ExecutableMemoryFile();
  std::string why;
  if (memory < 0 || !WriteAll(memory, bytes)) {
    // The text is taken before close, which may change errno.
    why = "no memory file (" + ErrnoText() + ")";
    if (memory >= 0) close(memory);
  } else {
    CopyFile file(memory, "");
    // The memory file has no path of its own, so the loader opens it through its descriptor: 7
    // becomes /proc/self/fd/7.
    auto library = player::PluginLibrary::Load("/proc/self/fd/" + std::to_string(memory));
    if (library) return PrivateLibrary{std::move(file), std::move(library).value()};
    why = library.error().message;
  }
  // Where memory files cannot be loaded, a temporary file.
  const char* folder = std::getenv("TMPDIR");
  // mkostemp overwrites the six X's in place, so path then holds the real name.
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/orvalune-library-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return player::Error{"cannot make a private copy: " + why};
  CopyFile file(fd, path);
  if (!WriteAll(fd, bytes)) {
    return player::Error{"cannot make a private copy: " + why + "; " + ErrnoText()};
  }
  auto library = player::PluginLibrary::Load(path);
  if (!library) {
    return player::Error{"cannot make a private copy: " + why + "; " + library.error().message};
  }
  return PrivateLibrary{std::move(file), std::move(library).value()};
}

}  // namespace

CopyFile::CopyFile(CopyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), removeAtEnd_(std::move(other.removeAtEnd_)) {
  // A moved-from string may keep its text, and other's destructor would then unlink the file now
  // owned here.
  other.removeAtEnd_.clear();
}

CopyFile& CopyFile::operator=(CopyFile&& other) noexcept {
  // Without this test, self-assignment would release the very file it is meant to keep.
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    removeAtEnd_ = std::move(other.removeAtEnd_);
    other.removeAtEnd_.clear();
  }
  return *this;
}

CopyFile::~CopyFile() { Release(); }

void CopyFile::Release() {
  if (!removeAtEnd_.empty()) unlink(removeAtEnd_.c_str());
  removeAtEnd_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

player::Result<PrivateLibrary> LoadPrivateLibrary() {
  if (const char* path = std::getenv("ORVALUNE_PLUGIN"); path && *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return player::Error{std::string("cannot read ORVALUNE_PLUGIN '") + path + "'"};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    // The iterators stop alike at the end and at a read error; bad() tells a truncated copy apart.
    if (in.bad()) return player::Error{std::string("cannot read ORVALUNE_PLUGIN '") + path + "'"};
    return LoadCopy(bytes);
  }
  return LoadCopy({orvalune_embedded_library_start, orvalune_embedded_library_end});
}

}  // namespace orvalune::gst
