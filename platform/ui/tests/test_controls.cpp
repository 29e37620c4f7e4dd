/*
 * Checks the user interface helpers with GoogleTest. Covered: message box and task dialog
 * mappings, markup shown as text, file filter conversion, glyph strips and icon sizes by DPI,
 * splitter arithmetic and live layout, links, combo width, entity sorting with Ctrl+click
 * notification, and in-process drag data. Tests that ask questions hold a ScriptedQuestions so no
 * dialog blocks, and installed hooks and openers are reset before each test ends.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "vexoui/controls.h"
#include "vexoui/glyphs.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/splitter.h"

namespace {

TEST(Questions, TaskDialogAndMessageBoxMapping) {
  using QB = QMessageBox;
  struct Case { unsigned type; QB::StandardButtons task; QB::Icon taskIcon; QB::Icon boxIcon; QB::StandardButton boxDefault; };
  // Each row holds a type, the task dialog's expected buttons and icon, and the message box's
  // expected icon and default. The abort-retry-ignore row shows the task dialog falling back to
  // Ok.
  const Case cases[] = {
      {plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, QB::Yes | QB::No | QB::Cancel, QB::NoIcon, QB::Question, QB::Yes},
      {plat::MB_OK | plat::MB_ICONERROR, QB::Ok, QB::Critical, QB::Critical, QB::Ok},
      {plat::MB_OKCANCEL | plat::MB_ICONWARNING, QB::Ok | QB::Cancel, QB::Warning, QB::Warning, QB::Ok},
      {plat::MB_YESNO | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2, QB::Yes | QB::No, QB::Information, QB::Information, QB::No},
      {plat::MB_RETRYCANCEL, QB::Retry | QB::Cancel, QB::NoIcon, QB::NoIcon, QB::Retry},
      {plat::MB_ABORTRETRYIGNORE | plat::MB_DEFBUTTON3, QB::Ok, QB::NoIcon, QB::NoIcon, QB::Ignore},
      {plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3, QB::Yes | QB::No | QB::Cancel, QB::NoIcon, QB::NoIcon, QB::Cancel},
  };
  for (const auto& c : cases) {
    const auto task = vui::TaskDialogSpec(c.type);
    EXPECT_EQ(task.buttons, c.task) << std::hex << c.type;
    EXPECT_EQ(task.icon, c.taskIcon) << std::hex << c.type;
    const auto box = vui::MessageBoxSpec(c.type);
    EXPECT_EQ(box.icon, c.boxIcon) << std::hex << c.type;
    EXPECT_EQ(box.defaultButton, c.boxDefault) << std::hex << c.type;
  }
  struct Answer { QB::StandardButton button; int id; };
  // NoButton answers the same as Cancel.
  const Answer answers[] = {{QB::Ok, 1}, {QB::Cancel, 2}, {QB::Retry, 4}, {QB::Yes, 6}, {QB::No, 7}, {QB::NoButton, 2}};
  for (const auto& a : answers) EXPECT_EQ(vui::AnswerOf(a.button), a.id);

  // The platform core's message box reaches the same script through the hook.
  vui::ScriptedQuestions script;
  script.answer(plat::IDNO);
  // The hook routes the core's box through MessageBox to the script, which answers No; it is
  // cleared afterwards so later tests reach the core unhooked.
  vui::InstallMessageBoxHook();
  EXPECT_EQ(plat::MessageBox(0, "Stop Simulation?", "Qorn5", plat::MB_YESNO | plat::MB_ICONQUESTION), plat::IDNO);
  plat::SetMessageBoxHook(nullptr);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].caption, "Qorn5");
  EXPECT_EQ(script.asked()[0].text, "Stop Simulation?");
}

// Text that looks like markup (a web address set in the settings, say) is shown as written.
TEST(Questions, MessageBoxesShowMarkupAsText) {
  const QString text = QStringLiteral("Update from <a href=\"https://x.test\"><b>here</b></a>.");
  for (const bool task : {false, true}) {
    QStringList shown;
    // The zero-delay timer fires inside the modal box's own event loop, reads its visible labels
    // and closes it.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QApplication::processEvents();
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible()) continue;
        // What the user reads: the label's text as its format renders it.
        QTextDocument doc;
        if (label->textFormat() == Qt::PlainText) doc.setPlainText(label->text());
        else doc.setHtml(label->text());
        // A rich label is rendered first, so raw markup appears here only when the label is plain
        // text.
        shown << doc.toPlainText();
        // No live link: markup is only ever the escaped text.
        EXPECT_FALSE(label->textFormat() != Qt::PlainText && label->text().contains(QStringLiteral("<a ")))
            << label->text().toStdString();
      }
      box->done(QMessageBox::Ok);
    });
    if (task) vui::TaskMessageBox(nullptr, QStringLiteral("Vexo"), text, plat::MB_OK);
    else vui::MessageBox(nullptr, text, QStringLiteral("Vexo"), plat::MB_OK);
    // The task form puts the text in the informative label and the plain form in the main label.
    EXPECT_TRUE(shown.contains(text)) << task << ": " << shown.join('|').toStdString();
  }
}

TEST(Questions, FileFiltersInQtForm) {
  // Bracketed patterns in a description are replaced from the pattern part, whose semicolons
  // become spaces.
  EXPECT_EQ(vui::QtNameFilters("Vexo Files (*.vexoxml;*.zanxml;*.zan;*.xml)|*.vexoxml;*.zanxml;*.zan;*.xml|"
                               "Vexo Backup Files (*.dbk)|*.dbk|All Files (*.*)|*.*||"),
            (QStringList{"Vexo Files (*.vexoxml *.zanxml *.zan *.xml)", "Vexo Backup Files (*.dbk)", "All Files (*.*)"}));
  EXPECT_EQ(vui::QtNameFilters("Vexo Files (*.zan)|$*.zan||"), QStringList{"Vexo Files ($*.zan)"});
  EXPECT_TRUE(vui::QtNameFilters("").isEmpty());
}

TEST(Glyphs, AlphaPremultiplyAndGlyphColouring) {
  QImage strip(400, 16, QImage::Format_ARGB32);
  strip.fill(qRgba(200, 100, 51, 128));
  int count = -1;
  // A 400-pixel strip of 16-pixel images holds 25, and each pixel returns premultiplied by its
  // alpha.
  QImage out = vui::LoadAlphaBitmap(strip, 16, &count);
  EXPECT_EQ(count, 25);
  ASSERT_FALSE(out.isNull());
  const QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(3))[77];
  EXPECT_EQ(qRed(p), 200 * 128 / 255);
  EXPECT_EQ(qGreen(p), 100 * 128 / 255);
  EXPECT_EQ(qBlue(p), 51 * 128 / 255);
  EXPECT_EQ(qAlpha(p), 128);

  struct Bad { QImage image; int size; };
  // A format without alpha, a size that does not divide the width, and a null image are refused
  // with a count of zero.
  const Bad bad[] = {{QImage(400, 16, QImage::Format_RGB888), 16}, {QImage(400, 16, QImage::Format_ARGB32), 24},
                     {QImage(390, 16, QImage::Format_ARGB32), 16}, {QImage(), 16}};
  for (const auto& b : bad) {
    count = -1;
    EXPECT_TRUE(vui::LoadAlphaBitmap(b.image, b.size, &count).isNull());
    EXPECT_EQ(count, 0);
  }

  QImage mask(27 * 24, 24, QImage::Format_ARGB32);
  mask.fill(qRgba(0, 0, 0, 0));
  mask.setPixel(5, 5, qRgba(0, 0, 0, 255));
  mask.setPixel(6, 5, qRgba(0, 0, 0, 100));
  // The glyph colour is scaled by the mask's alpha, so the partly transparent pixel becomes
  // premultiplied.
  QImage glyphs = vui::LoadGlyphStrip(mask, 24, QColor(51, 102, 255), &count);
  EXPECT_EQ(count, 27);
  EXPECT_EQ(glyphs.pixel(5, 5), qRgba(51, 102, 255, 255));
  const QRgb half = reinterpret_cast<const QRgb*>(glyphs.constScanLine(5))[6];
  EXPECT_EQ(half, qRgba(100 * 51 / 255, 100 * 102 / 255, 100 * 255 / 255, 100));
  // A size that does not fit the 24-pixel mask gives a null image.
  EXPECT_TRUE(vui::LoadGlyphStrip(mask, 16, Qt::black, &count).isNull());
  EXPECT_EQ(count, 0);

  struct Dpi { int dpi, toolBar, calendar; };
  // Sizes grow with DPI and stop growing past 192.
  const Dpi dpis[] = {{96, 24, 16}, {120, 32, 20}, {144, 40, 24}, {192, 48, 32}, {288, 48, 32}};
  for (const auto& d : dpis) {
    EXPECT_EQ(vui::ToolBarGlyphSize(d.dpi), d.toolBar) << d.dpi;
    EXPECT_EQ(vui::CalendarIconSize(d.dpi), d.calendar) << d.dpi;
  }
}

TEST(Splitter, LayoutArithmetic) {
  struct Case { int h, w; double rf, cf; bool applies; int upper, left; };
  const Case cases[] = {
      {600, 800, 0.5, 0.25, true, 300, 200},
      {601, 799, 0.333, 0.5, true, 200, 399},  // truncated
      {600, 800, 0.01, 0.0, true, 10, 10},     // never below 10
      {600, 800, -0.1, 0.5, false, 0, 0},
      {600, 800, 0.5, -1, false, 0, 0},
  };
  for (const auto& c : cases) {
    auto s = vui::SplitLayout(c.h, c.w, c.rf, c.cf);
    ASSERT_EQ(s.has_value(), c.applies);
    if (!s) continue;
    EXPECT_EQ(s->upperRow, c.upper);
    EXPECT_EQ(s->leftColumn, c.left);
  }

  vui::PlanSplitter plan;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) plan.setPane(r, c, new QWidget);
  plan.resize(801, 601);
  plan.show();
  EXPECT_TRUE(plan.applySplitLayout(0.25, 0.75));
  // Read back within 0.01, since sizes are whole pixels and the total height includes the handle.
  EXPECT_NEAR(plan.rowFraction(), 0.25, 0.01);
  EXPECT_NEAR(plan.columnFraction(), 0.75, 0.01);
  EXPECT_EQ(plan.pane(1, 0)->width(), plan.pane(0, 0)->width());  // columns move together
}

TEST(SmallControls, LinkNormalisation) {
  struct Case { const char* text; const char* link; bool opens; };
  const Case cases[] = {
      {"support@kelvara.example", "mailto:support@kelvara.example", true},
      {"www.kelvara.example", "https://www.kelvara.example", true},
      {"WWW.Kelvara.example/vexo", "https://WWW.Kelvara.example/vexo", true},
      {"https://kelvara.example", "https://kelvara.example", true},
      {"@kelvara", "@kelvara", false},      // at sign first: unchanged
      {"mailto:a@b.example", "mailto:a@b.example", true},
      {"file:/etc/passwd", "file:/etc/passwd", false},  // not a web or mail address
      {"/usr/bin/xterm", "/usr/bin/xterm", false},
  };
  for (const auto& c : cases) {
    // A mail address gains mailto:, a www address gains https: with its case kept, and anything
    // else is unchanged; only web and mail addresses are openable.
    EXPECT_EQ(vui::NormaliseLink(c.text), c.link) << c.text;
    EXPECT_EQ(vui::IsOpenableLink(vui::NormaliseLink(c.text)), c.opens) << c.text;
  }

  // A link that cannot be opened beeps and keeps its colour; an opened one turns purple.
  vui::ScriptedQuestions script;
  QStringList opened;
  // The opener records each link and fails for any containing "broken", so both outcomes are
  // checked without a browser.
  vui::CStaticLnk::setOpener([&](const QString& link) {
    opened << link;
    return !link.contains("broken");
  });
  vui::CStaticLnk link("www.broken.example");
  link.show();
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(script.beeps(), 1);
  EXPECT_FALSE(link.visited());
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  link.setText("info@kelvara.example");
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_TRUE(link.visited());
  EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(128, 0, 128));
  EXPECT_EQ(opened, (QStringList{"https://www.broken.example", "mailto:info@kelvara.example"}));
  // Reset so no later click reaches this lambda, whose captured list goes out of scope.
  vui::CStaticLnk::setOpener(nullptr);
}

TEST(SmallControls, ComboListWidth) {
  const int scroll = 17;
  // Text width 100 plus 5 and 1 plus the scroll bar gives 123, wider than the current 80.
  EXPECT_EQ(vui::ComboListWidth(100, 20, scroll, 80), 100 + 5 + 1 + scroll);  // widened
  EXPECT_EQ(vui::ComboListWidth(100, 20, scroll, 300), 300);                  // never narrowed
  EXPECT_EQ(vui::ComboListWidth(0, 0, scroll, 0), scroll);                    // an empty entry
}

TEST(SmallControls, SelectListSortAndNotify) {
  struct Case { std::vector<int> types; int direction; std::vector<int> order; };
  // Ties keep their original order in both directions, and type -1 stays last either way: {9, -1,
  // 2} ascending gives rows 2, 0, 1.
  const Case cases[] = {
      {{9, 2, 17, 2}, 1, {1, 3, 0, 2}},
      {{9, 2, 17, 2}, -1, {2, 0, 1, 3}},
      {{9, -1, 2}, 1, {2, 0, 1}},
      {{9, -1, 2}, -1, {0, 2, 1}},
      {{}, 1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(vui::SortOrderByEntityType(c.types, c.direction), c.order);

  // Column 0's header sorts up, then down.
  vui::CSelectListCtrl list;
  list.setColumnCount(2);
  // The entity serves as its own type. The Info row's entity 0 acts as none: it sorts last and
  // beeps on Ctrl+click.
  list.setEntityType([](qintptr e) { return static_cast<int>(e); });
  list.addRow({"Room", "a"}, 12);
  list.addRow({"Zone", "b"}, 3);
  list.addRow({"Info", "c"}, 0);
  list.addRow({"Face", "d"}, 27);
  list.show();
  list.header()->sectionClicked(0);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Zone");
  EXPECT_EQ(list.topLevelItem(2)->text(0), "Face");
  EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
  list.header()->sectionClicked(0);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Face");
  EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(list.sortDirection(), 1);

  // Ctrl+click posts the row's entity to the tree; a row without one beeps.
  const unsigned notify = plat::RegisterWindowMessage(vui::msg::kNotifyTree);
  QObject owner;
  vui::MessageEndpoint tree(&owner);
  std::vector<std::pair<plat::WParam, plat::LParam>> got;
  tree.on(notify, [&](plat::WParam w, plat::LParam l) {
    got.emplace_back(w, l);
    return 0;
  });
  list.setTreeWindow(tree.handle());
  vui::ScriptedQuestions script;
  auto rowPoint = [&](int i) { return list.visualItemRect(list.topLevelItem(i)).center(); };
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));  // "Info"
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(1));  // "Room"
  // Posted messages arrive only through the event loop.
  QCoreApplication::processEvents();
  EXPECT_EQ(script.beeps(), 1);
  ASSERT_EQ(got.size(), 1u);
  // Only the Room row reaches the tree, with its entity 12 as the second parameter.
  EXPECT_EQ(got[0].first, 1u);
  EXPECT_EQ(got[0].second, 12);
}

}  // namespace

#include <QMimeData>

#include "vexoui/dragdrop.h"

namespace {

TEST(DragDrop, ObjectsTravelOnlyInsideTheProcess) {
  int room = 0;
  std::unique_ptr<QMimeData> data(vui::MakeObjectMime({reinterpret_cast<qintptr>(&room), 14}));
  auto got = vui::ReadObjectMime(data.get());
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->object, reinterpret_cast<qintptr>(&room));
  EXPECT_EQ(got->entityType, 14);

  // The same object said to come from another process, a short record, plain text: refused.
  QByteArray foreign;
  QDataStream out(&foreign, QIODevice::WriteOnly);
  // A record naming another process id is refused even though it points at the same object.
  out << QCoreApplication::applicationPid() + 1 << static_cast<qint64>(reinterpret_cast<qintptr>(&room)) << qint32(14);
  QMimeData other;
  other.setData(vui::kModelObjectMime, foreign);
  EXPECT_FALSE(vui::ReadObjectMime(&other).has_value());
  QMimeData shortRecord;
  shortRecord.setData(vui::kModelObjectMime, QByteArray("\x01\x02", 2));
  EXPECT_FALSE(vui::ReadObjectMime(&shortRecord).has_value());
  QMimeData text;
  text.setText("room");
  EXPECT_FALSE(vui::ReadObjectMime(&text).has_value());
  EXPECT_FALSE(vui::ReadObjectMime(nullptr).has_value());
}

}  // namespace
