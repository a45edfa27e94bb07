/*
 * Writes one picture to a file as PNG, JPEG or WebP. WriteImage hands PNG to the png library and
 * the other two to EncodeImage, which opens an encoder, fills one frame, encodes it in memory and
 * only then creates the file. A failure up to the end of encoding therefore leaves an existing
 * file at that path untouched.
 */
#include "media/encoding/image_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "media/ffmpeg_error.h"
#include "media/ffmpeg_handles.h"
#include "png_file.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace orvalune::player {

namespace {

// Closes the file on the early returns; the normal path releases it first and closes it by hand.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Error Failure(const std::string& what, int code) {
  return Error{what + ": " + FfmpegErrorText(code)};
}

// One picture through an FFmpeg image encoder, whose packet is the file.
Status EncodeImage(const std::string& path, ImageFormat format, std::span<const uint32_t> pixels,
                   int width, int height, const std::string& shownName) {
  const bool jpeg = format == ImageFormat::Jpeg;
  const AVCodec* codec =
      jpeg ? avcodec_find_encoder(AV_CODEC_ID_MJPEG) : avcodec_find_encoder_by_name("libwebp");
  const char* label = jpeg ? "JPEG" : "WebP";
  // Both encoders are optional parts of an FFmpeg build, so a missing one is reported as an
  // ordinary error.
  if (!codec) return Error{std::string("this FFmpeg has no ") + label + " encoder"};
  CodecContext context(avcodec_alloc_context3(codec));
  Frame picture(av_frame_alloc());
  Packet packet(av_packet_alloc());
  if (!context || !picture || !packet) return Error{"out of memory"};
  context->width = width;
  context->height = height;
  context->time_base = AVRational{1, 1};
  // JPEG in JFIF's full-range BT.601 with every pixel's colour; WebP from
  // the pixels as they are, opaque, without loss.
  context->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_BGRA;
  if (jpeg) {
    context->color_range = AVCOL_RANGE_JPEG;
    // The quality in global_quality counts only with this flag; it is given in lambda units, here
    // for a quantiser of 2.
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * 2;
  } else {
    av_opt_set_int(context->priv_data, "lossless", 1, 0);
  }
  int result = avcodec_open2(context.get(), codec, nullptr);
  if (result < 0) return Failure(std::string("cannot open the ") + label + " encoder", result);

  // av_frame_get_buffer sizes its planes from these three fields, so they come first.
  picture->format = context->pix_fmt;
  picture->width = width;
  picture->height = height;
  result = av_frame_get_buffer(picture.get(), 0);
  if (result < 0) return Failure("cannot set up the image", result);
  if (jpeg) {
    Scaler scaler(sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUVJ444P,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return Error{"cannot set up the image's conversion"};
    const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pixels.data())};
    const int stride[] = {width * 4};
    result = sws_scale(scaler.get(), source, stride, 0, height, picture->data, picture->linesize);
    if (result < 0) return Failure("cannot convert the image", result);
  } else {
    for (int y = 0; y < height; ++y) {
      // Rows are addressed through linesize, in bytes, because FFmpeg may pad them beyond width *
      // 4.
      auto* row = reinterpret_cast<uint32_t*>(picture->data[0] + y * picture->linesize[0]);
      for (int x = 0; x < width; ++x)
        row[x] = pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u;
    }
  }

  result = avcodec_send_frame(context.get(), picture.get());
  // The null frame tells the encoder that no more pictures follow, so it gives out the packet even
  // if it had been holding it back. The checks chain, so result keeps the first error.
  if (result >= 0) result = avcodec_send_frame(context.get(), nullptr);
  if (result >= 0) result = avcodec_receive_packet(context.get(), packet.get());
  if (result < 0) return Failure(std::string("cannot encode the ") + label + " image", result);

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  // Messages name shownName when there is one, which lets the caller write to a path other than
  // the one the user knows.
  const std::string name = "'" + (shownName.empty() ? path : shownName) + "'";
  if (!file) return Error{"cannot write " + name + ": " + std::strerror(errno)};
  const size_t written =
      std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), file.get());
  // Buffered data may fail to reach the disk as late as the flush or the close, so both are
  // checked. release() hands the file over to this fclose, so that the deleter does not close it
  // again; if an earlier test fails, the deleter still does.
  if (written != static_cast<size_t>(packet->size) || std::fflush(file.get()) != 0 ||
      std::fclose(file.release()) != 0) {
    return Error{"cannot write " + name + ": " + std::strerror(errno)};
  }
  return Ok();
}

}  // namespace

Status WriteImage(const std::string& path, ImageFormat format, std::span<const uint32_t> pixels,
                  int width, int height, const std::string& shownName) {
  if (format == ImageFormat::Png) {
    // WritePng reports by text: an empty string means success.
    const std::string error = png::WritePng(path, pixels, width, height, width, shownName);
    if (!error.empty()) return Error{error};
    return Ok();
  }
  return EncodeImage(path, format, pixels, width, height, shownName);
}

}  // namespace orvalune::player
