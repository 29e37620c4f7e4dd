// libFuzzer target: the text form reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "toy_schema.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ToyModel m(Quiet);
  STEPreadText(reinterpret_cast<const char*>(data), size, "fuzz.stp", &toySchema, size % 2 == 0);
  DumpModel(&m);  // walks every list and reference that was read
  return 0;
}
