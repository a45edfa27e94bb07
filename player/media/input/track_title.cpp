#include "media/input/track_title.h"

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace orvalune::player {

namespace {

std::string Tag(const AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

}  // namespace

std::string TrackTitle(const std::string& path) {
  const std::string fileName = std::filesystem::path(path).filename().string();
  // Opened the same way as for decoding: a plain local file, no protocols.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  const std::string url = "file:" + path;
  const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return fileName;

  // Containers keep tags on the file (MP3, FLAC) or on the audio stream (Ogg).
  std::string title = Tag(format->metadata, "title"), artist = Tag(format->metadata, "artist");
  for (unsigned i = 0; i < format->nb_streams && title.empty(); ++i) {
    if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    title = Tag(format->streams[i]->metadata, "title");
    if (artist.empty()) artist = Tag(format->streams[i]->metadata, "artist");
  }
  avformat_close_input(&format);
  if (title.empty()) return fileName;
  return artist.empty() ? title : artist + " - " + title;
}

}  // namespace orvalune::player
