/*
 * Loads and saves the filter settings in the "Filter" subkey of the user's profile, and keeps
 * track of the one CadoraApp object. The flags of five tables are stored as integers under names
 * built from a prefix and each entry's key. The named numbers are stored as texts in the desktop's
 * locale and read back through LeadingNumber. EachFlagKey and kNumbers drive both the load and the
 * save, so the names written are the names read. g_app is set by the constructor and cleared by
 * the destructor; the settings functions read and write maxLine through it and fall back to 16000
 * without one.
 */
#include "app.h"

#include <QLocale>

#include <cstdio>

#include "zanmdl/entities.h"

namespace cadora {

namespace {

// Null before the first CadoraApp exists and after it is destroyed. A second object takes it over,
// and the first one's destructor then leaves it alone.
CadoraApp* g_app = nullptr;

// The five flag tables: key prefix, entries, and whether the key number is the entry's
// character code (letters and "-") or its number.
template <size_t N>
void EachFlag(const char* prefix, std::array<FilterEntry, N>& table, bool byChar,
              const auto& fn) {
  for (FilterEntry& e : table) {
    char name[32];
    // Key names: an entry "A" in a byChar table gives "Domain65", and in a number table the key
    // text "12" gives "Prim12". The char is taken unsigned, so a byte above 127 gives a positive
    // number.
    std::snprintf(name, sizeof name, "%s%d", prefix,
                  byChar ? static_cast<unsigned char>(e.key[0]) : std::atoi(e.key));
    fn(name, e.enabled);
  }
}

template <class Fn>
void EachFlagKey(FilterSettings& f, const Fn& fn) {
  EachFlag("Domain", f.domain, true, fn);
  EachFlag("Info2", f.info2, true, fn);
  EachFlag("Prim", f.prim, false, fn);
  EachFlag("DmIdx", f.dmIdx, true, fn);
  EachFlag("Compl", f.compl_, false, fn);
}

struct NumberKey {
  const char* name;
  double FilterSettings::*field;
};
constexpr NumberKey kNumbers[] = {
    {"Scale", &FilterSettings::scale},       {"Delta", &FilterSettings::delta},
    {"Floor", &FilterSettings::floor},       {"Height", &FilterSettings::height},
    {"Orientation", &FilterSettings::orientation}, {"WinOffset", &FilterSettings::winOffset},
    {"WinHeight", &FilterSettings::winHeight}, {"DoorHeight", &FilterSettings::doorHeight},
};

// Falls back when the value cannot be read; a stored value above INT_MAX is converted to a
// negative int by the cast.
int ReadInt(const plat::SettingsKey& key, const char* name, int fallback) {
  uint32_t v = 0;
  return key.ReadInt(name, v) == plat::SettingsResult::Ok ? static_cast<int>(v) : fallback;
}

}  // namespace

plat::SettingsKey ProfileKey() {
  return plat::SettingsKey(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\Cadora");
}

QString NumberText(double v) {
  // "%lg": six significant digits, no group separators.
  QLocale loc;
  loc.setNumberOptions(QLocale::OmitGroupSeparator);
  // 'g' with precision 6: 1234567 becomes 1.23457e+06, and 0.5 becomes 0,5 under a decimal-comma
  // locale.
  return loc.toString(v, 'g', 6);
}

double LeadingNumber(const QString& text) {
  QLocale loc;
  // Group separators are refused, so "1,000" in an English locale is not read whole and its prefix
  // "1" gives 1.
  loc.setNumberOptions(QLocale::RejectGroupSeparator);
  const QString t = text.trimmed();
  // The longest prefix that the locale reads as a number.
  for (qsizetype n = t.size(); n > 0; --n) {
    bool ok = false;
    // For "12abc" the prefixes "12abc", "12ab" and "12a" fail and "12" gives 12.
    const double v = loc.toDouble(t.left(n), &ok);
    if (ok) return v;
  }
  return 0;
}

void LoadFilterSettings(FilterSettings& f, const plat::SettingsKey& profile) {
  const plat::SettingsKey key = profile.Subkey("Filter");
  // A missing flag reads as 0; missing or empty numbers leave f as it was.
  EachFlagKey(f, [&](const char* name, int& flag) { flag = ReadInt(key, name, 0); });
  for (const NumberKey& n : kNumbers) {
    std::string text;
    if (key.ReadString(n.name, text) != plat::SettingsResult::Ok || text.empty()) continue;
    const double v = LeadingNumber(QString::fromLatin1(text.c_str()));
    // The drawing is divided by its scale: a scale that is not a positive number is not taken.
    if (n.field == &FilterSettings::scale && !(v > 0)) continue;
    f.*n.field = v;
  }
  // ConfirmDel defaults to 1, so the delete commands ask first until the profile says otherwise.
  f.confirmDel = ReadInt(key, "ConfirmDel", 1);
  if (g_app) g_app->maxLine = ReadInt(key, "MaxLine", 16000);
}

void SaveFilterSettings(const FilterSettings& f, const plat::SettingsKey& profile) {
  const plat::SettingsKey key = profile.Subkey("Filter");
  // EachFlagKey takes a non-const reference; the lambda below only reads each flag.
  auto& settings = const_cast<FilterSettings&>(f);
  EachFlagKey(settings, [&](const char* name, int& flag) { key.WriteInt(name, static_cast<uint32_t>(flag)); });
  for (const NumberKey& n : kNumbers) key.WriteString(n.name, NumberText(f.*n.field).toLatin1().toStdString());
  key.WriteInt("ConfirmDel", static_cast<uint32_t>(f.confirmDel));
  key.WriteInt("MaxLine", static_cast<uint32_t>(g_app ? g_app->maxLine : 16000));
}

// Registers itself as the object that the settings functions and CadoraApp::instance() use.
CadoraApp::CadoraApp() : project_(std::make_unique<ZanTotalModel>()) { g_app = this; }

CadoraApp::~CadoraApp() {
  if (g_app == this) g_app = nullptr;
}

CadoraApp* CadoraApp::instance() { return g_app; }

void CadoraApp::loadSettings() {
  LoadFilterSettings(filter(), ProfileKey());
}

void CadoraApp::saveSettings() { SaveFilterSettings(filter(), ProfileKey()); }

}  // namespace cadora
