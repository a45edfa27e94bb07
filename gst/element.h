// The orvalune element: stereo audio in, the visualiser's frames out.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_ORVALUNE (gst_orvalune_get_type())
G_DECLARE_FINAL_TYPE(GstOrvalune, gst_orvalune, GST, ORVALUNE, GstElement)

GST_ELEMENT_REGISTER_DECLARE(orvalune);

G_END_DECLS
