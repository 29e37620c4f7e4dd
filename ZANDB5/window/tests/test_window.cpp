// The database window, its drag and drop and the editor sheet, driven through their widgets on a
// copy of the standard database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <deque>

#include "platform/text.h"
#include "test_support.h"
#include "vexoui/grid.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "zandb5ui/sheet.h"
#include "zandb5ui/window.h"
#include "zanmdl/entities.h"

using namespace zandb;
using zandb_test::TempDir;

namespace {

// Dialogs run by the window are answered by these scripts, in order.
struct Scripts {
  // Installs the hook through which the window runs its dialogs. Each dialog takes the script at
  // the front of the queue, is shown, has pending events processed, is handed to the script, and
  // is then hidden. The script's return value becomes the dialog's result. With an empty queue the
  // dialog is answered Rejected without being shown, so a dialog no test expects acts as Cancel.
  Scripts() {
    CZanDBWindow::SetSheetRunner([this](QDialog& d) {
      if (queue.empty()) return static_cast<int>(QDialog::Rejected);
      // The script is moved out and popped before it runs. A script can therefore push_front
      // scripts for dialogs that it opens itself, as the PCM test does, and those run next.
      auto f = std::move(queue.front());
      queue.pop_front();
      d.show();
      QApplication::processEvents();
      const int r = f(d);
      // Hidden after the script whatever it did, so the window gets the dialog back closed even
      // when the script neither accepted nor rejected it.
      d.hide();
      return r;
    });
  }
  // Clears the runner so that dialogs after this object is gone do not call a lambda holding a
  // dangling `this`.
  ~Scripts() { CZanDBWindow::SetSheetRunner(nullptr); }
  // First in, first out: the first dialog the window runs gets the first script pushed.
  std::deque<std::function<int(QDialog&)>> queue;
};

// For a property sheet this clicks its OK button, so the sheet's own checks and writes run, and a
// refused OK leaves the sheet open. Any other dialog is accepted directly. The dialog's result is
// returned as the click or accept left it.
int Ok(QDialog& d) {
  if (auto* sheet = dynamic_cast<vui::PropertySheet*>(&d)) sheet->okButton()->click();
  else d.accept();
  return d.result();
}

// findChild searches recursively by objectName and gives nullptr when no child of type T has that
// name.
template <class T>
T* Find(QWidget* w, const char* name) {
  return w->findChild<T*>(name);
}

// Opens the file through its own connection, apart from the window, and collects column 0 of every
// row as text. Tests therefore check what was written to the file, not what the window holds in
// memory.
std::vector<std::string> Column(const std::string& path, const std::string& sql) {
  plat::db::Database db;
  db.Open(path);
  plat::db::Statement st(db, sql);
  std::vector<std::string> out;
  while (st.Step() == plat::db::Statement::Result::Row) out.push_back(st.GetText(0));
  return out;
}

// Walks the tree depth first with parents before children, taking column 0 only. A top item "A"
// with children "B" and "C" gives A, B, C.
QStringList TreeTexts(QTreeWidget* tree) {
  QStringList out;
  // A std::function captured by reference lets the lambda call itself for each child.
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
    out << i->text(0);
    for (int c = 0; c < i->childCount(); ++c) walk(i->child(c));
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
  return out;
}

// Returns false for an empty list and at the first match stops scanning.
bool AnyStartsWith(const QStringList& list, const QString& prefix) {
  for (const QString& s : list)
    if (s.startsWith(prefix)) return true;
  return false;
}

// Each test opens a fresh copy of the database in its own temporary folder through a ZanDB handle
// and reaches the window through that handle. dir is declared before handle, so the folder
// outlives the handle's close.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWindow("ZanDB5UiTests");
    path = dir.CopyWith("db.zandb", "");
    // The second argument is the host window; 0 means none. The drag test reopens with a real host
    // there to receive Apply's message.
    handle.Setup(path, 0, kShowNormal);
    // The handle's window is assumed to be the CZanDBWindow; the assert only catches a null one.
    window = static_cast<CZanDBWindow*>(handle.Window());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { handle.Close(); }
  // Returns the index of the top-level row whose column 0 equals sfb, or -1 when there is none.
  int Row(const char* sfb) {
    for (int i = 0; i < window->list()->topLevelItemCount(); ++i)
      if (window->list()->topLevelItem(i)->text(0) == sfb) return i;
    return -1;
  }
  // A failed ASSERT here returns only from this helper; the calling test still carries on with the
  // failure recorded.
  void Select(int kind, const char* sfb) {
    window->SelectEntry(kind, sfb);
    ASSERT_EQ(window->list()->currentItem()->text(0), sfb);
  }
  TempDir dir;
  std::string path;
  ZanDB handle;
  CZanDBWindow* window = nullptr;
  // Answers the message boxes the window asks. answer() sets the reply, asked() records each
  // question's text, and clear() empties that record.
  vui::ScriptedQuestions questions;
};

}  // namespace

