#pragma once
// Database files and record cursors over SQLite: the stand-in for the database access layer
// that the components and life-cycle databases were written against.
//
// A Database is one SQLite file. Opening never creates or changes a file: an Access (Jet or
// ACE) file, or anything that is not an SQLite database, is refused with a message naming the
// file. A Recordset is one cursor on one table: a fixed list of columns, a filter and a sort
// over quoted identifiers with at most one "?" whose value is always bound, a snapshot of the
// rows of the last query with a hidden row id, and AddNew / Edit / Update / Delete on the
// current row.
//
// Texts in the file are UTF-8; texts on this side are the program's 8-bit (Windows-1252)
// texts, converted at bind and read time. Nothing here throws; errors are results and texts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace plat::db {

class Statement;

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing database file; read-only when asked or when the file cannot be
  // written. On failure `error` (when given) receives a message that names the file.
  bool Open(const std::filesystem::path& path, std::string* error = nullptr, bool readOnly = false);
  // Creates a new, empty database file (the file must not exist yet).
  bool Create(const std::filesystem::path& path, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::filesystem::path& Path() const { return path_; }
  // True when the connection cannot write (opened read-only).
  bool ReadOnly() const;

  bool TableExists(std::string_view table);
  // The column names of a table, empty when it does not exist.
  std::vector<std::string> Columns(std::string_view table);
  // Runs SQL text of one or more statements (no values: use a Statement for those).
  bool Exec(const char* sql, std::string* error = nullptr);
  bool Begin(std::string* error = nullptr) { return Exec("BEGIN", error); }
  bool Commit(std::string* error = nullptr) { return Exec("COMMIT", error); }
  bool Rollback(std::string* error = nullptr) { return Exec("ROLLBACK", error); }
  const char* LastError() const;
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  std::unique_ptr<Statement> columns_;  // the column query, prepared once for every table
};

// A transaction held while it lives, unless the connection is in one already. Queries made
// inside share one lock of the file and one look for a journal instead of taking their own.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db) : db_(db.IsOpen() && db.Begin() ? &db : nullptr) {}
  ~ReadTransaction() {
    if (db_) db_->Commit();
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Database* db_;
};

// One prepared statement; values are bound by position (1-based) and read by column (0-based).
class Statement {
 public:
  Statement() = default;
  Statement(Database& db, std::string_view sql, std::string* error = nullptr);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Valid() const { return stmt_ != nullptr; }
  // Clears the last run and the bound values.
  void Reset();
  void Bind(int i, double v);
  void Bind(int i, int v);
  void Bind(int i, std::string_view text);  // Windows-1252 text, stored as UTF-8
  void BindInt64(int i, std::int64_t v);
  void BindNull(int i);
  enum class Result { Row, Done, Error };
  Result Step();
  bool Run();  // steps to the end; false on an error
  // Rows the last INSERT, UPDATE or DELETE of the connection changed.
  int Changes() const;

  int ColumnCount() const;
  bool IsNull(int col) const;
  bool IsNumber(int col) const;  // stored as an integer or a real (not NULL, text or blob)
  double GetDouble(int col) const;
  int GetInt(int col) const;
  std::int64_t GetInt64(int col) const;
  std::string GetText(int col) const;  // as Windows-1252
  void GetText(int col, std::string& out) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

enum class ColumnType { Text, Double, Int };
struct Column {
  const char* name;
  ColumnType type;
};

// Quotes an identifier for SQL text: "name" with inner quotes doubled.
std::string QuoteIdentifier(std::string_view name);
// A LIKE pattern for "begins with `prefix`", for use with ESCAPE '\'.
std::string PrefixPattern(std::string_view prefix);

class Recordset {
 public:
  // `table` and `columns` must outlive the recordset (static tables).
  Recordset(const char* table, std::span<const Column> columns);
  virtual ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  const char* Table() const { return table_; }
  // The name of a column of the recordset's list ("" beyond it).
  const char* ColumnName(int col) const {
    return col >= 0 && static_cast<size_t>(col) < ncol_ ? columns_[col].name : "";
  }
  // Opens the cursor on `db`: the table and every column must exist. Runs the query with
  // the current filter and sort; its rows are read when first looked at. On failure `error`
  // names the table or column.
  bool Open(Database* db, std::string* error = nullptr);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  Database* Connection() const { return db_; }
  bool CanUpdate() const;

