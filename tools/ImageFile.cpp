/*
 * Turns pictures of colour numbers into PNG or PGM bytes and back, and takes such pictures from a
 * page or a surface. ImageFormatTable ties a format to its encoder, signature and decoder:
 * EncodeImage finds the row by format, while ReadImage finds it by the file's first bytes.
 * Encoding yields a complete byte vector before WriteImageBytes touches the destination, and
 * reading decodes from a whole copy in memory. Errors leave through Fail, and on the reading side
 * destructors release the libpng state and the stream on the way out.
 */
#include "tools/ImageFile.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "data/Files.h"
#include "display/Failure.h"
#include "display/TextPicture.h"
#include "tools/FileAccess.h"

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

// Holds the rule that the encoders and ScaleImage rely on: both sides positive and exactly width x
// height pixels, so 320 x 200 needs 64000. The signs are tested first, since a negative side would
// become a huge size_t in the product.
void CheckImage(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    Fail(kBadRequest, "an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                          " cannot hold " + std::to_string(image.pixels.size()) + " pixels");
  }
}

// The palette and the entry count go unused; the parameters are there so that both encoders fit
// the same table column.
std::vector<std::uint8_t> EncodePgm(const IndexedImage& image, std::span<const Rgb, 16>, std::size_t) {
  const std::string header = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  return bytes;
}

std::vector<std::uint8_t> EncodePng(const IndexedImage& image, std::span<const Rgb, 16> palette,
                                    std::size_t paletteEntries) {
  const std::uint8_t largest = *std::max_element(image.pixels.begin(), image.pixels.end());
  if (largest >= palette.size()) {
    Fail(kBadRequest, "colour number " + std::to_string(largest) + " has no palette entry");
  }
  // A count given by the caller wins, cut to the 16 palette colours; with 0 the count follows the
  // pixels. A largest colour number of 3 gives 4 entries and 5 gives 16, while an explicit count
  // of 4 with a largest number of 5 is refused below.
  const std::size_t entries = paletteEntries != 0 ? std::min(paletteEntries, palette.size())
                              : largest < 4       ? 4
                                                  : palette.size();
  if (largest >= entries) Fail(kBadRequest, "colour number " + std::to_string(largest) + " has no palette entry");
  std::array<std::uint8_t, 3 * 16> colourMap{};
  for (std::size_t i = 0; i < entries; ++i) {
    colourMap[3 * i] = palette[i].r;
    colourMap[3 * i + 1] = palette[i].g;
    colourMap[3 * i + 2] = palette[i].b;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(entries);
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> bytes;
  // The first call only measures and the second fills the buffer. If either fails, size ends as 0,
  // the one mark of failure tested afterwards. The row stride is image.width because a pixel is
  // one byte.
  if (png_image_write_get_memory_size(png, size, 0, image.pixels.data(), image.width, colourMap.data())) {
    bytes.resize(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), image.width, colourMap.data())) {
      size = 0;
    }
  }
  if (size == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    Fail(kBadRequest, "cannot encode a PNG: " + message);
  }
  bytes.resize(size);
  return bytes;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Releases what libpng holds for the png_image however DecodePng ends, a thrown Failure included.
// Declare it after the png_image it points to, so that it is destroyed first.
struct PngImageFree {
  png_image* png;
  ~PngImageFree() { png_image_free(png); }
};

void CheckReadSize(const fs::path& path, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > kLargestImagePixels || height > kLargestImagePixels ||
      width * height > kLargestImagePixels) {
    FailFormat(path, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                         " is empty or larger than the tools handle");
  }
}

IndexedImage DecodePng(std::FILE* file, const fs::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  const PngImageFree release{&png};
  if (!png_image_begin_read_from_stdio(&png, file)) FailFormat(path, std::string("not a readable PNG: ") + png.message);
  // Must come before png.format is overwritten below, while it still describes the file.
  if ((png.format & PNG_FORMAT_FLAG_COLORMAP) == 0)
    FailFormat(path, "not an indexed PNG (colour numbers need a palette)");
  // Checked before the pixels are allocated, so a header with absurd sides cannot ask for that
  // much memory.
  CheckReadSize(path, png.width, png.height);
  IndexedImage image{.width = static_cast<int>(png.width), .height = static_cast<int>(png.height), .pixels = {}};
  image.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  // The file's own palette is read as a colour map; a palette file's indices come through as they are.
  png.format = PNG_FORMAT_RGBA_COLORMAP;
  // The macro works from png.format and the entry count, so the format has to be set first. libpng
  // needs the map to finish reading, but only the indices are returned.
  std::vector<std::uint8_t> colourMap(PNG_IMAGE_COLORMAP_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), static_cast<png_int_32>(png.width),
                             colourMap.data())) {
    FailFormat(path, std::string("damaged PNG: ") + png.message);
  }
  return image;
}

