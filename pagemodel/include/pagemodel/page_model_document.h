// What the page model and the layout passes read of the document: the output
// type, the layout options and the statistics counters the passes raise.
// The converter's document derives from it; tests use it directly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "sink/output_format.h"

namespace pagemodel {

using sink::kOutputEpub;
using sink::kOutputHtml;
using sink::kOutputMobi;
using sink::kOutputNone;
using sink::kOutputPrint;
using sink::kOutputRtf;
using sink::kOutputSpreadsheet;
using sink::kOutputText;
using sink::kOutputWord;

class PageModelDocument {
 public:
  virtual ~PageModelDocument() = default;

  // A sink::OutputFormat.
  int GetOutputType() const { return outputType_; }
  void SetOutputType(int type) { outputType_ = type; }
  // 0 on the EPUB and Mobi road; 2 disables the rule and hidden-object passes.
  int GetLayoutMode() const { return layoutMode_; }
  void SetLayoutMode(int mode) { layoutMode_ = mode; }
  bool GetHiddenObjectOption() const { return hiddenObjects_; }
  void SetHiddenObjectOption(bool on) { hiddenObjects_ = on; }

  // Diagnostic counters, by name; only a few are read back (the scanned-page
  // test of the page analysis).
  // Counted in the inner loops of the layout passes: a name already counted
  // is found without making a string.
  void CountStatistic(std::string_view name, int amount = 1) {
    auto it = statistics_.find(name);
    if (it == statistics_.end()) it = statistics_.emplace(std::string(name), 0).first;
    it->second += amount;
  }
  int GetStatistic(std::string_view name) const {
    auto it = statistics_.find(name);
    return it == statistics_.end() ? 0 : it->second;
  }
  const std::map<std::string, int, std::less<>>& GetStatistics() const { return statistics_; }
  void ResetStatistics() { statistics_.clear(); }

 private:
  int outputType_ = kOutputEpub;
  int layoutMode_ = 0;
  bool hiddenObjects_ = false;
  std::map<std::string, int, std::less<>> statistics_;
};

// Raises a counter when there is a document to count in.
inline void CountStatistic(PageModelDocument* doc, std::string_view name, int amount = 1) {
  if (doc) doc->CountStatistic(name, amount);
}

}  // namespace pagemodel
