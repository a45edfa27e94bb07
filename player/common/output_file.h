// Output files that appear under their name only when complete: the work is
// written to a hidden temporary file in the same folder and moved into place
// at the end, so an interrupted or failed run never leaves half a file under
// the name the user asked for.
//
// Only a regular file is ever written or replaced.  A symlink is followed to
// the file it leads to, which is replaced while the symlink stays; a
// dangling one is refused.  Devices, FIFOs, sockets and "-" are refused: the
// files written here need a regular file (an MP4 with its index at the
// front is rewritten at its end).  The output may not be the input file,
// under whatever name.
//
// The temporary file is named ".NAME.orvalune-partial-XXXXXX" (NAME cut
// short where the folder's name limit needs it) and is locked while it is
// written.  One left behind by a run that was killed outright is unlocked;
// the next run to the same output removes it.
#pragma once

#include <string>

#include "common/result.h"

namespace orvalune::player {

// What is written, for the messages.
enum class OutputKind { Video, Image };

struct OutputRequest {
  std::string output;  // as the user gave it
  std::string input;   // the file the command reads, if any
  bool force = false;  // replace an existing file
  OutputKind kind = OutputKind::Video;
  // Whether a stop asked before the move into place discards the file (a
  // render) or not (a screenshot kept when the window is closed by Ctrl-C).
  bool discardWhenStopped = true;
};

// The checks that Create makes before any work, for a command that writes
// its file only at the end.
Status CheckOutputPath(const OutputRequest& request);

// Removes the temporary files of output that no process holds any more, as
// the next run to output would: what a writer that crashed left behind.
void RemoveLeftoverTemporaries(const std::string& output);

class TemporaryOutput {
 public:
  // Checks before any work starts that the output can be written, then
  // creates the temporary file beside the file that will be replaced.
  static Result<TemporaryOutput> Create(const OutputRequest& request);

  TemporaryOutput(TemporaryOutput&& other) noexcept;
  TemporaryOutput& operator=(TemporaryOutput&&) = delete;
  ~TemporaryOutput();

  // The temporary file's name, for the writer.
  const std::string& path() const { return temporary_; }
  // The output as the user named it, for messages about the writing.
  const std::string& shown_name() const { return shown_; }

  // Makes the written data durable and moves the finished file to its
  // name, unless a stop was asked before and the request discards the file
  // then.  Without force an output that appeared meanwhile is not
  // replaced, and a file that is no longer regular never is: the finished
  // file is then kept beside it under the first free name "NAME (n).EXT",
  // and the error says where.
  Status Commit();

 private:
  Error KeepElsewhere(const std::string& what);
  TemporaryOutput(const OutputRequest& request, std::string target, std::string temporary,
                  int descriptor)
      : shown_(request.output),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        descriptor_(descriptor),
        force_(request.force),
        discardWhenStopped_(request.discardWhenStopped) {}

  std::string shown_;      // as the user gave it
  std::string target_;     // the file replaced: symlinks followed
  std::string temporary_;  // empty once committed or moved from
  int descriptor_ = -1;    // holds the lock on the temporary file
  bool force_ = false;
  bool discardWhenStopped_ = true;
};

}  // namespace orvalune::player
