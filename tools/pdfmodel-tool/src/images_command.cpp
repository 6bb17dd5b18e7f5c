// images: every image the pages draw (in forms and marked content too), as
// PNG files named img-PAGE-NUMBER.png, the samples turned into grey or RGB
// through the /Decode array and, for Indexed images, the colour table.
// Stencil masks keep their bits as stored, a set bit black, and CMYK becomes
// RGB by the plain formula, so the output compares with pdfimages -png.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/pde.h"
#include "png_file.h"

namespace {

// Reads one unsigned sample from a packed row; index counts samples, not pixels. 16-bit samples
// have their high byte first. Smaller ones are packed from the top bit down: for index 5 at 2
// bits, bit is 10 and shift is 4, so the result is row[1] >> 4 & 3.
int Sample(const std::vector<ASUns8>& row, int index, int bits) {
  switch (bits) {
    case 16: return row[static_cast<std::size_t>(index) * 2] << 8 | row[static_cast<std::size_t>(index) * 2 + 1];
    case 8: return row[static_cast<std::size_t>(index)];
    default: {
      const int bit = index * bits;
      const int shift = 8 - bits - bit % 8;
      return row[static_cast<std::size_t>(bit / 8)] >> shift & ((1 << bits) - 1);
    }
  }
}

// Device values 0..1 as the output's samples (8 or 16 bits).
int Scale(double v, int depth) {
  const double max = depth == 16 ? 65535.0 : 255.0;
  // Values outside 0..1 are clamped before scaling, so the result fits the depth: 0.5 at 8 bits is
  // 127.5 and rounds to 128.
  return static_cast<int>(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * max));
}

