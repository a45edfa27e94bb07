// The orvalune element.
//
// Written on GstElement directly rather than on pbutils' audio visualiser
// base class: that class hands out frames as its input buffers arrive (two
// frames per 1024-sample buffer at 60 fps, at uneven times) and takes the
// samples after a frame's time, while the visualiser's animation needs one
// frame per frame period, on a regular grid of times, each showing the audio
// that ends at its time.  What the base class would otherwise give is small
// here: negotiation, a buffer pool, QoS and flushing.
#include "element.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <optional>
#include <string>
#include <vector>

#include "frame_plan.h"
#include "private_library.h"
#include "stream_visualiser.h"

GST_DEBUG_CATEGORY_STATIC(orvalune_debug);
#define GST_CAT_DEFAULT orvalune_debug

namespace {

using orvalune::gst::FramePlan;
using orvalune::gst::StreamVisualiser;

// What the element holds from the start of a stream (READY to PAUSED) to
// its end, besides the GObject.
struct State {
  std::optional<StreamVisualiser> visualiser;
  GstSegment segment;
  GstVideoInfo video;
  bool negotiated = false;
  FramePlan plan;
  GstBufferPool* pool = nullptr;
  std::vector<uint32_t> scratch;  // for rows not a whole number of pixels apart

  // The current run of audio: the timestamp of its first sample, and
  // whether there is one yet.
  bool running = false;
  GstClockTime runStart = 0;
  // Whether the next frame pushed is the first of a run.
  bool discont = true;
  // The last picture drawn, shown again by the frames that repeat it.
  GstBuffer* picture = nullptr;
  uint64_t pictureStep = 0;

  // QoS from downstream, under the object lock.
  GstClockTime earliest = GST_CLOCK_TIME_NONE;
  double proportion = 1.0;
  uint64_t processed = 0, dropped = 0;
};

// A run continues while buffers follow each other within this much.
constexpr GstClockTime RunTolerance = 40 * GST_MSECOND;

}  // namespace

struct _GstOrvalune {
  GstElement parent;
  GstPad* sinkpad;
  GstPad* srcpad;
  State* state;
};

G_DEFINE_TYPE(GstOrvalune, gst_orvalune, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(orvalune, "orvalune", GST_RANK_NONE, GST_TYPE_ORVALUNE)

namespace {

// The library's pixels are 0x00RRGGBB words: BGRx bytes on a little-endian
// machine, xRGB on a big-endian one.
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
#define ORVALUNE_VIDEO_FORMAT "BGRx"
#else
#define ORVALUNE_VIDEO_FORMAT "xRGB"
#endif

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(
                                F32) ", "
                                     "rate = (int) 44100, channels = (int) 2, "
                                     "layout = (string) interleaved"));

// Frame rates from one frame in ten seconds to a thousand a second.
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) " ORVALUNE_VIDEO_FORMAT ", "
                    "width = (int) [ 1, 16384 ], height = (int) [ 1, 16384 ], "
                    "framerate = (fraction) [ 1/10, 1000/1 ]"));

constexpr int DefaultWidth = 320, DefaultHeight = 240, DefaultFps = 60;

void DropPicture(State& state) {
  if (state.picture) gst_buffer_unref(state.picture);
  state.picture = nullptr;
}

void ReleasePool(State& state) {
  if (state.pool) {
    gst_buffer_pool_set_active(state.pool, FALSE);
    gst_object_unref(state.pool);
  }
  state.pool = nullptr;
}

void ResetQos(GstOrvalune* self) {
  GST_OBJECT_LOCK(self);
  self->state->earliest = GST_CLOCK_TIME_NONE;
  self->state->proportion = 1.0;
  self->state->processed = self->state->dropped = 0;
  GST_OBJECT_UNLOCK(self);
}

// Forgets the run of audio: the next buffer starts a new one.
void EndRun(State& state) {
  state.running = false;
  DropPicture(state);
}