TEST_F(Window, BrowsesKindsAndSectionsAndShowsTheStoredValues) {
  EXPECT_EQ(window->windowTitle().toStdString(), "[" + path + "]");
  // Seven sections for kind 0 of the standard database.
  EXPECT_EQ(window->sectionCombo()->count(), 7);
  Select(0, "21.10.01");
  QStringList lines = TreeTexts(window->propertyTree());
  EXPECT_TRUE(AnyStartsWith(lines, "TotalThickness=")) << lines.join("|").toStdString();
  EXPECT_TRUE(AnyStartsWith(lines, "R=")) << lines.join("|").toStdString();

  // The combo index and the handler are both set by hand, so the list and the property tree follow
  // section 5 before the checks.
  window->sectionCombo()->setCurrentIndex(5);
  window->OnSectionChanged(5);  // "31. External windoors"
  ASSERT_GT(window->list()->topLevelItemCount(), 0);
  lines = TreeTexts(window->propertyTree());
  EXPECT_TRUE(AnyStartsWith(lines, "LinTrCoeff=")) << lines.join("|").toStdString();
  // The property tree now shows a windoor's values, so the wall's TotalThickness line must be
  // gone.
  EXPECT_FALSE(AnyStartsWith(lines, "TotalThickness="));

  // Each kind comes back to the section it showed last.
  window->OnKindChanged(1);
  EXPECT_EQ(window->sectionCombo()->currentText(), "a. Glazing units");
  window->sectionCombo()->setCurrentIndex(3);
  window->OnSectionChanged(3);
  window->OnKindChanged(0);
  EXPECT_EQ(window->sectionCombo()->currentText(), "31. External windoors");
  window->OnKindChanged(1);
  EXPECT_EQ(window->sectionCombo()->currentText(), "e. Natural stone");

  // SelectEntry switches to the section that holds sfb. For an unknown sfb the row is null: the
  // section still follows the number's prefix and the first row becomes current.
  struct Case {
    int kind;
    const char* sfb;
    const char* section;
    const char* row;
  } cases[] = {{0, "21.10.02", "21. External walls", "21.10.02"},
               {1, "e10", "e. Natural stone", "e10"},
               {0, "22.99.99", "22. Internal walls", nullptr}};
  for (const Case& c : cases) {
    window->SelectEntry(c.kind, c.sfb);
    EXPECT_EQ(window->sectionCombo()->currentText(), c.section) << c.sfb;
    // A null row means the first row of the section.
    EXPECT_EQ(window->list()->currentItem()->text(0),
              c.row ? QString(c.row) : window->list()->topLevelItem(0)->text(0))
        << c.sfb;
  }
}

// The title names the database's folder as it is, with or without a Windows-1252 form.
TEST_F(Window, TitleShowsFoldersOfAnyScript) {
  // Each folder is given as UTF-8 bytes. The handle is closed and reopened on a copy of the
  // database inside that folder.
  for (const char* folder : {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC3\x85rhus"}) {  // Łódź, Århus
    std::filesystem::create_directories(dir.path / folder);
    const std::string utf8 = dir.CopyWith(std::string(folder) + "/db.zandb", "");
    handle.Close();
    // The path goes in converted to the platform's path text. The title must still show the same
    // UTF-8 path in brackets.
    handle.Setup(plat::PathTextFromUtf8(utf8), 0, kShowNormal);
    window = static_cast<CZanDBWindow*>(handle.Window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "[" + utf8 + "]");
  }
}

// The file is made read-only before Setup. The four editing buttons, looked up by objectName, must
// be disabled while the list still loads.
TEST_F(Window, AReadOnlyDatabaseOnlyBrowses) {
  // The super-user ignores permission bits, so the file would still be writable and the check
  // would be meaningless.
  if (::geteuid() == 0) GTEST_SKIP() << "every file can be written by the super-user";
  handle.Close();
  ::chmod(path.c_str(), 0444);
  handle.Setup(path, 0, kShowNormal);
  window = static_cast<CZanDBWindow*>(handle.Window());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->windowTitle().endsWith("] Read Only"));
  for (const char* b : {"new", "copy", "edit", "delete"}) EXPECT_FALSE(Find<QPushButton>(window, b)->isEnabled()) << b;
  EXPECT_GT(window->list()->topLevelItemCount(), 0);
  ::chmod(path.c_str(), 0644);
}

namespace {
// Records each OnDropItem call, with its wParam and object, and returns 0 without doing anything
// else. The vector does not own the objects; the test deletes the one it takes.
class Receiver : public CDropTreeCtrl {
 public:
  long OnDropItem(long wParam, STEPheader* object) override {
    drops.push_back({wParam, object});
    return 0;
  }
  std::vector<std::pair<long, STEPheader*>> drops;
};
}  // namespace

