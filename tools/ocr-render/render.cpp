/*
 * Draws synthetic test pages and records, while drawing, where everything landed. RenderLayout
 * sizes a white grey-scale page and picks a layout; Painter sets text, rules and pictures on it,
 * given in inches, and turns them by the tilt. Every pixel goes through Painter::Put, which also
 * grows the box of the item being drawn, so the truth follows the actual pixels and not the
 * intended geometry; table cells are the exception and are computed. WritePng and WriteTruth then
 * save the finished page and its record, and ReadTruth loads the regions back for scoring.
 */
#include "render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace ocr_render {
namespace {

const char* kText = "/usr/share/common-licenses/GPL-3";
const char* kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char* kSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// A box with right less than left is empty, and the first point replaces it. Otherwise the box is
// stretched to include the point, so its edges are inclusive.
void Grow(Box& b, int x, int y) {
  if (b.right < b.left) {
    b = Box{y, x, x, y};
    return;
  }
  b.top = std::min(b.top, y);
  b.bottom = std::max(b.bottom, y);
  b.left = std::min(b.left, x);
  b.right = std::max(b.right, x);
}

// `b` must not be empty: its two corners are added as points, which would stretch `into` to a
// place where nothing was drawn. Text checks for this before each call.
void Merge(Box& into, const Box& b) {
  Grow(into, b.left, b.top);
  Grow(into, b.right, b.bottom);
}

// Draws in layout inches on an upright page; the tilt turns every point
// about the page centre on its way to the pixels.
class Painter {
 public:
  // Takes the centre from the page's size, so the page must have its final dimensions before a
  // Painter is made.
  Painter(Page& page, double tilt) : page_(page) {
    const double a = tilt * 3.14159265358979323846 / 180.0;
    cos_ = std::cos(a);
    sin_ = std::sin(a);
    cx_ = page.width / 2.0;
    cy_ = page.height / 2.0;
  }
  ~Painter() {
    // Faces belong to the library and are released before it. After a Load that failed halfway,
    // faces_ holds just those that were opened.
    for (FT_Face f : faces_) FT_Done_Face(f);
    if (library_) FT_Done_FreeType(library_);
  }

  bool Load(std::string& error) {
    if (FT_Init_FreeType(&library_) != 0) {
      error = "FreeType does not start";
      return false;
    }
    // The order matters: faces_ is indexed by kBody and kHeading.
    for (const char* path : {kSerif, kSansBold}) {
      FT_Face face = nullptr;
      if (FT_New_Face(library_, path, 0, &face) != 0) {
        error = std::string("font missing: ") + path;
        return false;
      }
      faces_.push_back(face);
    }
    std::ifstream in(kText);
    if (!in) {
      error = std::string("text missing: ") + kText;
      return false;
    }
    std::string word;
    while (in >> word) words_.push_back(word);
    return !words_.empty();
  }

