// libFuzzer target: the XML form reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "toy_schema.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ToyModel m(Quiet);
  STEPreadXmlText(reinterpret_cast<const char*>(data), size, "fuzz.xml", &toySchema);
  DumpModel(&m);
  return 0;
}
