// A private instance of the visualiser library for each element.
//
// The library keeps all its state in static variables, so two elements
// sharing one loaded copy would fight over one animation.  Each element
// therefore loads a copy of its own: the library's file is copied into an
// anonymous memory file (or, where those cannot be loaded, a temporary file)
// and that file is loaded, which the dynamic loader sees as a different
// object, with its own data, its own static state and its own Initialize.  The copy is loaded with
// local symbols (the library exports only the contract's two entry points and refers to nothing of
// its own through them), and each copy is unloaded with its element.
//
// The library is the one built into this plug-in, or the file that
// $ORVALUNE_PLUGIN names.
#pragma once

#include <string>

#include "common/result.h"
#include "plugin/plugin_library.h"

namespace orvalune::gst {

// The file a private copy was loaded from, kept while the copy is loaded:
// the loader knows a loaded object by its file name and would hand out the
// same copy again for a name that a later copy reuses.
class CopyFile {
 public:
  CopyFile() = default;
  CopyFile(int fd, std::string removeAtEnd) : fd_(fd), removeAtEnd_(std::move(removeAtEnd)) {}
  CopyFile(CopyFile&& other) noexcept;
  CopyFile& operator=(CopyFile&& other) noexcept;
  ~CopyFile();

 private:
  void Release();
  int fd_ = -1;
  std::string removeAtEnd_;  // a temporary file's path, or ""
};

struct PrivateLibrary {
  CopyFile file;  // declared first, so that it goes after the library
  player::PluginLibrary library;
};

player::Result<PrivateLibrary> LoadPrivateLibrary();

}  // namespace orvalune::gst