TEST_F(Window, ADraggedComponentIsHandedOverOnceAndTheRowGetsAFreshOne) {
  Select(0, "21.10.01");
  Receiver tree;
  tree.resize(200, 200);
  // One top-level item, owned by the tree, gives a drop a target to land on.
  new QTreeWidgetItem(&tree, {"Building"});
  tree.show();
  QApplication::processEvents();
  // The centre of that item in viewport coordinates, which is where the drop events are sent.
  const QPoint onItem = tree.visualItemRect(tree.topLevelItem(0)).center();
  const int row = window->SelectedIndex();
  // The object the row hands out before any drag. The first drop must deliver exactly this
  // pointer.
  STEPheader* before = window->RowObject(row);

  // Sends DragEnter and then Drop to the target synchronously, processes events, and reports
  // whether the drop was accepted. source is unused.
  auto drop = [&](QWidget* target, QPoint at, QMimeData* data, QObject* source) {
    QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    (void)source;
    QApplication::sendEvent(target, &enter);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
    return event.isAccepted();
  };
  // dragData's result is held by a unique_ptr. The events only borrow the mime data.
  std::unique_ptr<QMimeData> first(window->list()->dragData(row));
  ASSERT_TRUE(first);
  EXPECT_TRUE(drop(tree.viewport(), onItem, first.get(), window->list()));
  ASSERT_EQ(tree.drops.size(), 1u);
  EXPECT_EQ(tree.drops[0].first, 0);
  EXPECT_EQ(tree.drops[0].second, before);
  auto* element = dynamic_cast<ConstructionElement*>(tree.drops[0].second);
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Sfb().c_str(), "21.10.01");
  // The receiver owns it: taken out of the window's model, the window never hands it out again.
  window->PrivateModel()->RmInst(element);
  delete element;
  EXPECT_NE(window->RowObject(row), before);

  // A drop beside every item hands nothing over.
  std::unique_ptr<QMimeData> second(window->list()->dragData(row));
  // In a 200 by 200 tree with one item at the top, (5, 190) lies below every item. The drop is
  // refused and no second call is recorded.
  EXPECT_FALSE(drop(tree.viewport(), QPoint(5, 190), second.get(), window->list()));
  EXPECT_EQ(tree.drops.size(), 1u);

  // Apply posts the row's object to the host window, with the kind.
  STEPheader* posted = nullptr;
  unsigned got = 0;
  // A host window whose callback records the message, checks that wParam is 0, and takes lParam as
  // the posted object.
  const plat::WindowHandle host = plat::CreateWindowHandle([&](plat::WindowHandle, unsigned m, plat::WParam w, plat::LParam l) {
    got = m;
    EXPECT_EQ(w, 0u);
    posted = reinterpret_cast<STEPheader*>(l);
    return plat::LResult(0);
  });
  // The window is reopened with the host as its second argument, so Apply has somewhere to post.
  handle.Close();
  handle.Setup(path, host, kShowNormal);
  window = static_cast<CZanDBWindow*>(handle.Window());
  handle.EnableApply(true);
  Find<QPushButton>(window, "apply")->click();
  QApplication::processEvents();
  // The message is posted, not sent, so it only arrives once the platform's queue is pumped.
  plat::PumpMessages();
  EXPECT_EQ(got, RegisteredMessages().selectedConstructionType);
  ASSERT_NE(posted, nullptr);
  // The posted object is not the one the row now holds: after handing one over, the row has a
  // fresh one.
  EXPECT_NE(posted, window->RowObject(window->SelectedIndex()));
  plat::DestroyWindowHandle(host);
}

// MoveRow puts the source row before the row dropped on and returns the moved row's new index, or
// -1 for no move. Traces: 3→0 gives DABCE at 0. 0→3 removes A, then inserts it before D, which now
// sits at 2, giving BCADE at 2. 0→1 puts A back where it was, giving ABCDE at 0. A target of -1
// moves nothing and returns -1.
TEST(Reorder, RowsLandWhereTheyAreDropped) {
  struct Case {
    int source, target;
    const char* order;
    int index;
  } cases[] = {{3, 0, "DABCE", 0}, {0, 3, "BCADE", 2}, {0, 1, "ABCDE", 0}, {1, -1, "ABCDE", -1}};
  for (const Case& c : cases) {
    CDragLocalListCtrl list;
    for (const char* t : {"A", "B", "C", "D", "E"}) {
      auto* item = new QTreeWidgetItem(&list, {t});
      item->setData(0, Qt::UserRole, QString(t));
    }
    // -5 is a value orderChanged never sends, so it shows whether the signal fired.
    int signalled = -5;
    QObject::connect(&list, &CDragLocalListCtrl::orderChanged, [&](int i) { signalled = i; });
    EXPECT_EQ(list.MoveRow(c.source, c.target), c.index);
    QString order;
    for (int i = 0; i < 5; ++i) {
      order += list.topLevelItem(i)->text(0);
      // The UserRole data must travel with the text, which proves whole items moved and not only
      // their labels.
      EXPECT_EQ(list.topLevelItem(i)->data(0, Qt::UserRole).toString(), list.topLevelItem(i)->text(0));
    }
    EXPECT_EQ(order, c.order) << c.source << "->" << c.target;
    if (c.index >= 0) {
      EXPECT_EQ(list.currentItem()->text(0), QString(c.order[c.index]));
    }
    // The signal is expected whenever the target is valid and differs from the source, even for
    // 0→1, where the order is unchanged.
    if (c.target >= 0 && c.target != c.source) {
      EXPECT_EQ(signalled, c.index);
    }
  }
}

