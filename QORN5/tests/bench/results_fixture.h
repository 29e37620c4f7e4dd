#pragma once
// Result-file helpers of the engine tests: a grid that keeps its cell texts in memory and
// refuses writes outside its size, a temporary folder, and writers of small result files
// through the plain record forms.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"

namespace qtest {

class FakeGrid : public ResultGrid {
 public:
  FakeGrid(int rows = 1, int cols = 1) { Resize(rows, cols); }
  void Redraw(bool on) override { redraw.push_back(on); }
  int Rows() const override { return rows_; }
  void Rows(int n) override { Resize(n, cols_); }
  int Cols() const override { return cols_; }
  void Cols(int n) override { Resize(rows_, n); }
  void Clear() override {
    for (auto& row : cells_)
      for (auto& c : row) c.clear();
    ++clears;
  }
  void Text(int row, int col, const std::string& text) override {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) {
      ++outside;
      return;
    }
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = text;
  }
  std::string Text(int row, int col) const override {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return {};
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  }
  std::vector<bool> redraw;
  int outside = 0;
  int clears = 0;

 private:
  void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    cells_.resize(static_cast<std::size_t>(rows));
    for (auto& row : cells_) row.resize(static_cast<std::size_t>(cols));
  }
  int rows_ = 0, cols_ = 0;
  std::vector<std::vector<std::string>> cells_;
};

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // "<folder>/<name>" as a result path text.
  std::string Path(const std::string& name) const;
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

struct LogParm {
  std::string id;
  int decimals = 2;
  int divisor = 1;
};

// Writes an hourly log of the given year: every listed day, value(p, day, hour).
bool WriteLog(const std::string& path, int year, const std::vector<LogParm>& parms, const std::vector<int>& days,
              const std::function<double(int p, int day, int hour)>& value);

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file);

}  // namespace qtest
