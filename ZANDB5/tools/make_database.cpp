// Builds a components database file from SQL texts: make_database <out> <sql>...
// The output is written under a temporary name beside it and renamed into place only when every
// step succeeded and the new file reads back with its tables, so a failure (an SQL error, a full
// disk, a file-size limit) leaves the previous database whole and exits non-zero.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db.h"
#include "platform/files.h"
#include "platform/helper_args.h"

namespace {

namespace fs = std::filesystem;

// Only a regular file is an SQL text; a folder or a FIFO would fail late or block.
bool ReadSql(const char* name, std::string& text, std::string& error) {
  struct stat st {};
  if (::stat(name, &st) != 0) {
    error = std::string("cannot read ") + name;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = std::string(name) + " is not a regular file";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  if (in) s << in.rdbuf();
  if (!in || in.bad()) {
    error = std::string("cannot read ") + name;
    return false;
  }
  text = s.str();
  return true;
}

int Fail(const fs::path& tmp, const std::string& message) {
  std::fprintf(stderr, "make_database: %s\n", message.c_str());
  std::error_code ec;
  fs::remove(tmp, ec);
  fs::remove(tmp.string() + "-journal", ec);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: zandb_make <database> <sql file>...\n"
      "  makes a components database from SQL texts, run in order in one transaction\n";
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Past a file-size limit a write must fail with an error we can report, not kill us midway.
  std::signal(SIGXFSZ, SIG_IGN);

  const fs::path named = argv[1];
  std::error_code ec;
  // A link is written through to the file it leads to; an open stream (/dev/stdout) takes the
  // finished database as it stands.
  const bool stream = plat::StreamDescriptor(named) >= 0;
  const fs::path out = stream ? named : plat::WriteTarget(named);
  if (out.empty()) {
    std::fprintf(stderr, "make_database: %s: %s\n", named.c_str(), std::strerror(ELOOP));
    return 1;
  }
  if (!stream && fs::is_directory(out, ec)) {
    std::fprintf(stderr, "make_database: %s is a folder\n", named.c_str());
    return 1;
  }
  // A FIFO or device would be replaced by a regular file; an input would be lost.
  const fs::file_status status = fs::status(out, ec);
  if (!stream && fs::exists(status) && !fs::is_regular_file(status)) {
    std::fprintf(stderr, "make_database: %s is not a regular file\n", named.c_str());
    return 1;
  }
  // A database its owner protected is kept, whoever runs the program.
  if (!stream && plat::WriteProtected(out)) {
    std::fprintf(stderr, "make_database: %s is write-protected (read-only); refused so that it is kept\n", named.c_str());
    return 1;
  }
  for (int i = 2; i < argc; ++i)
    if (fs::equivalent(out, argv[i], ec) && !ec) {
      std::fprintf(stderr, "make_database: %s is the same file as the input %s; refused so that it is kept\n",
                   named.c_str(), argv[i]);
      return 1;
    }
  std::vector<std::string> texts;
  for (int i = 2; i < argc; ++i) {
    std::string text, error;
    if (!ReadSql(argv[i], text, error)) {
      std::fprintf(stderr, "make_database: %s\n", error.c_str());
      return 1;
    }
    texts.push_back(std::move(text));
  }

  if (!stream && !out.parent_path().empty()) fs::create_directories(out.parent_path(), ec);
  // A short new name, whatever the length of the target's.
  const fs::path tmp = stream ? plat::TempNameIn(fs::temp_directory_path(ec), "zandb")
                              : plat::TempNameIn(out.has_parent_path() ? out.parent_path() : fs::path("."),
                                                 out.filename().string());
  {
    plat::db::Database db;
    std::string error;
    if (!db.Create(tmp, &error)) return Fail(tmp, error);
    if (!db.Begin(&error)) return Fail(tmp, "cannot start writing " + tmp.string() + ": " + error);
    for (int i = 2; i < argc; ++i) {
      if (!db.Exec(texts[i - 2].c_str(), &error)) {
        db.Close();
        return Fail(tmp, std::string(argv[i]) + ": " + error);
      }
    }
    if (!db.Commit(&error)) {
      db.Close();
      return Fail(tmp, "cannot write " + out.string() + ": " + error);
    }
    if (!db.Exec("VACUUM", &error)) {
      db.Close();
      return Fail(tmp, "cannot write " + out.string() + ": " + error);
    }
    db.Close();
  }
  // The new file must read back as a database with tables before it replaces anything.
  {
    plat::db::Database check;
    std::string error;
    if (!check.Open(tmp, &error, true)) return Fail(tmp, "cannot write " + out.string() + ": " + error);
    plat::db::Statement tables(check, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    if (!tables.Valid() || tables.Step() != plat::db::Statement::Result::Row || tables.GetInt(0) <= 0)
      return Fail(tmp, "cannot write " + out.string() + ": the new file holds no tables");
  }
  // The data reach the disk before the name does.
  if (FILE* f = std::fopen(tmp.c_str(), "rb")) {
    const bool synced = ::fsync(fileno(f)) == 0;
    std::fclose(f);
    if (!synced) return Fail(tmp, "cannot write " + out.string());
  }
  if (stream) {
    std::ifstream made(tmp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(made)), std::istreambuf_iterator<char>());
    if (made.bad()) return Fail(tmp, "cannot write " + named.string());
    made.close();
    fs::remove(tmp, ec);
    if (!plat::ReplaceFileContents(named, bytes)) {
      std::fprintf(stderr, "make_database: cannot write %s: %s\n", named.c_str(), std::strerror(errno));
      return 1;
    }
    return 0;
  }
  plat::KeepModeOf(out, tmp);
  fs::rename(tmp, out, ec);
  if (ec) return Fail(tmp, "cannot write " + out.string() + ": " + ec.message());
  return 0;
}
