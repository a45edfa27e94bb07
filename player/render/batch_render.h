// orvalune render into a folder: each input becomes a video of its own
// name there, several rendered at once, each by a process of its own (the
// plug-in keeps its state in the process), with one progress display and a
// summary of what was written and what failed.
//
// Everything that can be checked is checked before any render starts, and
// every problem found is told: inputs that do not exist, an input given
// twice, two inputs that would give the same name (as a file system that
// ignores case sees names), outputs that exist without --force, an output
// that is one of the inputs.  Each render then keeps to the rules of a
// single render's output.  A render that fails is that file's failure only.
// A stop (Ctrl-C, SIGTERM, ...) stops every render, keeps the videos
// already finished and leaves no partial file.
#pragma once

#include "command_line/command_line.h"
#include "common/result.h"

namespace orvalune::player {

// Whether options render into a folder: an output that ends in '/', or,
// unless it ends in a video's extension, that is a folder or follows more
// than one input.
bool RendersIntoFolder(const RenderOptions& options);

// Renders to the file or into the folder that options name.
Status RunRenderCommand(const RenderOptions& options);

}  // namespace orvalune::player
