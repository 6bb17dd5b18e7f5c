/*
 * Reads a PDF through qpdf, keeps each page's rotation and media-limited crop box, and can write
 * the document out again without encryption and with a flat page tree. The constructor tries the
 * password candidates in turn and fills the members only after the file and its pages have been
 * read, so they all describe the same attempt. WriteCleanCopy changes the held document in place
 * and matches the stored crop boxes to pages by their order.
 */
#include "qpdf_document.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <exception>
#include <vector>

#include "pdfl/render/render_error.h"

namespace pdfl::render::internal {

namespace {

std::optional<PageBox> ReadBox(QPDFObjectHandle box) {
  if (!box.isRectangle()) return std::nullopt;
  const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
  // The corners may be given in either order: [612 792 0 0] becomes left 0, bottom 0, right 612,
  // top 792.
  return PageBox{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                 std::max(r.lly, r.ury)};
}

// Crop box limited to the media box; an empty overlap stays empty (zero size).
PageBox Intersect(const PageBox& crop, const PageBox& media) {
  PageBox box{std::max(crop.left, media.left), std::max(crop.bottom, media.bottom),
              std::min(crop.right, media.right), std::min(crop.top, media.top)};
  // A crop from 700 to 800 on a media box from 0 to 612 gives left 700 and right 612; raising
  // right to 700 makes the width 0 instead of negative.
  box.right = std::max(box.right, box.left);
  box.top = std::max(box.top, box.bottom);
  return box;
}

int NormalisedRotate(QPDFObjectHandle rotate) {
  if (!rotate.isInteger()) return 0;
  // The remainder keeps the sign of a negative angle, so a turn is added: -90 becomes 270, and 450
  // becomes 90.
  const long long turned = ((rotate.getIntValue() % 360) + 360) % 360;
  // Angles that aren't quarter turns, such as 45, count as unrotated.
  return turned % 90 == 0 ? static_cast<int>(turned) : 0;
}

QpdfPage ReadPage(QPDFPageObjectHelper& page) {
  QpdfPage result;
  result.rotate = NormalisedRotate(page.getAttribute("/Rotate", false));
  // Without a readable media box the crop box stays unset, even if the page has a /CropBox.
  if (const std::optional<PageBox> media = ReadBox(page.getMediaBox())) {
    const std::optional<PageBox> crop = ReadBox(page.getCropBox());
    result.crop_box = crop ? Intersect(*crop, *media) : *media;
  }
  return result;
}

}  // namespace

QpdfDocument::QpdfDocument(const std::string& path, const std::string& password) : path_(path) {
  // A password typed in one encoding may have been stored in another (UTF-8
  // against PDFDocEncoding or Windows-1252): try the likely re-encodings too.
  std::vector<std::string> candidates{password};
  if (!password.empty()) {
    for (const std::string& other : QUtil::possible_repaired_encodings(password)) {
      // The password as given is already first in the list, so it isn't tried twice.
      if (other != password) candidates.push_back(other);
    }
  }
  for (const std::string& candidate : candidates) {
    try {
      // Each attempt gets a new QPDF, so nothing carries over from a failed one.
      auto qpdf = std::make_unique<QPDF>();
      qpdf->setSuppressWarnings(true);
      qpdf->processFile(path.c_str(), candidate.empty() ? nullptr : candidate.c_str());
      std::vector<QpdfPage> pages;
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*qpdf).getAllPages()) {
        pages.push_back(ReadPage(page));
      }
      // Reached only when every page was read without an exception.
      qpdf_ = std::move(qpdf);
      pages_ = std::move(pages);
      password_ = candidate;
      return;
    } catch (const QPDFExc& e) {
      // Only a wrong password moves on to the next candidate; any other failure ends the search.
      // When all candidates are refused, the loop runs out and kBadPassword is thrown.
      if (e.getErrorCode() == qpdf_e_password) continue;
      throw RenderError(RenderErrorCode::kOpenFailed,
                        "Cannot open " + path + " as a PDF document: " + e.getMessageDetail());
    } catch (const std::exception& e) {
      throw RenderError(RenderErrorCode::kOpenFailed, "Cannot open " + path + " as a PDF document: " + e.what());
    }
  }
  throw RenderError(RenderErrorCode::kBadPassword, "The password does not open " + path);
}

QpdfDocument::~QpdfDocument() = default;

void QpdfDocument::WriteCleanCopy(const std::string& destination) {
  try {
    // A flat page tree whose /Count is the number of pages it holds (a
    // broken tree is where readers most often disagree on the pages), and
    // crop boxes already limited to their media boxes, which not every
    // reader does the same way.
    qpdf_->pushInheritedAttributesToPage();
    QPDFObjectHandle tree = qpdf_->getRoot().getKey("/Pages");
    std::vector<QPDFObjectHandle> kids;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*qpdf_).getAllPages()) {
      QPDFObjectHandle object = page.getObjectHandle();
      // The page now hangs directly from the root node, so values it inherited from nodes in
      // between must already have been pushed down to it.
      object.replaceKey("/Parent", tree);
      // kids.size() is the index of the current page, as each page is appended at the end of its
      // turn.
      if (kids.size() < pages_.size() && pages_[kids.size()].crop_box) {
        const PageBox& box = *pages_[kids.size()].crop_box;
        object.replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                          box.left, box.bottom, box.right, box.top)));
      }
      kids.push_back(object);
    }
    tree.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
    QPDFWriter writer(*qpdf_, destination.c_str());
    // Open reads the copy with an empty password, which depends on this.
    writer.setPreserveEncryption(false);
    writer.write();
  } catch (const std::exception& e) {
    throw RenderError(RenderErrorCode::kOpenFailed,
                      "Cannot write a repaired copy of " + path_ + ": " + e.what());
  }
}

}  // namespace pdfl::render::internal