bool IsPgmBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A header number of a PGM: blanks and # comments before it.
std::uint64_t ReadPgmNumber(std::FILE* file, const fs::path& path) {
  int c = std::fgetc(file);
  for (;;) {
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
  // The loop also takes the character after the last digit out of the file. With "320 200" the
  // first call consumes the space too, and the next call starts at the 2.
  for (; c >= '0' && c <= '9'; c = std::fgetc(file)) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested at each digit, so a long run of digits is refused as soon as it passes the limit
    // instead of wrapping round.
    if (value > kLargestImagePixels) FailFormat(path, "PGM header number too large");
  }
  // The one blank after the last number is part of the header; the pixels follow it.
  if (!IsPgmBlank(c)) FailFormat(path, "malformed PGM header");
  return value;
}

IndexedImage DecodePgm(std::FILE* file, const fs::path& path) {
  if (std::fseek(file, 2, SEEK_SET) != 0) FailRead(path, errno);  // past "P5"
  // Without this blank, "P5320 200" would pass as a width of 320.
  if (!IsPgmBlank(std::fgetc(file))) FailFormat(path, "malformed PGM header");
  const std::uint64_t width = ReadPgmNumber(file, path);
  const std::uint64_t height = ReadPgmNumber(file, path);
  const std::uint64_t largest = ReadPgmNumber(file, path);
  CheckReadSize(path, width, height);
  // PGM stores two bytes a pixel once the largest value is above 255, and the read below takes
  // one. The value has no other use: pixels are not rescaled to it.
  if (largest == 0 || largest > 255) FailFormat(path, "a PGM of more than one byte a pixel");
  IndexedImage image{.width = static_cast<int>(width), .height = static_cast<int>(height), .pixels = {}};
  image.pixels.resize(width * height);
  if (std::fread(image.pixels.data(), 1, image.pixels.size(), file) != image.pixels.size()) {
    // A short count can mean an error or simply the end of the data; ferror tells them apart.
    if (std::ferror(file)) FailRead(path, errno);
    FailFormat(path, "PGM shorter than its " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return image;
}

}  // namespace

IndexedImage PageImage(const PageColours& page) { return {kScreenWidth, kScreenHeight, {page.begin(), page.end()}}; }

ScreenImage CaptureScreen(const Surface& surface) {
  const auto shown = std::make_unique<ShownPicture>();
  TakeShownPicture(surface, *shown);
  // A surface outside the graphics modes is paired with Ega16 as the mode for its palette.
  return {{shown->width, shown->height, {shown->colours.begin(), shown->colours.end()}},
          IsGraphicsMode(surface.mode) ? surface.mode : DisplayMode::Ega16};
}

IndexedImage ScaleImage(const IndexedImage& image, int factor) { return ScaleImage(image, factor, factor); }

IndexedImage ScaleImage(const IndexedImage& image, int xFactor, int yFactor) {
  CheckImage(image);
  if (xFactor < 1 || yFactor < 1) {
    Fail(kBadRequest, "scale " + std::to_string(std::min(xFactor, yFactor)) + " is not 1 or more");
  }
  const auto width = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(xFactor);
  const auto height = static_cast<std::uint64_t>(image.height) * static_cast<std::uint64_t>(yFactor);
  // The sides are multiplied up in 64 bits, and each is held to the limit by itself before their
  // product is looked at.
  if (width > kLargestImagePixels || height > kLargestImagePixels || width * height > kLargestImagePixels) {
    Fail(kBadRequest, "scale " + std::to_string(xFactor) + " makes an image larger than the tools handle");
  }
  IndexedImage scaled{.width = static_cast<int>(width), .height = static_cast<int>(height), .pixels = {}};
  scaled.pixels.reserve(width * height);
  const auto factorSize = static_cast<std::size_t>(xFactor);
  // A source row is widened once and the finished row is then repeated. The row 1 2 with xFactor 3
  // and yFactor 2 comes out as 1 1 1 2 2 2, twice.
  for (int y = 0; y < image.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    const std::size_t rowStart = scaled.pixels.size();
    for (auto pixel = row; pixel != row + image.width; ++pixel)
      scaled.pixels.insert(scaled.pixels.end(), factorSize, *pixel);
    for (int copy = 1; copy < yFactor; ++copy) {
      scaled.pixels.insert(scaled.pixels.end(), scaled.pixels.begin() + static_cast<std::ptrdiff_t>(rowStart),
                           scaled.pixels.begin() + static_cast<std::ptrdiff_t>(rowStart + width));
    }
  }
  return scaled;
}

std::vector<std::uint8_t> EncodeImage(const IndexedImage& image, std::span<const Rgb, 16> palette, ImageFormat format,
                                      std::size_t paletteEntries) {
  CheckImage(image);
  return FindImageFormat(format).encode(image, palette, paletteEntries);
}

void WriteImageBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (path != kStandardStream) {
    WriteFileAtomically(path, bytes);
    return;
  }
  // The flush is part of the test because fwrite may only have filled the stdio buffer; a full
  // disk can show first at the flush.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    // Kept at once, since building the message may change errno.
    const int error = errno;
    Fail(kDeviceIo, "standard output: " + SystemMessage(error));
  }
}

