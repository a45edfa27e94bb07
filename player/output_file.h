// Output files that appear under their name only when complete: the work is
// written to a hidden temporary file in the same folder and moved into place
// at the end, so an interrupted or failed run never leaves half a file under
// the name the user asked for.
#pragma once

#include <string>

#include "result.h"

namespace orvalune::player {

// Checks before any work starts that output can be written: its folder
// exists and is a folder, output is not a folder, and it does not exist
// unless force is given.
Status CheckOutputPath(const std::string& output, bool force);

class TemporaryOutput {
 public:
  // Creates the temporary file beside output.
  static Result<TemporaryOutput> Create(const std::string& output, bool force);

  TemporaryOutput(TemporaryOutput&& other) noexcept;
  TemporaryOutput& operator=(TemporaryOutput&&) = delete;
  ~TemporaryOutput();

  // The temporary file's name, for the writer.
  const std::string& path() const { return temporary_; }

  // Moves the finished file to its name.  Without force an output that
  // appeared meanwhile is not replaced.
  Status Commit();

 private:
  TemporaryOutput(std::string output, std::string temporary, bool force)
      : output_(std::move(output)), temporary_(std::move(temporary)), force_(force) {}

  std::string output_;
  std::string temporary_;  // empty once committed or moved from
  bool force_ = false;
};

}  // namespace orvalune::player