// The signed running time of a timestamp, negative before the segment.
int64_t SignedRunningTime(const GstSegment& segment, GstClockTime time) {
  guint64 value = 0;
  const int sign = gst_segment_to_running_time_full(&segment, GST_FORMAT_TIME, time, &value);
  if (sign == 0) return 0;
  return sign > 0 ? static_cast<int64_t>(value) : -static_cast<int64_t>(value);
}

void StartRun(State& state, GstClockTime start) {
  state.running = true;
  state.runStart = start;
  state.discont = true;
  DropPicture(state);
  state.visualiser->Restart(state.plan, SignedRunningTime(state.segment, start));
}

// A buffer pool for the negotiated caps, downstream's if it offers one.
bool ChooseAllocation(GstOrvalune* self, GstCaps* caps) {
  State& state = *self->state;
  GstQuery* query = gst_query_new_allocation(caps, TRUE);
  if (!gst_pad_peer_query(self->srcpad, query)) {
    GST_DEBUG_OBJECT(self, "downstream answers no allocation query; using a pool of our own");
  }
  GstBufferPool* pool = nullptr;
  guint size = static_cast<guint>(GST_VIDEO_INFO_SIZE(&state.video)), min = 0, max = 0;
  if (gst_query_get_n_allocation_pools(query) > 0) {
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
    size = MAX(size, static_cast<guint>(GST_VIDEO_INFO_SIZE(&state.video)));
  }
  const bool videoMeta = gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  gst_query_unref(query);

  auto configure = [&](GstBufferPool* candidate) {
    GstStructure* config = gst_buffer_pool_get_config(candidate);
    gst_buffer_pool_config_set_params(config, caps, size, min, max);
    if (videoMeta) gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    return gst_buffer_pool_set_config(candidate, config) &&
           gst_buffer_pool_set_active(candidate, TRUE);
  };
  if (pool && !configure(pool)) {
    GST_DEBUG_OBJECT(self, "downstream's pool refuses the configuration; using our own");
    gst_object_unref(pool);
    pool = nullptr;
  }
  if (!pool) {
    pool = gst_video_buffer_pool_new();
    min = max = 0;
    if (!configure(pool)) {
      gst_object_unref(pool);
      return false;
    }
  }
  ReleasePool(state);
  state.pool = pool;
  return true;
}

// Agrees on a size and a frame rate with downstream: what it asks for,
// nearest to 320x240 at 60 fps where it leaves a choice.
bool Negotiate(GstOrvalune* self) {
  State& state = *self->state;
  GstCaps* templ = gst_pad_get_pad_template_caps(self->srcpad);
  GstCaps* caps = gst_pad_peer_query_caps(self->srcpad, templ);
  gst_caps_unref(templ);
  if (gst_caps_is_empty(caps)) {
    gst_caps_unref(caps);
    GST_WARNING_OBJECT(self, "downstream takes none of the element's video formats");
    return false;
  }
  caps = gst_caps_truncate(caps);
  GstStructure* structure = gst_caps_get_structure(caps, 0);
  gst_structure_fixate_field_nearest_int(structure, "width", DefaultWidth);
  gst_structure_fixate_field_nearest_int(structure, "height", DefaultHeight);
  gst_structure_fixate_field_nearest_fraction(structure, "framerate", DefaultFps, 1);
  if (gst_structure_has_field(structure, "pixel-aspect-ratio")) {
    gst_structure_fixate_field_nearest_fraction(structure, "pixel-aspect-ratio", 1, 1);
  }
  caps = gst_caps_fixate(caps);

  GstVideoInfo video;
  bool ok = gst_video_info_from_caps(&video, caps) && GST_VIDEO_INFO_FPS_N(&video) > 0 &&
            GST_VIDEO_INFO_FPS_D(&video) > 0 && gst_pad_set_caps(self->srcpad, caps);
  if (ok) {
    const bool sameRate =
        state.negotiated && state.video.fps_n == video.fps_n && state.video.fps_d == video.fps_d;
    state.video = video;
    state.plan =
        orvalune::gst::PlanFrames(GST_VIDEO_INFO_FPS_N(&video), GST_VIDEO_INFO_FPS_D(&video));
    state.negotiated = true;
    GST_DEBUG_OBJECT(self, "%dx%d at %d/%d fps: drawing every %d frames, %d steps a frame",
                     video.width, video.height, video.fps_n, video.fps_d, state.plan.drawEvery,
                     state.plan.stepsPerFrame);
    ok = ChooseAllocation(self, caps);
    // A new size goes on with the same frames; a new rate's grid of frames
    // starts at the next buffer.
    DropPicture(state);
    if (!sameRate) EndRun(state);
  }
  gst_caps_unref(caps);
  return ok;
}

