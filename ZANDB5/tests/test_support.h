#pragma once
// Shared helpers of the components database tests: the standard database, private copies
// of it with tables taken out, and captured message boxes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db.h"
#include "platform/messages.h"

namespace zandb_test {

namespace fs = std::filesystem;

inline std::string StandardDatabase() { return ZANDB5_STANDARD_DATABASE; }

// A folder of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zandb-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A copy of the standard database changed by some SQL.
  std::string CopyWith(const std::string& name, const std::string& sql) const {
    const fs::path p = path / name;
    fs::copy_file(StandardDatabase(), p, fs::copy_options::overwrite_existing);
    plat::db::Database db;
    db.Open(p);
    db.Exec(sql.c_str());
    return p.string();
  }
  // A copy of the standard database with the named tables dropped.
  std::string CopyWithout(const std::string& name, const std::vector<std::string>& drop = {}) const {
    std::string sql;
    for (const std::string& t : drop) sql += "DROP TABLE " + plat::db::QuoteIdentifier(t) + ";";
    return CopyWith(name, sql);
  }
  fs::path path;
};

// Message boxes shown while alive, answered with the default button.
class CapturedMessages {
 public:
  CapturedMessages() {
    plat::SetMessageBoxHook([this](plat::WindowHandle, std::string_view text, std::string_view caption, unsigned type) {
      texts.emplace_back(text);
      captions.emplace_back(caption);
      return plat::DefaultAnswer(type);
    });
  }
  ~CapturedMessages() { plat::SetMessageBoxHook({}); }
  std::vector<std::string> texts, captions;
};

}  // namespace zandb_test
