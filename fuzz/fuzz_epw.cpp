// Fuzz target: the EPW import (data and definition files, then the conversion).
#include "fuzz_support.h"
#include "qorn5/epw_import.h"
#include "qorn5/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    return true;
  }();
  (void)once;
  const std::filesystem::path epw = fuzz::WriteFile("year.epw", fuzz::Bytes(data, size));
  ImportEpw(epw.string(), 0);
  return 0;
}
