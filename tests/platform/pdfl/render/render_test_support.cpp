/*
 * Gives render tests what they need around a renderer: fixture paths, a temporary folder, a way to
 * find and run outside programs, and pictures to compare. A picture comes from a PNM file through
 * ReadPnm or from a padded buffer through FromBuffer. Both end as the same tightly packed Image,
 * so Crop, ShareDiffering and InkedPixels need not know its source.
 */
#include "render_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace pdfl::render::testing {

std::string FixturePath(const std::string& name) {
  return std::string(ORVANT_TEST_DATA_DIR) + "/platform/pdfl/render/data/" + name;
}

ScratchFolder::ScratchFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/render-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the characters
  // copied from the string come without the terminating null.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports file errors without throwing; an exception leaving a
  // destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

int Run(const std::string& command) {
  const int status = std::system(command.c_str());
  // system returns a wait status, not an exit code, so it has to be unpacked; a shell ended by a
  // signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Reads the next header number of a PNM file, skipping white space and comments.
bool ReadHeaderNumber(std::istream& in, int* value) {
  while (in) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> *value);
}

}  // namespace

Image ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  Image image;
  int max_value = 0;
  if ((magic != "P6" && magic != "P5") || !ReadHeaderNumber(in, &image.width) ||
      !ReadHeaderNumber(in, &image.height) || !ReadHeaderNumber(in, &max_value) || max_value != 255) {
    return {};
  }
  // Exactly one byte is skipped, because the first sample may itself have the value of a space or
  // line feed.
  in.get();  // the single white-space byte before the samples
  image.channels = magic == "P6" ? 3 : 1;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  if (!in) return {};
  return image;
}

Image FromBuffer(const std::vector<std::uint8_t>& buffer, const RenderRequest& request) {
  Image image;
  image.width = request.width;
  image.height = request.height;
  image.channels = request.format == PixelFormat::kRgb24 ? 3 : 1;
  const size_t stride = RowStride(request.width, request.format);
  const size_t row_bytes = static_cast<size_t>(image.width) * image.channels;
  for (int y = 0; y < image.height; ++y) {
    // Rows start a full stride apart but only their pixel bytes are kept. With 5 RGB pixels, row 2
    // starts at byte 32 and gives 15 bytes. The buffer must hold stride times height bytes.
    const auto row = buffer.begin() + static_cast<std::ptrdiff_t>(stride * y);
    image.pixels.insert(image.pixels.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return image;
}

Image Crop(const Image& image, int left, int top, int width, int height) {
  Image part;
  part.channels = image.channels;
  // The far edges are taken before left and top are clamped: left -5 with width 10 must end at 5,
  // and clamping first would move the end to 10.
  const int right = std::min(image.width, left + width);
  const int bottom = std::min(image.height, top + height);
  left = std::max(0, left);
  top = std::max(0, top);
  part.width = std::max(0, right - left);
  part.height = std::max(0, bottom - top);
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* row = image.At(left, y);
    part.pixels.insert(part.pixels.end(), row, row + static_cast<std::ptrdiff_t>(part.width) * part.channels);
  }
  return part;
}

double ShareDiffering(const Image& a, const Image& b, int threshold) {
  // Empty images score 1.0, so two failed reads cannot pass as equal pictures.
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])) > threshold) ++differing;
  }
  return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

int InkedPixels(const Image& image, int left, int top, int right, int bottom) {
  int inked = 0;
  for (int y = std::max(0, top); y < std::min(image.height, bottom); ++y) {
    for (int x = std::max(0, left); x < std::min(image.width, right); ++x) {
      const std::uint8_t* pixel = image.At(x, y);
      for (int c = 0; c < image.channels; ++c) {
        // One channel below 200 is enough, so pure yellow (255, 255, 0) counts and light grey at
        // 200 does not. The break keeps a pixel from being counted once per channel.
        if (pixel[c] < 200) {
          ++inked;
          break;
        }
      }
    }
  }
  return inked;
}

}  // namespace pdfl::render::testing
