#pragma once
// What every program with windows does right after making its QApplication.

namespace vui {

// Qt's application object sets the C library's locale from the user's environment, after which
// every printf and strtod of the program would write and read the user's decimal sign. This sets
// the numeric part back to "C", having recorded the user's decimal sign for the texts a person
// reads (plat::UserDecimalPoint); Qt's own QLocale still follows the user.
void UseClassicNumbers();

}  // namespace vui
