// libFuzzer target: the model file probe on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "koda/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) size = 65536;
  ModelFileInfo info;
  ProbeFileBuffer(reinterpret_cast<const char*>(data), static_cast<int>(size), &info);
  // Every text field must stay terminated inside its bounds.
  if (std::strlen(info.producer) >= sizeof info.producer || std::strlen(info.note) >= sizeof info.note ||
      std::strlen(info.description) >= sizeof info.description)
    __builtin_trap();
  return 0;
}