  // Sets words in lines between `left` and `right` from `top` (inches) until
  // `bottom`; the ink box of what was drawn grows `box`. Returns the next top.
  double Text(int faceIndex, double points, double left, double right, double top, double bottom, Box& box,
              int maxLines = 1 << 20, bool paragraphBreaks = true) {
    FT_Face face = faces_[faceIndex];
    const int dpi = page_.dpi;
    // FreeType takes sizes in 64ths of a point, so 11 points is passed as 704.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points * 64), dpi, dpi);
    const double lead = points * 1.3 / 72.0;
    // `base` is the baseline, one type size below the top. The loop compares only the baseline
    // with `bottom`, so the tails of letters may reach past it.
    double base = top + points / 72.0;
    int lines = 0;
    while (base <= bottom && lines < maxLines) {
      // Measure how many words fit.
      double width = 0;
      size_t n = 0;
      const double space = Advance(face, ' ');
      while (true) {
        // The modulo starts the text over when the words run out, so a page of any length can be
        // filled.
        const std::string& w = words_[(cursor_ + n) % words_.size()];
        double ww = 0;
        for (char ch : w) ww += Advance(face, ch);
        const double next = width + (n ? space : 0) + ww;
        // The first word is taken even if it is wider than the column. Without that, n would stay
        // 0 and cursor_ would not move on.
        if (n > 0 && next > (right - left) * dpi) break;
        width = next;
        ++n;
        if (n > 40) break;
      }
      // The pen runs along the upright baseline in pixels; Glyph does the turning for each
      // character.
      double pen = left * dpi;
      Box line;
      for (size_t i = 0; i < n; ++i) {
        const std::string& w = words_[(cursor_ + i) % words_.size()];
        for (char ch : w) {
          Box glyph;
          pen += Glyph(face, ch, pen, base * dpi, glyph);
          // A character that left no counted ink, for instance one wholly off the page, is not
          // recorded, though the pen has moved on.
          if (glyph.right < glyph.left) continue;
          page_.characters.push_back(glyph);
          // Pushed together with its box, because WriteTruth pairs the two lists by index.
          page_.characterCodes.push_back(ch);
          Merge(line, glyph);
        }
        pen += space;
      }
      if (line.right >= line.left) {
        page_.lines.push_back(line);
        Merge(box, line);
      }
      // Kept between calls, so the next block goes on with the text where this one stopped.
      cursor_ += n;
      ++lines;
      base += lead;
      // Every ninth line ends a paragraph with a blank line.
      if (paragraphBreaks && lines % 9 == 0) base += lead;
    }
    // Takes off what was added to get from the top to the first baseline, so the value can be
    // passed as the `top` of a following call.
    return base - points / 72.0;
  }

  // A black outline `t` inches thick inside the rectangle.
  void Frame(double top, double left, double right, double bottom, double t) {
    // The frame's ink goes into a box that is thrown away, so a frame never becomes a truth
    // region. The strips overlap at the corners, which does no harm as Put keeps the darker value.
    Box none;
    Rect(top, left, right, top + t, 0, false, none);
    Rect(bottom - t, left, right, bottom, 0, false, none);
    Rect(top, left, left + t, bottom, 0, false, none);
    Rect(top, right - t, right, bottom, 0, false, none);
  }

  // The pixel box that holds the rectangle (inches) once turned.
  Box Mapped(double top, double left, double right, double bottom) const {
    Box box;
    const int d = page_.dpi;
    for (double x : {left * d, right * d})
      for (double y : {top * d, bottom * d}) {
        double px, py;
        Map(x, y, px, py);
        Grow(box, static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
      }
    return box;
  }

  // A filled rectangle in inches, `level` grey (or a gradient picture with
  // a light disc when `picture`).
  void Rect(double top, double left, double right, double bottom, uint8_t level, bool picture, Box& box) {
    const int d = page_.dpi;
    const double t = top * d, l = left * d, r = right * d, b = bottom * d;
    // Bounds of the four turned corners. Each pixel inside them is turned back and tested against
    // the upright rectangle, which leaves no holes; turning source points forward could skip
    // pixels.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (double x : {l, r})
      for (double y : {t, b}) {
        double px, py;
        Map(x, y, px, py);
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
    for (int y = std::max(0, static_cast<int>(minY)); y <= std::min(page_.height - 1, static_cast<int>(maxY) + 1); ++y)
      for (int x = std::max(0, static_cast<int>(minX)); x <= std::min(page_.width - 1, static_cast<int>(maxX) + 1);
           ++x) {
        double ux, uy;
        Unmap(x + 0.5, y + 0.5, ux, uy);
        // The left and top edges belong to the rectangle, the right and bottom ones do not, so two
        // that touch do not share a pixel centre.
        if (ux < l || ux >= r || uy < t || uy >= b) continue;
        uint8_t v = level;
        if (picture) {
          const double fx = (ux - l) / (r - l), fy = (uy - t) / (b - t);
          // A dark photograph: a gradient with a lighter disc, all of it ink.
          v = static_cast<uint8_t>(30 + 70 * fx * fy);
          // Measured in fractions of the sides, so the disc has a radius of about 0.245 of each
          // side and is an ellipse unless the picture is square.
          const double dx = fx - 0.5, dy = fy - 0.5;
          if (dx * dx + dy * dy < 0.06) v = 110;
        }
        Put(x, y, v, box);
      }
  }

 private:
  double Advance(FT_Face face, char ch) {
    // The transform stays set on the face. Clearing it here gives the advance along the upright
    // baseline even after Glyph has turned the face.
    FT_Set_Transform(face, nullptr, nullptr);
    // The cast keeps bytes from 128 up from becoming negative character codes.
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT) != 0) return 0;
    return face->glyph->advance.x / 64.0;
  }

