/*
 * Supplies a table probe that finds no tables: components go straight to the others list, framed
 * ones get -1, and one shared stateless instance serves every caller.
 */
#include "ocr/segment/table_probe.h"

namespace ocr {
namespace {

class NothingProbe : public TableProbe {
 public:
  int32_t ProbeComponent(OLocalizePageTask&, RectList& others, TableList&, const ORect& r, ORect&, uint8_t) override {
    others.push_back(r);
    return 0;
  }
  int32_t ProbeFramedComponent(OLocalizePageTask&, TableList&, const ORect&, ORect&) override { return -1; }
  void HandOver(RegionTable*, PageRegion*) override {}  // it makes none
};

}  // namespace

TableProbe& NoTableProbe() {
  static NothingProbe probe;
  return probe;
}

}  // namespace ocr