TEST_F(Window, CopiedWallWithAChangedLayerIsWrittenAndCancelWritesNothing) {
  Select(0, "21.10.01");
  const std::vector<std::string> sourceLayers =
      Column(path, "SELECT made_of FROM layer WHERE part_of='21.10.01' ORDER BY \"order\"");
  ASSERT_GE(sourceLayers.size(), 2u);
  Scripts s;
  // Cancel in the copy dialog: the file keeps its rows.
  s.queue.push_back([](QDialog& d) { d.reject(); return d.result(); });
  // Part, material and order of every layer row in rowid order, so any insert, delete or change
  // would show.
  const auto before = Column(path, "SELECT part_of||made_of||\"order\" FROM layer ORDER BY rowid");
  window->OnCopy();
  EXPECT_EQ(Column(path, "SELECT part_of||made_of||\"order\" FROM layer ORDER BY rowid"), before);

  // The second OnCopy runs two dialogs in this order: the copy dialog, given the new SfB, and then
  // the edit sheet of the copy.
  s.queue.push_back([](QDialog& d) {
    Find<QLineEdit>(&d, "newSfbText")->setText("21.10.77");
    return Ok(d);
  });
  std::string newMaterial;
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    EXPECT_EQ(sheet.windowTitle(), "Edit BuildingElement");
    EXPECT_TRUE(sheet.setActivePage(1));
    auto* page = static_cast<CLayerPage*>(sheet.page(1));
    page->OnRowClicked(0);
    QComboBox* mats = page->materialCombo();
    EXPECT_GT(mats->count(), 1);
    // Any material other than the current one: index 1 when the current is 0, otherwise 0.
    const int other = mats->currentIndex() == 0 ? 1 : 0;
    // The yes answer is set before OnMaterialChosen, which asks a question when the material
    // changes.
    questions.answer(plat::IDYES);
    page->OnMaterialChosen(other);
    // The text before the first '.' of the combo item is compared with the layer's made_of in the
    // file.
    newMaterial = mats->itemText(other).section('.', 0, 0).toStdString();
    return Ok(d);
  });
  window->OnCopy();
  // An empty queue shows both dialogs ran.
  EXPECT_TRUE(s.queue.empty());
  EXPECT_EQ(Column(path, "SELECT name FROM building_element WHERE sfb='21.10.77'"),
            Column(path, "SELECT name FROM building_element WHERE sfb='21.10.01'"));
  // Only the first layer's material changes; the rest keep their order.
  std::vector<std::string> expected = sourceLayers;
  expected[0] = newMaterial;
  EXPECT_EQ(Column(path, "SELECT made_of FROM layer WHERE part_of='21.10.77' ORDER BY \"order\""), expected);
  EXPECT_EQ(window->list()->currentItem()->text(0), "21.10.77");

  // Copying onto a used SfB says so and writes nothing.
  const auto rows = Column(path, "SELECT sfb FROM building_element ORDER BY rowid");
  s.queue.push_back([](QDialog& d) {
    Find<QLineEdit>(&d, "newSfbText")->setText("21.10.01");
    return Ok(d);
  });
  // Cleared so that the last question asked is the one about the used SfB.
  questions.clear();
  window->OnCopy();
  EXPECT_EQ(Column(path, "SELECT sfb FROM building_element ORDER BY rowid"), rows);
  ASSERT_FALSE(questions.asked().empty());
  EXPECT_EQ(questions.asked().back().text, "Sfb number is already used");
}

TEST_F(Window, LayersReorderedByDraggingAreStoredInTheirNewOrder) {
  Select(0, "21.10.01");
  Scripts s;
  const auto layers = Column(path, "SELECT made_of FROM layer WHERE part_of='21.10.01' ORDER BY \"order\"");
  ASSERT_GE(layers.size(), 3u);
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    sheet.setActivePage(1);
    auto* page = static_cast<CLayerPage*>(sheet.page(1));
    page->list()->setCurrentItem(page->list()->topLevelItem(2));
    // Moving row 2 to 0 gives the order [old 2, old 0, old 1, …], which the stored order must
    // follow.
    page->list()->MoveRow(2, 0);
    QApplication::processEvents();
    // A new layer goes to the end as "(NoType)"; OK takes it with a thickness a run takes.
    page->OnNew();
    // The new layer is the last row, and OnRowClicked loads it into the fields before the
    // thickness is typed.
    const int last = page->list()->topLevelItemCount() - 1;
    EXPECT_EQ(page->list()->topLevelItem(last)->text(0), "(NoType)");
    page->OnRowClicked(last);
    // "0.02" typed with the user's decimal sign, so "0,02" under a decimal-comma locale.
    Find<QLineEdit>(page, "thickness")->setText(QString("0") + QChar::fromLatin1(plat::UserDecimalPoint()) + "02");
    return Ok(d);
  });
  window->OnEdit();
  auto stored = Column(path, "SELECT made_of FROM layer WHERE part_of='21.10.01' ORDER BY \"order\"");
  // One row more than before: the new layer.
  ASSERT_EQ(stored.size(), layers.size() + 1);
  EXPECT_EQ(stored[0], layers[2]);
  EXPECT_EQ(stored[1], layers[0]);
  EXPECT_EQ(stored[2], layers[1]);
  EXPECT_EQ(stored.back(), "(NoType)");
}

// Every row of the tables an element edit touches, in file order, values quoted.
std::vector<std::string> Dump(const std::string& path) {
  std::vector<std::string> out;
  for (const char* sql : {"SELECT quote(sfb)||quote(name)||quote(unit)||quote(lifetime) FROM building_element ORDER BY rowid",
                          "SELECT quote(part_of)||quote(made_of)||quote(resistance)||quote(thickness)||quote(\"order\") "
                          "FROM layer ORDER BY rowid",
                          "SELECT quote(part_of)||quote(made_of)||quote(volume)||quote(unit) FROM material_amount ORDER BY rowid"})
    for (std::string& row : Column(path, sql)) out.push_back(std::move(row));
  return out;
}

