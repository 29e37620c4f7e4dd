#pragma once
// The options every small helper program answers before it reads its arguments.
#include <cstdio>
#include <cstring>

namespace plat {

// --help or -h prints `usage` on the standard output and answers 0; any other argument that
// begins with '-' is an unknown option: its name and `usage` go to the standard error and the
// answer is 2. -1 when the program goes on with its arguments (nothing has been written then).
inline int HelperOptions(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "unknown option: %s\n%s", argv[i], usage);
      return 2;
    }
  }
  return -1;
}

}  // namespace plat
