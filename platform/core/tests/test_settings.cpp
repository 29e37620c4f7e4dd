/*
 * Tests the settings store, which keeps each hive as a registry-export text file in one folder and
 * reads and writes it through SettingsKey objects bound to a store. Each test gets a fresh
 * temporary folder, named by KELVARA_CONFIG_DIR, and a main store. FreshKey opens another store on
 * the same folder, so a check sees only what reached the file and not the writer's cache. The
 * tests cover typed round trips, names that ignore case, listing order, deletion, refused names,
 * hand-written exports, damaged files set aside, owner keeping, two writing processes and the
 * Profile layer over the application key.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {
namespace {
namespace fs = std::filesystem;

// A settings folder of its own for each test; KELVARA_CONFIG_DIR points at it.
class SettingsTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place inside pattern's buffer and returns null on failure. The
  // old variable value is saved so TearDown can restore it, and the store is built only after the
  // variable points at the new folder.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plat-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char* old = std::getenv("KELVARA_CONFIG_DIR")) oldEnv_ = old;
    setenv("KELVARA_CONFIG_DIR", dir_.c_str(), 1);
    store_ = std::make_unique<SettingsStore>(dir_);
  }
  void TearDown() override {
    // Stores are released before the folder is removed. The error_code overload of remove_all
    // keeps a failed removal from throwing out of TearDown.
    store_.reset();
    fresh_.clear();
    if (oldEnv_) setenv("KELVARA_CONFIG_DIR", oldEnv_->c_str(), 1);
    else unsetenv("KELVARA_CONFIG_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Binds to the main store, so its reads may be answered from that store's cache.
  SettingsKey Key(std::string_view path, Hive hive = Hive::CurrentUser) {
    return SettingsKey(hive, path, store_.get());
  }
  // The file as another process sees it: a store with nothing cached.
  SettingsKey FreshKey(std::string_view path, Hive hive = Hive::CurrentUser) {
    // Each call adds a store that is kept until TearDown, so the pointer inside the returned key
    // stays valid for the whole test.
    fresh_.push_back(std::make_unique<SettingsStore>(dir_));
    return SettingsKey(hive, path, fresh_.back().get());
  }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  fs::path dir_;
  std::optional<std::string> oldEnv_;
  std::unique_ptr<SettingsStore> store_;
  std::vector<std::unique_ptr<SettingsStore>> fresh_;
};

// Every byte value from 255 down to 0, the zero byte and control bytes included, to test escaping
// in both string and binary values.
std::string AllBytes() {
  std::string s;
  for (int c = 255; c >= 0; --c) s += static_cast<char>(c);
  return s;
}

TEST_F(SettingsTest, TypedValuesRoundTripThroughTheFile) {
  struct Case {
    std::string name;
    SettingsValue value;
  };
  // SettingsValue's fields are type, text, number and bytes, in that order; each helper fills only
  // the field its type uses.
  auto text = [](std::string t) { return SettingsValue{ValueType::String, std::move(t), 0, {}}; };
  auto number = [](uint32_t n) { return SettingsValue{ValueType::Integer, {}, n, {}}; };
  auto bytes = [](std::string b) {
    return SettingsValue{ValueType::Binary, {}, 0, std::vector<uint8_t>(b.begin(), b.end())};
  };
  // The empty name is the key's default value, written as @= in the file. The odd name is built
  // with an explicit length of 11 so that every one of its bytes is kept.
  const std::vector<Case> cases = {
      {"", text("default value")},
      {"plain", text("C:\\Program Files\\Vexo")},
      {"quotes \"and\" \\ back\\", text("say \"hi\"\\")},
      {"lines", text("one\ntwo\r\nthree\n")},
      {"every byte", text(AllBytes())},
      {"empty", text("")},
      {std::string("odd\n\"name\"\x01\xE6", 11), text("\xE6\xF8\xE5 \x80")},
      {"zero", number(0)},
      {"max", number(0xFFFFFFFFu)},
      {"blob", bytes(AllBytes())},
      {"no bytes", bytes("")},
  };
  SettingsKey key = Key("Software\\Kelvara\\Test");
  for (const auto& c : cases) ASSERT_EQ(key.Write(c.name, c.value), SettingsResult::Ok) << c.name;

  // Reading through a fresh store shows that each value came back from the file and not from the
  // writer's cache.
  SettingsKey again = FreshKey("Software\\Kelvara\\Test");
  for (const auto& c : cases) {
    SettingsValue v;
    ASSERT_EQ(again.Read(c.name, v), SettingsResult::Ok) << c.name;
    EXPECT_EQ(v.type, c.value.type) << c.name;
    EXPECT_EQ(v.text, c.value.text) << c.name;
    EXPECT_EQ(v.number, c.value.number) << c.name;
    EXPECT_EQ(v.bytes, c.value.bytes) << c.name;
  }

  // The hive file is a registry export that a person can read.
  std::string file = ReadFile(store_->HiveFile(Hive::CurrentUser));
  // rfind from position 0 only matches at the start, so this checks that the file begins with the
  // header line.
  EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Kelvara\\Test]\n"), std::string::npos);
  EXPECT_NE(file.find("\"max\"=dword:ffffffff\n"), std::string::npos);
  EXPECT_NE(file.find("@=\"default value\"\n"), std::string::npos);
}

TEST_F(SettingsTest, MissingAndWrongTypeAreToldApart) {
  SettingsKey key = Key("Software\\Kelvara\\ZanView\\NaturalVentilation");
  ASSERT_EQ(key.WriteInt("progID", 7), SettingsResult::Ok);
  ASSERT_EQ(key.WriteString("name", "Vexo.Natvent"), SettingsResult::Ok);
  ASSERT_EQ(key.WriteBinary("raw", std::vector<uint8_t>{1, 2}), SettingsResult::Ok);

  std::string text = "stale";
  uint32_t number = 99;
  std::vector<uint8_t> raw{9};
  // A read of the wrong type clears its output first, so the stale "stale", 99 and {9} must all be
  // gone afterwards.
  EXPECT_EQ(key.ReadString("progID", text), SettingsResult::WrongType);
  EXPECT_EQ(text, "");
  EXPECT_EQ(key.ReadInt("name", number), SettingsResult::WrongType);
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(key.ReadBinary("name", raw), SettingsResult::WrongType);
  EXPECT_TRUE(raw.empty());
  EXPECT_EQ(key.ReadString("raw", text), SettingsResult::WrongType);
  EXPECT_EQ(key.ReadString("nothing", text), SettingsResult::Missing);
  // A key that was never written reads as Missing, the same as an absent value in an existing key.
  EXPECT_EQ(Key("Software\\Kelvara\\Nowhere").ReadString("name", text), SettingsResult::Missing);
  EXPECT_EQ(key.ReadString("name", text), SettingsResult::Ok);
  EXPECT_EQ(text, "Vexo.Natvent");
  EXPECT_EQ(key.ReadInt("progID", number), SettingsResult::Ok);
  EXPECT_EQ(number, 7u);
}

TEST_F(SettingsTest, NamesIgnoreCaseAndKeepTheirFirstCase) {
  ASSERT_EQ(Key("Software\\Kelvara\\ZanView").WriteInt("Recent Files", 4), SettingsResult::Ok);
  // The second write differs only in case, so it updates the same key and value: the number
  // becomes 8, while the stored spellings stay those of the first write.
  ASSERT_EQ(Key("SOFTWARE\\kelvara\\ZANVIEW").WriteInt("RECENT files", 8), SettingsResult::Ok);
  ASSERT_EQ(Key("Software\\\xC9t\xE9").WriteString("\xC6r\xF8", "x"), SettingsResult::Ok);

  SettingsKey fresh = FreshKey("software\\KELVARA\\zanview");
  uint32_t n = 0;
  EXPECT_EQ(fresh.ReadInt("recent FILES", n), SettingsResult::Ok);
  EXPECT_EQ(n, 8u);
  std::vector<std::string> names;
  ASSERT_EQ(fresh.ValueNames(names), SettingsResult::Ok);
  EXPECT_EQ(names, std::vector<std::string>{"Recent Files"});
  ASSERT_EQ(FreshKey("software").SubkeyNames(names), SettingsResult::Ok);
  // SubkeyNames replaces the vector's previous contents rather than appending to them.
  EXPECT_EQ(names, (std::vector<std::string>{"Kelvara", "\xC9t\xE9"}));
  std::string text;
  // The names here are spelled with different case from the earlier write, its non-ASCII bytes
  // included, and the value must still be found.
  EXPECT_EQ(FreshKey("SOFTWARE\\\xE9T\xC9").ReadString("\xE6R\xD8", text), SettingsResult::Ok);
}

TEST_F(SettingsTest, EnumerateAndDelete) {
  SettingsKey apps = Key("Software\\Kelvara\\ZanView\\Applications");
  for (const char* name : {"Application2", "Application1", "RetiredAppsRemoved"})
    ASSERT_EQ(apps.WriteString(name, name), SettingsResult::Ok);
  // Create makes a key with no values. Its parent FloorHtCtrl comes into being with it and shows
  // up in ZanView's subkey list.
  ASSERT_EQ(Key("Software\\Kelvara\\ZanView\\FloorHtCtrl\\NoxaTrm.NoxaCtrl").Create(),
            SettingsResult::Ok);
  ASSERT_EQ(Key("Software\\Kelvara\\ZanView\\Ecorb").WriteString("progID", "Vexo.Ecorb"),
            SettingsResult::Ok);

  std::vector<std::string> names;
  ASSERT_EQ(FreshKey("Software\\Kelvara\\ZanView\\Applications").ValueNames(names), SettingsResult::Ok);
  // Values are listed in the order they were first written. Subkeys come sorted, so Ecorb precedes
  // FloorHtCtrl although it was written after it.
  EXPECT_EQ(names, (std::vector<std::string>{"Application2", "Application1", "RetiredAppsRemoved"}));
  ASSERT_EQ(FreshKey("Software\\Kelvara\\ZanView").SubkeyNames(names), SettingsResult::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Applications", "Ecorb", "FloorHtCtrl"}));
  EXPECT_TRUE(FreshKey("Software\\Kelvara\\ZanView\\FloorHtCtrl\\NoxaTrm.NoxaCtrl").Exists());

  // DeleteValue also ignores case; once the value is gone, the second delete reports Missing.
  EXPECT_EQ(apps.DeleteValue("application1"), SettingsResult::Ok);
  EXPECT_EQ(apps.DeleteValue("Application1"), SettingsResult::Missing);
  ASSERT_EQ(apps.ValueNames(names), SettingsResult::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Application2", "RetiredAppsRemoved"}));

  // Deleting a key removes its subkeys too, as the check on the child below shows; a second delete
  // gives Missing.
  EXPECT_EQ(Key("Software\\Kelvara\\ZanView\\FloorHtCtrl").Delete(), SettingsResult::Ok);
  EXPECT_FALSE(FreshKey("Software\\Kelvara\\ZanView\\FloorHtCtrl\\NoxaTrm.NoxaCtrl").Exists());
  EXPECT_EQ(Key("Software\\Kelvara\\ZanView\\FloorHtCtrl").Delete(), SettingsResult::Missing);
  ASSERT_EQ(FreshKey("Software\\Kelvara\\ZanView").SubkeyNames(names), SettingsResult::Ok);
  EXPECT_EQ(names, (std::vector<std::string>{"Applications", "Ecorb"}));
}

TEST_F(SettingsTest, BadNamesAreRefused) {
  // Each path is refused: a control byte, a 256-character component and a line feed.
  const std::vector<std::string> paths = {"Software\\Bad\x01Name", "Software\\" + std::string(256, 'k'),
                                          "Software\\Line\nFeed"};
  for (const auto& path : paths) {
    EXPECT_EQ(Key(path).WriteInt("x", 1), SettingsResult::InvalidName) << path;
    EXPECT_EQ(Key(path).Create(), SettingsResult::InvalidName) << path;
  }
  EXPECT_EQ(Key("").Delete(), SettingsResult::InvalidName);  // the hive itself
  EXPECT_EQ(Key("Software").WriteInt(std::string(16384, 'v'), 1), SettingsResult::InvalidName);
  // Refused operations write nothing, so the hive file is never created.
  EXPECT_FALSE(fs::exists(store_->HiveFile(Hive::CurrentUser)));
}

TEST_F(SettingsTest, HandWrittenExportFormsAreRead) {
  // The hand-written form uses the version 5.00 header, CRLF line ends, a comment line starting
  // with ';', an upper-case dword (0000000A reads as 10) and a hex list continued with a trailing
  // backslash onto an indented line.
  WriteFile(store_->HiveFile(Hive::LocalMachine),
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; machine-wide settings\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Kelvara\\ZanView]\r\n"
            "\"StandardDB\"=\"/opt/vexo/db/standard.db\"\r\n"
            "\"Level\"=dword:0000000A\r\n"
            "\"Long\"=hex:01,02,03,\\\r\n"
            "  04,05\r\n");
  SettingsKey key = Key("Software\\Kelvara\\ZanView", Hive::LocalMachine);
  std::string text;
  uint32_t n = 0;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(key.ReadString("StandardDB", text), SettingsResult::Ok);
  EXPECT_EQ(text, "/opt/vexo/db/standard.db");
  EXPECT_EQ(key.ReadInt("Level", n), SettingsResult::Ok);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(key.ReadBinary("Long", bytes), SettingsResult::Ok);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(SettingsTest, DamagedFileIsReportedAndSetAside) {
  // Each sample is reported as Damaged: no header, a value before any key, an unclosed string, an
  // unknown escape, a dword longer than eight hex digits, a bad hex digit, a hex(2) value, a
  // section of another hive, an unclosed section, and a zero byte in a key name (kept by the
  // explicit length of 40).
  const std::vector<std::string> damaged = {
      "garbage\n",
      "REGEDIT4\n\"x\"=\"value before any key\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"x\"=\"no closing quote\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"x\"=\"bad \\q escape\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"x\"=dword:123456789\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"x\"=hex:0g\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n\"x\"=hex(2):41,00\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"x\"=dword:1\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n",
      std::string("REGEDIT4\n[HKEY_CURRENT_USER\\Soft\0ware]\n", 40),
  };
  // The LocalMachine hive is written first so each round can check that setting the user hive
  // aside leaves another hive's values in place.
  ASSERT_EQ(Key("Software", Hive::LocalMachine).WriteInt("kept", 1), SettingsResult::Ok);
  const fs::path file = store_->HiveFile(Hive::CurrentUser);
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    WriteFile(file, text);
    // A new store for each round makes it read the damaged file from disk instead of from a cache.
    SettingsStore store(dir_);
    std::string value;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SettingsKey(Hive::CurrentUser, "Software", &store).ReadString("x", value),
              SettingsResult::Damaged);
    std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("damaged"), std::string::npos);
    EXPECT_NE(report.find(file.string()), std::string::npos);

    // Kept aside unchanged, never emptied; the hive goes on empty and takes new values.
    auto aside = store.SetAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), text);
    // Removing the copy keeps the count at one for the next round. The original path is gone, so
    // the hive starts out empty.
    fs::remove(aside[0]);
    EXPECT_FALSE(fs::exists(file));
    SettingsKey key(Hive::CurrentUser, "Software", &store);
    EXPECT_EQ(key.ReadString("x", value), SettingsResult::Missing);
    EXPECT_EQ(key.WriteString("x", "new"), SettingsResult::Ok);
    EXPECT_EQ(FreshKey("Software").ReadString("x", value), SettingsResult::Ok);
    uint32_t kept = 0;
    EXPECT_EQ(SettingsKey(Hive::LocalMachine, "Software", &store).ReadInt("kept", kept),
              SettingsResult::Ok);
  }
}

// Here the damage is found by a write. The write still succeeds, the old text is set aside
// unchanged, and a fresh store reads the new value.
TEST_F(SettingsTest, DamagedFileFoundByAWriteKeepsTheNewValue) {
  const fs::path file = store_->HiveFile(Hive::ClassesRoot);
  WriteFile(file, "not a settings file");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Key("CLSID", Hive::ClassesRoot).WriteString("", "x"), SettingsResult::Ok);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(store_->SetAsideFiles().size(), 1u);
  EXPECT_EQ(ReadFile(store_->SetAsideFiles()[0]), "not a settings file");
  std::string text;
  EXPECT_EQ(FreshKey("CLSID", Hive::ClassesRoot).ReadString("", text), SettingsResult::Ok);
  EXPECT_EQ(text, "x");
}

// A user's settings file written by an administrator stays the user's.
TEST_F(SettingsTest, WrittenHiveFileKeepsItsOwner) {
  // Handing the file to another user needs root. The second write must leave the owner and group
  // set by chown unchanged.
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator can write another user's file";
  ASSERT_EQ(Key("Software\\Kelvara").WriteInt("first", 1), SettingsResult::Ok);
  const fs::path file = store_->HiveFile(Hive::CurrentUser);
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(Key("Software\\Kelvara").WriteInt("second", 2), SettingsResult::Ok);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  uint32_t n = 0;
  EXPECT_EQ(FreshKey("Software\\Kelvara").ReadInt("second", n), SettingsResult::Ok);
  EXPECT_EQ(n, 2u);
}

// Two processes write into the same hive at the same time; every value of both survives, and
// a reader that had the hive cached sees the other processes' values.
TEST_F(SettingsTest, TwoProcessesLoseNoValues) {
  // Each child writes 150 values with its own prefix, so afterwards the key must hold 1 + 2 × 150
  // = 301 names.
  constexpr int kWrites = 150;
  SettingsKey shared = Key("Software\\Kelvara\\Shared");
  ASSERT_EQ(shared.WriteInt("start", 1), SettingsResult::Ok);
  uint32_t n = 0;
  // Reading "start" fills the main store's cache before the children run. The reads at the end
  // therefore check that a cached store picks up other processes' writes.
  ASSERT_EQ(shared.ReadInt("start", n), SettingsResult::Ok);  // cached now

  // The children block on reading this pipe. Once the parent closes both ends, read returns 0 and
  // both children start writing at about the same time.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child closes its copy of the write end first; otherwise that open copy would keep read
      // from ever returning 0.
      close(gate[1]);
      char byte;
      while (read(gate[0], &byte, 1) > 0) {
      }
      SettingsStore own(dir_);
      SettingsKey key(Hive::CurrentUser, "Software\\Kelvara\\Shared", &own);
      const char prefix = c == 0 ? 'A' : 'B';
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        std::string name = std::string(1, prefix) + std::to_string(i);
        // The value i × 2 + c differs for each child and index, e.g. 7 for child 1's i = 3, so a
        // value stored under the other child's name would show.
        if (key.WriteInt(name, static_cast<uint32_t>(i * 2 + c)) != SettingsResult::Ok) ++failures;
      }
      // _exit leaves without running gtest or static destructors in the child, and exit status 1
      // reports any failed write.
      _exit(failures == 0 ? 0 : 1);
    }
    children[c] = pid;
  }
  close(gate[0]);
  close(gate[1]);  // both start together
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  std::vector<std::string> names;
  ASSERT_EQ(shared.ValueNames(names), SettingsResult::Ok);
  EXPECT_EQ(names.size(), 1u + 2 * kWrites);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = std::string(1, c == 0 ? 'A' : 'B') + std::to_string(i);
      ASSERT_EQ(shared.ReadInt(name, n), SettingsResult::Ok) << name;
      EXPECT_EQ(n, static_cast<uint32_t>(i * 2 + c)) << name;
    }
  }
  // No file named like the hive file plus ".tmp" may be left behind once both writers have
  // finished.
  EXPECT_FALSE(fs::exists(fs::path(store_->HiveFile(Hive::CurrentUser)).concat(".tmp")));
}

TEST_F(SettingsTest, ProfileValuesLiveUnderTheApplicationKey) {
  // Sections become subkeys of Software\Kelvara\ZanView, as the raw read below shows.
  Profile profile("Kelvara", "ZanView");  // the process-wide store, folder from the environment
  EXPECT_EQ(profile.GetProfileInt("Settings", "Recent Files", 4), 4u);
  // The default -1 comes back as 0xFFFFFFFF, its unsigned 32-bit form.
  EXPECT_EQ(profile.GetProfileInt("Settings", "Recent Files", -1), 0xFFFFFFFFu);
  EXPECT_EQ(profile.GetProfileString("Qorn5Settings", "LastParam", "none"), "none");

  ASSERT_TRUE(profile.WriteProfileInt("Settings", "Recent Files", 6));
  ASSERT_TRUE(profile.WriteProfileString("Qorn5Default", "Temp", "0.05"));
  const std::vector<uint8_t> font{0xF4, 0xFF, 0, 0, 'A', 'r'};
  ASSERT_TRUE(profile.WriteProfileBinary("PrintFont", "Font", font));

  SettingsKey raw = FreshKey("Software\\Kelvara\\ZanView\\Settings");
  uint32_t n = 0;
  EXPECT_EQ(raw.ReadInt("Recent Files", n), SettingsResult::Ok);
  EXPECT_EQ(n, 6u);
  // Section and entry names ignore case, just as settings keys do.
  EXPECT_EQ(profile.GetProfileInt("settings", "recent files", 4), 6u);
  EXPECT_EQ(profile.GetProfileString("Qorn5Default", "Temp"), "0.05");
  // A value of the other type gives the default.
  EXPECT_EQ(profile.GetProfileInt("Qorn5Default", "Temp", 3), 3u);
  EXPECT_EQ(profile.GetProfileString("Settings", "Recent Files", "d"), "d");
  std::vector<uint8_t> back;
  EXPECT_TRUE(profile.GetProfileBinary("PrintFont", "Font", back));
  EXPECT_EQ(back, font);
  // The value is an integer, so the binary read fails and reports false.
  EXPECT_FALSE(profile.GetProfileBinary("Settings", "Recent Files", back));

  EXPECT_TRUE(profile.DeleteProfileEntry("Settings", "Recent Files"));
  EXPECT_EQ(profile.GetProfileInt("Settings", "Recent Files", 4), 4u);
  // Only the named section's subkey is removed; the other section stays, as the last check shows.
  EXPECT_TRUE(profile.DeleteProfileSection("PrintFont"));
  EXPECT_FALSE(FreshKey("Software\\Kelvara\\ZanView\\PrintFont").Exists());
  EXPECT_TRUE(FreshKey("Software\\Kelvara\\ZanView\\Qorn5Default").Exists());
}

}  // namespace
}  // namespace plat
