/*
 * Tests the text helpers: number formatting and parsing in the classic "C" form whatever
 * LC_NUMERIC holds, exact real texts, Windows-1252 and UTF-8 conversion, ASCII-only case folding,
 * path splitting and conversion, and the version constants. Locale tests switch LC_NUMERIC to an
 * installed decimal-comma locale through NumericLocale, which restores "C" at scope end, and skip
 * when no such locale is installed.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/version.h"

namespace {

// A locale with a decimal comma, if the machine has one; the tests that need it skip otherwise.
const char* CommaLocale() {
  for (const char* name : {"da_DK.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "da_DK", "de_DE"}) {
    // setlocale returns null for a locale that isn't installed. On success it is set back to "C"
    // at once, so probing leaves the process as it was.
    if (std::setlocale(LC_NUMERIC, name)) {
      std::setlocale(LC_NUMERIC, "C");
      return name;
    }
  }
  return nullptr;
}

struct NumericLocale {
  explicit NumericLocale(const char* name) { std::setlocale(LC_NUMERIC, name); }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

TEST(Text, ClassicFormsWhateverTheProcessLocale) {
  const char* comma = CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
  NumericLocale use(comma);
  char raw[32];
  std::snprintf(raw, sizeof raw, "%g", 0.5);
  // This assertion proves the comma locale took effect, so the classic results below show that
  // Format and ParseDouble ignore it.
  ASSERT_STREQ(raw, "0,5") << "the process locale should now use a decimal comma";
  EXPECT_EQ(plat::Format("%lg", 0.05), "0.05");
  EXPECT_EQ(plat::Format("%lg", 1e-7), "1e-07");
  EXPECT_EQ(plat::Format("%lg", 1e6), "1e+06");
  EXPECT_EQ(plat::ParseDouble("2.5"), 2.5);
  // The guard gives the classic form for the scope, then the user's form is back.
  {
    plat::ClassicLocale guard;
    std::snprintf(raw, sizeof raw, "%g", 0.5);
    EXPECT_STREQ(raw, "0.5");
  }
  std::snprintf(raw, sizeof raw, "%g", 0.5);
  EXPECT_STREQ(raw, "0,5");
}

TEST(Text, FormatTable) {
  struct Case { std::string got, want; };
  const Case cases[] = {
      {plat::Format("%lg", 0.05), "0.05"},
      {plat::Format("%lg", 1e-7), "1e-07"},
      {plat::Format("%lg", 1e6), "1e+06"},
      {plat::Format("%0.*lf", 2, 3.14159), "3.14"},
      {plat::Format("%d", -42), "-42"},
      {plat::FormatComma("%0.*lf\t%d", 1, 21.55, 7), "21,6\t7"},
      {plat::FormatComma("T.%s=%lg", "a.b", 0.25), "T.a.b=0,25"},
      {plat::FormatComma("%5.1f%%", 12.34), " 12,3%"},
      {plat::FormatComma("%ld %zu %x", 5L, static_cast<size_t>(6), 255), "5 6 ff"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  std::string buf = "x=";
  plat::AppendFormat(buf, "%lg", 1.5);
  EXPECT_EQ(buf, "x=1.5");
  std::string big(1000, 'a');
  // A 1000-character argument gives 1001 characters, so the output isn't cut off at any fixed
  // buffer size.
  EXPECT_EQ(plat::Format("%s!", big.c_str()).size(), 1001u);
}

// Reals as files keep them: the six-digit text where it holds the value, every needed digit
// where it does not, a point whatever the process locale.
TEST(Text, ExactRealsReadBackAsTheSameDouble) {
  const char* comma = CommaLocale();
  // Runs under a comma locale when one exists, else "C"; either way the texts must use a point.
  NumericLocale use(comma ? comma : "C");
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"}, {5, "5"}, {0.05, "0.05"}, {1e-7, "1e-07"}, {100000, "100000"}, {1e6, "1e+06"}, {-0.0, "-0"},
      {512345.678, "512345.678"}, {6172839.25, "6172839.25"}, {1.0 / 3.0, "0.3333333333333333"},
      {0.1234567, "0.1234567"}, {-1234567.5, "-1234567.5"}, {2.5e-12, "2.5e-12"}, {1.25e-12 / 3.0, "4.1666666666666664e-13"},
  };
  for (const Case& c : cases) {
    // The six-digit %g text is used when it parses back to the same double, e.g. 0.05; otherwise
    // more digits are added as needed, e.g. 16 for 1/3.
    const std::string text = plat::ExactReal(c.value);
    EXPECT_EQ(text, c.text);
    const double back = plat::ParseDouble(text.c_str());
    // memcmp compares bit patterns, so -0.0 must come back with its sign, which == would not tell
    // apart from 0.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
  }
}

TEST(Text, ParseNumbers) {
  size_t used = 0;
  // The used count includes the leading spaces: "  -1.5e3" is 8 characters, and parsing stops at
  // the x.
  EXPECT_DOUBLE_EQ(plat::ParseDouble("  -1.5e3xyz", &used), -1500.0);
  EXPECT_EQ(used, 8u);
  EXPECT_EQ(plat::ParseDouble("abc", &used), 0.0);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(plat::ParseLong("123;", &used), 123);
  EXPECT_EQ(used, 3u);
}

TEST(Text, Cp1252RoundTrip) {
  std::string all;
  // Every byte from 1 to 255 must come back unchanged after the trip through UTF-8.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = plat::Cp1252ToUtf8(all);
  EXPECT_EQ(plat::Utf8ToCp1252(utf8), all);
  EXPECT_EQ(plat::Cp1252ToUtf8("\x80 \xb0\xc6"), "\u20ac \u00b0\u00c6");
  EXPECT_EQ(plat::Cp1252ToUtf8("m\xb2"), "m\u00b2");
  // A character with no Windows-1252 form becomes "?".
  EXPECT_EQ(plat::Utf8ToCp1252("\u4e2d"), "?");
  // Not UTF-8: taken as Windows-1252 bytes already.
  EXPECT_EQ(plat::Utf8ToCp1252("\xe6\xf8\xe5"), "\xe6\xf8\xe5");
}

TEST(Text, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(plat::EqualNoCase("Wall_Type", "WALL_TYPE"));
  EXPECT_FALSE(plat::EqualNoCase("\xe6", "\xc6"));  // no folding of Windows-1252 letters
  // The order is that of the folded bytes; with an equal prefix, the longer string sorts after.
  EXPECT_LT(plat::CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(plat::CompareNoCase("abcd", "ABC"), 0);
}

TEST(Text, PathsAcceptBothSeparators) {
  struct Case { const char* text; const char* folder; const char* name; const char* ext; };
  const Case cases[] = {
      {"C:\\Projects\\House.vexoxml", "C:\\Projects\\", "House", ".vexoxml"},
      {"data/weather/cph.dry", "data/weather/", "cph", ".dry"},
      {"mixed\\dir/file.tar.gz", "mixed\\dir/", "file.tar", ".gz"},
      {"noext", "", "noext", ""},
      {"dir.d/noext", "dir.d/", "noext", ""},
      {".hidden", "", ".hidden", ""},
  };
  for (const auto& c : cases) {
    // The folder runs up to and including the last separator of either kind, and the extension
    // starts at the name's last dot. A dot in the folder, or a name's only leading dot, starts no
    // extension.
    auto p = plat::SplitPath(c.text);
    EXPECT_EQ(p.folder, c.folder) << c.text;
    EXPECT_EQ(p.name, c.name) << c.text;
    EXPECT_EQ(p.extension, c.ext) << c.text;
  }
  EXPECT_EQ(plat::PathFromText("a\\b/c.zan").generic_string(), "a/b/c.zan");
  // PathFromText reads path text as Windows-1252, giving a UTF-8 file name. TextFromPath turns it
  // back and writes forward slashes.
  EXPECT_EQ(plat::PathFromText("R\xf8""d.zan").string(), "R\u00f8d.zan");
  EXPECT_EQ(plat::TextFromPath(plat::PathFromText("R\xf8""d\\x.zan")), "R\xf8""d/x.zan");
  EXPECT_TRUE(std::filesystem::exists(plat::ProgramDir()));
}

// A path text holds any file name: Windows-1252 where that has every character, else UTF-8,
// and a Windows-1252 form that would read as UTF-8 is not used.
TEST(Text, PathTextsNameTheSameFileForAnyName) {
  const struct {
    const char* utf8;
    const char* text;
  } cases[] = {
      {"office.zan", "office.zan"},
      {"M\u00fcller/office.zan", "M\xfcller/office.zan"},
      {"\u0141\u00f3d\u017a/office.zan", "\u0141\u00f3d\u017a/office.zan"},
      {"\u9879\u76ee/office.zan", "\u9879\u76ee/office.zan"},
      {"\u00c3\u00a9t\u00e9", "\xc3\xa9t\xe9"},  // no UTF-8 as it stands, but...
      {"\u00c3\u00a9", "\u00c3\u00a9"},                  // ..."\xc3\xa9" is: the name stays UTF-8
  };
  for (const auto& c : cases) {
    const std::string text = plat::PathTextFromUtf8(c.utf8);
    EXPECT_EQ(text, c.text) << c.utf8;
    EXPECT_EQ(plat::Utf8FromPathText(text), c.utf8);
    // Each name must also survive TextFromPath followed by PathFromText unchanged.
    EXPECT_EQ(plat::PathFromText(plat::TextFromPath(std::filesystem::path(c.utf8))).string(), c.utf8);
  }
}

TEST(Text, VersionFromBuild) {
  EXPECT_GE(plat::kVersionMajor, 1);
  // kVersionText must equal the four version numbers joined by points.
  EXPECT_EQ(plat::Format("%d.%d.%d.%d", plat::kVersionMajor, plat::kVersionMinor, plat::kVersionPatch,
                         plat::kVersionBuild),
            plat::kVersionText);
}

}  // namespace
