#pragma once
// The program's printer: what Print Setup chooses (paper, orientation, margins) holds for every
// print and preview that follows while the program runs.
class QPrinter;
class QWidget;

namespace vui {

QPrinter& ProgramPrinter();
// The page set-up dialog on the program's printer; true when the person accepted it.
bool PrintSetup(QWidget* parent);

}  // namespace vui
