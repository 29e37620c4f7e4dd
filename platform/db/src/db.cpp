/*
 * Implements the SQLite layer declared in the header: Database checks a file's first bytes and
 * then its schema before keeping a connection, and Statement wraps one prepared statement,
 * converting texts between the program's Windows-1252 and the file's UTF-8 at bind and read time.
 * Recordset builds its SELECT, INSERT, UPDATE and DELETE texts from its static column list, and
 * reads query results into a flat snapshot of Field cells with one row id and one deleted flag per
 * row. When Open defers that read, Ready performs it on first access. Edits go into a separate
 * buffer that Update writes with position-bound values, addressing an existing row by its row id.
 */
#include "platform/db.h"

#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/text.h"

namespace plat::db {
namespace {

// True for an empty text; any byte with the high bit set means the text needs conversion.
bool Ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Texts cross the file boundary as UTF-8; most keys and names are plain ASCII, so the common
// case copies without conversion.
void ToProgram(const unsigned char* p, int n, std::string& out) {
  // SQLite gives a null pointer and zero bytes for a NULL value, so an empty literal is viewed
  // instead and the result is an empty text.
  std::string_view s(reinterpret_cast<const char*>(p ? p : reinterpret_cast<const unsigned char*>("")),
                     static_cast<size_t>(n));
  // ASCII bytes are identical in UTF-8 and Windows-1252, so only texts with high bytes pay for the
  // converter.
  if (Ascii(s))
    out.assign(s);
  else
    out = Utf8ToCp1252(s);
}

std::string Named(const std::filesystem::path& path) { return TextFromPath(path); }

// The first bytes of the file decide what it is; nothing is opened that is not SQLite.
enum class FileKind { Missing, Unreadable, Sqlite, Access, Other };
// The error_code overloads do not throw; a failing existence check is reported as Missing, and a
// directory or device is reported as Other before any read is tried.
FileKind Probe(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return FileKind::Missing;
  if (!std::filesystem::is_regular_file(path, ec)) return FileKind::Other;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileKind::Unreadable;
  char head[32] = {};
  in.read(head, sizeof head);
  // Only bytes actually read are compared, so a file shorter than 16 bytes is never taken for
  // SQLite, whatever the zeroed buffer holds.
  const auto got = static_cast<size_t>(in.gcount());
  // The 16-byte signature includes its terminating NUL, which the literal spells out so memcmp
  // covers it.
  if (got >= 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0) return FileKind::Sqlite;
  // Access files carry their engine's name after four leading bytes.
  if (got >= 19 && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 ||
                    std::memcmp(head + 4, "Standard ACE DB", 15) == 0))
    return FileKind::Access;
  return FileKind::Other;
}

// The error pointer is optional everywhere in this file; a null pointer means the caller wants
// only the bool.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

// Example: a"b becomes "a""b", which SQL reads back as the name a"b.
std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Example: 10%_ becomes 10\%\_%, so the LIKE matches texts that begin with the literal 10%_. The
// reserve covers only the added '%'; escapes grow the string beyond it.
std::string PrefixPattern(std::string_view prefix) {
  std::string out;
  out.reserve(prefix.size() + 2);
  for (char c : prefix) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

// ---- Database -------------------------------------------------------------------------
Database::~Database() { Close(); }

// Closes first, so a failed Open leaves the object closed instead of still holding the previous
// file.
bool Database::Open(const std::filesystem::path& path, std::string* error, bool readOnly) {
  Close();
  const std::string name = Named(path);
  switch (Probe(path)) {
    case FileKind::Missing:
      SetError(error, "The database file '" + name + "' does not exist.");
      return false;
    case FileKind::Unreadable:
      SetError(error, "The database file '" + name + "' cannot be read.");
      return false;
    case FileKind::Access:
      SetError(error, "'" + name +
                          "' is an Access (Jet) database. Components databases are SQLite files; "
                          "convert the file first.");
      return false;
    case FileKind::Other:
      SetError(error, "'" + name + "' is not a database file.");
      return false;
    case FileKind::Sqlite:
      break;
  }
  // A file this process may not write opens read-only instead of failing; without
  // SQLITE_OPEN_CREATE the open never makes a new file.
  const bool writable = !readOnly && ::access(path.c_str(), W_OK) == 0;
  const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  sqlite3* db = nullptr;
  // sqlite3_open_v2 can hand back a handle even on failure, which must still be closed; the handle
  // is null only when allocation failed.
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    SetError(error, "'" + name + "' cannot be opened: " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return false;
  }
  // The header alone does not prove a readable database; the schema must load too.
  char* msg = nullptr;
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg) != SQLITE_OK) {
    SetError(error, "'" + name + "' cannot be opened: " + (msg ? msg : "not a database"));
    sqlite3_free(msg);
    sqlite3_close(db);
    return false;
  }
  // Statements wait up to 2000 ms for another connection's lock before failing as busy.
  sqlite3_busy_timeout(db, 2000);
  db_ = db;
  path_ = path;
  return true;
}