  double Glyph(FT_Face face, char ch, double x, double y, Box& box) {
    // Has to come first: Advance resets the transform and loads over the glyph slot that the
    // rendering below fills.
    const double advance = Advance(face, ch);
    FT_Matrix m;
    // 65536 stands for 1.0 in FreeType's 16.16 format. FreeType's y axis points up and the page's
    // points down, so the signs of the sine differ from those in Map while both turn the same way.
    m.xx = static_cast<FT_Fixed>(cos_ * 65536);
    m.xy = static_cast<FT_Fixed>(-sin_ * 65536);
    m.yx = static_cast<FT_Fixed>(sin_ * 65536);
    m.yy = static_cast<FT_Fixed>(cos_ * 65536);
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0) return advance;
    const FT_GlyphSlot g = face->glyph;
    double px, py;
    Map(x, y, px, py);
    // The origin is rounded to a whole pixel. The bitmap's left offset is added to it, and its top
    // offset, which counts upwards, is subtracted.
    const int ox = static_cast<int>(std::lround(px)), oy = static_cast<int>(std::lround(py));
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        // Rows are stepped by the pitch, since they can be padded beyond the width.
        const uint8_t cover = g->bitmap.buffer[row * g->bitmap.pitch + col];
        // Faint edge pixels are drawn but do not grow the box. Coverage 128 gives grey 127 and
        // counts; coverage 100 gives 155 and does not. WritePng's mono mode splits at the same
        // place, so counted glyph pixels come out black there.
        if (cover < 128) {
          if (cover) Put(ox + g->bitmap_left + col, oy - g->bitmap_top + row, 255 - cover, box, false);
          continue;
        }
        Put(ox + g->bitmap_left + static_cast<int>(col), oy - g->bitmap_top + static_cast<int>(row), 255 - cover, box);
      }
    return advance;
  }

  void Put(int x, int y, uint8_t v, Box& box, bool counts = true) {
    if (x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
    uint8_t& p = page_.grey[static_cast<size_t>(y) * page_.width + x];
    // The darker value wins, so overlapping shapes never lighten each other. Pixels off the page
    // have returned already and so do not grow the box.
    p = std::min(p, v);
    if (counts) Grow(box, x, y);
  }

  // A positive tilt turns the page anticlockwise: a point right of the centre gets a smaller y,
  // which is higher up. Unmap is the exact inverse, so a change of sign in one needs the same in
  // the other.
  void Map(double x, double y, double& px, double& py) const {
    px = cx_ + (x - cx_) * cos_ + (y - cy_) * sin_;
    py = cy_ - (x - cx_) * sin_ + (y - cy_) * cos_;
  }
  void Unmap(double px, double py, double& x, double& y) const {
    x = cx_ + (px - cx_) * cos_ - (py - cy_) * sin_;
    y = cy_ + (px - cx_) * sin_ + (py - cy_) * cos_;
  }

  // Held by reference, so the page must outlive the Painter.
  Page& page_;
  double cos_ = 1, sin_ = 0, cx_ = 0, cy_ = 0;
  FT_Library library_ = nullptr;
  std::vector<FT_Face> faces_;
  std::vector<std::string> words_;
  size_t cursor_ = 0;
};

enum { kBody = 0, kHeading = 1 };