// Fills out with the image's size, format and pixels, or returns false with the reason in *why
// when the colour space has an unsupported number of components. Library calls in here can also
// raise an error, which the caller handles.
bool Convert(PDEImage image, PngImage* out, std::string* why) {
  PDEImageAttrs attrs;
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  const bool mask = attrs.flags & kPDEImageIsMask;
  // A mask is not asked for a colour space; it counts as one component under the family name
  // "mask".
  PDEColorSpace space = mask ? nullptr : PDEImageGetColorSpace(image);
  const std::string family = space ? ASAtomGetString(PDEColorSpaceGetName(space)) : "mask";
  const int comps = space ? PDEColorSpaceGetNumComps(space) : 1;
  const int bits = attrs.bitsPerComponent;
  std::vector<ASUns8> table;
  int tableComps = 0;
  if (family == "Indexed") {
    PDEColorSpace base = PDEColorSpaceGetBase(space);
    tableComps = base ? PDEColorSpaceGetNumComps(base) : 0;
    // The palette's colours are copied straight to the output, so the base must be grey or
    // three-component. A missing base counts as 0 and is refused too.
    if (tableComps != 1 && tableComps != 3) {
      *why = "indexed over a base of " + std::to_string(tableComps) + " components";
      return false;
    }
    // Room for 256 entries whatever the palette's real length, so an index clamped to 0..255 stays
    // inside the table.
    table.resize(static_cast<std::size_t>(256 * tableComps));
    PDEColorSpaceGetCTable(space, table.data(), static_cast<ASInt32>(table.size()));
  } else if (comps != 1 && comps != 3 && comps != 4) {
    *why = family + " with " + std::to_string(comps) + " components";
    return false;
  }
  out->width = attrs.width;
  out->height = attrs.height;
  // An Indexed image has one component per pixel but takes its channels from the base. Four
  // components come out as three.
  out->channels = family == "Indexed" ? tableComps : comps == 1 ? 1 : 3;
  // Palette entries are bytes, so Indexed output stays at 8 bits; samples of fewer than 8 bits are
  // widened to 8.
  out->bitDepth = bits == 16 && family != "Indexed" ? 16 : 8;
  // Rows are padded to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(attrs.width) * comps * bits + 7) / 8;
  std::vector<ASUns8> data(static_cast<std::size_t>(PDEImageGetDataLen(image)));
  PDEImageGetData(image, 0, data.data(), static_cast<ASInt32>(data.size()));
  const int maxRaw = (1 << bits) - 1;
  double decode[2 * 4];
  for (int c = 0; c < 4; ++c) {
    decode[2 * c] = 0;
    // The default range maps an Indexed sample to itself, so the decoded value is the palette
    // index; other samples map to 0..1.
    decode[2 * c + 1] = family == "Indexed" ? maxRaw : 1;
  }
  // At most four pairs are taken, which is what decode holds. A pair of 1 and 0 inverts the
  // component.
  if ((attrs.flags & kPDEImageHaveDecode) && !mask)
    for (int i = 0; i < 2 * std::min(comps, 4); ++i) decode[i] = ASFixedToFloat(attrs.decode[i]);
  const int bytesOut = out->bitDepth / 8;
  out->pixels.assign(static_cast<std::size_t>(out->width) * out->height * out->channels * bytesOut, 0);
  std::vector<ASUns8> row(rowBytes + 2);
  std::size_t o = 0;
  auto put = [&](int value) {
    // High byte first, the order PNG uses for 16-bit samples.
    if (bytesOut == 2) out->pixels[o++] = static_cast<std::uint8_t>(value >> 8);
    out->pixels[o++] = static_cast<std::uint8_t>(value);
  };
  for (int y = 0; y < attrs.height; ++y) {
    std::memcpy(row.data(), data.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    for (int x = 0; x < attrs.width; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (int c = 0; c < comps && c < 4; ++c) {
        const int raw = Sample(row, x * comps + c, bits);
        // Linear between the two ends of the pair: a 4-bit 5 with the range 0 to 1 gives 5 / 15,
        // about 0.333; with the range 1 to 0 it gives about 0.667.
        v[c] = decode[2 * c] + raw * (decode[2 * c + 1] - decode[2 * c]) / maxRaw;
      }
      if (mask) {
        // Stencil bits as stored, a set bit black (as pdfimages writes them).
        put(Sample(row, x, 1) ? 0 : 255);
      } else if (family == "Indexed") {
        // A Decode array can send the index outside the palette or between two entries, hence the
        // rounding and the clamp.
        const int index = std::max(0, std::min(255, static_cast<int>(std::lround(v[0]))));
        for (int c = 0; c < tableComps; ++c) put(table[static_cast<std::size_t>(index * tableComps + c)]);
      } else if (comps == 4) {
        // Each ink is combined with black: cyan 0.2 and black 0.5 give red 0.8 * 0.5 = 0.4,
        // written as 102.
        for (int c = 0; c < 3; ++c) put(Scale((1 - v[c]) * (1 - v[3]), 8));
      } else {
        for (int c = 0; c < comps; ++c) put(Scale(v[c], out->bitDepth));
      }
    }
  }
  return true;
}

// Walks page content in drawing order, descending into forms and containers, and writes each image
// it meets. One walker serves the whole document, so the image number and the failure count run on
// across pages.
class ImageWalker {
 public:
  ImageWalker(std::string folder) : folder_(std::move(folder)) {}
  void Content(PDEContent content, int page) {
    for (ASInt32 i = 0; i < PDEContentGetNumElems(content); ++i) {
      PDEElement e = PDEContentGetElem(content, i);
      switch (PDEObjectGetType(e)) {
        case kPDEImage: Image((PDEImage)e, page); break;
        case kPDEForm: {
          PDEContent inner = PDEFormGetContent((PDEForm)e);
          Content(inner, page);
          // Released only after the recursive walk, which still uses the form's elements.
          PDERelease((PDEObject)inner);
          break;
        }
        case kPDEContainer: Content(PDEContainerGetContent((PDEContainer)e), page); break;
        default: break;
      }
    }
  }
  int failures() const { return failures_; }

 private:
  void Image(PDEImage image, int page) {
    char name[64];
    // The number starts at 0, does not restart on a new page and rises even when the image is then
    // skipped, so a gap marks a failure. The eighth image, on page 3, is img-003-007.png.
    std::snprintf(name, sizeof name, "img-%03d-%03d.png", page, count_++);
    const std::string path = folder_ + "/" + name;
    PngImage png;
    std::string why;
    // A library error raised while converting ends only this image: the handler reports and counts
    // it, and the walk goes on.
    DURING
      if (!Convert(image, &png, &why)) {
        std::fprintf(stderr, "%s: skipped (%s)\n", name, why.c_str());
        ++failures_;
        return;
      }
    HANDLER
      std::fprintf(stderr, "%s: %s\n", name, pdfl::CurrentErrorMessage().c_str());
      ++failures_;
      return;
    END_HANDLER
    if (!WritePng(path, png)) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      ++failures_;
      return;
    }
    std::printf("%s %dx%d\n", name, png.width, png.height);
  }

  std::string folder_;
  int count_ = 0;
  int failures_ = 0;
};

}  // namespace

int RunImages(ToolDocument& doc, const std::string& outputFolder) {
  struct stat info {};
  // The folder must already exist; it is not created.
  if (::stat(outputFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "pdfmodel-tool: %s is not a folder\n", outputFolder.c_str());
    return 1;
  }
  ImageWalker walker(outputFolder);
  for (ASInt32 i = 0; i < PDDocGetNumPages(doc.doc()); ++i) {
    PDPage page = PDDocAcquirePage(doc.doc(), i);
    PDEContent content = PDPageAcquirePDEContent(page, 0);
    walker.Content(content, i + 1);
    // The content is given back before the page it came from.
    PDPageReleasePDEContent(page, 0);
    PDPageRelease(page);
  }
  // One failed image is enough for status 1, though the other images have still been written.
  return walker.failures() ? 1 : 0;
}
