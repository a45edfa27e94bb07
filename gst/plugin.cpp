// The gstorvalune plug-in: the one element.
#include <gst/gst.h>

#include "element.h"

namespace {

// GStreamer calls this when it loads the plug-in; a FALSE from the registration makes that load
// fail.
gboolean PluginInit(GstPlugin* plugin) { return GST_ELEMENT_REGISTER(orvalune, plugin); }

}  // namespace

#define PACKAGE "orvalune"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, orvalune, "The Orvalune music visualiser",
                  PluginInit, ORVALUNE_VERSION, "unknown", "The Orvalune", "The Orvalune")
