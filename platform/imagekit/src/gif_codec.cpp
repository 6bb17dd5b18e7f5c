// GIF through giflib: the first frame on decoding, one frame on encoding.

#include <algorithm>
#include <cstring>
#include <memory>

#include "byte_reader.h"
#include "gif_library.h"
#include "image_access.h"
#include "imagekit/octree_quantizer.h"

namespace imagekit::internal {
namespace {

// giflib's functions once a call has made sure they loaded.
const GifLibrary& GifLib() { return *Gif(); }

// giflib's read callback. Near the end of the data it returns fewer bytes than asked for, down to
// 0, which giflib takes as a failed read, so truncated files end in an error and not an overrun.
int ReadData(GifFileType* gif, GifByteType* out, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), r->size - r->pos);
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// giflib's write callback: UserData is the output vector given to EOpen, and the full count tells
// giflib that the write succeeded.
int WriteData(GifFileType* gif, const GifByteType* in, int count) {
  static_cast<std::vector<std::uint8_t>*>(gif->UserData)->insert(
      static_cast<std::vector<std::uint8_t>*>(gif->UserData)->end(), in, in + count);
  return count;
}

// Closes the decoder on every return path of DecodeGif, early failures included.
struct DecoderCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    GifLib().DCloseFile(g, &error);
  }
};

// Reads the image rows of the current frame, in interlaced order when the frame says so.
bool ReadFrame(GifFileType* gif, Image& img) {
  // Size of the frame, not of the logical screen. The caller has created img with these dimensions
  // at 8 bits, so a decoded line fits a row.
  const int width = gif->Image.Width, height = gif->Image.Height;
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  auto readRow = [&](int y) {
    if (GifLib().DGetLine(gif, line.data(), width) == GIF_ERROR) return false;
    std::memcpy(img.Row(y), line.data(), line.size());
    return true;
  };
  if (gif->Image.Interlace) {
    // Lines arrive in four passes. With height 10 they belong to rows 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static const int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < height; y += kStep[pass])
        if (!readRow(y)) return false;
  } else {
    for (int y = 0; y < height; ++y)
      if (!readRow(y)) return false;
  }
  return true;
}

}  // namespace

// Walks the records up to the first image, remembering a transparent index met on the way, and
// returns as soon as that frame is decoded. out is assigned only on success.
bool DecodeGif(const std::uint8_t* data, std::size_t size, Image& out) {
  if (!Gif()) return false;
  // Declared before the gif handle so that it outlives it: giflib keeps its address as UserData.
  Reader reader{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, DecoderCloser> gif(GifLib().DOpen(&reader, ReadData, &error));
  if (!gif) return false;
  int transparentIndex = -1;
  for (;;) {
    GifRecordType record;
    if (GifLib().DGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (GifLib().DGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
      // Graphic control block: [size 4][flags][delay lo][delay hi][transparent index].
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparentIndex = block[4];
      // The remaining sub-blocks have to be read through to the null block before the next record
      // can be asked for.
      while (block)
        if (GifLib().DGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (GifLib().DGetImageDesc(gif.get()) == GIF_ERROR) return false;
    // A frame's own colour map takes precedence over the file's global one; with neither, the
    // indices have no meaning and decoding fails.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !SizeAcceptable(gif->Image.Width, gif->Image.Height)) return false;
    Image img;
    if (!img.Create(gif->Image.Width, gif->Image.Height, 8)) return false;
    if (!ReadFrame(gif.get(), img)) return false;
    std::vector<Rgb> palette;
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
      palette.push_back(Rgb::Of(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    img.SetPalette(palette);  // also clears indices beyond the map
    // An index beyond the colour map is ignored and the image stays without a transparent colour.
    if (transparentIndex >= 0 && static_cast<std::size_t>(transparentIndex) < palette.size())
      img.SetTransColor(palette[static_cast<std::size_t>(transparentIndex)]);
    out = std::move(img);
    return true;
  }
}

// Writes one full-size frame with a global colour map, reducing a copy first when needed, so
// source is never changed. Any failure after the output is opened leaves out empty.
bool EncodeGif(const Image& source, std::vector<std::uint8_t>& out) {
  if (!Gif()) return false;
  // GIF holds at most 256 colours: deeper images are reduced first.
  Image reduced;
  const Image* img = &source;
  if (source.Bpp() > 8) {
    reduced = source;
    if (!reduced.QuantizeOctree(256, 7)) return false;
    img = &reduced;
  }
  const std::vector<Rgb>& palette = img->Palette();
  // giflib accepts only power-of-two map sizes: 5 colours need a map of 8, and the unused entries
  // are filled with a default colour.
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
  ColorMapObject* map = GifLib().MakeMapObject(mapSize, nullptr);
  if (!map) return false;
  for (int i = 0; i < mapSize; ++i) {
    const Rgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : Rgb{};
    map->Colors[i] = GifColorType{c.red, c.green, c.blue};
  }
  int transparentIndex = -1;
  // GIF marks transparency by index, so the first palette entry equal to the transparent colour is
  // used. Without a match no control block is written.
  if (const auto trans = img->TransColor())
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i].SameColour(*trans)) {
        transparentIndex = static_cast<int>(i);
        break;
      }

  out.clear();
  int error = 0;
  GifFileType* gif = GifLib().EOpen(&out, WriteData, &error);
  if (!gif) {
    GifLib().FreeMapObject(map);
    return false;
  }
  // Graphic control blocks belong to GIF89a. The version goes out with the screen descriptor, so
  // it must be chosen before that call.
  GifLib().ESetGifVersion(gif, true);
  bool ok = GifLib().EPutScreenDesc(gif, img->Width(), img->Height(), 8, 0, map) != GIF_ERROR;
  // The control block applies to the image that follows, so it has to precede the image
  // descriptor.
  if (ok && transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparentIndex;
    GifByteType block[4];
    const std::size_t length = GifLib().EGCBToExtension(&gcb, block);
    ok = GifLib().EPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) != GIF_ERROR;
  }
  ok = ok && GifLib().EPutImageDesc(gif, 0, 0, img->Width(), img->Height(), false, nullptr) != GIF_ERROR;
  std::vector<GifPixelType> line(static_cast<std::size_t>(img->Width()));
  for (int y = 0; ok && y < img->Height(); ++y) {
    for (int x = 0; x < img->Width(); ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(img->GetPixelIndex(x, y));
    ok = GifLib().EPutLine(gif, line.data(), img->Width()) != GIF_ERROR;
  }
  // Closed even after a failure, to release the encoder. Closing also writes the trailer, so an
  // error here spoils the file too.
  if (GifLib().ECloseFile(gif, &error) == GIF_ERROR) ok = false;
  // EPutScreenDesc made its own copy of the map, so this one is still ours to free.
  GifLib().FreeMapObject(map);
  if (!ok) out.clear();
  return ok;
}

}  // namespace imagekit::internal
