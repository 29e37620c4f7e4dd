// Fuzz target: the weather conversion, a definition and its data file. The input holds the
// definition, a line "--", then the data.
#include "fuzz_support.h"
#include "qorn5/convert.h"
#include "qorn5/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    return true;
  }();
  (void)once;
  std::string_view definition, rows;
  fuzz::Split(fuzz::Bytes(data, size), definition, rows);
  fuzz::WriteFile("data.dat", rows);
  // The definition names its data file on its first line; a bare name is found beside it.
  const std::filesystem::path wdf = fuzz::WriteFile("year.wdf", definition);
  ConvertWeather(wdf.string(), 0);
  return 0;
}
