/*
 * Builds the version report as one string, turning the version a library reports at run time and
 * the one in its headers into dotted text, so that a plain string comparison decides whether both
 * are shown.
 */
#include "command_line/version_text.h"

#include <SDL.h>

#include "plugin/plugin_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace orvalune::player {

namespace {

std::string Dotted(unsigned major, unsigned minor, unsigned micro) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

// FFmpeg packs a version into one integer, major from bit 16 up, minor in bits 8 to 15 and micro
// in the low 8: 0x3C1F66 gives "60.31.102".
std::string FromAvVersion(unsigned version) {
  return Dotted(AV_VERSION_MAJOR(version), AV_VERSION_MINOR(version), AV_VERSION_MICRO(version));
}

// "name 1.2.3", with " (built with 1.2.0)" when the running library is not
// the one the player was compiled against.
std::string Library(const char* name, const std::string& running, const std::string& built) {
  std::string line = "  " + std::string(name) + " " + running;
  if (running != built) line += " (built with " + built + ")";
  return line + "\n";
}

}  // namespace

std::string VersionText() {
  std::string text = "orvalune " ORVALUNE_VERSION "\n";
  text += "FFmpeg " + std::string(av_version_info()) + ":\n";
  // The function asks the loaded library; the macro was fixed when this file was compiled, so the
  // two can differ with shared libraries.
  text += Library("libavformat", FromAvVersion(avformat_version()),
                  FromAvVersion(LIBAVFORMAT_VERSION_INT));
  text += Library("libavcodec", FromAvVersion(avcodec_version()),
                  FromAvVersion(LIBAVCODEC_VERSION_INT));
  text +=
      Library("libavutil", FromAvVersion(avutil_version()), FromAvVersion(LIBAVUTIL_VERSION_INT));
  text += Library("libswresample", FromAvVersion(swresample_version()),
                  FromAvVersion(LIBSWRESAMPLE_VERSION_INT));
  text += Library("libswscale", FromAvVersion(swscale_version()),
                  FromAvVersion(LIBSWSCALE_VERSION_INT));
  SDL_version running;
  SDL_GetVersion(&running);
  SDL_version built;
  // SDL_VERSION is a macro that fills in the version of the headers, while SDL_GetVersion above
  // asks the linked library.
  SDL_VERSION(&built);
  text += "SDL " + Dotted(running.major, running.minor, running.patch);
  const std::string builtSdl = Dotted(built.major, built.minor, built.patch);
  if (Dotted(running.major, running.minor, running.patch) != builtSdl) {
    text += " (built with " + builtSdl + ")";
  }
  // The leading newline ends the SDL line, left open until here for its optional suffix.
  text += "\nplug-in: " + FindPluginPath() + "\n";
  return text;
}

}  // namespace orvalune::player
