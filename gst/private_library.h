// A private instance of the visualiser library for each element.
//
// The library keeps all its state in static variables, so two elements
// sharing one loaded copy would fight over one animation.  Each element
// therefore loads a copy of its own: the library's file is copied into an
// anonymous memory file and that file is loaded, which the dynamic loader
// sees as a different object, with its own data, its own static state and
// its own Initialize.  The copy is loaded with local symbols (the library
// exports only the contract's two entry points and refers to nothing of its
// own through them), and each copy is unloaded with its element.
//
// The library is the one built into this plug-in, or the file that
// $ORVALUNE_PLUGIN names.
#pragma once

#include "plugin_library.h"
#include "result.h"

namespace orvalune::gst {

player::Result<player::PluginLibrary> LoadPrivateLibrary();

}  // namespace orvalune::gst