void WriteImage(const std::filesystem::path& path, const IndexedImage& image, std::span<const Rgb, 16> palette,
                ImageFormat format, std::size_t paletteEntries) {
  // Encoding finishes before the path is used, so an image that cannot be encoded leaves an
  // existing file as it was.
  WriteImageBytes(path, EncodeImage(image, palette, format, paletteEntries));
}

IndexedImage ReadImage(const std::filesystem::path& path) {
  // Read whole through the tools' one reader of files (regular files only, of a bounded size), then
  // decoded from memory.
  std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  if (bytes.empty()) FailFormat(path, "neither an indexed PNG nor a P5 PGM (an empty file)");
  // The stream reads straight from bytes without owning them, so bytes must be declared first and
  // outlive it.
  const FileHandle file(::fmemopen(bytes.data(), bytes.size(), "rb"));
  if (!file) FailRead(path, errno);
  // Room for the longer of the two signatures. A shorter file gives a smaller got, and a signature
  // longer than got is then not compared.
  std::array<std::uint8_t, 8> magic{};
  const std::size_t got = std::fread(magic.data(), 1, magic.size(), file.get());
  if (std::ferror(file.get())) FailRead(path, errno);
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    if (got >= entry.magic.size() && std::equal(entry.magic.begin(), entry.magic.end(), magic.begin())) {
      // The PNG decoder needs the signature again, so the stream goes back to its start.
      std::rewind(file.get());
      return entry.decode(file.get(), path);
    }
  }
  FailFormat(path, "neither an indexed PNG nor a P5 PGM");
}

// A signature added here may have at most the 8 bytes that ReadImage fetches, or it will not be
// matched.
const std::array<ImageFormatEntry, 2> ImageFormatTable{{
    {ImageFormat::Png, "png", ".png", "indexed, the mode's palette", true, EncodePng, kPngSignature, DecodePng},
    // A PGM holds colour numbers one to a pixel, for comparing pictures pixel by pixel.
    {ImageFormat::Pgm, "pgm", ".pgm", "colour numbers", false, EncodePgm, kPgmSignature, DecodePgm},
}};

const ImageFormatEntry& FindImageFormat(ImageFormat format) {
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    // Found by value, so the order of the rows need not follow the enum.
    if (entry.format == format) return entry;
  }
  Fail(kBadRequest, "no image format " + std::to_string(static_cast<int>(format)));
}

std::optional<ImageFormat> FindImageFormatNamed(std::string_view name) {
  for (const ImageFormatEntry& entry : ImageFormatTable) {
    // The match is exact, case included. An unknown name gives an empty optional, not a Failure as
    // in FindImageFormat, so the caller decides what to say.
    if (entry.name == name) return entry.format;
  }
  return std::nullopt;
}

}  // namespace vorn
