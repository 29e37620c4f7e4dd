// regsvr [-u] [-s] module.so: registers (or with -u unregisters) an in-process server module
// by calling its DllRegisterServer (DllUnregisterServer) entry point.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com.h"

namespace {

constexpr const char* kUsage =
    "usage: regsvr [-u] [-s] module.so\n"
    "  -u  unregister instead of register\n"
    "  -s  silent: no message on success\n";

// Prints the usage to stderr and answers exit status 2, so a caller can end with return Usage() on
// any bad command line.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  const char* module = nullptr;
  // First pass: -h or --help anywhere before a "--" prints the usage to stdout and exits 0, even
  // when other arguments are unknown options.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  // Second pass: "--" is accepted only as the next-to-last argument with no module named yet, so
  // "-- -x.so" names a module that begins with a dash; any other "--" falls to the unknown-option
  // branch.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0)
      unregister = true;
    else if (std::strcmp(argv[i], "-s") == 0)
      silent = true;
    else if (std::strcmp(argv[i], "--") == 0 && i + 1 == argc - 1 && !module)
      module = argv[++i];
    else if (argv[i][0] == '-') {
      std::fprintf(stderr, "unknown option: %s\n", argv[i]);
      return Usage();
    } else if (module)
      return Usage();
    else
      module = argv[i];
  }
  // An empty argument is refused like a missing one.
  if (!module || !*module) return Usage();

  std::string error;
  // Exit status is 1 when the returned HRESULT counts as failed, 0 on success and 2 for a bad
  // command line.
  plat::HRESULT hr = plat::RegisterServerModule(module, unregister, &error);
  if (plat::FAILED(hr)) {
    std::fprintf(stderr, "regsvr: cannot %s '%s': %s\n", unregister ? "unregister" : "register",
                 module, error.c_str());
    return 1;
  }
  if (!silent) std::printf("%s '%s' OK\n", unregister ? "Unregister:" : "Register:", module);
  return 0;
}
