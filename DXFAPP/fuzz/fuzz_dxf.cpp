// libFuzzer target: any bytes as a drawing through the reader, the filtered copy, the reader
// again on the copy, and the extraction into a plan.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cadora/dxf_reader.h"
#include "cadora/filter.h"
#include "cadora/plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  cadora::FilterSettings filter;
  // The first byte, when there is one, picks a filter so that the rejecting path is reached.
  if (size > 0 && (data[0] & 1)) {
    filter.Flag(0) = 1;
    filter.Flag(7) = 1;
    filter.Flag(8) = 1;
    filter.Flag(16) = 1;
  }
  filter.scale = size > 1 && (data[1] & 1) ? 1 : 1000;
  cadora::DxfReader reader;
  reader.ResetBlocks(true);
  reader.ParseSections(text);
  std::string copy;
  cadora::DrawingCheck check;
  cadora::WriteFilteredCopy(reader, text, filter, copy, &check);
  reader.FreeLayers();
  reader.ResetBlocks(true);
  reader.ParseSections(copy);
  cadora::PlanDocument doc;
  const double perMetre = cadora::UnitsPerMetre(check.insunits);
  cadora::ExtractEntities(reader, doc, filter, perMetre > 0 ? perMetre : filter.scale);
  // No line of the plan has an end that is undefined or beyond the limit, in either coordinate.
  for (const cadora::PlanLine* l : doc.drawing.Lines())
    for (double v : {l->p0->x, l->p0->y, l->p1->x, l->p1->y})
      if (!(std::fabs(v) <= cadora::kFarLimit)) __builtin_trap();
  return 0;
}
