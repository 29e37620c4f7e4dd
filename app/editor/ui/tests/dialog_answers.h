#pragma once
// Window tests that go through a modal dialog: the answer is prepared before the command that
// shows the dialog runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace dialogtest {

// Answers the next modal dialog: `fill` works in it, then it is accepted.
inline void AnswerDialog(std::function<void(QDialog*)> fill) {
  QTimer::singleShot(0, [fill] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    fill(dialog);
    dialog->accept();
  });
}

// Types `text` into the dialog's field of that object name.
inline void Type(QDialog* d, const char* field, const QString& text) {
  auto* e = d->findChild<QLineEdit*>(field);
  ASSERT_TRUE(e) << field;
  e->setText(text);
}

}  // namespace dialogtest