// The existence check comes first because SQLITE_OPEN_CREATE would otherwise open an existing file
// without complaint.
bool Database::Create(const std::filesystem::path& path, std::string* error) {
  Close();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    SetError(error, "'" + Named(path) + "' exists already.");
    return false;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    SetError(error, "'" + Named(path) + "' cannot be created: " + (db ? sqlite3_errmsg(db) : "out of memory"));
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  path_ = path;
  return true;
}

// The cached column statement is finalized before the connection goes; sqlite3_close_v2 defers the
// real close while other statements, such as a Recordset's, are still unfinalized.
void Database::Close() {
  columns_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
}

// A closed Database counts as read-only, so CanUpdate and writers refuse it.
bool Database::ReadOnly() const { return !db_ || sqlite3_db_readonly(db_, "main") != 0; }

const char* Database::LastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

bool Database::Exec(const char* sql, std::string* error) {
  if (!db_) {
    SetError(error, "no database");
    return false;
  }
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
    SetError(error, msg ? msg : "database error");
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Views count as tables and names match without regard to case; the statement is prepared anew on
// each call.
bool Database::TableExists(std::string_view table) {
  if (!db_) return false;
  Statement st(*this, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE");
  st.Bind(1, table);
  return st.Step() == Statement::Result::Row;
}

std::vector<std::string> Database::Columns(std::string_view table) {
  std::vector<std::string> out;
  if (!db_) return out;
  if (!columns_ || !columns_->Valid()) columns_ = std::make_unique<Statement>(*this, "SELECT name FROM pragma_table_info(?)");
  Statement& st = *columns_;
  st.Bind(1, table);
  while (st.Step() == Statement::Result::Row) out.push_back(st.GetText(0));
  st.Reset();
  return out;
}

// ---- Statement ------------------------------------------------------------------------
Statement::Statement(Database& db, std::string_view sql, std::string* error) {
  if (!db.Handle()) {
    SetError(error, "no database");
    return;
  }
  // Only the first statement of the text is compiled. On failure stmt_ stays null, so Valid is
  // false and every other member becomes a no-op or answers a default.
  if (sqlite3_prepare_v3(db.Handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt_, nullptr) != SQLITE_OK) {
    SetError(error, sqlite3_errmsg(db.Handle()));
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

// sqlite3_finalize accepts null, so an empty or moved-from Statement needs no check.
Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source is left empty, so exactly one object finalizes the handle.
Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

// Unbound parameters are NULL after this, so each run must bind every value again.
void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::Bind(int i, double v) {
  if (stmt_) sqlite3_bind_double(stmt_, i, v);
}
void Statement::Bind(int i, int v) {
  if (stmt_) sqlite3_bind_int(stmt_, i, v);
}
// SQLITE_TRANSIENT makes SQLite copy the bytes, so the converted temporary may die right after the
// call.
void Statement::Bind(int i, std::string_view text) {
  if (!stmt_) return;
  if (Ascii(text)) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    const std::string u = Cp1252ToUtf8(text);
    sqlite3_bind_text(stmt_, i, u.data(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
  }
}
void Statement::BindInt64(int i, std::int64_t v) {
  if (stmt_) sqlite3_bind_int64(stmt_, i, v);
}
void Statement::BindNull(int i) {
  if (stmt_) sqlite3_bind_null(stmt_, i);
}

// Busy, locked and every other non-row, non-done code map to Error.
Statement::Result Statement::Step() {
  if (!stmt_) return Result::Error;
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Result::Row;
    case SQLITE_DONE:
      return Result::Done;
    default:
      return Result::Error;
  }
}

// Discards any rows; true only when the statement reached SQLITE_DONE.
bool Statement::Run() {
  Result r;
  while ((r = Step()) == Result::Row) {
  }
  return r == Result::Done;
}

// The count belongs to the connection, so it must be read right after this statement's run, before
// another write on the same connection.
int Statement::Changes() const { return stmt_ ? sqlite3_changes(sqlite3_db_handle(stmt_)) : 0; }
int Statement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
bool Statement::IsNull(int col) const { return !stmt_ || sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
bool Statement::IsNumber(int col) const {
  if (!stmt_) return false;
  const int type = sqlite3_column_type(stmt_, col);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}
double Statement::GetDouble(int col) const { return stmt_ ? sqlite3_column_double(stmt_, col) : 0.0; }
int Statement::GetInt(int col) const { return stmt_ ? sqlite3_column_int(stmt_, col) : 0; }
std::int64_t Statement::GetInt64(int col) const { return stmt_ ? sqlite3_column_int64(stmt_, col) : 0; }
// The text pointer is fetched before the byte count, so the count is that of the UTF-8 form being
// read.
void Statement::GetText(int col, std::string& out) const {
  if (!stmt_) {
    out.clear();
    return;
  }
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  ToProgram(p, sqlite3_column_bytes(stmt_, col), out);
}
std::string Statement::GetText(int col) const {
  std::string s;
  GetText(col, s);
  return s;
}

// ---- Recordset ------------------------------------------------------------------------
Recordset::Recordset(const char* table, std::span<const Column> columns)
    : table_(table), columns_(columns), ncol_(columns.size()), edit_(columns.size()) {}

Recordset::~Recordset() = default;

// Checks that the table exists and that every listed column exists, comparing names without regard
// to case, before keeping the connection.
bool Recordset::Open(Database* db, std::string* error) {
  Close();
  if (!db || !db->IsOpen()) {
    SetError(error, "no database");
    return false;
  }
  const std::vector<std::string> have = db->Columns(table_);
  if (have.empty()) {
    SetError(error, std::string("Table '") + table_ + "' not found in '" + Named(db->Path()) + "'.");
    return false;
  }
  for (const Column& c : columns_) {
    bool found = false;
    for (const std::string& h : have) found = found || EqualNoCase(h, c.name);
    if (!found) {
      SetError(error, std::string("Column '") + c.name + "' of table '" + table_ + "' not found in '" +
                          Named(db->Path()) + "'.");
      return false;
    }
  }
  db_ = db;
  dirty_ = true;
  count_ = 0;
  pos_ = 0;
  mode_ = Mode::None;
  // A table is mostly queried with a filter right after opening: its rows are read when
  // first looked at, so such a query reads nothing in vain. The first row is stepped to now,
  // so a table that cannot be read still fails here. A bound parameter is read at once (it
  // may be changed before the rows are looked at).
  bool readable = PrepareSelect();
  // With a "?" in the filter, the rows are read now, using the parameter as it stands at opening.
  if (readable && filter_.find('?') != std::string::npos) {
    readable = ReadRows();
  } else if (readable) {
    // Stepping once and resetting proves the table is readable without copying rows; unread_ then
    // makes the first cursor access call ReadRows.
    readable = select_.Step() != Statement::Result::Error;
    select_.Reset();
    unread_ = readable;
  }
  if (!readable) {
    SetError(error, std::string("Table '") + table_ + "' cannot be read: " + db->LastError());
    // Close drops the half-prepared statements, so a failed Open leaves no connection behind.
    Close();
    return false;
  }
  return true;
}

// Assigning empty Statements finalizes the old ones. Filter, sort, parameter and the row buffers'
// capacity are kept for the next Open.
void Recordset::Close() {
  select_ = Statement();
  insert_ = Statement();
  update_ = Statement();
  delete_ = Statement();
  selectKey_.clear();
  db_ = nullptr;
  count_ = 0;
  pos_ = 0;
  mode_ = Mode::None;
  unread_ = false;
}

bool Recordset::CanUpdate() const { return db_ && !db_->ReadOnly(); }

// Only a changed text marks the query dirty, so setting the same filter again does not force a new
// prepare.
void Recordset::SetFilter(std::string_view filter) {
  if (filter_ != filter) {
    filter_ = filter;
    dirty_ = true;
  }
}
void Recordset::SetSort(std::string_view sort) {
  if (sort_ != sort) {
    sort_ = sort;
    dirty_ = true;
  }
}
// The parameter does not dirty the query; ReadRows binds its current value on every read.
void Recordset::SetParam(std::string_view param) { param_ = param; }

// Unlike Open, Requery reads all rows at once and drops any pending edit.
bool Recordset::Requery() {
  count_ = 0;
  pos_ = 0;
  mode_ = Mode::None;
  unread_ = false;
  return PrepareSelect() && ReadRows();
}

// Example: table T, columns A and B, filter A = ?, sort B DESC give SELECT rowid, "A", "B" FROM
// "T" WHERE A = ? ORDER BY B DESC, rowid. The trailing rowid makes rows with equal keys keep file
// order. A text equal to selectKey_ reuses the prepared statement; a failed prepare clears the
// key, so the next call tries again.
bool Recordset::PrepareSelect() {
  if (!db_) return false;
  if (dirty_ || !select_.Valid()) {
    std::string sql = "SELECT rowid";
    for (const Column& c : columns_) sql += ", " + QuoteIdentifier(c.name);
    sql += " FROM " + QuoteIdentifier(table_);
    if (!filter_.empty()) sql += " WHERE " + filter_;
    sql += " ORDER BY ";
    if (!sort_.empty()) sql += sort_ + ", ";
    sql += "rowid";
    if (sql != selectKey_) {
      select_ = Statement(*db_, sql);
      selectKey_ = select_.Valid() ? sql : std::string();
    }
    dirty_ = false;
  }
  return select_.Valid();
}

// Column 0 of the select is the row id, so field c of the list is read from column c + 1. The
// buffers only grow; count_ says how many rows are live.
bool Recordset::ReadRows() {
  unread_ = false;
  count_ = 0;
  pos_ = 0;
  select_.Reset();
  // The filter holds at most one "?", always bound at position 1.
  if (filter_.find('?') != std::string::npos) select_.Bind(1, param_);
  Statement::Result r;
  while ((r = select_.Step()) == Statement::Result::Row) {
    // Example: with 4 columns, reading the third row (count_ = 2) needs 12 cells.
    const size_t need = static_cast<size_t>(count_ + 1) * ncol_;
    if (rows_.size() < need) rows_.resize(need);
    if (rowids_.size() < static_cast<size_t>(count_ + 1)) {
      rowids_.resize(count_ + 1);
      deleted_.resize(count_ + 1);
    }
    rowids_[count_] = select_.GetInt64(0);
    deleted_[count_] = 0;
    for (size_t c = 0; c < ncol_; ++c) {
      Field& f = Cell(count_, static_cast<int>(c));
      const int sc = static_cast<int>(c) + 1;
      // The storage type first: reading a value converts it.
      f.null = select_.IsNull(sc);
      f.number = select_.IsNumber(sc);
      if (columns_[c].type == ColumnType::Text) {
        select_.GetText(sc, f.text);
      } else {
        // A text where a number belongs is kept for the message that refuses it.
        if (f.null || f.number)
          f.text.clear();
        else
          select_.GetText(sc, f.text);
        // SQLite answers 0.0 for a NULL value, so num is 0 when the field is NULL.
        f.num = select_.GetDouble(sc);
      }
    }
    ++count_;
  }
  select_.Reset();
  // An error midway drops every row read so far, leaving an empty cursor.
  if (r == Statement::Result::Error) {
    count_ = 0;
    return false;
  }
  return true;
}

// The sum is taken in long so a large n cannot overflow int. Example: pos_ 2 of count_ 5 moved by
// 10 stops at 5 (EOF); moved by -10 it stops at -1 (BOF).
void Recordset::Move(int n) {
  Ready();
  long p = static_cast<long>(pos_) + n;
  if (p < -1) p = -1;
  if (p > count_) p = count_;
  pos_ = static_cast<int>(p);
}

bool Recordset::IsDeleted() const { return Ready(), pos_ >= 0 && pos_ < count_ && deleted_[pos_]; }

// Off a row or outside the column list the answer is 0.
double Recordset::GetDouble(int col) const {
  Ready();
  if (pos_ < 0 || pos_ >= count_ || col < 0 || static_cast<size_t>(col) >= ncol_) return 0.0;
  return Cell(pos_, col).num;
}
// Example: 2147483647.9 passes and truncates to INT_MAX, and 2147483648.0 fails; NaN fails both
// comparisons.
bool Recordset::GetInt(int col, int& out) const {
  const double v = GetDouble(col);
  // Both limits are exact doubles; a value in between converts without overflow.
  if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0)) {
    out = 0;
    return false;
  }
  out = static_cast<int>(v);
  return true;
}
// Values the checked form refuses are clamped: 3e10 gives INT_MAX, negative infinity gives
// INT_MIN, and NaN gives 0.
int Recordset::GetInt(int col) const {
  int v;
  if (GetInt(col, v)) return v;
  const double d = GetDouble(col);
  return std::isnan(d) ? 0 : d < 0 ? INT_MIN : INT_MAX;
}
// The reference points into the snapshot, so it stays valid only until the next read of rows,
// which may overwrite or move the cells.
const std::string& Recordset::GetText(int col) const {
  static const std::string empty;
  Ready();
  if (pos_ < 0 || pos_ >= count_ || col < 0 || static_cast<size_t>(col) >= ncol_) return empty;
  return Cell(pos_, col).text;
}
// Example on a number column: a stored 3.0 gives 3 and true, 3.5 gives false, and NULL gives
// false.
bool Recordset::GetWhole(int col, int& out) const {
  out = 0;
  if (!IsNumber(col)) return false;
  const double v = GetDouble(col);
  if (v != std::trunc(v)) return false;
  return GetInt(col, out);
}
// For a Text column, any non-NULL field answers true.
bool Recordset::IsNumber(int col) const {
  Ready();
  if (pos_ < 0 || pos_ >= count_ || col < 0 || static_cast<size_t>(col) >= ncol_) return false;
  const Field& f = Cell(pos_, col);
  return !f.null && (columns_[col].type == ColumnType::Text || f.number);
}
// Example: a stored 2.5 gives 2.5, and the text abc gives 'abc' in quotes.
std::string Recordset::Stored(int col) const {
  Ready();
  if (pos_ < 0 || pos_ >= count_ || col < 0 || static_cast<size_t>(col) >= ncol_) return "NULL";
  const Field& f = Cell(pos_, col);
  if (f.null) return "NULL";
  if (columns_[col].type == ColumnType::Text || !f.number) return "'" + f.text + "'";
  return plat::Format("%g", f.num);
}
bool Recordset::IsNull(int col) const {
  Ready();
  if (pos_ < 0 || pos_ >= count_ || col < 0 || static_cast<size_t>(col) >= ncol_) return true;
  return Cell(pos_, col).null;
}

// Clears the buffer to NULLs, so any column not set before Update is inserted as NULL.
void Recordset::AddNew() {
  Ready();  // the rows before the insert, as if read at opening
  for (Field& f : edit_) {
    f.null = true;
    f.num = 0;
    f.text.clear();
  }
  mode_ = Mode::Add;
}

// Copies the current row into the buffer, so columns not set before Update are written back
// unchanged. A row deleted through this cursor cannot be edited.
bool Recordset::Edit() {
  Ready();
  if (pos_ < 0 || pos_ >= count_ || deleted_[pos_]) return false;
  for (size_t c = 0; c < ncol_; ++c) edit_[c] = Cell(pos_, static_cast<int>(c));
  mode_ = Mode::Edit;
  return true;
}

void Recordset::SetField(int col, double v) {
  if (col < 0 || static_cast<size_t>(col) >= ncol_) return;
  edit_[col].num = v;
  edit_[col].null = false;
  edit_[col].number = true;
}
void Recordset::SetField(int col, int v) { SetField(col, static_cast<double>(v)); }
void Recordset::SetField(int col, std::string_view v) {
  if (col < 0 || static_cast<size_t>(col) >= ncol_) return;
  edit_[col].text.assign(v);
  edit_[col].null = false;
}

// The INSERT and UPDATE texts are built once per open and reused. Values bind at positions 1 to
// ncol_ in list order, and the UPDATE's row id follows: with 3 columns it is bound at position 4.
bool Recordset::Update(std::string* error) {
  if (!db_ || mode_ == Mode::None) {
    SetError(error, "no edit in progress");
    return false;
  }
  // A refused write also ends the edit, so SetField values are lost.
  if (!CanUpdate()) {
    SetError(error, "the database is read-only");
    mode_ = Mode::None;
    return false;
  }
  Statement* st;
  if (mode_ == Mode::Add) {
    if (!insert_.Valid()) {
      std::string sql = "INSERT INTO " + QuoteIdentifier(table_) + " (";
      std::string vals;
      for (size_t c = 0; c < ncol_; ++c) {
        sql += (c ? ", " : "") + QuoteIdentifier(columns_[c].name);
        vals += c ? ", ?" : "?";
      }
      sql += ") VALUES (" + vals + ")";
      insert_ = Statement(*db_, sql);
    }
    st = &insert_;
  } else {
    if (!update_.Valid()) {
      std::string sql = "UPDATE " + QuoteIdentifier(table_) + " SET ";
      for (size_t c = 0; c < ncol_; ++c) sql += (c ? ", " : "") + QuoteIdentifier(columns_[c].name) + " = ?";
      sql += " WHERE rowid = ?";
      update_ = Statement(*db_, sql);
    }
    st = &update_;
  }
  if (!st->Valid()) {
    SetError(error, db_->LastError());
    mode_ = Mode::None;
    return false;
  }
  st->Reset();
  for (size_t c = 0; c < ncol_; ++c) {
    const int i = static_cast<int>(c) + 1;
    const Field& f = edit_[c];
    if (f.null)
      st->BindNull(i);
    else if (columns_[c].type == ColumnType::Text)
      st->Bind(i, std::string_view(f.text));
    else if (columns_[c].type == ColumnType::Int)
      st->Bind(i, static_cast<int>(f.num));
    else
      st->Bind(i, f.num);
  }
  if (mode_ == Mode::Edit) st->BindInt64(static_cast<int>(ncol_) + 1, rowids_[pos_]);
  const bool ok = st->Run();
  // Changes is read before the Reset, while it still counts this statement's run.
  const int changed = ok ? st->Changes() : 0;
  st->Reset();
  if (!ok) {
    SetError(error, db_->LastError());
    mode_ = Mode::None;
    return false;
  }
  if (changed != 1) {  // another program deleted the row meanwhile
    SetError(error, std::string("the row of [") + table_ + "] is no longer in the database");
    mode_ = Mode::None;
    return false;
  }
  if (mode_ == Mode::Edit)  // the snapshot shows what was written
    for (size_t c = 0; c < ncol_; ++c) Cell(pos_, static_cast<int>(c)) = edit_[c];
  mode_ = Mode::None;
  return true;
}

// The row stays in the snapshot at its position, only marked deleted, so the cursor does not move.
// IsDeleted answers true for it, and Edit and Delete refuse it.
bool Recordset::Delete(std::string* error) {
  Ready();
  if (!db_ || pos_ < 0 || pos_ >= count_ || deleted_[pos_]) {
    SetError(error, "no current record");
    return false;
  }
  if (!CanUpdate()) {
    SetError(error, "the database is read-only");
    return false;
  }
  if (!delete_.Valid()) delete_ = Statement(*db_, "DELETE FROM " + QuoteIdentifier(table_) + " WHERE rowid = ?");
  if (!delete_.Valid()) {
    SetError(error, db_->LastError());
    return false;
  }
  delete_.Reset();
  delete_.BindInt64(1, rowids_[pos_]);
  const bool ok = delete_.Run();
  const int changed = ok ? delete_.Changes() : 0;
  delete_.Reset();
  if (!ok) {
    SetError(error, db_->LastError());
    return false;
  }
  if (changed != 1) {
    SetError(error, std::string("the row of [") + table_ + "] is no longer in the database");
    return false;
  }
  deleted_[pos_] = 1;
  return true;
}

}  // namespace plat::db
