// A program with windows keeps the C library's numbers in the classic form whatever the user's
// locale, and still knows the user's decimal sign for the texts a person reads. The decimal-comma
// run (DecimalComma.VexoUi.*) checks that its locale is really in force.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

TEST(Numbers, TheCLibraryWritesAndReadsTheClassicFormUnderAnyLocale) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g %.3f", 0.013, 0.1);
  EXPECT_STREQ(buf, "0.013 0.100");
  EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
  EXPECT_EQ(std::atof("2.25"), 2.25);

  const char sign = plat::UserDecimalPoint();
  EXPECT_EQ(plat::UserNumber("0.013 m"), std::string("0") + sign + "013 m");
  {
    plat::ClassicLocale english;
    EXPECT_EQ(plat::UserDecimalPoint(), '.');
  }
  if (qEnvironmentVariableIsSet("VEXO_DECIMAL_COMMA_RUN")) {
    EXPECT_EQ(sign, ',') << "the decimal-comma locale is missing";
  }
}
