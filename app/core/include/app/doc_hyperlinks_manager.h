// Prepares a Word document for printing so that the printed pages still
// show where its hyperlinks are: through Word automation every hyperlink's
// text gets a colour found nowhere else in the document (its marker), one
// character of every bookmark a hyperlink points to gets a marker of its
// own, and the marked document is saved as an intermediate document in the
// temporary folder. The input document is never changed: Word closes it
// without saving. One HyperlinkInfo record ties each marker to its link.
//
// Automation failures never leave the manager: they are logged and give an
// empty path (print the document itself) or, where the marking can do
// without a part, are logged and passed over.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/convert_task.h"
#include "app/hyperlink_info.h"
#include "app/path_buffer.h"
#include "dispatch/dispatch.h"

namespace app {

class CDocHyperlinksManager {
 public:
  explicit CDocHyperlinksManager(const std::atomic<bool>* stop = &IsStopRequested()) : stop_(stop) {}

  // The intermediate document ("__XXXXXXXX__.doc" in the temporary folder,
  // owned by the caller from then on), or an empty path when the document
  // has no hyperlinks, Word fails or a stop was requested; in that case no
  // intermediate document is left behind.
  PathBuffer GetHyperlinksFromDoc(const PathBuffer& path);
  const std::vector<HyperlinkInfo>& GetHyperlinksInfo();
  // The number of hyperlinks Word reported (records can be more: a link
  // whose characters differ in colour gives one record per character).
  int GetCount();

  // A colour not in `used`, appended to it.
  static std::int32_t PickUniqueColor(std::vector<std::int32_t>& used);

 private:
  struct Extraction;
  void CollectColors(Extraction& x);
  void MarkHyperlink(Extraction& x, int index);
  void MarkBookmarkTarget(Extraction& x, size_t entry, HyperlinkInfo& record);
  void CheckStop() const;

  const std::atomic<bool>* stop_;
  int count_ = 0;
  std::vector<HyperlinkInfo> records_;
};

}  // namespace app
