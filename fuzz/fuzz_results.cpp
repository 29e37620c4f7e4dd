// Fuzz target: the readers of the hourly log and the daily statistics file, through every
// table and duration curve. The input holds the log, a line "--", then the statistics file.
#include <sstream>

#include "fuzz_support.h"
#include "qorn5/hourtable.h"
#include "qorn5/resulttable.h"
#include "qorn5/services.h"

namespace {

// Stands in for a result display: it keeps only the row and column counts a table sets, so a table
// that reads its size back sees what it set, and it drops every text.
class Grid : public ResultGrid {
 public:
  void Redraw(bool) override {}
  int Rows() const override { return rows_; }
  void Rows(int n) override { rows_ = n; }
  int Cols() const override { return cols_; }
  void Cols(int n) override { cols_ = n; }
  void Clear() override {}
  void Text(int, int, const std::string&) override {}
  std::string Text(int, int) const override { return {}; }

 private:
  int rows_ = 0, cols_ = 0;
};

class Combo : public ResultCombo {
 public:
  void ResetContent() override {}
  // Answers 0, 1, 2 and so on for successive items, as a list that appends would.
  int AddString(const std::string&) override { return n_++; }
  void SetItemData(int, long) override {}

 private:
  int n_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Qorn5SetLogCallback(&fuzz::Quiet);
    return true;
  }();
  (void)once;
  std::string_view log, stat;
  fuzz::Split(fuzz::Bytes(data, size), log, stat);
  fuzz::WriteFile("run.g97", log);
  fuzz::WriteFile("run.s97", stat);
  // Only the log and the statistics file are written to the scratch folder; no model file is
  // written at this path.
  const std::string model = (fuzz::Scratch() / "run.vexoxml").string();
  {
    HourTable table;
    // The tables are built only when Prepare answers more than zero.
    if (table.Prepare(model, 0) > 0) {
      ParameterList list;
      LogFile* file = table.Log();
      // At most 64 zone entries are listed, each under its own index; the extra name below also
      // takes index 0, so with at least one zone that index appears twice.
      for (int i = 0; i < file->Zones() && i < 64; ++i) list.Add(file->Entry(i).Id(), i);
      list.Add("other@T(x)", 0);
      list.OpenLog(file);
      std::ostringstream out;
      table.DumpYearTable(out, list, nullptr, "fuzz");
      Grid grid;
      table.ShowYearTable(grid, list, nullptr);
      table.ShowYearCumulated(grid, list, nullptr, true, false);
      table.ShowWeekCumulated(grid, list, nullptr, false, true);
      table.ShowDayTable(grid, list, nullptr);
      // Pairs with OpenLog above, before the list goes out of scope.
      list.CloseLog();
    }
  }
  {
    ResultTable table;
    Combo combo;
    if (table.Prepare(model, &combo, 0) > 0) {
      // Odd counts pass 0 to Setup and even ones pass -1, so 13 gives 0 and 54 gives -1; only 13
      // takes true in Dump and false in ShowGrid.
      for (int rows : {2, 12, 13, 54}) {
        table.Setup(rows, rows % 2 ? 0 : -1);
        std::ostringstream out;
        table.Dump(out, "fuzz", "line", rows == 13);
        Grid grid;
        table.ShowGrid(grid, "fuzz", rows != 13);
      }
    }
  }
  return 0;
}