// The layer page's edits (a thickness changed and left, a new layer, a deleted layer, a
// reorder) are taken back by Cancel and written by OK, as the material pages' are.
TEST_F(Window, CancelTakesBackTheLayerEditsAndOkWritesThem) {
  Select(0, "21.10.01");
  Scripts s;
  // Traced on four layers: row 0 gets 0.015. OnNew adds row 4, which gets 0.05. Row 2 is deleted
  // after yes is answered, which leaves four rows.
  const auto edit = [&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    EXPECT_TRUE(sheet.setActivePage(1));
    auto* page = static_cast<CLayerPage*>(sheet.page(1));
    page->OnRowClicked(0);  // f71, 13 mm
    Find<QLineEdit>(page, "thickness")->setText(QString("0") + QChar::fromLatin1(plat::UserDecimalPoint()) + "015");
    page->OnRowClicked(1);  // leaves the row
    page->OnNew();
    page->OnRowClicked(4);  // the new layer: a run counts nothing thinner than 0.01 mm
    Find<QLineEdit>(page, "thickness")->setText(QString("0") + QChar::fromLatin1(plat::UserDecimalPoint()) + "05");
    page->OnRowClicked(2);  // m10
    questions.answer(plat::IDYES);
    page->OnDelete();
    EXPECT_EQ(page->list()->topLevelItemCount(), 4);
  };
  const auto before = Dump(path);
  s.queue.push_back([&](QDialog& d) {
    edit(d);
    d.reject();
    return d.result();
  });
  window->OnEdit();
  // The Cancel run must leave every row of all three tables unchanged.
  EXPECT_EQ(Dump(path), before);

  // The element is selected again before the OK run.
  Select(0, "21.10.01");
  s.queue.push_back([&](QDialog& d) {
    edit(d);
    return Ok(d);
  });
  window->OnEdit();
  // Row 0 is now 0.015, m10 is gone, and the new layer is last at 0.05. The orders are renumbered
  // 0 to 3 with no gap.
  EXPECT_EQ(Column(path, "SELECT made_of||' '||thickness||' '||\"order\" FROM layer WHERE part_of='21.10.01' "
                         "ORDER BY \"order\""),
            (std::vector<std::string>{"f71 0.015 0", "f40 0.1 1", "g20 0.102 2", "(NoType) 0.05 3"}));
  // The other elements' rows are as they were.
  const auto others = [](const std::vector<std::string>& rows) {
    std::vector<std::string> kept;
    for (const std::string& r : rows)
      if (r.find("'21.10.01'") == std::string::npos) kept.push_back(r);
    return kept;
  };
  EXPECT_EQ(others(Dump(path)), others(before));
}

// Another program sets the density while this window's sheet is open on the same material.
// This sheet's OK of a new name is refused: the message names the other change, the sheet
// stays open with the new name. Then Cancel keeps the other program's density, or a second OK
// stores the sheet's values (its density of 20) over it.
TEST_F(Window, AnotherProgramsChangeIsToldAndTheSheetKeepsItsEdits) {
  struct Case {
    bool secondOk;
    const char* stored;
  } cases[] = {{false, "Glass wool roll 25.0"}, {true, "Glass wool, renamed 20.0"}};
  // Each case first sets density 20 and the name through the second connection, so the second case
  // starts where the first did.
  for (const Case& c : cases) {
    plat::db::Database other;
    ASSERT_TRUE(other.Open(path));
    ASSERT_TRUE(other.Exec("UPDATE material SET density = 20, name = 'Glass wool roll' WHERE sfb = 'm11'"));
    Select(1, "m11");
    Scripts s;
    s.queue.push_back([&](QDialog& d) {
      // The density is changed after the sheet has loaded 20, so the file no longer matches what
      // the sheet read.
      EXPECT_TRUE(other.Exec("UPDATE material SET density = 25 WHERE sfb = 'm11'"));
      auto& sheet = static_cast<CEditSheet&>(d);
      auto* name = Find<QLineEdit>(sheet.page(0), "name");
      name->setText("Glass wool, renamed");
      questions.clear();
      // The refused OK must write nothing: the file keeps the other program's name and density,
      // and exactly one message is asked.
      sheet.okButton()->click();
      EXPECT_TRUE(sheet.isVisible());
      EXPECT_EQ(name->text(), "Glass wool, renamed");
      EXPECT_EQ(Column(path, "SELECT name||' '||density FROM material WHERE sfb = 'm11'"),
                std::vector<std::string>{"Glass wool roll 25.0"});
      EXPECT_EQ(questions.asked().size(), 1u);
      if (!questions.asked().empty()) {
        const QString text = questions.asked().back().text;
        EXPECT_TRUE(text.startsWith("Another program changed material 'm11'")) << text.toStdString();
        EXPECT_TRUE(text.contains("density 25")) << text.toStdString();
      }
      // A second OK after the message is accepted and writes the sheet's values over the other
      // program's.
      if (c.secondOk) return Ok(d);
      d.reject();
      return d.result();
    });
    window->OnEdit();
    EXPECT_TRUE(s.queue.empty());
    EXPECT_EQ(Column(path, "SELECT name||' '||density FROM material WHERE sfb = 'm11'"),
              std::vector<std::string>{c.stored});
  }
}

