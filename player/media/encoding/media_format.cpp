#include "media/encoding/media_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

#include "media/encoding/codec_settings.h"

namespace orvalune::player {

namespace {

// The video codecs a user can name, each with its encoders in order of
// preference and the names it goes by.
struct VideoCodecName {
  AVCodecID id;
  const char* label;
  // Kept in lower case, since the user's text is lowered before it is compared. The first one is
  // what the error message for an unknown codec offers.
  std::vector<std::string_view> names;
  // Each is also listed in names; without that a user could not pick the encoder by its own name.
  std::vector<const char*> encoders;
};

const std::vector<VideoCodecName>& VideoCodecs() {
  // Built once on first use and never changed, so the pointers handed out to its elements stay
  // valid.
  static const std::vector<VideoCodecName> codecs = {
      {AV_CODEC_ID_H264, "H.264", {"h264", "avc", "libx264"}, {"libx264"}},
      {AV_CODEC_ID_HEVC, "H.265", {"h265", "hevc", "libx265"}, {"libx265"}},
      {AV_CODEC_ID_VP9, "VP9", {"vp9", "libvpx-vp9"}, {"libvpx-vp9"}},
      {AV_CODEC_ID_AV1, "AV1", {"av1", "libsvtav1", "libaom-av1"}, {"libsvtav1", "libaom-av1"}},
  };
  return codecs;
}

struct AudioCodecName {
  AVCodecID id;
  std::string_view name;
  const char* encoder;
};
constexpr std::array<AudioCodecName, 2> AudioCodecs = {{
    {AV_CODEC_ID_AAC, "aac", "aac"},
    {AV_CODEC_ID_OPUS, "opus", "libopus"},
}};

struct Container {
  // Lower case with its dot, the form ExtensionOf returns.
  std::string_view extension;
  const char* muxer;
  const char* label;
  AVCodecID video, audio;  // the defaults
  // What the container accepts. The defaults must be in these lists too, because they pass through
  // the same checks as a named codec.
  std::vector<AVCodecID> videos, audios;
};

const std::vector<Container>& Containers() {
  static const std::vector<Container> containers = {
      {".mp4",
       "mp4",
       "MP4",
       AV_CODEC_ID_H264,
       AV_CODEC_ID_AAC,
       {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1},
       {AV_CODEC_ID_AAC, AV_CODEC_ID_OPUS}},
      {".mov",
       "mov",
       "QuickTime",
       AV_CODEC_ID_H264,
       AV_CODEC_ID_AAC,
       {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC},
       {AV_CODEC_ID_AAC}},
      {".mkv",
       "matroska",
       "Matroska",
       AV_CODEC_ID_H264,
       AV_CODEC_ID_AAC,
       {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_VP9, AV_CODEC_ID_AV1},
       {AV_CODEC_ID_AAC, AV_CODEC_ID_OPUS}},
      {".webm",
       "webm",
       "WebM",
       AV_CODEC_ID_VP9,
       AV_CODEC_ID_OPUS,
       {AV_CODEC_ID_VP9, AV_CODEC_ID_AV1},
       {AV_CODEC_ID_OPUS}},
  };
  return containers;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes beyond ASCII would be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string ExtensionOf(std::string_view output) {
  // Only the last extension counts, so "a.b.MP4" gives ".mp4". A name that is just ".mp4" has
  // none, as a leading dot starts a file name.
  return Lower(std::filesystem::path(output).extension().string());
}

// "a, b or c"
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 adds ", " and i = 2, the last, adds " or ". Two items get only " or
    // ", and one item stands alone.
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

const VideoCodecName* VideoCodecOf(AVCodecID id) {
  for (const auto& codec : VideoCodecs()) {
    if (codec.id == id) return &codec;
  }
  return nullptr;
}

// Every video encoder of the list that this FFmpeg has.
std::vector<std::string> InstalledVideoEncoders(EncoderLookup find) {
  std::vector<std::string> names;
  for (const auto& codec : VideoCodecs()) {
    for (const char* encoder : codec.encoders) {
      if (find(encoder)) names.push_back(encoder);
    }
  }
  return names;
}

std::string VideoLabels(const std::vector<AVCodecID>& ids) {
  std::vector<std::string> labels;
  // There is no null check, so each video codec a container lists needs an entry in VideoCodecs.
  for (AVCodecID id : ids) labels.push_back(VideoCodecOf(id)->label);
  return Listed(labels);
}

}  // namespace

Result<MediaFormat> ChooseMediaFormat(std::string_view output, const EncodingChoice& choice,
                                      EncoderLookup find) {
  const std::string extension = ExtensionOf(output);
  const Container* container = nullptr;
  std::vector<std::string> extensions;
  for (const Container& candidate : Containers()) {
    // The loop runs on after a match because the error message needs the full list of extensions.
    extensions.emplace_back(candidate.extension);
    if (candidate.extension == extension) container = &candidate;
  }
  if (!container) {
    return Error{(extension.empty() ? std::string("the output's name has no extension")
                                    : "cannot write " + extension + " files") +
                     "; the output's name must end in " + Listed(extensions),
                 2};
  }
  MediaFormat format;
  format.muxer = container->muxer;
  format.container = container->label;

  // The video codec: the one named (as a codec or as an encoder) or the
  // container's default.
  const VideoCodecName* video = VideoCodecOf(container->video);
  std::string named;
  if (!choice.videoCodec.empty()) {
    named = Lower(choice.videoCodec);
    // Cleared so that an unknown name is reported instead of falling back to the container's
    // default.
    video = nullptr;
    for (const auto& codec : VideoCodecs()) {
      if (std::find(codec.names.begin(), codec.names.end(), named) != codec.names.end()) {
        video = &codec;
      }
    }
    if (!video) {
      std::vector<std::string> known;
      for (const auto& codec : VideoCodecs()) known.emplace_back(codec.names.front());
      return Error{"unknown video codec '" + choice.videoCodec + "'; choose " + Listed(known) +
                       " (this FFmpeg has " + Listed(InstalledVideoEncoders(find)) + ")",
                   2};
    }
  }
  // For example, "h264" with a .webm output fails with "WebM files hold VP9 or AV1 video, not
  // H.264".
  if (std::find(container->videos.begin(), container->videos.end(), video->id) ==
      container->videos.end()) {
    return Error{std::string(container->label) + " files hold " + VideoLabels(container->videos) +
                     " video, not " + video->label,
                 2};
  }
  // A named encoder is used as named; a codec takes the first of its
  // encoders that this FFmpeg has.
  const bool encoderNamed =
      std::find(video->encoders.begin(), video->encoders.end(), named) != video->encoders.end();
  for (const char* encoder : video->encoders) {
    if (encoderNamed && named != encoder) continue;
    format.video = find(encoder);
    if (format.video) break;
  }
  // Only an unnamed codec in a container that defaults to H.264 may go on without an encoder;
  // OpenVideoCodec then looks for one. Asking for "h264" outright, or a .webm output without
  // libvpx-vp9, fails here.
  if (!format.video && !(choice.videoCodec.empty() && video->id == AV_CODEC_ID_H264 &&
                         container->video == AV_CODEC_ID_H264)) {
    std::vector<std::string> wanted(video->encoders.begin(), video->encoders.end());
    const auto installed = InstalledVideoEncoders(find);
    return Error{std::string("this FFmpeg has no ") + video->label + " encoder (" + Listed(wanted) +
                 "); its video encoders here are " +
                 (installed.empty() ? std::string("none of those known") : Listed(installed))};
  }

  if (format.video) {
    if (auto status = CheckQualityFor(format.video, choice); !status) return status.error();
  }

  // The picture format, where the encoder takes it.
  format.pixels = choice.fullChroma ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  if (choice.fullChroma) {
    bool takes = false;
    // Without a chosen encoder, the one FFmpeg finds for H.264 is examined instead. If there is
    // none, or it lists no picture formats, takes stays false and full chroma is refused.
    const AVCodec* encoder = format.video ? format.video : avcodec_find_encoder(AV_CODEC_ID_H264);
    for (const AVPixelFormat* p = encoder ? encoder->pix_fmts : nullptr; p && *p != AV_PIX_FMT_NONE;
         ++p) {
      takes = takes || *p == AV_PIX_FMT_YUV444P;
    }
    if (!takes) {
      return Error{std::string(encoder ? encoder->name : "this H.264 encoder") +
                       " cannot write yuv444p pictures; choose another --codec or yuv420p",
                   2};
    }
  }

  // The sound: copied (the container's check waits for the input's codec),
  // or encoded.
  if (Lower(choice.audioCodec) == "copy") {
    format.copyAudio = true;
    return format;
  }
  AVCodecID audio = container->audio;
  if (!choice.audioCodec.empty()) {
    const std::string name = Lower(choice.audioCodec);
    // Marks the name as not found, so the default cannot slip through for a misspelt one.
    audio = AV_CODEC_ID_NONE;
    for (const auto& codec : AudioCodecs) {
      if (codec.name == name) audio = codec.id;
    }
    if (audio == AV_CODEC_ID_NONE) {
      // These names are written out by hand, so a codec added to AudioCodecs has to be added here
      // as well.
      return Error{"unknown audio codec '" + choice.audioCodec + "'; choose aac, opus or copy", 2};
    }
  }
  // For example, "opus" with a .mov output gives "QuickTime files hold aac sound, not opus". The
  // default always passes, so a codec was named whenever this fails.
  if (std::find(container->audios.begin(), container->audios.end(), audio) ==
      container->audios.end()) {
    std::vector<std::string> names;
    for (const auto& codec : AudioCodecs) {
      if (std::find(container->audios.begin(), container->audios.end(), codec.id) !=
          container->audios.end()) {
        names.emplace_back(codec.name);
      }
    }
    return Error{std::string(container->label) + " files hold " + Listed(names) + " sound, not " +
                     Lower(choice.audioCodec),
                 2};
  }
  for (const auto& codec : AudioCodecs) {
    if (codec.id != audio) continue;
    format.audio = find(codec.encoder);
    // Sound has one encoder per codec and no fallback. VideoEncoder::Open uses format.audio
    // unchecked when it is not copying, so a null must not leave here.
    if (!format.audio) {
      return Error{std::string("this FFmpeg has no ") + codec.encoder + " encoder for " +
                   std::string(codec.name) + " sound"};
    }
  }
  return format;
}

Result<ImageFormat> ChooseImageFormat(std::string_view output) {
  // The extension is already lowered, so "Shot.JPG" is written as JPEG.
  const std::string extension = ExtensionOf(output);
  if (extension == ".png") return ImageFormat::Png;
  if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::Jpeg;
  if (extension == ".webp") return ImageFormat::WebP;
  return Error{(extension.empty() ? std::string("the snapshot's name has no extension")
                                  : "cannot write " + extension + " images") +
                   "; the snapshot's name must end in .png, .jpg, .jpeg or .webp",
               2};
}

}  // namespace orvalune::player
