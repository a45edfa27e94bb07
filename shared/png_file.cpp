/*
 * Converts pixels to RGB rows and hands them to libpng, whose output goes through callbacks to a
 * stdio file. A failure in a callback or in libpng leaves its reason in a WriteState and jumps
 * back to the setjmp in WritePng, which frees libpng's structures and returns the message. One
 * WriteState serves as both the I/O and the error pointer.
 */
#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace orvalune::png {

namespace {

// What went wrong inside libpng's calls, which end in a longjmp.
struct WriteState {
  std::FILE* file = nullptr;
  int error = 0;        // errno of a failed write, 0 if none
  std::string message;  // libpng's own reason otherwise
};

WriteState& StateOf(png_structp png) { return *static_cast<WriteState*>(png_get_io_ptr(png)); }

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  WriteState& state = StateOf(png);
  if (std::fwrite(data, 1, length, state.file) != length) {
    // errno may still be 0 after a short write; EIO keeps error nonzero, which is how WritePng
    // tells a file failure from libpng's own.
    state.error = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void FlushData(png_structp png) {
  WriteState& state = StateOf(png);
  if (std::fflush(state.file) != 0) {
    state.error = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void OnError(png_structp png, png_const_charp message) {
  WriteState* state = static_cast<WriteState*>(png_get_error_ptr(png));
  if (state->message.empty()) state->message = message;
  // libpng requires that its error handler does not return.
  png_longjmp(png, 1);
}

// With no handler given, libpng would print its warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::string WritePng(const std::string& path, std::span<const uint32_t> pixels, int width,
                     int height, int pitch, const std::string& shownName) {
  const std::string name = "'" + (shownName.empty() ? path : shownName) + "'";
  // The last row needs only width pixels: width 4, height 3 and pitch 10 take 10 * 2 + 4 = 24.
  if (width <= 0 || height <= 0 || pitch < width ||
      pixels.size() < static_cast<size_t>(pitch) * static_cast<size_t>(height - 1) +
                          static_cast<size_t>(width)) {
    return "image size does not match its pixels";
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return "cannot write " + name + ": " + std::strerror(errno);

  // Off the stack: the callbacks change it between setjmp and longjmp.
  const auto state = std::make_unique<WriteState>();
  state->file = file.get();
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, state.get(), &OnError, &OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return "out of memory writing " + name;
  }
  // Allocated before setjmp, so that a longjmp skips no destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "cannot write " + name + ": " +
           (state->error != 0 ? std::strerror(state->error) : state->message);
  }
  png_set_write_fn(png, state.get(), &WriteData, &FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int x = 0; x < width; ++x) {
      // Shifts make the order independent of the machine's: 0x00123456 is stored as 0x12, 0x34,
      // 0x56.
      row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>((src[x] >> 16) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>((src[x] >> 8) & 0xFF);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x] & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Bytes still in stdio's buffer can fail to reach the disk, so flush and close are both checked.
  if (std::fflush(file.get()) != 0) return "cannot write " + name + ": " + std::strerror(errno);
  // release keeps the unique_ptr from closing the file a second time.
  if (std::fclose(file.release()) != 0) {
    return "cannot write " + name + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace orvalune::png