// The same for an element's layers: another program adds a layer while the sheet is open and
// the user changes a thickness. OK is refused naming the layers the file now holds; a second OK
// writes the sheet's layers in their place.
TEST_F(Window, AnotherProgramsLayersAreToldAndASecondOkWritesTheSheets) {
  Select(0, "21.10.01");
  const auto layers = Column(path, "SELECT made_of FROM layer WHERE part_of='21.10.01' ORDER BY \"order\"");
  Scripts s;
  s.queue.push_back([&](QDialog& d) {
    plat::db::Database other;
    EXPECT_TRUE(other.Open(path));
    EXPECT_TRUE(other.Exec("INSERT INTO layer (part_of, made_of, resistance, thickness, \"order\") "
                           "VALUES ('21.10.01', 'm11', 0, 0.03, 9)"));
    auto& sheet = static_cast<CEditSheet&>(d);
    EXPECT_TRUE(sheet.setActivePage(1));
    auto* page = static_cast<CLayerPage*>(sheet.page(1));
    page->OnRowClicked(0);
    Find<QLineEdit>(page, "thickness")->setText(QString("0") + QChar::fromLatin1(plat::UserDecimalPoint()) + "02");
    questions.clear();
    sheet.okButton()->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(Column(path, "SELECT count(*) FROM layer WHERE part_of='21.10.01'"),
              std::vector<std::string>{std::to_string(layers.size() + 1)});
    EXPECT_EQ(questions.asked().size(), 1u);
    if (!questions.asked().empty()) {
      const QString text = questions.asked().back().text;
      EXPECT_TRUE(text.startsWith("Another program changed the layers of building element '21.10.01'"))
          << text.toStdString();
      // The message lists the file's layers. For the inserted row that is its material, its
      // thickness 0.03 and its resistance 0.
      EXPECT_TRUE(text.contains("m11 0.03 0")) << text.toStdString();
    }
    return Ok(d);
  });
  window->OnEdit();
  EXPECT_TRUE(s.queue.empty());
  std::vector<std::string> expected;
  // The expectation is the sheet's original layers with only the first one thickened to 0.02. The
  // layer inserted by the other program is gone.
  for (size_t i = 0; i < layers.size(); ++i) expected.push_back(layers[i] + (i == 0 ? " 0.02" : ""));
  // The CASE shows the thickness of the order-0 row only, so the other rows are compared by
  // material alone.
  auto stored = Column(path, "SELECT made_of||CASE WHEN \"order\"=0 THEN ' '||thickness ELSE '' END FROM layer "
                             "WHERE part_of='21.10.01' ORDER BY \"order\"");
  EXPECT_EQ(stored, expected);
}

// A layer that a run would refuse (thinner than 0.01 mm, thicker than 5 m; a window's layer
// beyond its role's range, here a panel's 100 %) is refused by OK, naming the element, the layer and the runs' range: the sheet
// stays open on that layer, and nothing is written. A thickness inside is written.
TEST_F(Window, OkRefusesALayerTheRunsRefuseNamingIt) {
  struct Case {
    const char* element;
    const char* thickness;  // typed, with "." for the user's decimal sign
    const char* told;       // "" when written
  } cases[] = {
      {"21.10.01", "0", "Layer 5 ('(NoType)') of building element '21.10.01': [thickness] 0 is outside 1e-05 to 5 m; the runs refuse it."},
      {"21.10.01", "6", "Layer 5 ('(NoType)') of building element '21.10.01': [thickness] 6 is outside 1e-05 to 5 m; the runs refuse it."},
      {"31.10.02", "101", "Layer 3 ('(NoType)') of building element '31.10.02': [thickness] 101 is outside 0 to 100 %; the runs refuse it."},
      {"21.10.01", "0.05", ""},
  };
  for (const Case& c : cases) {
    Select(0, c.element);
    const auto before = Dump(path);
    // count is the number of existing layers, and the new layer lands at row index count. The
    // message numbers layers from 1, so four layers give "Layer 5".
    const int count = static_cast<int>(
        Column(path, std::string("SELECT made_of FROM layer WHERE part_of='") + c.element + "'").size());
    Scripts s;
    s.queue.push_back([&](QDialog& d) {
      auto& sheet = static_cast<CEditSheet&>(d);
      EXPECT_TRUE(sheet.setActivePage(1));
      auto* page = static_cast<CLayerPage*>(sheet.page(1));
      page->OnNew();
      page->OnRowClicked(count);
      QString typed = c.thickness;
      // The case's '.' becomes the user's decimal sign, so the same cases hold under a
      // decimal-comma locale.
      typed.replace('.', QChar::fromLatin1(plat::UserDecimalPoint()));
      Find<QLineEdit>(page, "thickness")->setText(typed);
      questions.clear();
      sheet.okButton()->click();
      // An empty told string means the thickness is inside the range: the sheet closes and nothing
      // is asked.
      if (!*c.told) {
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_TRUE(questions.asked().empty());
        return d.result();
      }
      EXPECT_TRUE(sheet.isVisible());
      EXPECT_EQ(questions.asked().size(), 1u);
      if (!questions.asked().empty()) {
        EXPECT_EQ(questions.asked().back().text, c.told);
      }
      // The page shows the refused layer.
      EXPECT_EQ(sheet.activePage(), page);
      // The refused layer is current, and its field keeps the text as typed.
      EXPECT_EQ(page->list()->currentItem(), page->list()->topLevelItem(count));
      EXPECT_EQ(Find<QLineEdit>(page, "thickness")->text(), typed);
      d.reject();
      return d.result();
    });
    window->OnEdit();
    EXPECT_TRUE(s.queue.empty());
    // A refused layer leaves all three tables as they were. An accepted one is the last layer by
    // order.
    if (*c.told) {
      EXPECT_EQ(Dump(path), before) << c.element << " " << c.thickness;
    } else {
      EXPECT_EQ(Column(path, std::string("SELECT made_of||' '||thickness FROM layer WHERE part_of='") + c.element +
                                 "' ORDER BY \"order\" DESC LIMIT 1"),
                std::vector<std::string>{"(NoType) 0.05"});
    }
  }
}

