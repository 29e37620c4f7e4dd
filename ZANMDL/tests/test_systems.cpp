// Time definitions, schedules, systems and day profiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zanmdl/compact_time.h"
#include "zanmdl/entities.h"

namespace {

class Systems : public ::testing::Test {
 protected:
  // Builds a definition in the fixture's model from the hour, day, week and month group texts and
  // a tariff class, which Scheduled later returns.
  TimeDefinition* Def(const char* hour, const char* day, const char* week, const char* month, int tariff = 0) {
    auto* d = new TimeDefinition(&m);
    d->Hour(hour);
    d->Day(day);
    d->Week(week);
    d->Month(month);
    d->TariffClass(tariff);
    return d;
  }
  ZanTotalModel m;
};

// Texts count from 1, but Test takes indices from 0. A fresh definition has hours and days but
// neither a week nor a month, so no probe matches, InitTc reports false and it is not Active.
TEST_F(Systems, NewTimeDefinitionNeedsAWeekOrAMonth) {
  auto* d = new TimeDefinition(&m);
  EXPECT_STREQ(d->Hour(), "1-24");
  EXPECT_STREQ(d->Day(), "1-7");
  for (int h = 0; h < 24; ++h) EXPECT_FALSE(d->Test(h, 0, 0, 0));
  EXPECT_FALSE(d->InitTc());
  EXPECT_FALSE(d->Active());
}

// Reading the cases, the week and month groups combine with "or": the third case matches week
// index 9 (week 10) in any month, and month index 5 (June) in any week.
TEST_F(Systems, TimeDefinitionTests) {
  struct Probe {
    int hour, day, week, month;
    bool expected;
  };
  struct Case {
    const char* hour;
    const char* day;
    const char* week;
    const char* month;
    std::vector<Probe> probes;
  } cases[] = {
      {"8-17", "1-7", "1-53", "", {{7, 0, 0, 0, true}, {16, 6, 52, 11, true}, {17, 0, 0, 0, false}, {6, 0, 0, 0, false}}},
      {"1-24", "1-7", "", "6-8", {{0, 0, 0, 5, true}, {0, 0, 0, 7, true}, {0, 0, 0, 8, false}, {0, 0, 0, 4, false}}},
      {"1-24", "1-7", "10", "6", {{3, 2, 9, 0, true}, {3, 2, 30, 5, true}, {3, 2, 30, 4, false}}},
      {"1-24", "1-5", "1-53", "", {{0, 4, 0, 0, true}, {0, 5, 0, 0, false}, {0, 6, 0, 0, false}}},
      {"5-3", "1-7", "1-53", "", {{2, 0, 0, 0, false}, {3, 0, 0, 0, false}, {4, 0, 0, 0, false}}},
      {"3 5-7", "1-7", "1-53", "", {{2, 0, 0, 0, true}, {3, 0, 0, 0, false}, {4, 0, 0, 0, true}, {6, 0, 0, 0, true},
                                    {7, 0, 0, 0, false}}},
      // Numbers outside the group and malformed tokens are ignored.
      {"0 25 x 4- 2-30 12", "1-7", "53 54", "", {{11, 0, 52, 0, true}, {1, 0, 52, 0, false}, {11, 0, 51, 0, false}}},
  };
  // Case "5-3" shows that a reversed range selects nothing; case "3 5-7" selects indices 2, 4, 5
  // and 6 only.
  for (const Case& c : cases) {
    auto* d = Def(c.hour, c.day, c.week, c.month);
    for (const Probe& p : c.probes)
      EXPECT_EQ(d->Test(p.hour, p.day, p.week, p.month), p.expected)
          << c.hour << " / " << c.day << " / " << c.week << " / " << c.month << " at " << p.hour << " " << p.day
          << " " << p.week << " " << p.month;
    // Tests outside the groups are false, never reads past the words.
    EXPECT_FALSE(d->Test(-1, 0, 0, 0));
    // Hour index 24 is one past the last hour, since text hour 24 is index 23.
    EXPECT_FALSE(d->Test(24, 0, 0, 0));
    EXPECT_FALSE(d->Test(0, 0, 53, 12));
  }
}

// The compact form is built on the first Test and then reused. Setters leave it as it is, so
// Hour("9") changes nothing until InitTc rebuilds it, after which index 8 matches instead of index
// 7.
TEST_F(Systems, CompactFormIsBuiltOnceUntilInitTc) {
  auto* d = Def("8", "1-7", "1-53", "");
  EXPECT_TRUE(d->Test(7, 0, 0, 0));
  d->Hour("9");  // a setter does not make it stale
  EXPECT_TRUE(d->Test(7, 0, 0, 0));
  EXPECT_TRUE(d->InitTc());
  EXPECT_FALSE(d->Test(7, 0, 0, 0));
  EXPECT_TRUE(d->Test(8, 0, 0, 0));
  EXPECT_TRUE(d->Active());

  CompactTime t;
  t.SetWeek("17 33 53");
  // The asserts fit 16 bits per word with weeks starting at word 4: week 17 is index 16, bit 0 of
  // word 5, and week 53 is index 52 = 48 + 4, bit 4 of word 7.
  EXPECT_EQ(t.words[5], 1);       // week 17: bit 16 of the group
  EXPECT_EQ(t.words[6], 1);       // week 33
  EXPECT_EQ(t.words[7], 1 << 4);  // week 53
  t.SetHour("24");
  // By the same layout, hour 24 is index 23 = 16 + 7, bit 7 of word 1.
  EXPECT_EQ(t.words[1], 1 << 7);
  // Hour and week bits alone do not make the form active; adding a day bit does.
  EXPECT_FALSE(t.Active());
  t.SetDay("7");
  EXPECT_TRUE(t.Active());
}

TEST_F(Systems, FlagsAndTexts) {
  auto* d = Def("8-16 18", "1 3-5", "1-53", "12");
  int hours[24], days[7], weeks[53], months[12];
  d->PutHour(hours);
  d->PutDay(days);
  d->PutWeek(weeks);
  d->PutMonth(months);
  // Text hours 8 to 16 and 18 become indices 7 to 15 and 17.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(hours[i], (i >= 7 && i <= 15) || i == 17) << i;
  EXPECT_EQ(std::vector<int>(days, days + 7), (std::vector<int>{1, 0, 1, 1, 1, 0, 0}));
  for (int w : weeks) EXPECT_EQ(w, 1);
  EXPECT_EQ(months[11], 1);
  EXPECT_EQ(months[0], 0);

  d->GetHour(hours);
  EXPECT_STREQ(d->Hour(), "8-16 18");
  d->GetDay(days);
  EXPECT_STREQ(d->Day(), "1 3-5");
  d->GetWeek(weeks);
  EXPECT_STREQ(d->Week(), "1-53");
  int none[12] = {};
  // Get* rebuilds the text from the 0/1 array; an array of zeros gives an empty text.
  d->GetMonth(none);
  EXPECT_STREQ(d->Month(), "");
  // Unlike a day profile, a range whose end is out of range is dropped whole here (2-40 sets no
  // hour 2), as are 30 and the reversed 5-3.
  d->Hour("30 2-40 5-3");
  d->PutHour(hours);
  for (int h : hours) EXPECT_EQ(h, 0);
}

TEST_F(Systems, ScheduledTakesTheFirstMatch) {
  auto* sys = new System(&m);
  // The non-null sentinels show whether Scheduled overwrites the outputs; with no schedules it
  // returns -1 and sets component to nullptr.
  Component* component = reinterpret_cast<Component*>(1);
  Control* control = reinterpret_cast<Control*>(1);
  int index = 0;
  EXPECT_EQ(sys->Scheduled(0, 0, 0, 0, &component, &control, &index), -1);
  EXPECT_EQ(component, nullptr);
  EXPECT_EQ(sys->OfType(), SysType(-1));

  auto* comp = new Component(&m);
  sys->HasComponent(comp);
  auto schedule = [this](Control* c, TimeDefinition* d) {
    auto* s = new Schedule(&m);
    s->HasControl(c);
    s->HasTimeDefinition(d);
    return s;
  };
  auto* night = new Control(&m);
  auto* day = new Control(&m);
  auto* always = new Control(&m);
  // Schedules are tried in list order and the first whose definition matches wins. The returned
  // index is the 1-based position, so night is 2, day 3 and the monthly one 4; the fifth is never
  // reached, because months 1-12 cover every probe.
  sys->HasSchedule()->Append(schedule(always, nullptr));  // no definition: skipped
  sys->HasSchedule()->Append(schedule(night, Def("1-6 23-24", "1-7", "1-53", "", 1)));
  sys->HasSchedule()->Append(schedule(day, Def("7-18", "1-5", "1-53", "", 2)));
  sys->HasSchedule()->Append(schedule(always, Def("1-24", "1-7", "", "1-12", 3)));
  sys->HasSchedule()->Append(schedule(nullptr, Def("1-24", "6-7", "", "1-12", 4)));

  struct Case {
    int month, week, day, hour;
    int tariff;
    Control* control;
    int index;
  } cases[] = {
      {0, 0, 0, 2, 1, night, 2},   {5, 22, 1, 10, 2, day, 3},   {5, 22, 5, 10, 3, always, 4},
      {11, 50, 6, 22, 1, night, 2}, {11, 50, 6, 18, 3, always, 4},
  };
  for (const Case& c : cases) {
    control = nullptr;
    index = 0;
    // The first call leaves out the index pointer, so both overloads must agree on the tariff.
    EXPECT_EQ(sys->Scheduled(c.month, c.week, c.day, c.hour, &component, &control), c.tariff);
    EXPECT_EQ(sys->Scheduled(c.month, c.week, c.day, c.hour, &component, &control, &index), c.tariff);
    EXPECT_EQ(component, comp);
    EXPECT_EQ(control, c.control);
    EXPECT_EQ(index, c.index);
  }
  // No schedule matches: -1 and the control stays as it was.
  sys->HasSchedule()->Clear();
  // This definition matches only hour, day and week index 0, so the probe at index 3 finds
  // nothing.
  sys->HasSchedule()->Append(schedule(day, Def("1", "1", "1", "")));
  control = always;
  EXPECT_EQ(sys->Scheduled(3, 3, 3, 3, &component, &control), -1);
  EXPECT_EQ(control, always);
  EXPECT_EQ(comp->Dlg(), nullptr);
  EXPECT_EQ(day->Dlg(), nullptr);
}

// Builds the 24 expected hour values: each pair sets one 0-based hour index to a percentage, and
// every other hour stays 0.
std::vector<int> Values(const std::vector<std::pair<int, int>>& set) {
  std::vector<int> v(24, 0);
  for (auto [index, value] : set) v[index] = value;
  return v;
}

TEST_F(Systems, DayProfileGrammar) {
  struct Case {
    const char* text;
    std::vector<int> expected;
  };
  std::vector<std::pair<int, int>> office;
  for (int i = 7; i <= 15; ++i) office.push_back({i, 100});
  office.push_back({16, 50});
  std::vector<std::pair<int, int>> night;
  for (int i : {21, 22, 23, 0, 1, 2, 3, 4, 5}) night.push_back({i, 60});
  // Each entry is a percentage with "%" followed by 1-based hours or ranges. Whitespace of any
  // kind, even before "%", is accepted, a range such as 22-6 wraps past midnight (indices 21 to 23
  // and 0 to 5), values above 100 are capped at 100, and later entries overwrite earlier ones.
  const Case cases[] = {
      {"100% 8-16 50% 17", Values(office)},
      {"100%8-16\t50 %\r\n17", Values(office)},
      {"60% 22-6", Values(night)},
      {"150% 3", Values({{2, 100}})},
      {"", Values({})},
      {"50% 0", Values({{0, 50}})},            // an hour outside 1-24 counts as 1
      {"50% 3-30", Values({{2, 50}})},         // an end hour outside 1-24: only the start hour
      {"40% 5 x 20% 6", Values({{4, 40}, {5, 20}})},  // a stray token after an hour is skipped
      {"40% 5 70", Values({{4, 40}})},         // a percentage without "%"
      {"30% 2 % 4", Values({{3, 30}})},  // "%" after an hour drops it and expects another
      {"99999999999% 1", Values({{0, 100}})},  // overflowing numbers are capped
      {"20% 1-24 80% 12", [] {
         std::vector<int> v(24, 20);
         v[11] = 80;
         return v;
       }()},
      {"10% -5", Values({{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 10}})},  // range from the current hour
  };
  auto* p = new DayProfile(&m);
  for (const Case& c : cases) {
    // Left uninitialised on purpose: the empty-text case expecting all zeros shows that PutHour
    // writes all 24 slots.
    int values[24];
    p->PutHour(values, c.text);
    EXPECT_EQ(std::vector<int>(values, values + 24), c.expected) << '"' << c.text << '"';
  }
}

TEST_F(Systems, DayProfileValuesSignAndText) {
  auto* p = new DayProfile(&m);
  // Parsing is lazy: the profile is not active until the first Profile call parses the text.
  // Indices outside 0 to 23 return 0.
  p->Hour("100% 8-16 50% 17");
  EXPECT_FALSE(p->Active());  // not parsed yet
  EXPECT_EQ(p->Profile(7), 100);
  EXPECT_TRUE(p->Active());
  EXPECT_EQ(p->Profile(16), 50);
  EXPECT_EQ(p->Profile(17), 0);
  EXPECT_EQ(p->Profile(24), 0);
  EXPECT_EQ(p->Profile(-1), 0);
  // GetHour turns the parsed values back into the same text.
  p->GetHour(p->values);
  EXPECT_STREQ(p->Hour(), "100% 8-16 50% 17");

  auto* negative = new DayProfile(&m);
  // With this id, every value comes out negative, so 50% reads as -50.
  negative->Id("@!-Cooling");
  negative->Hour("50% 1-24");
  for (int i = 0; i < 24; ++i) EXPECT_EQ(negative->Profile(i), -50) << i;
  negative->Hour("20% 3");  // no effect until InitProf
  EXPECT_EQ(negative->Profile(0), -50);
  negative->InitProf();
  EXPECT_EQ(negative->Profile(0), 0);
  EXPECT_EQ(negative->Profile(2), -20);

  int values[24] = {};
  values[0] = 10;
  values[1] = 10;
  values[5] = 30;
  values[23] = 10;
  p->GetHour(values);
  // Equal neighbours merge into 1-based ranges: indices 0 and 1 give "10% 1-2", index 5 gives "30%
  // 6", and index 23 gives "10% 24".
  EXPECT_STREQ(p->Hour(), "10% 1-2 30% 6 10% 24");
  int zero[24] = {};
  p->GetHour(zero);
  EXPECT_STREQ(p->Hour(), "");
  // After the empty text is parsed again, the profile is no longer active.
  p->InitProf();
  EXPECT_FALSE(p->Active());
}

}  // namespace
