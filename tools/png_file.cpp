/*
 * Encodes a packed pixel buffer as an RGB PNG through libpng and turns each detected failure into
 * a returned message. The size check comes before the file is opened, so mismatched arguments
 * leave an existing file as it was.
 */
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace orvalune::tools {

std::string WritePng(const std::string& path, std::span<const uint32_t> pixels, int width,
                     int height, int pitch) {
  // The last row needs only its width, not a whole pitch: 4 x 3 pixels at pitch 6 need 6 x 2 + 4 =
  // 16.
  if (width <= 0 || height <= 0 || pitch < width ||
      pixels.size() < static_cast<size_t>(pitch) * static_cast<size_t>(height - 1) +
                          static_cast<size_t>(width)) {
    return "image size does not match its pixels";
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return "out of memory writing " + path;
  }
  // Built before setjmp, like the file handle: a longjmp out of libpng must not skip the
  // destructor of anything created after it.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "error while writing " + path;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>((src[x] >> 16) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((src[x] >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x] & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushed by hand because the closing done by unique_ptr drops its result, and a full disk may
  // show only here.
  if (std::fflush(file.get()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

}  // namespace orvalune::tools