// A 3 x 3 table below a paragraph; the rulings `rule` inches thick.
void DrawTable(Painter& p, Page& page, const std::string& layout, double rule,
               const std::function<void(Box)>& text) {
  // The paragraph is passed to `text` first and gets reading order 0.
  Box b, none;
  p.Text(kBody, 11, 1.0, 7.5, 1.0, 2.6, b);
  text(b);
  const double xs[] = {1.0, 3.0, 5.0, 7.0}, ys[] = {3.2, 3.8, 4.4, 5.0};
  const bool open = layout == "table-open", header = layout == "table-header";
  Box grid;
  for (int j = 0; j < 4; ++j) {
    // The open table has a top rule only; its columns are still ruled over the full height.
    if (open && j > 0) break;
    // Runs one rule thickness past xs[3], to the outer edge of the last column rule, so the corner
    // is closed.
    p.Rect(ys[j], xs[0], xs[3] + rule, ys[j] + rule, 0, false, grid);
  }
  for (int i = 0; i < 4; ++i) {
    if (header && i == 1) {  // this column rule starts below the header
      p.Rect(ys[1], xs[i], xs[i] + rule, ys[3] + rule, 0, false, grid);
      continue;
    }
    p.Rect(ys[0], xs[i], xs[i] + rule, ys[3] + rule, 0, false, grid);
  }
  // The table's truth box is the ink of its rulings alone.
  page.regions.push_back({Kind::kTable, grid, 0});
  const double half = rule / 2;
  auto cell = [&](double top, double left, double right, double bottom, int columnSpan) {
    Box words;
    // The ink box is dropped, so cell text makes no text region, but Text still records its line
    // and characters on the page.
    p.Text(kBody, 10, left + 0.12, right - 0.1, top + 0.15, bottom - 0.1, words, 1, false);
    // Cell edges lie on the middle of the rulings, so neighbouring cells share an edge. With a
    // 3-pixel rule the shift is 1.5 pixels.
    page.cells.push_back({p.Mapped(top + half, left + half, right + half, bottom + half), columnSpan, 1});
  };
  if (open) {
    for (int i = 0; i < 3; ++i) cell(ys[0], xs[i], xs[i + 1], ys[3], 1);
    return;
  }
  for (int j = 0; j < 3; ++j) {
    if (header && j == 0) {
      // Covers the first two columns, matching the column rule left out of the header row above.
      cell(ys[0], xs[0], xs[2], ys[1], 2);
      cell(ys[0], xs[2], xs[3], ys[1], 1);
      continue;
    }
    for (int i = 0; i < 3; ++i) cell(ys[j], xs[i], xs[i + 1], ys[j + 1], 1);
  }
}

}  // namespace

// A name added here needs its own branch in RenderLayout: the last branch there takes whatever is
// left and draws the footnotes page.
const std::vector<std::string>& LayoutNames() {
  static const std::vector<std::string> names = {"one-column", "two-column", "picture", "framed", "rules", "footnotes"};
  return names;
}

// Names starting with "table-" go to DrawTable, which draws the full grid unless the name is one
// it treats specially.
const std::vector<std::string>& TableLayoutNames() {
  static const std::vector<std::string> names = {"table-grid",   "table-header", "table-open", "table-thin",
                                                 "table-skewed", "box",          "specks"};
  return names;
}

