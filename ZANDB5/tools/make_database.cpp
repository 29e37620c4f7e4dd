// Builds a components database file from SQL texts: make_database <out> <sql>...
// The output is written under a temporary name and renamed when complete.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db.h"
#include "platform/helper_args.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: zandb_make <database> <sql file>...\n"
      "  makes a components database from SQL texts, run in order in one transaction\n";
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  const fs::path tmp = out.string() + ".tmp";
  std::error_code ec;
  fs::create_directories(out.parent_path(), ec);
  fs::remove(tmp, ec);
  {
    plat::db::Database db;
    std::string error;
    if (!db.Create(tmp, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    db.Begin();
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        db.Close();
        fs::remove(tmp, ec);
        return 1;
      }
      std::stringstream text;
      text << in.rdbuf();
      if (!db.Exec(text.str().c_str(), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
        db.Close();
        fs::remove(tmp, ec);
        return 1;
      }
    }
    db.Commit();
    db.Exec("VACUUM");
  }
  fs::rename(tmp, out, ec);
  if (ec) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}