// Whether downstream's QoS says a frame at running time time, lasting
// duration, would be late; counts it either way.
bool TooLate(GstOrvalune* self, GstClockTime time, GstClockTime duration, GstClockTime timestamp) {
  State& state = *self->state;
  GST_OBJECT_LOCK(self);
  const GstClockTime earliest = state.earliest;
  const double proportion = state.proportion;
  const bool late = GST_CLOCK_TIME_IS_VALID(earliest) && time + duration <= earliest;
  if (late) {
    ++state.dropped;
  } else {
    ++state.processed;
  }
  const uint64_t processed = state.processed, dropped = state.dropped;
  GST_OBJECT_UNLOCK(self);
  if (late) {
    GstMessage* message =
        gst_message_new_qos(GST_OBJECT(self), FALSE, time,
                            gst_segment_to_stream_time(&state.segment, GST_FORMAT_TIME, timestamp),
                            timestamp, duration);
    gst_message_set_qos_values(message, GST_CLOCK_DIFF(time, earliest), proportion, 1000000);
    gst_message_set_qos_stats(message, GST_FORMAT_BUFFERS, processed, dropped);
    gst_element_post_message(GST_ELEMENT(self), message);
  }
  return late;
}

// Draws the next frame into a buffer from the pool.
GstFlowReturn DrawFrame(GstOrvalune* self, GstBuffer** out) {
  State& state = *self->state;
  GstFlowReturn ret = gst_buffer_pool_acquire_buffer(state.pool, out, nullptr);
  if (ret != GST_FLOW_OK) return ret;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &state.video, *out, GST_MAP_WRITE)) {
    gst_buffer_unref(*out);
    *out = nullptr;
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE, ("cannot write into a video frame"), (nullptr));
    return GST_FLOW_ERROR;
  }
  const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
  auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  if (stride % 4 == 0 && reinterpret_cast<uintptr_t>(data) % 4 == 0) {
    state.visualiser->Frame(reinterpret_cast<uint32_t*>(data), width, height, stride / 4);
  } else {
    state.scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    state.visualiser->Frame(state.scratch.data(), width, height, width);
    for (int row = 0; row < height; ++row) {
      memcpy(data + static_cast<ptrdiff_t>(row) * stride,
             state.scratch.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
             static_cast<size_t>(width) * 4);
    }
  }
  gst_video_frame_unmap(&frame);
  return GST_FLOW_OK;
}

