/*
 * Reads a whole image file into memory, tells its format by the first bytes and decodes it into
 * colour numbers. ReadImage opens a stream over the bytes, compares them with the two signatures,
 * rewinds and hands the stream to the PNG or the PGM decoder. Both decoders check the size in the
 * header before they allocate the pixels. Problems with the contents end in kBadRequest through
 * FailFormat, and errors of the stream go through FailRead with their errno. The path is passed
 * along just for the messages.
 */
#include "ImageReading.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "data/Files.h"
#include "display/Failure.h"
#include "tools/files/FileAccess.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 2> kPgmSignature{'P', '5'};

std::string SystemMessage(int error) { return std::generic_category().message(error); }

// The file itself was read by ReadFileBytes; what fails here is reading its bytes from memory.
[[noreturn]] void FailRead(const fs::path& path, int error) {
  Fail(FailureCodeForErrno(error), path.string() + ": cannot read: " + SystemMessage(error));
}

[[noreturn]] void FailFormat(const fs::path& path, const std::string& what) {
  Fail(kBadRequest, path.string() + ": " + what);
}

struct FileCloser {
  // unique_ptr does not call its deleter for a null pointer, so fclose gets an open stream here.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct PngImageFree {
  png_image* png;
  // Runs on each way out of DecodePng, including a failure between the begin and the finish call,
  // when libpng still holds its read state.
  ~PngImageFree() { png_image_free(png); }
};

void CheckReadSize(const fs::path& path, std::uint64_t width, std::uint64_t height) {
  // A zero side is refused by itself since its product would pass the limit. Each side is compared
  // with the limit before the multiplication, so the product is at most the square of the limit.
  if (width == 0 || height == 0 || width > kLargestImagePixels || height > kLargestImagePixels ||
      width * height > kLargestImagePixels) {
    FailFormat(path, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                         " is empty or larger than the tools handle");
  }
}

IndexedImage DecodePng(std::FILE* file, const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  // Declared before the read begins so that a failed begin is covered as well.
  const PngImageFree release{&png};
  if (!png_image_begin_read_from_stdio(&png, file)) FailFormat(path, std::string("not a readable PNG: ") + png.message);
  // Up to here png.format describes the file. The test must come before the format is overwritten
  // below with the one wanted for output.
  if ((png.format & PNG_FORMAT_FLAG_COLORMAP) == 0)
    FailFormat(path, "not an indexed PNG (colour numbers need a palette)");
  CheckReadSize(path, png.width, png.height);
  IndexedImage image{.width = static_cast<int>(png.width), .height = static_cast<int>(png.height), .pixels = {}};
  // One byte a pixel, since the output is an index into the colour map. The cast makes the product
  // a size_t instead of a 32-bit number.
  image.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  // The file's own palette is read as a colour map; a palette file's indices come through as they are.
  png.format = PNG_FORMAT_RGBA_COLORMAP;
  // The size macro uses png.format, so the format must be set first. With RGBA an entry takes 4
  // bytes: 16 entries need 64.
  std::vector<std::uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(png));
  // No background colour is given: libpng needs one when it has to remove transparency, and the
  // RGBA map keeps it. The stride equals the width because rows are packed without padding.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(png.width),
                             colourMap.data())) {
    FailFormat(path, std::string("damaged PNG: ") + png.message);
  }
  return image;
}

// Takes an int so that EOF can be passed straight from fgetc; it counts as no blank.
bool IsPgmBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A header number of a PGM: blanks and # comments before it.
std::uint64_t ReadPgmNumber(std::FILE* file, const fs::path& path) {
  int c = std::fgetc(file);
  for (;;) {
    // Stops on the line's end, which the next turn skips as a blank. At the end of the file both
    // loops stop and the digit test below fails.
    if (c == '#') {
      while (c != '\n' && c != EOF) c = std::fgetc(file);
    } else if (IsPgmBlank(c)) {
      c = std::fgetc(file);
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') FailFormat(path, "malformed PGM header");
  std::uint64_t value = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(file)) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so a long run of digits stops soon after it passes the limit,
    // before it could overflow the value.
    if (value > kLargestImagePixels) FailFormat(path, "PGM header number too large");
  }
  // The one blank after the last number is part of the header; the pixels follow it.
  if (!IsPgmBlank(c)) FailFormat(path, "malformed PGM header");
  // Just one blank has been taken. In "15\n" followed by a pixel of value 10, the second 10 stays
  // in the stream as a pixel.
  return value;
}

IndexedImage DecodePgm(std::FILE* file, const fs::path& path) {
  if (std::fseek(file, 2, SEEK_SET) != 0) FailRead(path, errno);  // past "P5"
  // This blank is required, so "P51 1" does not pass as width 1. A comment may follow it but not
  // replace it.
  if (!IsPgmBlank(std::fgetc(file))) FailFormat(path, "malformed PGM header");
  const std::uint64_t width = ReadPgmNumber(file, path);
  const std::uint64_t height = ReadPgmNumber(file, path);
  const std::uint64_t largest = ReadPgmNumber(file, path);
  // Must precede the resize, or a short file with a huge header would make the test allocate that
  // much.
  CheckReadSize(path, width, height);
  if (largest == 0 || largest > 255) FailFormat(path, "a PGM of more than one byte a pixel");
  IndexedImage image{.width = static_cast<int>(width), .height = static_cast<int>(height), .pixels = {}};
  image.pixels.resize(width * height);
  if (std::fread(image.pixels.data(), 1, image.pixels.size(), file) != image.pixels.size()) {
    // A short read has two causes: an error of the stream keeps its errno, while a plain end of
    // file means the pixels are missing.
    if (std::ferror(file)) FailRead(path, errno);
    FailFormat(path, "PGM shorter than its " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return image;
}

}  // namespace

IndexedImage ReadImage(const std::filesystem::path& path) {
  // Read whole through the tools' one reader of files (regular files only, of a bounded size), then
  // decoded from memory.
  std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  // fmemopen may refuse a size of zero, so an empty file gets its format failure before that.
  if (bytes.empty()) FailFormat(path, "neither an indexed PNG nor a P5 PGM (an empty file)");
  // The stream reads from the vector without copying it. The vector is declared first and so is
  // destroyed after the stream is closed.
  const FileHandle file(::fmemopen(bytes.data(), bytes.size(), "rb"));
  if (!file) FailRead(path, errno);
  std::array<std::uint8_t, 8> magic{};
  const std::size_t got = std::fread(magic.data(), 1, magic.size(), file.get());
  if (std::ferror(file.get())) FailRead(path, errno);
  const auto starts = [&](std::span<const std::uint8_t> signature) {
    // The count is compared first because a file may be shorter than 8 bytes. A file of just "P5"
    // still counts as a PGM here and then fails on its header.
    return got >= signature.size() && std::equal(signature.begin(), signature.end(), magic.begin());
  };
  if (starts(kPngSignature)) {
    // The signature has been consumed by the comparison, and libpng expects to read it itself.
    // Rewinding also clears the end-of-file mark that a short file has set.
    std::rewind(file.get());
    return DecodePng(file.get(), path);
  }
  if (starts(kPgmSignature)) {
    std::rewind(file.get());
    return DecodePgm(file.get(), path);
  }
  FailFormat(path, "neither an indexed PNG nor a P5 PGM");
}

}  // namespace vorn
