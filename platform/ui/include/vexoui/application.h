#pragma once
// What every program with windows does right before and right after making its QApplication.

class QCommandLineParser;

namespace vui {

// Qt's application object sets the C library's locale from the user's environment, after which
// every printf and strtod of the program would write and read the user's decimal sign. This sets
// the numeric part back to "C", having recorded the user's decimal sign for the texts a person
// reads (plat::UserDecimalPoint); Qt's own QLocale still follows the user.
void UseClassicNumbers();

// Answers the command line's --help and --version, and refuses an option that `options` does not
// know (with the usage, on the error stream), before any window system is reached: a program
// asked for its usage on a machine without a display must not abort. Qt's own window options
// (-platform, -style, ...) are left to the application object. Returns the exit code when the
// program should end now, else -1. Call it after the options are declared and the application's
// name and version are set, before the QApplication is made.
int AnswerCommandLine(int argc, char** argv, QCommandLineParser& options);

}  // namespace vui