// Every frame whose audio has arrived: drawn and pushed, shown again, or,
// when it is not to be shown, run at 1x1 so that the animation stays the
// same as if it had been.
GstFlowReturn PushReadyFrames(GstOrvalune* self) {
  State& state = *self->state;
  StreamVisualiser& visualiser = *state.visualiser;
  const FramePlan& plan = visualiser.plan();
  while (visualiser.FrameReady()) {
    const uint64_t n = visualiser.next_frame();
    const GstClockTime timestamp = state.runStart + plan.FrameNanoseconds(n);
    const GstClockTime duration = plan.FrameNanoseconds(n + 1) - plan.FrameNanoseconds(n);
    GstClockTime time = GST_CLOCK_TIME_NONE;
    guint64 clipStart = 0, clipStop = 0;
    if (gst_segment_clip(&state.segment, GST_FORMAT_TIME, timestamp, timestamp + duration,
                         &clipStart, &clipStop)) {
      time = gst_segment_to_running_time(&state.segment, GST_FORMAT_TIME, timestamp);
    }
    const bool shown = GST_CLOCK_TIME_IS_VALID(time) && !TooLate(self, time, duration, timestamp);

    GstBuffer* out = nullptr;
    if (!plan.Draws(n)) {
      visualiser.Frame(nullptr, 0, 0, 0);
      // The picture of this frame's step, if it was drawn.
      if (shown && state.picture && state.pictureStep == plan.StepOfFrame(n)) {
        out = gst_buffer_copy(state.picture);
      }
    } else if (!shown) {
      visualiser.Frame(nullptr, 0, 0, 0);
    } else {
      const GstFlowReturn ret = DrawFrame(self, &out);
      if (ret != GST_FLOW_OK) return ret;
      if (plan.drawEvery > 1) {
        DropPicture(state);
        state.picture = gst_buffer_ref(out);
        state.pictureStep = plan.StepOfFrame(n);
      }
    }
    if (!out) continue;
    out = gst_buffer_make_writable(out);
    GST_BUFFER_PTS(out) = timestamp;
    GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(out) = duration;
    GST_BUFFER_OFFSET(out) = GST_BUFFER_OFFSET_NONE;
    GST_BUFFER_OFFSET_END(out) = GST_BUFFER_OFFSET_NONE;
    if (state.discont) {
      GST_BUFFER_FLAG_SET(out, GST_BUFFER_FLAG_DISCONT);
    } else {
      GST_BUFFER_FLAG_UNSET(out, GST_BUFFER_FLAG_DISCONT);
    }
    state.discont = false;
    const GstFlowReturn ret = gst_pad_push(self->srcpad, out);
    if (ret != GST_FLOW_OK) return ret;
  }
  return GST_FLOW_OK;
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
  GstOrvalune* self = GST_ORVALUNE(parent);
  State& state = *self->state;
  if (gst_pad_check_reconfigure(self->srcpad) && !Negotiate(self)) {
    gst_pad_mark_reconfigure(self->srcpad);
    gst_buffer_unref(buffer);
    return GST_PAD_IS_FLUSHING(self->srcpad) ? GST_FLOW_FLUSHING : GST_FLOW_NOT_NEGOTIATED;
  }
  if (!state.negotiated) {
    gst_buffer_unref(buffer);
    return GST_FLOW_NOT_NEGOTIATED;
  }

  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, RESOURCE, READ, ("cannot read an audio buffer"), (nullptr));
    return GST_FLOW_ERROR;
  }
  const size_t count = map.size / (2 * sizeof(float));
  const GstClockTime timestamp = GST_BUFFER_PTS(buffer);
  const GstClockTime expected =
      state.runStart + gst_util_uint64_scale_int(state.visualiser->pushed(), GST_SECOND,
                                                 orvalune::player::SampleRate);
  bool newRun = !state.running || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  if (!newRun && GST_CLOCK_TIME_IS_VALID(timestamp)) {
    newRun = timestamp + RunTolerance < expected || timestamp > expected + RunTolerance;
  }
  if (newRun) {
    GstClockTime start = timestamp;
    if (!GST_CLOCK_TIME_IS_VALID(start)) start = state.running ? expected : state.segment.start;
    StartRun(state, start);
  }
  state.visualiser->Push(reinterpret_cast<const float*>(map.data), count);
  gst_buffer_unmap(buffer, &map);
  gst_buffer_unref(buffer);
  return PushReadyFrames(self);
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstOrvalune* self = GST_ORVALUNE(parent);
  State& state = *self->state;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS:
      // The template fixes the audio format; what goes out is the video's.
      gst_event_unref(event);
      return Negotiate(self);
    case GST_EVENT_SEGMENT: {
      GstSegment segment;
      gst_event_copy_segment(event, &segment);
      if (segment.format != GST_FORMAT_TIME) {
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("the audio's segment is not in time"),
                          ("segment format %s", gst_format_get_name(segment.format)));
        gst_event_unref(event);
        return FALSE;
      }
      state.segment = segment;
      EndRun(state);
      return gst_pad_push_event(self->srcpad, event);
    }
    case GST_EVENT_FLUSH_STOP:
      gst_segment_init(&state.segment, GST_FORMAT_TIME);
      EndRun(state);
      ResetQos(self);
      return gst_pad_push_event(self->srcpad, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

gboolean SrcEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstOrvalune* self = GST_ORVALUNE(parent);
  State& state = *self->state;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_QOS: {
      double proportion = 1.0;
      GstClockTimeDiff diff = 0;
      GstClockTime timestamp = GST_CLOCK_TIME_NONE;
      gst_event_parse_qos(event, nullptr, &proportion, &diff, &timestamp);
      GST_OBJECT_LOCK(self);
      state.proportion = proportion;
      if (diff >= 0) {
        // Late: the next frame that can still be shown lies about twice
        // as far ahead (see GStreamer's QoS design notes).
        state.earliest = timestamp + static_cast<GstClockTime>(MIN(2 * diff, GST_SECOND));
      } else {
        state.earliest = timestamp + static_cast<GstClockTime>(diff);
      }
      GST_OBJECT_UNLOCK(self);
      return gst_pad_push_event(self->sinkpad, event);
    }
    case GST_EVENT_RECONFIGURE:
      // The pad is marked; the next buffer renegotiates.  Upstream's audio
      // format is fixed, so the event goes no further.
      gst_event_unref(event);
      return TRUE;
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  GstOrvalune* self = GST_ORVALUNE(element);
  State& state = *self->state;
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
    // A stream starts the animation afresh, on a library of its own.
    auto library = orvalune::gst::LoadPrivateLibrary();
    if (!library) {
      GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("cannot load the Orvalune visualiser"),
                        ("%s", library.error().message.c_str()));
      return GST_STATE_CHANGE_FAILURE;
    }
    auto visualiser = StreamVisualiser::Start(std::move(library).value());
    if (!visualiser) {
      GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("cannot start the Orvalune visualiser"),
                        ("%s", visualiser.error().message.c_str()));
      return GST_STATE_CHANGE_FAILURE;
    }
    state.visualiser.emplace(std::move(visualiser).value());
    gst_segment_init(&state.segment, GST_FORMAT_TIME);
    state.negotiated = false;
    EndRun(state);
    ResetQos(self);
  }
  const GstStateChangeReturn ret =
      GST_ELEMENT_CLASS(gst_orvalune_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
    EndRun(state);
    ReleasePool(state);
    state.negotiated = false;
    state.visualiser.reset();
  }
  return ret;
}

