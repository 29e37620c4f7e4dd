/*
 * Exercises vui::PropertySheet and vui::DataExchange through two NumberPage pages, each binding
 * one line edit to a double within a range and counting its applies. OK and tab changes validate
 * the current page. On bad input the sheet records a question in vui::ScriptedQuestions, stays
 * open and gives the focus back to the field. An edit enables Apply, OK skips a page never shown,
 * and Cancel applies nothing. F1 posts the page's help topic to the window set by
 * vui::SetHelpWindow, and ParseNumber and FormatNumber follow QLocale's default.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "vexoui/dataexchange.h"
#include "vexoui/messages.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

namespace {

// A page with one number field in a range, counting its applies.
class NumberPage : public vui::PropertyPage {
 public:
  NumberPage(const QString& title, double value, double min, double max)
      : PropertyPage(title), value(value), min_(min), max_(max), field(new QLineEdit(this)) {
    field->setObjectName("value");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field);
    // textEdited fires for typing but not for setText, so filling the field from value leaves the
    // page unmodified and Apply stays disabled until the user types.
    connect(field, &QLineEdit::textEdited, this, [this] { setModified(); });
  }
  // Counts every call before passing it on, so tests can tell which pages OK or Apply reached.
  bool onApply() override {
    ++applied;
    return PropertyPage::onApply();
  }
  double value;
  int applied = 0;
  double min_, max_;
  QLineEdit* field;

 protected:
  // Binds the field to value within [min_, max_]; a bad text raises the question seen in the tests
  // below and leaves value as it was.
  void exchange(vui::DataExchange& dx) override { dx.number(field, value, min_, max_); }
};

struct TwoPageSheet {
  vui::PropertySheet sheet{"Heating"};
  NumberPage* power = new NumberPage("Heater", 1000, 0, 100000);
  NumberPage* factor = new NumberPage("Control", 0.5, 0, 1);
  TwoPageSheet() {
    sheet.addPage(power);
    sheet.addPage(factor);
    sheet.show();
  }
};

// Selecting first makes the typed text replace the field's contents instead of being inserted at
// the caret.
void Type(QLineEdit* field, const QString& text) {
  field->selectAll();
  QTest::keyClicks(field, text);
}

TEST(PropertySheet, OutOfRangeNumberKeepsTheSheetOpenWithTheFocusOnTheField) {
  vui::ScriptedQuestions script;
  TwoPageSheet s;
  EXPECT_EQ(s.power->field->text(), "1000");
  Type(s.power->field, "200000");
  // 200000 is above the page's 100000 limit, so OK is refused.
  s.sheet.okButton()->click();

  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, "Please enter a number between 0 and 100000.");
  EXPECT_TRUE(s.sheet.isVisible());
  EXPECT_EQ(s.sheet.focusWidget(), s.power->field);
  EXPECT_EQ(s.power->applied, 0);
  EXPECT_EQ(s.power->value, 1000);

  // Not a number at all, and leaving the page for the other tab is refused the same way.
  script.clear();
  Type(s.power->field, "12x");
  // Leaving the page validates it, so the tab change is undone and both activeIndex and the tab
  // bar stay at 0.
  s.sheet.tabs()->setCurrentIndex(1);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, "Please enter a number.");
  EXPECT_EQ(s.sheet.activeIndex(), 0);
  EXPECT_EQ(s.sheet.tabs()->currentIndex(), 0);
  EXPECT_EQ(s.sheet.focusWidget(), s.power->field);
}

TEST(PropertySheet, ApplyIsEnabledByAChangeAndOkAppliesEveryPageShown) {
  vui::ScriptedQuestions script;
  TwoPageSheet s;
  EXPECT_FALSE(s.sheet.applyButton()->isEnabled());
  Type(s.power->field, "2500");
  EXPECT_TRUE(s.sheet.applyButton()->isEnabled());
  s.sheet.applyButton()->click();
  EXPECT_EQ(s.power->applied, 1);
  EXPECT_EQ(s.power->value, 2500);
  EXPECT_FALSE(s.sheet.applyButton()->isEnabled());
  EXPECT_TRUE(s.sheet.isVisible());

  // The power page is applied again even though it is unchanged since the last Apply, while the
  // factor page, never shown, is skipped.
  s.sheet.okButton()->click();  // the second page was never shown
  EXPECT_FALSE(s.sheet.isVisible());
  EXPECT_EQ(s.sheet.result(), QDialog::Accepted);
  EXPECT_EQ(s.power->applied, 2);
  EXPECT_EQ(s.factor->applied, 0);
  EXPECT_TRUE(script.asked().empty());
}

TEST(PropertySheet, OkAppliesBothPagesOnceBothWereShown) {
  vui::ScriptedQuestions script;
  TwoPageSheet s;
  // Showing the second page fills its field from value 0.5, and it makes OK apply that page too.
  s.sheet.tabs()->setCurrentIndex(1);
  EXPECT_EQ(s.factor->field->text(), "0.5");
  Type(s.factor->field, "0.25");
  s.sheet.okButton()->click();
  EXPECT_EQ(s.power->applied, 1);
  EXPECT_EQ(s.factor->applied, 1);
  EXPECT_EQ(s.factor->value, 0.25);
}

TEST(PropertySheet, CancelAppliesNothing) {
  vui::ScriptedQuestions script;
  TwoPageSheet s;
  Type(s.power->field, "3000");
  s.sheet.tabs()->setCurrentIndex(1);
  Type(s.factor->field, "0.75");
  s.sheet.cancelButton()->click();
  EXPECT_EQ(s.sheet.result(), QDialog::Rejected);
  EXPECT_EQ(s.power->applied + s.factor->applied, 0);
  EXPECT_EQ(s.factor->value, 0.5);
}

TEST(PropertySheet, HelpKeyPostsThePageTopicToTheHelpWindow) {
  const unsigned help = plat::RegisterWindowMessage(vui::msg::kF1Help);
  QObject owner;
  vui::MessageEndpoint frame(&owner);
  std::vector<std::string> topics;
  frame.on(help, [&](plat::WParam, plat::LParam l) {
    topics.emplace_back(reinterpret_cast<const char*>(l));
    return 0;
  });
  // Help messages from the sheet go to this endpoint.
  vui::SetHelpWindow(frame.handle());
  TwoPageSheet s;
  s.power->setHelpTopic("systems\\systems_heating.htm");
  QTest::keyClick(&s.sheet, Qt::Key_F1);
  EXPECT_TRUE(topics.empty());  // posted: it arrives after the key
  QCoreApplication::processEvents();
  EXPECT_EQ(topics, std::vector<std::string>{"systems\\systems_heating.htm"});
  // Clearing the help window keeps later tests from posting to this endpoint after it is
  // destroyed.
  vui::SetHelpWindow(0);
}

// A number is typed with either decimal sign, whatever the desktop's; a thousands separator
// is never taken, so "1.500" is one and a half, not fifteen hundred.
TEST(DataExchange, NumbersFollowTheUserLocale) {
  // Kept so the process-wide default can be restored at the end, because setDefault changes it for
  // every later test.
  const QLocale before;
  struct Case { QLocale locale; const char* text; bool ok; double value; };
  const QLocale danish(QLocale::Danish, QLocale::Denmark), c = QLocale::c();
  // Spaces around the number are trimmed, an exponent is accepted and "0." reads as 0; a comma
  // alongside a point, trailing letters or an empty text all fail.
  const Case cases[] = {{danish, "1,5", true, 1.5},   {danish, " -0,25 ", true, -0.25}, {danish, "1e3", true, 1000},
                        {danish, "0.5", true, 0.5},   {danish, "0.", true, 0},          {danish, "1.500", true, 1.5},
                        {danish, "1.000,5", false, 0}, {danish, "1,5x", false, 0},      {danish, "", false, 0},
                        {c, "0,5", true, 0.5},        {c, "2.25", true, 2.25},          {c, "1,000.5", false, 0}};
  for (const auto& k : cases) {
    QLocale::setDefault(k.locale);
    auto v = vui::ParseNumber(QString::fromUtf8(k.text));
    EXPECT_EQ(v.has_value(), k.ok) << k.text << " in " << k.locale.name().toStdString();
    // The value is compared only when parsing succeeded as expected, so a wrong success or failure
    // is reported just once.
    if (v && k.ok) {
      EXPECT_DOUBLE_EQ(*v, k.value) << k.text;
    }
  }
  QLocale::setDefault(danish);
  // 0.1 + 0.2 is not exactly 0.3 in binary yet formats as 0,3, and 1/3 below gives 15 significant
  // digits, so the output is rounded to at most 15 digits; 1234567.5 shows no grouping.
  EXPECT_EQ(vui::FormatNumber(0.1 + 0.2), "0,3");
  EXPECT_EQ(vui::FormatNumber(1234567.5), "1234567,5");
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(vui::FormatNumber(1.0 / 3.0), "0.333333333333333");
  QLocale::setDefault(before);
}

}  // namespace