// Names from the database file are shown as they stand, markup and all.
TEST_F(Window, NamesFromTheFileShowAsPlainText) {
  plat::db::Database other;
  ASSERT_TRUE(other.Open(path));
  const QString name = "<b>Glass</b> <i>wool</i>";
  // The name is built straight into the SQL. The markup holds no single quote, so the statement
  // stays valid.
  ASSERT_TRUE(other.Exec(("UPDATE material SET name = '" + name.toStdString() + "' WHERE sfb = 'm11'").c_str()));
  Select(1, "m11");
  Scripts s;
  s.queue.push_back([&](QDialog& d) {
    // The header label sits inside the page whose objectName is "Material".
    auto* header = Find<QLabel>(d.findChild<QWidget*>("Material"), "header");
    EXPECT_NE(header, nullptr);
    if (header) {
      EXPECT_EQ(header->text(), name);
      EXPECT_EQ(header->textFormat(), Qt::PlainText);
      // Plain text is as wide as all its characters, tags included.
      EXPECT_GE(header->sizeHint().width(), header->fontMetrics().horizontalAdvance(name));
    }
    d.reject();
    return d.result();
  });
  window->OnEdit();
  EXPECT_TRUE(s.queue.empty());
}

// Also run under a decimal-comma locale: the texts must not lose their decimals there.
TEST_F(Window, LayerListShowsTheThicknessesWithTheUsersDecimalSign) {
  Select(0, "21.10.01");
  Scripts s;
  QStringList thicknesses;
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    sheet.setActivePage(1);
    auto* list = static_cast<CLayerPage*>(sheet.page(1))->list();
    for (int i = 0; i < list->topLevelItemCount(); ++i) thicknesses << list->topLevelItem(i)->text(1);
    d.reject();
    return d.result();
  });
  window->OnEdit();
  const QString sign(QChar::fromLatin1(plat::UserDecimalPoint()));
  // The four layers of 21.10.01 are 0.013, 0.1, 0.1 and 0.102, each shown with the user's decimal
  // sign.
  EXPECT_EQ(thicknesses, QStringList({"0" + sign + "013", "0" + sign + "1", "0" + sign + "1", "0" + sign + "102"}));
}

TEST_F(Window, MaterialPagesWriteOnOkAndKeepTheSheetOpenOnABadValue) {
  Scripts s;
  // Thermal values cleared: the row goes on OK.
  Select(1, "e10");
  s.queue.push_back([](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    EXPECT_TRUE(sheet.setActivePage(1));
    EXPECT_EQ(sheet.page(1)->title(), "Thermal");
    // With cp and lambda both 0, OK deletes the element's row in construction_material.
    Find<QLineEdit>(sheet.page(1), "cp")->setText("0");
    Find<QLineEdit>(sheet.page(1), "lambda")->setText("0");
    return Ok(d);
  });
  window->OnEdit();
  EXPECT_TRUE(Column(path, "SELECT made_of FROM construction_material WHERE made_of='e10'").empty());

  // A colour fraction above 1 keeps the sheet open with the range message.
  window->OnKindChanged(1);
  window->SelectEntry(1, "101");
  const auto finish = Column(path, "SELECT sfb FROM material WHERE sfb LIKE '1%' ORDER BY sfb");
  ASSERT_FALSE(finish.empty());
  window->SelectEntry(1, finish[0].c_str());
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    int page = -1;
    for (int i = 0; i < sheet.pageCount(); ++i)
      if (sheet.page(i)->title() == "Finish") page = i;
    EXPECT_GE(page, 0);
    sheet.setActivePage(page);
    auto* red = Find<QLineEdit>(sheet.page(page), "red");
    // 2 is outside 0 to 1, so OK is refused with the range message and the sheet stays open.
    red->setText("2");
    sheet.okButton()->click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(questions.asked().back().text, "Please enter a number between 0 and 1.");
    red->setText("1");
    Find<QLineEdit>(sheet.page(page), "green")->setText("0.5");
    Find<QLineEdit>(sheet.page(page), "blue")->setText("0");
    // updateData(true) takes the fields into the data, and onSetActive repaints the swatch. Red 1,
    // green 0.5 and blue 0 give 255, 127 (0.5 × 255 = 127.5, truncated) and 0.
    sheet.page(page)->updateData(true);
    static_cast<CFinishMaterialPage*>(sheet.page(page))->onSetActive();
    EXPECT_EQ(static_cast<CFinishMaterialPage*>(sheet.page(page))->swatch()->colour, QColor(255, 127, 0));
    return Ok(d);
  });
  window->OnEdit();
  // Red, green and surface resistance are read back as stored; blue is not in the query.
  EXPECT_EQ(Column(path, "SELECT red||','||green||','||surface_resist FROM finish_material WHERE made_of='" +
                             finish[0] + "'"),
            std::vector<std::string>{"1.0,0.5,0.0"});
}

