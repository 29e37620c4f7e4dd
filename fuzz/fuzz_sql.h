#pragma once
// Databases for the fuzz targets that read one: a database made once from the SQL texts that
// build the shipped one, copied for each input, and the input's statements applied to the copy.
// Only row changes are let through (no attached files, no schema or pragma statements), so an
// input never reaches a file outside the scratch folder.
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace fuzz {

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The database the SQL files make, as bytes (made once per process).
inline std::string MakeDatabase(const std::string& name, std::initializer_list<const char*> sqlFiles) {
  const std::filesystem::path p = Scratch() / name;
  std::filesystem::remove(p);
  sqlite3* db = nullptr;
  if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const char* f : sqlFiles) sqlite3_exec(db, ReadText(f).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return ReadText(p);
}

inline int RowChangesOnly(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// A statement that begins with one of the row-changing words (VACUUM INTO, for one, writes a
// file and asks no authorisation).
inline bool RowStatement(const char* at, const char* end) {
  while (at < end && std::isspace(static_cast<unsigned char>(*at))) ++at;
  std::string word;
  while (at < end && std::isalpha(static_cast<unsigned char>(*at)) && word.size() < 8)
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*at++))));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE" || word == "SELECT";
}

// Writes `base` as `name` in the scratch folder, applies the statements of `sql` that change
// rows, and answers the file's path.
inline std::filesystem::path DatabaseWith(const std::string& name, const std::string& base, std::string_view sql) {
  const std::filesystem::path p = WriteFile(name, base);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_set_authorizer(db, &RowChangesOnly, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 16);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 1 << 16);
    const std::string text(sql);
    const char* at = text.c_str();
    const char* end = at + text.size();
    // Statement by statement, each bounded in time, so that no input holds the run up.
    sqlite3_progress_handler(db, 100000, [](void*) { return 1; }, nullptr);
    while (at < end) {
      sqlite3_stmt* st = nullptr;
      const char* next = nullptr;
      if (sqlite3_prepare_v2(db, at, static_cast<int>(end - at), &st, &next) != SQLITE_OK || !next || next <= at) {
        sqlite3_finalize(st);
        // Go on after the failing statement's end.
        const char* semi = static_cast<const char*>(std::memchr(at, ';', static_cast<size_t>(end - at)));
        if (!semi) break;
        at = semi + 1;
        continue;
      }
      if (st && RowStatement(at, next)) {
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW && ++rows < 1000) {
        }
      }
      sqlite3_finalize(st);
      at = next;
    }
  }
  sqlite3_close(db);
  return p;
}

}  // namespace fuzz
