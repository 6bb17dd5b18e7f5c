/*
 * Ties the option fields of each output format to named registry values. Each Exchange hands the
 * helper a value name and the address of the field that goes with it, in a fixed list; no
 * direction is chosen here, so whether a field is read or written rests with the helper passed in.
 * The strings are the stored names: changing one leaves a value saved under the old name unused.
 */
#include "app/other_format_options.h"

namespace app {

void HtmlOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Auto Rotate Page Html", &auto_rotate);
  registry.ExchangeDword(u"Show Html", &show);
  registry.ExchangeDword(u"Html Export Option", &export_option);
  // This name carries no format, unlike the three above, so it must stay unique if formats share a
  // key.
  registry.ExchangeDword(u"BkImage", &background_image);
}

void RtfOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Auto Rotate Page Rtf", &auto_rotate);
  registry.ExchangeDword(u"Perform OCR Rtf", &perform_ocr);
  registry.ExchangeDword(u"Show Rtf", &show);
  registry.ExchangeDword(u"Rtf Export Option", &export_option);
}

void JpegOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Show Jpeg", &show);
  registry.ExchangeDword(u"Jpeg Level", &level);
  registry.ExchangeDword(u"Progressive", &progressive);
  // Only the string reaches the registry, so its spelling may differ from the field's: Grayscale
  // here goes with grey_scale.
  registry.ExchangeDword(u"Grayscale", &grey_scale);
  registry.ExchangeDword(u"Disable Color Subsampling", &disable_color_subsampling);
  registry.ExchangeDword(u"Optimized", &optimized);
  registry.ExchangeDword(u"Jpeg Resolution", &resolution);
}

void PowerPointOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Ppt Orientation", &orientation);
  registry.ExchangeDword(u"Ppt Mouse Click", &on_mouse_click);
  registry.ExchangeDword(u"Ppt Auto After", &automatically_after);
  registry.ExchangeDword(u"Ppt Show", &show);
  registry.ExchangeDword(u"Ppt Color", &color);
  registry.ExchangeDword(u"Ppt Time", &time);
}

void TiffOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Show Tiff", &show);
  registry.ExchangeDword(u"Tiff Level", &level);
  registry.ExchangeDword(u"Tiff Resolution", &resolution);
  registry.ExchangeDword(u"Multi-Page TIFF", &multi_page);
}

void ExcelOptions::Exchange(CRegistryHelper& registry) {
  registry.ExchangeDword(u"Show Excel", &show);
  registry.ExchangeDword(u"Excel Export Sheet", &export_sheet);
  registry.ExchangeDword(u"Excel Line Up Tables", &line_up_tables);
  registry.ExchangeDword(u"Excel Keep Images", &keep_images);
  registry.ExchangeDword(u"Excel Keep Content", &keep_content);
  registry.ExchangeDword(u"Excel Perform OCR", &perform_ocr);
}

}  // namespace app
