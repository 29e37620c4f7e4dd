/*
 * Tests the binary result files: the hourly log, its pv variant and the daily statistics file.
 * Each is written, checked byte by byte and read back through LogFile or StatFile, and damaged
 * copies are refused or trimmed. The layout checked is a 9-byte magic, then a 16-bit entry count
 * followed by one 16-bit record slot per day. An options block follows from offset 743, 72-byte
 * entries from offset 839, and then the day records. Further tests cover file names built from a
 * path and year, the options text, the lock a writing run holds, and the output parameter tables
 * and their units.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "qorn5/logfile.h"
#include "qorn5/params.h"
#include "results_fixture.h"

namespace {

// Fields are copied out with memcpy because file offsets are not aligned for the type; values come
// out in host byte order.
int16_t Word(const std::vector<unsigned char>& b, std::size_t off) {
  int16_t v;
  std::memcpy(&v, b.data() + off, 2);
  return v;
}
int32_t Int(const std::vector<unsigned char>& b, std::size_t off) {
  int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
float Float(const std::vector<unsigned char>& b, std::size_t off) {
  float v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

// Values differ per parameter, day and hour, and quarter steps stay exact in a float, so written
// and read values compare exactly.
double Value(int p, int day, int h) { return p * 1000.0 + day * 10.0 + h * 0.25; }

class LogFiles : public ::testing::Test {
 protected:
  qtest::TempFolder dir;
  // Each entry is {id, decimals, divisor}, and both ids end in their units.
  std::vector<qtest::LogParm> parms{{"ExtTmp([Outdoor])\xB0" "C", 2, 1}, {"qHeating(Room[1])kW", 3, 1000}};
};

TEST_F(LogFiles, WritesTheLayoutAndReadsItBack) {
  std::string path = dir.Path("Proj.xml");
  ASSERT_TRUE(qtest::WriteLog(path, 2001, parms, {10, 3, 7}, Value));
  auto b = qtest::ReadBytes(dir.Dir() / "Proj.g97");
  // A record holds 24 float hours per parameter, 96 bytes each, and records start after the
  // 839-byte head plus one 72-byte entry per parameter. For N = 2 that gives S = 192, rec0 = 983,
  // and 1559 bytes for three days.
  const std::size_t N = 2, S = N * 96, rec0 = 839 + 72 * N;
  ASSERT_EQ(b.size(), rec0 + 3 * S);
  EXPECT_EQ(std::memcmp(b.data(), "Qorn5@@#\0", 9), 0);
  // The word after the magic is the entry count.
  EXPECT_EQ(Word(b, 9), 2);
  // Day slots in the order of first writing: 10 -> 0, 3 -> 1, 7 -> 2; others -1.
  EXPECT_EQ(Word(b, 9 + 2 * 10), 0);
  EXPECT_EQ(Word(b, 9 + 2 * 3), 1);
  EXPECT_EQ(Word(b, 9 + 2 * 7), 2);
  EXPECT_EQ(Word(b, 9 + 2 * 1), -1);
  // Day 366's slot is the last one in the table, which ends at 9 + 2 * 367 = 743, where the
  // options block begins.
  EXPECT_EQ(Word(b, 9 + 2 * 366), -1);
  // The options block starts with the year, followed by a count equal to Zones() below.
  EXPECT_EQ(Int(b, 743), 2001);
  EXPECT_EQ(Int(b, 747), 2);
  EXPECT_EQ(b[743 + 16], 0);  // no building identifier in the log
  // Unset options keep the defaults: 21 at offset 80 and 20 at offset 92 match tlim[0] and tlim[3]
  // of a fresh SimOptions.
  EXPECT_FLOAT_EQ(Float(b, 743 + 80), 21.0f);
  EXPECT_FLOAT_EQ(Float(b, 743 + 92), 20.0f);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 839 + 72), "qHeating(Room[1])kW");
  // Within an entry, the id text comes first, the decimals sit at byte 66 and the divisor at byte
  // 68.
  EXPECT_EQ(Word(b, 839 + 72 + 66), 3);
  EXPECT_EQ(Int(b, 839 + 72 + 68), 1000);
  // Record 0 is day 10, parameter-major: value p at float p * 24 + h.
  EXPECT_FLOAT_EQ(Float(b, rec0 + (1 * 24 + 5) * 4), static_cast<float>(Value(1, 10, 5)));
  EXPECT_FLOAT_EQ(Float(b, rec0 + 2 * S + (0 * 24 + 23) * 4), static_cast<float>(Value(0, 7, 23)));

  LogFile log;
  ASSERT_TRUE(log.Open(path, 0));
  // The model name is the file stem, and Path is its folder with a trailing slash.
  EXPECT_EQ(log.Model(), "Proj");
  EXPECT_EQ(log.Path(), dir.Dir().string() + "/");
  EXPECT_EQ(log.Zones(), 2);
  // First and last days are the lowest and highest days written, not the first and last ones
  // written.
  EXPECT_EQ(log.FirstDn(), 3);
  EXPECT_EQ(log.LastDn(), 10);
  EXPECT_EQ(log.FindPos("qHeating(Room[1])kW"), 1);
  // FindPos compares the whole id, including the unit.
  EXPECT_EQ(log.FindPos("qHeating(Room[1])"), -1);
  for (int day : {3, 7, 10}) {
    ASSERT_TRUE(log.Read(day));
    for (int p = 0; p < 2; ++p)
      for (int h : {0, 11, 23}) EXPECT_FLOAT_EQ(static_cast<float>(log.Parm(p, h)), static_cast<float>(Value(p, day, h)));
  }
  // Days 0, 367 and -1 lie outside the slot table, and day 5 was never written.
  for (int day : {0, 367, 5, -1}) EXPECT_FALSE(log.Read(day)) << day;
}

TEST_F(LogFiles, EveryHourOfEveryParameterReadsBack) {
  // Nine parameters: the hours go into the record four parameters at a time and the last
  // one on its own.
  std::vector<qtest::LogParm> nine;
  for (int p = 0; p < 9; ++p) nine.push_back({"P" + std::to_string(p) + "(X)-", 2, 1});
  const std::string path = dir.Path("Nine.xml");
  ASSERT_TRUE(qtest::WriteLog(path, 2001, nine, {4, 2}, Value));
  LogFile log;
  ASSERT_TRUE(log.Open(path, 0));
  for (int day : {2, 4}) {
    ASSERT_TRUE(log.Read(day));
    for (int p = 0; p < 9; ++p)
      for (int h = 0; h < 24; ++h)
        ASSERT_EQ(static_cast<float>(log.Parm(p, h)), static_cast<float>(Value(p, day, h)))
            << "day " << day << " parameter " << p << " hour " << h;
  }
}

TEST_F(LogFiles, DayWrittenTwiceKeepsOneRecord) {
  // Writing day 5 a second time reuses its slot instead of adding a record.
  std::string path = dir.Path("P.x");
  ASSERT_TRUE(qtest::WriteLog(path, 2001, parms, {5, 5}, [](int, int, int h) { return h; }));
  LogFile log;
  ASSERT_TRUE(log.Open(path, 0));
  EXPECT_EQ(log.FirstDn(), 5);
  EXPECT_EQ(log.LastDn(), 5);
  EXPECT_EQ(log.Records(), 1);
}

TEST(LogFileNames, ComposedFromThePath) {
  // Each case gives the path, the year, whether composing succeeds and the three expected outputs.
  struct Case {
    const char* path;
    int year;
    bool ok;
    const char* file;
    const char* folder;
    const char* model;
  } cases[] = {
      {"C:\\Work\\Haus.Alpha.xml", 0, true, "C:\\Work\\Haus.Alpha.g97", "C:\\Work\\", "Haus.Alpha"},
      {"/data/Mixed/Case.xml", 2002, true, "/data/Mixed/Case#02.g97", "/data/Mixed/", "Case"},
      {"/data/Case", 2100, true, "/data/Case#00.g97", "/data/", "Case"},
      {"/dot.dir/Case", 0, true, "/dot.dir/Case.g97", "/dot.dir/", "Case"},
      {"Case.xml", 0, false, "", "", ""},
      {"/tmp/a.xml", 0, true, "/tmp/a.g97", "/tmp/", "a"},
  };
  // The extension after the last dot of the file name is replaced, and a dot in a folder name is
  // kept. A year adds # and its last two digits: 2002 gives 02 and 2100 gives 00. Backslash and
  // slash both separate folders, and a path with no folder is refused.
  for (const Case& c : cases) {
    std::string file, folder, model;
    ASSERT_EQ(BaseLogFile::ComposeName(c.path, ".g97", c.year, file, folder, model), c.ok) << c.path;
    if (!c.ok) continue;
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(model, c.model);
  }
  // A deep folder is no reason to fail: the length is the file system's to judge.
  std::string file, folder, model;
  // Two 200-character folder names make a path of more than 400 characters, which is still
  // accepted.
  const std::string deep = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/";
  EXPECT_TRUE(BaseLogFile::ComposeName(deep + "Case.xml", ".g97", 0, file, folder, model));
  EXPECT_EQ(file, deep + "Case.g97");
  EXPECT_EQ(folder, deep);
}

TEST(LogFileOptions, FreshBlockAndText) {
  // A fresh block has year 0, an empty building name and these four limits.
  SimOptions fresh;
  EXPECT_EQ(fresh.year, 0);
  EXPECT_EQ(fresh.building[0], 0);
  EXPECT_EQ(fresh.tlim[0], 21.0f);
  EXPECT_EQ(fresh.tlim[1], 24.0f);
  EXPECT_EQ(fresh.tlim[2], 26.0f);
  EXPECT_EQ(fresh.tlim[3], 20.0f);

  LogFile log;
  SimOptions& o = log.Options();
  o.year = 2002;
  o.tstep = 0x106;  // readers keep the low byte
  // RadModel 3 prints as Perez. With optimized 1 and sundist 2 the option words are "optimized
  // moist"; with optimized 0, sundist 1 and longwave 7 they are "ombrix longwsky longwave
  // latheat".
  o.radModel = 3;
  o.optimized = 1;
  o.sundist = 2;
  std::string text;
  log.GetOptions(text);
  // The double space after "Options:" is part of the expected text.
  EXPECT_EQ(text, "Year 2002, tstep=6, RadModel=Perez, Options:  optimized moist");
  o.sundist = 1;
  o.longwave = 7;
  o.optimized = 0;
  log.GetOptions(text);
  EXPECT_EQ(text, "Year 2002, tstep=6, RadModel=Perez, Options:  ombrix longwsky longwave latheat");
}

TEST_F(LogFiles, DamagedFilesAreRefusedOrTrimmed) {
  std::string path = dir.Path("Bad.xml");
  ASSERT_TRUE(qtest::WriteLog(path, 2001, parms, {1, 2}, Value));
  auto good = qtest::ReadBytes(dir.Dir() / "Bad.g97");
  // Each variant starts from the good bytes and overwrites the .g97 file in place.
  auto writeVariant = [&](const std::function<void(std::vector<unsigned char>&)>& change) {
    auto b = good;
    change(b);
    std::ofstream(dir.Dir() / "Bad.g97", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> change;
  } refused[] = {
      {"ninth byte", [](auto& b) { b[8] = 'x'; }},
      {"statistics magic", [](auto& b) { std::memcpy(b.data(), "Qorn5@#4", 8); }},
      {"no entries", [](auto& b) { b[9] = 0; b[10] = 0; }},
      {"negative entries", [](auto& b) { b[10] = 0x80; }},
      {"short table", [](auto& b) { b.resize(839 + 72 + 10); }},
  };
  // A changed terminator of the magic, the statistics magic, a zero count, a count made negative
  // through byte 10, and a file cut inside the second entry all make Open fail and leave the log
  // closed.
  for (const Case& c : refused) {
    writeVariant(c.change);
    LogFile log;
    EXPECT_FALSE(log.Open(path, 0)) << c.what;
    EXPECT_FALSE(log.IsOpen());
  }
  // A slot beyond the records present and a cut record: those days read as missing.
  writeVariant([](auto& b) {
    int16_t slot = 40;
    std::memcpy(b.data() + 9 + 2 * 9, &slot, 2);
    b.resize(b.size() - 5);
  });
  LogFile log;
  ASSERT_TRUE(log.Open(path, 0));
  EXPECT_EQ(log.Slot(9), -1);
  EXPECT_TRUE(log.Read(1));
  EXPECT_FALSE(log.Read(2));
  EXPECT_EQ(log.LastDn(), 1);
  // An identifier without terminator is cut at 63 characters.
  writeVariant([](auto& b) { std::memset(b.data() + 839, 'A', 64); });
  // Opening a log that is already open reads the file again with its new bytes.
  ASSERT_TRUE(log.Open(path, 0));
  EXPECT_EQ(std::strlen(log.Entry(0).Id()), 63u);
}

TEST_F(LogFiles, CreationLimitsAndPvFile) {
  LogFile log;
  LogEntry e;
  e.Id("x");
  // Zero entries are refused before any file is made.
  EXPECT_FALSE(log.CreateFrom(dir.Path("N.xml"), SimOptions{}, &e, 0, 0));
  EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "N.g97"));
  std::vector<LogEntry> many(32768, e);
  // 32768 entries exceed what the 16-bit count holds, 32767 at most.
  EXPECT_FALSE(log.CreateFrom(dir.Path("N.xml"), SimOptions{}, many.data(), 32768, 0));
  // A bare file name has no folder and is refused.
  EXPECT_FALSE(log.CreateFrom("NoFolder.xml", SimOptions{}, &e, 1, 0));
  // A pv file with no entries is refused.
  EXPECT_FALSE(log.CreatePv(dir.Path("Pv.xml"), 0));

  // Entries are written one by one and LastLogEntry ends them. Save(v, 12) then sets hour 12 of
  // each parameter, and Save(200) writes the record for day 200.
  ASSERT_TRUE(log.CreatePv(dir.Path("Pv.xml"), 2));
  LogEntry a, b;
  a.Id("Power(Array1)kW");
  b.Id("Energy(Array1)kWh");
  ASSERT_TRUE(log.WriteLogEntry(a));
  ASSERT_TRUE(log.WriteLogEntry(b));
  ASSERT_TRUE(log.LastLogEntry());
  double v[2] = {1.5, 2.5};
  log.Save(v, 12);
  ASSERT_TRUE(log.Save(200));
  ASSERT_TRUE(log.Close());
  LogFile back;
  // The pv file is found through the project name with #pv added before the extension.
  ASSERT_TRUE(back.Open(dir.Path("Pv#pv.xml"), 0));
  EXPECT_EQ(back.FindPos("Energy(Array1)kWh"), 1);
  ASSERT_TRUE(back.Read(200));
  EXPECT_EQ(back.Parm(1, 12), 2.5);
}

TEST_F(LogFiles, RunHoldsItsFilesAgainstReaders) {
  std::string path = dir.Path("Busy.xml");
  LogEntry e;
  e.Id("x");
  LogFile writer;
  ASSERT_TRUE(writer.CreateFrom(path, SimOptions{}, &e, 1, 0));
  LogFile reader;
  // While a run holds the log open for writing, readers are refused.
  EXPECT_FALSE(reader.Open(path, 0));
  ASSERT_TRUE(writer.Close());
  EXPECT_TRUE(reader.Open(path, 0));  // no day yet: readers see none
  EXPECT_EQ(reader.FirstDn(), 0);
  LogFile second;
  // While the reader holds the file, a new run cannot create it.
  EXPECT_FALSE(second.CreateFrom(path, SimOptions{}, &e, 1, 0));
}

TEST_F(LogFiles, StatisticsRoundTrip) {
  std::string path = dir.Path("Proj.xml");
  SimOptions o;
  o.year = 2001;
  o.Building("Office(A)");
  o.tlim[0] = 25.5f;
  StatFile stat;
  // The zone names go into the entries, and year 2002 makes the file Proj#02.s97.
  ASSERT_TRUE(stat.CreateFrom(path, o, {"Room(1)", "Hall"}, 2002));
  StatZoneBlock blocks[2];
  blocks[0].balance[0] = 1234.5f;
  blocks[0].paq = -0.5f;
  blocks[0].hours[0] = 6;
  blocks[1].centralCool = -42.0f;
  blocks[1].unit[11] = 3.0f;
  // The second argument is the day's outdoor sum over 24 hours, and 24 * 4.5 / 24 gives the stored
  // mean of 4.5.
  ASSERT_TRUE(stat.SaveDay(32, 24 * 4.5, blocks));
  ASSERT_TRUE(stat.Close());

  auto b = qtest::ReadBytes(dir.Dir() / "Proj#02.s97");
  // The head, one 72-byte entry per zone, then one day record made of a 4-byte outdoor mean and a
  // 152-byte block per zone.
  ASSERT_EQ(b.size(), 839u + 2 * 72 + 4 + 2 * 152);
  EXPECT_EQ(std::memcmp(b.data(), "Qorn5@#4\0", 9), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 743 + 16), "Office(A)");
  EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 839), "Room(1)");  // unchanged
  std::size_t rec = 839 + 2 * 72;
  // balance[0] follows the mean at rec + 4, hours[0] lies 96 bytes into a block, and centralCool
  // lies 88 bytes into the second block.
  EXPECT_FLOAT_EQ(Float(b, rec), 4.5f);
  EXPECT_FLOAT_EQ(Float(b, rec + 4), 1234.5f);
  EXPECT_EQ(Word(b, rec + 4 + 96), 6);
  EXPECT_FLOAT_EQ(Float(b, rec + 4 + 152 + 88), -42.0f);

  StatFile back;
  // Year 0 composes a name without the year suffix, so this open misses Proj#02.s97.
  EXPECT_FALSE(back.Open(path, 0));  // the year's own name
  ASSERT_TRUE(back.Open(path, 2002));
  EXPECT_EQ(back.Zones(), 2);
  EXPECT_STREQ(back.Options().building, "Office(A)");
  EXPECT_EQ(back.Options().tlim[0], 25.5f);
  ASSERT_TRUE(back.Read(32));
  EXPECT_FLOAT_EQ(back.OutdoorMean(), 4.5f);
  StatZoneBlock z0 = back.Block(0), z1 = back.Block(1);
  // Both zone blocks come back byte for byte.
  EXPECT_EQ(std::memcmp(&z0, &blocks[0], sizeof z0), 0);
  EXPECT_EQ(std::memcmp(&z1, &blocks[1], sizeof z1), 0);
  LogFile wrongKind;
  // LogFile refuses the statistics magic.
  EXPECT_FALSE(wrongKind.Open(dir.Path("Proj#02.s97"), 0));
}

// A header whose day names another day's record: the day that breaks the order in which a
// run writes its records is read as damaged, the other keeps its record. A file written out
// of day order is whole.
TEST_F(LogFiles, StatisticsDayNamingAnotherDaysRecord) {
  std::string path = dir.Path("Days.xml");
  SimOptions o;
  o.year = 2001;
  StatZoneBlock block;
  auto write = [&](std::initializer_list<int> days) {
    StatFile stat;
    ASSERT_TRUE(stat.CreateFrom(path, o, {"Room"}, 0));
    // Records are written in day order, so day d sits in record d - 1, and its mean outdoor value
    // equals d.
    for (int d : days) ASSERT_TRUE(stat.SaveDay(d, 24.0 * d, &block));  // mean outdoor = day
    ASSERT_TRUE(stat.Close());
  };
  auto pointDay = [&](int day, int16_t slot) {
    auto b = qtest::ReadBytes(dir.Dir() / "Days.s97");
    std::memcpy(b.data() + 9 + 2 * day, &slot, 2);
    std::ofstream(dir.Dir() / "Days.s97", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  struct Case {
    int day, takesRecordOf;
    const char* text;
  };
  for (const Case& c : {Case{8, 3, "results damaged: day 8 unreadable"}, Case{2, 9, "results damaged: day 2 unreadable"},
                        Case{10, 1, "results damaged: day 10 unreadable"}}) {
    SCOPED_TRACE(c.day);
    write({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Slots count records from 0, so takesRecordOf - 1 is the record of that other day.
    pointDay(c.day, static_cast<int16_t>(c.takesRecordOf - 1));
    StatFile back;
    ASSERT_TRUE(back.Open(path, 0));
    // Survey names the one day whose slot breaks the write order, and that day alone becomes
    // unreadable.
    back.Survey();
    EXPECT_EQ(back.DamageText(), c.text);
    EXPECT_FALSE(back.Read(c.day));
    EXPECT_TRUE(back.Unreadable(c.day));
    ASSERT_TRUE(back.Read(c.takesRecordOf));
    EXPECT_FLOAT_EQ(back.OutdoorMean(), static_cast<float>(c.takesRecordOf));
  }
  // Writing 10, 3, 7 gives records 0, 1 and 2 in that order, which Survey accepts as whole.
  write({10, 3, 7});
  StatFile back;
  ASSERT_TRUE(back.Open(path, 0));
  back.Survey();
  EXPECT_EQ(back.DamageText(), "");
  for (int d : {3, 7, 10}) {
    ASSERT_TRUE(back.Read(d));
    EXPECT_FLOAT_EQ(back.OutdoorMean(), static_cast<float>(d));
  }
}

TEST(OutputVocabulary, TablesAndUnits) {
  // Table sizes: 12 building, 83 zone, 17 windoor and 25 fixed face parameters.
  EXPECT_EQ(BuildingParamCount(), 12);
  EXPECT_EQ(ZoneParamCount(), 83);
  EXPECT_EQ(WindoorParamCount(), 17);
  EXPECT_EQ(FaceFixedParamCount(), 25);
  EXPECT_STREQ(ZoneParamDesc(82).name, "qConvGap");
  EXPECT_EQ(ZoneParamDesc(28).decimals, 5);
  EXPECT_EQ(ZoneParamDesc(64).group, 5);
  EXPECT_EQ(ZoneParamDesc(13).divisor, 1000);
  EXPECT_STREQ(BuildingParamDesc(2).unit, "kW/m\xB2");
  EXPECT_STREQ(FaceParamDesc(18).unit, "m\xB3/h");
  EXPECT_STREQ(WindoorParamDesc(16).name, "vbAngle");
  // Index 83 is one past the zone table and yields an empty name.
  EXPECT_STREQ(ZoneParamDesc(83).name, "");
  // Units are matched by pointer: the tables use the canonical texts.
  EXPECT_EQ(FindUnit("kW"), ZoneParamDesc(13).unit);
  EXPECT_EQ(FindUnit("\xB0" "C"), BuildingParamDesc(0).unit);
  // The unit lookup is case-sensitive; an unknown unit or a null pointer gives null.
  EXPECT_EQ(FindUnit("KW"), nullptr);
  EXPECT_EQ(FindUnit("Pa"), nullptr);
  EXPECT_EQ(FindUnit(nullptr), nullptr);
  // At 10 degrees and dry air the formula gives 1.662 - 0.033 * 10.05 = 1.33, clamped to 1. At 60
  // degrees with 0.03 it gives about -2.91, clamped to -1.
  EXPECT_EQ(PerceivedAirQuality(10.0, 0.0), 1.0);  // clamped
  EXPECT_EQ(PerceivedAirQuality(60.0, 0.03), -1.0);
  // In range the value is 1.662 - 0.033 h, where h is the moist-air enthalpy 1.005 T + x (2501 +
  // 1.805 T); here h is about 42.44, giving about 0.26.
  EXPECT_NEAR(PerceivedAirQuality(22.0, 0.008), 1.662 - 0.033 * (1.005 * 22 + 0.008 * (2501 + 1.805 * 22)), 1e-12);
}

}  // namespace