TEST_F(Window, GlazingAngleTableFitsTheCurveAndReturnDoesNotClose) {
  Scripts s;
  window->SelectEntry(1, "a01");
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    EXPECT_TRUE(sheet.mat.glazing.exists);
    // Return in the sheet must not close it.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    int grid = -1, glazing = -1;
    for (int i = 0; i < sheet.pageCount(); ++i) {
      if (sheet.page(i)->title() == "UserDefined") grid = i;
      if (sheet.page(i)->title() == "Glazing") glazing = i;
    }
    if (grid < 0 || glazing < 0) {
      ADD_FAILURE() << "pages missing";
      d.reject();
      return d.result();
    }
    sheet.setActivePage(glazing);
    auto* page = static_cast<CGlazingMaterialPage*>(sheet.page(glazing));
    EXPECT_TRUE(Find<QLineEdit>(page, "a0")->isEnabled());
    auto* heat = static_cast<QLineSeries*>(page->view()->chart()->series()[0]);
    EXPECT_EQ(heat->count(), 91);

    sheet.setActivePage(grid);
    auto* table = static_cast<CGridPage*>(sheet.page(grid))->grid();
    // Two rows: too few, said so, nothing fitted.
    table->setTextMatrix(3, 1, "0");
    table->setTextMatrix(3, 2, "0.8");
    EXPECT_TRUE(sheet.setActivePage(glazing));
    EXPECT_EQ(questions.asked().back().text, "There must be specified more than 3 points");
    EXPECT_TRUE(Find<QLineEdit>(page, "a0")->isEnabled());
    sheet.setActivePage(grid);
    table->setTextMatrix(4, 1, "30");
    table->setTextMatrix(4, 2, "0.78");
    table->setTextMatrix(5, 1, "60");
    table->setTextMatrix(5, 2, "0.65");
    sheet.setActivePage(glazing);
    // With four points the fit succeeds: a0 is locked, and the fitted curve gives 0.65 at 60.
    EXPECT_FALSE(Find<QLineEdit>(page, "a0")->isEnabled());
    EXPECT_NEAR(sheet.mat.glazing.row.Transmittance(60), 0.65, 1e-9);
    // Clear drops the fitted curve and makes a0 editable again.
    Find<QPushButton>(page, "clear")->click();
    EXPECT_TRUE(Find<QLineEdit>(page, "a0")->isEnabled());
    d.reject();
    return d.result();
  });
  window->OnEdit();
}

TEST_F(Window, ACurveKeptWithOkStaysWhenTheSheetIsCancelled) {
  Scripts s;
  window->SelectEntry(1, "f72");
  ASSERT_EQ(window->list()->currentItem()->text(0), "f72");
  s.queue.push_back([&](QDialog& d) {
    auto& sheet = static_cast<CEditSheet&>(d);
    int pcm = -1;
    for (int i = 0; i < sheet.pageCount(); ++i)
      if (sheet.page(i)->title() == "PCM") pcm = i;
    EXPECT_GE(pcm, 0);
    sheet.setActivePage(pcm);
    auto* page = static_cast<PcmPage*>(sheet.page(pcm));
    EXPECT_TRUE(Find<QCheckBox>(page, "lambdaDefined")->isChecked());
    auto* melt = static_cast<QLineSeries*>(page->view()->chart()->series()[0]);
    EXPECT_GT(melt->count(), 0);
    // The lambda curve emptied in its table: "Lambda defined" goes off.
    s.queue.push_front([](QDialog& t) {
      auto* grid = static_cast<CMoistTableDlg&>(t).grid();
      // The data rows are 2 through kRows + 1, and both columns of each are emptied.
      for (int r = 2; r < CMoistTableDlg::kRows + 2; ++r) {
        grid->setTextMatrix(r, 1, "");
        grid->setTextMatrix(r, 2, "");
      }
      return Ok(t);
    });
    page->OnCurve(2);
    EXPECT_FALSE(Find<QCheckBox>(page, "lambdaDefined")->isChecked());
    // A melting curve with one point in column 2 only: (0, value).
    s.queue.push_front([](QDialog& t) {
      auto* grid = static_cast<CMoistTableDlg&>(t).grid();
      for (int r = 2; r < CMoistTableDlg::kRows + 2; ++r) {
        grid->setTextMatrix(r, 1, "");
        grid->setTextMatrix(r, 2, "");
      }
      // One point, value 5000 in column 2 of the first data row, with column 1 left empty.
      grid->setTextMatrix(2, 2, "5000");
      return Ok(t);
    });
    page->OnCurve(0);
    EXPECT_EQ(melt->count(), 1);
    d.reject();
    return d.result();
  });
  window->OnEdit();
  // The sheet is cancelled, yet what the table dialogs' OK wrote stays: no lambda rows, and one
  // melting point at (0, 5000).
  EXPECT_TRUE(Column(path, "SELECT temp FROM pcm_lambda WHERE part_of='f72'").empty());
  EXPECT_EQ(Column(path, "SELECT temp||','||heatcap FROM pcm_melt WHERE part_of='f72'"),
            std::vector<std::string>{"0.0,5000.0"});
}

TEST_F(Window, DeleteAsksAndTakesTheElementsRowsWithIt) {
  Select(0, "21.10.02");
  // A no answer leaves the element. The yes that follows deletes it together with its layer rows.
  questions.answer(plat::IDNO);
  window->OnDelete();
  EXPECT_EQ(Column(path, "SELECT sfb FROM building_element WHERE sfb='21.10.02'").size(), 1u);
  questions.answer(plat::IDYES);
  window->OnDelete();
  EXPECT_TRUE(Column(path, "SELECT sfb FROM building_element WHERE sfb='21.10.02'").empty());
  EXPECT_TRUE(Column(path, "SELECT part_of FROM layer WHERE part_of='21.10.02'").empty());
  // front() is the first question asked, by the OnDelete that was answered no.
  EXPECT_EQ(questions.asked().front().text, "Delete current record");
}