  // The query: a filter over quoted identifiers with at most one "?" (bound to the
  // parameter), and an ORDER BY text. Rows with equal sort keys stay in file order.
  void SetFilter(std::string_view filter);
  void SetSort(std::string_view sort);
  void SetParam(std::string_view param);
  const std::string& Filter() const { return filter_; }
  const std::string& Sort() const { return sort_; }
  bool Requery();

  // Cursor over the rows of the last query.
  bool IsBOF() const { return Ready(), pos_ < 0 || count_ == 0; }
  bool IsEOF() const { return Ready(), pos_ >= count_; }
  bool IsEmpty() const { return Ready(), count_ == 0; }
  int RowCount() const { return Ready(), count_; }
  int Position() const { return Ready(), pos_; }
  void MoveFirst() {
    Ready();
    pos_ = count_ ? 0 : count_;
  }
  void MoveNext() {
    Ready();
    if (pos_ < count_) ++pos_;
  }
  void MovePrev() {
    Ready();
    if (pos_ >= 0) --pos_;
  }
  // Relative move, clamped to one before the first and one past the last row.
  void Move(int n);
  bool IsDeleted() const;  // the current row was deleted through this cursor

  // Fields of the current row (column index in the recordset's column list).
  double GetDouble(int col) const;
  // A number cut toward zero to an int. The checked form answers false (and 0) for a value no
  // int holds (NaN, infinite, beyond the int range), which a reader refuses; the plain form
  // answers such a value as 0 or the nearest int.
  bool GetInt(int col, int& out) const;
  int GetInt(int col) const;
  // A whole number stored as a number, within the int range: false (and 0) for NULL, a text,
  // a fraction or a value no int holds, which a reader that wants a count or a place refuses.
  bool GetWhole(int col, int& out) const;
  const std::string& GetText(int col) const;
  bool IsNull(int col) const;
  // A field of a number column holds a number (not NULL and not a text the file has there).
  bool IsNumber(int col) const;
  // The field as stored, for messages: "NULL", a text in quotes, or the number ("%g").
  std::string Stored(int col) const;

  // Editing. AddNew or Edit, then SetField, then Update. Update after AddNew inserts a row
  // (the snapshot does not show it until the next Requery); after Edit it writes the current
  // row by its row id, and fails when the file no longer holds that row. Delete removes the
  // current row from the file, and fails the same way. Texts are stored whole.
  void AddNew();
  bool Edit();
  void SetField(int col, double v);
  void SetField(int col, int v);
  void SetField(int col, std::string_view v);
  bool Update(std::string* error = nullptr);
  bool Delete(std::string* error = nullptr);
  void CancelUpdate() { mode_ = Mode::None; }

 private:
  struct Field {
    double num = 0;
    std::string text;  // of a text column; of a number column, a text stored there
    bool null = true;
    bool number = false;  // a number column's value is stored as a number
  };
  enum class Mode { None, Add, Edit };
  // The rows of the query made at opening are read when first looked at (see Open).
  void Ready() const {
    if (unread_) const_cast<Recordset*>(this)->ReadRows();
  }
  bool PrepareSelect();
  bool ReadRows();
  Field& Cell(int row, int col) { return rows_[static_cast<size_t>(row) * ncol_ + col]; }
  const Field& Cell(int row, int col) const { return rows_[static_cast<size_t>(row) * ncol_ + col]; }

  const char* table_;
  std::span<const Column> columns_;
  size_t ncol_;
  Database* db_ = nullptr;
  std::string filter_, sort_, param_;
  bool dirty_ = true;  // filter or sort changed since the select statement was prepared
  bool unread_ = false;  // opened, its rows not read yet
  Statement select_;
  std::string selectKey_;
  Statement insert_, update_, delete_;
  std::vector<Field> rows_;  // count_ rows of ncol_ fields; capacity kept between queries
  std::vector<std::int64_t> rowids_;
  std::vector<char> deleted_;
  int count_ = 0;
  int pos_ = 0;
  Mode mode_ = Mode::None;
  std::vector<Field> edit_;
};

}  // namespace plat::db