bool RenderLayout(const std::string& layout, int dpi, double tilt, Page& page, std::string& error) {
  const auto& tables = TableLayoutNames();
  if (std::find(LayoutNames().begin(), LayoutNames().end(), layout) == LayoutNames().end() &&
      std::find(tables.begin(), tables.end(), layout) == tables.end()) {
    error = "unknown layout: " + layout;
    return false;
  }
  if (dpi < 50 || dpi > 1200) {
    error = "resolution out of range (50..1200)";
    return false;
  }
  // Clears what an earlier rendering left. The size and the white paper must be in place before
  // the Painter below reads them.
  page = Page();
  page.dpi = dpi;
  // Truncates: 75 dpi gives 637 pixels, not 637.5.
  page.width = static_cast<int>(8.5 * dpi);
  page.height = 11 * dpi;
  page.grey.assign(static_cast<size_t>(page.width) * page.height, 255);
  Painter p(page, layout == "table-skewed" ? tilt + 1.0 : tilt);
  if (!p.Load(error)) return false;
  int order = 0;
  // Only text regions are numbered, in the order they are reported, so the order of these calls is
  // the true reading order. Pictures and tables carry 0.
  auto text = [&](Box b) { page.regions.push_back({Kind::kText, b, order++}); };
  auto picture = [&](Box b) { page.regions.push_back({Kind::kPicture, b, 0}); };
  Box b, c, none;
  if (layout.rfind("table-", 0) == 0) {
    // Thickness over dpi is a number of pixels: one for the thin table, three for the others, at
    // any resolution.
    DrawTable(p, page, layout, (layout == "table-thin" ? 1.0 : 3.0) / dpi, text);
  } else if (layout == "box") {
    p.Frame(2.0, 1.5, 7.0, 5.0, 3.0 / dpi);
    p.Text(kBody, 11, 1.9, 6.6, 2.4, 4.6, b);
    text(b);
  } else if (layout == "specks") {
    p.Text(kBody, 11, 1.0, 7.5, 1.0, 4.0, b);
    text(b);
    // Twelve dots of about two pixels, at three heights in turn. They are left out of the truth,
    // so a region found on them matches nothing in it.
    for (int k = 0; k < 12; ++k) {
      const double x = 1.5 + 0.4 * k, y = 5.5 + 0.3 * (k % 3);
      p.Rect(y, x, x + 2.0 / dpi, y + 2.0 / dpi, 0, false, none);
    }
  } else if (layout == "one-column") {
    p.Text(kBody, 11, 1.0, 7.5, 1.0, 9.6, b);
    text(b);
    // Text grows the box it is given, so without this reset the footer's region would span the
    // body as well.
    b = Box();
    p.Text(kBody, 9, 3.6, 4.9, 10.2, 10.4, b, 1, false);  // a running footer
    text(b);
  } else if (layout == "two-column") {
    p.Text(kHeading, 20, 1.0, 7.5, 1.0, 1.4, b, 1, false);
    text(b);
    b = Box();
    p.Text(kBody, 10, 1.0, 4.05, 1.9, 9.8, b);
    // Continues the words of the left column, and keeps its ink in `c` so that the columns become
    // separate regions.
    p.Text(kBody, 10, 4.45, 7.5, 1.9, 9.8, c);
    text(b);
    text(c);
  } else if (layout == "picture") {
    p.Text(kBody, 11, 1.0, 7.5, 1.0, 3.4, b);
    text(b);
    b = Box();
    p.Rect(3.9, 2.0, 6.5, 6.6, 0, true, b);
    picture(b);
    b = Box();
    p.Text(kBody, 11, 1.0, 7.5, 7.1, 9.8, b);
    text(b);
  } else if (layout == "framed") {
    p.Frame(0.8, 0.8, 7.7, 10.2, 3.0 / 300);  // a 3-pixel line at 300 dpi
    p.Text(kBody, 11, 1.2, 7.3, 1.2, 9.8, b);
    text(b);
  } else if (layout == "rules") {
    double top = 1.0;
    for (int i = 0; i < 3; ++i) {
      b = Box();
      // The first block holds 12 lines of about 0.199 inch and returns 3.38. The rule is then
      // drawn at 3.68 and the next block starts at 3.98.
      top = p.Text(kBody, 11, 1.0, 7.5, top, top + 2.4, b, 1 << 20, false);
      text(b);
      if (i < 2) p.Rect(top + 0.3, 1.0, 7.5, top + 0.3 + 4.0 / 300, 0, false, none);
      top += 0.6;
    }
  } else {                                               // footnotes
    p.Text(kBody, 9, 3.0, 5.5, 0.55, 0.7, b, 1, false);  // a running head
    text(b);
    b = Box();
    p.Text(kBody, 11, 1.0, 7.5, 1.1, 8.5, b);
    text(b);
    p.Rect(9.0, 1.0, 3.0, 9.0 + 3.0 / 300, 0, false, none);
    b = Box();
    p.Text(kBody, 8, 1.0, 7.5, 9.2, 9.9, b, 1 << 20, false);
    text(b);
  }
  return true;
}