void Finalize(GObject* object) {
  GstOrvalune* self = GST_ORVALUNE(object);
  DropPicture(*self->state);
  ReleasePool(*self->state);
  delete self->state;
  G_OBJECT_CLASS(gst_orvalune_parent_class)->finalize(object);
}

}  // namespace

static void gst_orvalune_class_init(GstOrvaluneClass* klass) {
  GST_DEBUG_CATEGORY_INIT(orvalune_debug, "orvalune", 0, "The Orvalune visualiser");
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = ChangeState;
  gst_element_class_add_static_pad_template(element, &sinkTemplate);
  gst_element_class_add_static_pad_template(element, &srcTemplate);
  gst_element_class_set_static_metadata(
      element, "The Orvalune", "Visualization",
      "A flight down a tunnel of light that the music steers and colours",
      "The Orvalune developers");
}

static void gst_orvalune_init(GstOrvalune* self) {
  self->state = new State;
  gst_segment_init(&self->state->segment, GST_FORMAT_TIME);
  self->sinkpad = gst_pad_new_from_static_template(&sinkTemplate, "sink");
  gst_pad_set_chain_function(self->sinkpad, Chain);
  gst_pad_set_event_function(self->sinkpad, SinkEvent);
  gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
  self->srcpad = gst_pad_new_from_static_template(&srcTemplate, "src");
  gst_pad_set_event_function(self->srcpad, SrcEvent);
  gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
}
