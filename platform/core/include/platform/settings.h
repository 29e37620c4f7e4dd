#pragma once
// Settings store: hives of keys holding typed values, shared by every program and plug-in of
// the user.
//
// Each hive is one text file in the registry export form ("REGEDIT4", "[HKEY_...\key]"
// sections, "name"="text", "name"=dword:0000000a, "name"=hex:01,02) kept in the settings
// folder: $KELVARA_CONFIG_DIR when set, else $XDG_CONFIG_HOME/Kelvara, else
// ~/.config/Kelvara. Every change is a read-modify-write of the hive file under a lock on
// "<hive file>.lock", written to a temporary file and renamed over the old one, so processes
// that share the folder never lose each other's values. Reads take no lock and re-read a hive
// only when its file changed.
//
// Key and value names are case-insensitive (ASCII and the Windows-1252 letters) and keep the
// case they were first written with. Texts are Windows-1252 bytes; any byte round-trips (in the
// file, quotes and backslashes are escaped as \" and \\, line feed and carriage return as \n
// and \r, other control bytes as \xHH).
//
// A hive file that cannot be read is reported on stderr, renamed to
// "<file>.damaged-<date>-<time>" and the hive goes on empty; a read that found it answers
// SettingsResult::Damaged, a write that found it writes its value into the new file and answers
// as any write does.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };
inline constexpr Hive HKEY_CURRENT_USER = Hive::CurrentUser;
inline constexpr Hive HKEY_LOCAL_MACHINE = Hive::LocalMachine;
inline constexpr Hive HKEY_CLASSES_ROOT = Hive::ClassesRoot;

// "HKEY_CURRENT_USER", ... (the hive's name in files and the file's base name).
const char* HiveName(Hive hive);

// Type codes as stored by the registry (REG_SZ, REG_BINARY, REG_DWORD).
enum class ValueType : uint32_t { None = 0, String = 1, Binary = 3, Integer = 4 };

enum class SettingsResult {
  Ok,
  Missing,      // no such key or value
  WrongType,    // the value exists with another type
  InvalidName,  // empty key path component, control byte or over-long name
  Failed,       // the settings folder or hive file could not be read, locked or written
  Damaged,      // the hive file was damaged and set aside; the read saw an empty hive
};
const char* SettingsResultText(SettingsResult result);

struct SettingsValue {
  ValueType type = ValueType::None;
  std::string text;            // String
  uint32_t number = 0;         // Integer
  std::vector<uint8_t> bytes;  // Binary
};

class SettingsStore;

// A key named by hive and path ("Software\\Kelvara\\ZanView"). Nothing is opened: every call
// goes to the store. The value name "" is the key's default value ("@" in the file).
class SettingsKey {
 public:
  // `store` null: the process-wide SettingsStore::Default().
  SettingsKey(Hive hive, std::string_view path, SettingsStore* store = nullptr);

  Hive hive() const { return hive_; }
  const std::string& path() const { return path_; }
  SettingsKey Subkey(std::string_view relativePath) const;

  bool Exists() const;
  SettingsResult Create() const;  // with its missing parents

  SettingsResult Read(std::string_view name, SettingsValue& out) const;
  SettingsResult ReadString(std::string_view name, std::string& out) const;
  SettingsResult ReadInt(std::string_view name, uint32_t& out) const;
  SettingsResult ReadBinary(std::string_view name, std::vector<uint8_t>& out) const;

  // Writing creates the key and its parents.
  SettingsResult Write(std::string_view name, const SettingsValue& value) const;
  SettingsResult WriteString(std::string_view name, std::string_view text) const;
  SettingsResult WriteInt(std::string_view name, uint32_t number) const;
  SettingsResult WriteBinary(std::string_view name, std::span<const uint8_t> bytes) const;

  SettingsResult DeleteValue(std::string_view name) const;
  // Removes the key with all its subkeys and values.
  SettingsResult Delete() const;

  // Value names in the order they were first written; subkey names sorted without case.
  SettingsResult ValueNames(std::vector<std::string>& out) const;
  SettingsResult SubkeyNames(std::vector<std::string>& out) const;

 private:
  SettingsStore& store() const;

  Hive hive_;
  std::string path_;
  SettingsStore* store_;
};

class SettingsStore {
 public:
  // `folder` empty: the folder is taken from the environment at every call.
  explicit SettingsStore(std::filesystem::path folder = {});
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The store of the process (folder from the environment).
  static SettingsStore& Default();
  // $KELVARA_CONFIG_DIR, else $XDG_CONFIG_HOME/Kelvara, else ~/.config/Kelvara.
  static std::filesystem::path FolderFromEnvironment();

  std::filesystem::path Folder() const;
  std::filesystem::path HiveFile(Hive hive) const;
  // Damaged hive files this store has set aside (their new names).
  std::vector<std::filesystem::path> SetAsideFiles() const;

  struct Impl;

 private:
  friend class SettingsKey;
  std::unique_ptr<Impl> impl_;
};

// The application profile: values under HKCU\Software\<maker>\<application>\<section>, read
// and written one call at a time. Integers are 32-bit registry integers, texts are strings;
// a missing value or one of another type gives the default.
class Profile {
 public:
  Profile(std::string maker, std::string application, SettingsStore* store = nullptr);

  const std::string& maker() const { return maker_; }
  const std::string& application() const { return application_; }
  SettingsKey AppKey() const;  // Software\<maker>\<application>
  SettingsKey SectionKey(std::string_view section) const;

  unsigned GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
  std::string GetProfileString(std::string_view section, std::string_view entry,
                               std::string_view defaultValue = {}) const;
  // False (and `out` emptied) when missing or not binary.
  bool GetProfileBinary(std::string_view section, std::string_view entry,
                        std::vector<uint8_t>& out) const;

  bool WriteProfileInt(std::string_view section, std::string_view entry, int value) const;
  bool WriteProfileString(std::string_view section, std::string_view entry,
                          std::string_view value) const;
  bool WriteProfileBinary(std::string_view section, std::string_view entry,
                          std::span<const uint8_t> bytes) const;
  // True when the entry (or section) is gone afterwards, also when it never existed.
  bool DeleteProfileEntry(std::string_view section, std::string_view entry) const;
  bool DeleteProfileSection(std::string_view section) const;

 private:
  std::string maker_;
  std::string application_;
  SettingsStore* store_;
};

}  // namespace plat
