// Owning handles for the FFmpeg objects the player uses, so that every path
// out of a function, failures included, frees what it made.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace orvalune::player {

// Closes the input as well as freeing the context, so it suits demuxing contexts only. The call
// nulls the pointer it is given, which here is just the parameter's own copy.
struct InputFormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// Also drops the frame's references to its data buffers, so no av_frame_unref is needed first.
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
// sws_freeContext takes the pointer itself, not its address as the others do.
struct ScalerFreer {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
// Frees the entries too. An FFmpeg call given the dictionary's address may replace it, so the
// handle must own the pointer left afterwards.
struct DictionaryFreer {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

using InputFormat = std::unique_ptr<AVFormatContext, InputFormatCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using Scaler = std::unique_ptr<SwsContext, ScalerFreer>;

}  // namespace orvalune::player
