#include "private_library.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

// The library's file, built into this plug-in by embedded_library.S.
extern "C" const unsigned char orvalune_embedded_library_start[];
extern "C" const unsigned char orvalune_embedded_library_end[];

namespace orvalune::gst {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

player::Result<player::PluginLibrary> LoadCopy(std::span<const unsigned char> bytes) {
  FileDescriptor file(memfd_create("orvalune-library", MFD_CLOEXEC));
  if (file.get() < 0) return player::Error{"cannot make a private copy: " + ErrnoText()};
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = write(file.get(), bytes.data() + written, bytes.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) return player::Error{"cannot make a private copy: " + ErrnoText()};
    written += static_cast<size_t>(result);
  }
  // The loaded copy keeps its own mapping of the file; the descriptor can go.
  return player::PluginLibrary::Load("/proc/self/fd/" + std::to_string(file.get()));
}

}  // namespace

player::Result<player::PluginLibrary> LoadPrivateLibrary() {
  if (const char* path = std::getenv("ORVALUNE_PLUGIN"); path && *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return player::Error{std::string("cannot read ORVALUNE_PLUGIN '") + path + "'"};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    if (in.bad()) return player::Error{std::string("cannot read ORVALUNE_PLUGIN '") + path + "'"};
    return LoadCopy(bytes);
  }
  return LoadCopy({orvalune_embedded_library_start, orvalune_embedded_library_end});
}

}  // namespace orvalune::gst