bool WritePng(const Page& page, const std::string& mode, const std::string& path, std::string& error) {
  if (mode != "grey" && mode != "colour" && mode != "mono") {
    error = "unknown mode: " + mode;
    return false;
  }
  // Constants, so that the jump back from a libpng error leaves them intact.
  const int type = mode == "colour" ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  const int depth = mode == "mono" ? 1 : 8;
  const int channels = mode == "colour" ? 3 : 1;
  // Written under a temporary name and renamed at the end, so `path` does not show a half-written
  // image.
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here with a non-zero value, which
  // leads into this clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::remove(temp.c_str());
    error = "PNG encoding failed";
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, page.width, page.height, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // PNG stores the resolution in pixels per metre: 300 dpi becomes 11811.
  const png_uint_32 ppm = static_cast<png_uint_32>(std::lround(page.dpi / 0.0254));
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(page.width) * channels);
  for (int y = 0; y < page.height; ++y) {
    const uint8_t* g = page.grey.data() + static_cast<size_t>(y) * page.width;
    if (depth == 1) {
      // The bits are ORed in, so those of the previous row have to be cleared first.
      std::fill(row.begin(), row.end(), 0);
      // A set bit is white, and the leftmost pixel is the highest bit: pixel 10 sets 0x20 in byte
      // 1.
      for (int x = 0; x < page.width; ++x)
        if (g[x] >= 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    } else if (channels == 3) {
      // Dark blue ink on cream paper.
      for (int x = 0; x < page.width; ++x) {
        // Blends each channel from ink at grey 0, (20, 30, 90), to paper at 255, (250, 244, 228).
        const double v = g[x] / 255.0;
        row[3 * x] = static_cast<uint8_t>(20 + v * (250 - 20));
        row[3 * x + 1] = static_cast<uint8_t>(30 + v * (244 - 30));
        row[3 * x + 2] = static_cast<uint8_t>(90 + v * (228 - 90));
      }
    } else {
      std::copy(g, g + page.width, row.begin());
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  if (!closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteTruth(const Page& page, const std::string& path, std::string& error) {
  const std::string temp = path + ".part";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(temp);
    out << "kind\ttop\tleft\tright\tbottom\torder\n";
    auto row = [&](const char* kind, const Box& b, int number) {
      out << kind << '\t' << b.top << '\t' << b.left << '\t' << b.right << '\t' << b.bottom << '\t' << number << '\n';
    };
    for (const TruthRegion& r : page.regions)
      row(r.kind == Kind::kText ? "text" : r.kind == Kind::kPicture ? "picture" : "table", r.box, r.order);
    for (const TruthCell& c : page.cells) {
      // Cells have two numbers after the box, the column and row spans, where the other rows have
      // one.
      out << "cell\t" << c.box.top << '\t' << c.box.left << '\t' << c.box.right << '\t' << c.box.bottom << '\t'
          << c.columnSpan << '\t' << c.rowSpan << '\n';
    }
    for (size_t i = 0; i < page.lines.size(); ++i) row("line", page.lines[i], static_cast<int>(i));
    // The last column is the character's code as a number, so 'A' is written as 65.
    for (size_t i = 0; i < page.characters.size(); ++i)
      row("char", page.characters[i], static_cast<unsigned char>(page.characterCodes[i]));
    if (!out.flush()) {
      error = "cannot write " + path;
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// `regions` is emptied once the file is open. A bad line stops the reading and leaves the regions
// read before it.
bool ReadTruth(const std::string& path, std::vector<TruthRegion>& regions, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  regions.clear();
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind;
    TruthRegion r;
    const bool read =
        static_cast<bool>(fields >> kind >> r.box.top >> r.box.left >> r.box.right >> r.box.bottom >> r.order);
    // Rows of the finer kinds are skipped, but only if their numbers parse; a damaged one is an
    // error like any other. A cell's row span stays unread.
    if (read && (kind == "line" || kind == "char" || kind == "cell")) continue;
    if (!read || (kind != "text" && kind != "picture" && kind != "table")) {
      error = "bad truth line: " + line;
      return false;
    }
    r.kind = kind == "text" ? Kind::kText : kind == "picture" ? Kind::kPicture : Kind::kTable;
    regions.push_back(r);
  }
  return true;
}

}  // namespace ocr_render
