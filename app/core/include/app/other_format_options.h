// Option records of output formats this converter does not offer: each has
// its defaults and names its registry values, so that settings written by a
// version that offered them keep their meaning. Nothing loads or saves them
// today.
#pragma once

#include "app/registry_helper.h"

namespace app {

struct HtmlOptions {
  int show = 1;
  int export_option = 0;
  int background_image = 1;
  int auto_rotate = 1;
  void Exchange(CRegistryHelper& registry);
};

struct RtfOptions {
  int show = 0;
  int export_option = 1;
  int auto_rotate = 1;
  int perform_ocr = 0;
  void Exchange(CRegistryHelper& registry);
};

struct JpegOptions {
  int show = 1;
  int resolution = 2;
  int level = 6;
  int progressive = 0;
  int grey_scale = 0;
  int disable_color_subsampling = 0;
  int optimized = 0;
  void Exchange(CRegistryHelper& registry);
};

struct PowerPointOptions {
  int show = 1;
  int orientation = 0;
  int on_mouse_click = 1;
  int automatically_after = 0;
  int color = 0;
  int time = 1;
  void Exchange(CRegistryHelper& registry);
};

struct TiffOptions {
  int show = 1;
  int resolution = 2;
  int level = 2;
  int multi_page = 0;
  void Exchange(CRegistryHelper& registry);
};

struct ExcelOptions {
  int show = 1;
  int export_sheet = 1;
  int line_up_tables = 0;
  int keep_images = 1;
  int keep_content = 1;
  int perform_ocr = 0;
  void Exchange(CRegistryHelper& registry);
};

}  // namespace app
