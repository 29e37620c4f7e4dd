// The standard databases carry one set of embodied figures: the components database's energy
// and carbon per kg of a material, times its density, are the life-cycle database's per m3,
// and a material without figures in the one has none in the other.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/db.h"

namespace {

TEST(EcorbData, ComponentsDatabaseHoldsTheLifeCycleFigures) {
  plat::db::Database db;
  std::string error;
  ASSERT_TRUE(db.Open(ECORB_DATABASE, &error, true)) << error;
  plat::db::Statement attach(db, "ATTACH DATABASE ? AS zan");
  attach.Bind(1, std::string_view(VEXO_STANDARD_DATABASE));
  ASSERT_TRUE(attach.Run()) << db.LastError();

  plat::db::Statement rows(db, R"(
    SELECT p."SfBCode", m."density", e."made_of" IS NOT NULL, e."gross_energy", e."co2",
      (SELECT SUM("Amount") FROM "Proces - energy cons" c WHERE c."Index" = p."Index"),
      (SELECT SUM("Amount") FROM "Proces - emissions" x WHERE x."Index" = p."Index")
    FROM "Proces" p JOIN zan."material" m ON m."sfb" = p."SfBCode"
    LEFT JOIN zan."environment_material" e ON e."made_of" = p."SfBCode"
    WHERE p."UnitIndex" = 14)");
  ASSERT_TRUE(rows.Valid()) << db.LastError();
  int withFigures = 0;
  while (rows.Step() == plat::db::Statement::Result::Row) {
    const std::string sfb = rows.GetText(0);
    const double density = rows.GetDouble(1), mj = rows.GetDouble(5), co2e = rows.GetDouble(6);
    if (mj == 0 && co2e == 0) {
      EXPECT_EQ(rows.GetInt(2), 0) << sfb << ": no life-cycle figure, yet environment data";
      continue;
    }
    ++withFigures;
    ASSERT_EQ(rows.GetInt(2), 1) << sfb << ": life-cycle figures without environment data";
    EXPECT_NEAR(rows.GetDouble(3) * density, mj, 1e-9 * mj) << sfb;
    EXPECT_NEAR(rows.GetDouble(4) * density, co2e, 1e-9 * co2e) << sfb;
  }
  EXPECT_GT(withFigures, 30);

  // Every environment row belongs to a material that the life-cycle database has figures for.
  plat::db::Statement orphans(db, R"(
    SELECT e."made_of" FROM zan."environment_material" e WHERE NOT EXISTS
      (SELECT 1 FROM "Proces" p WHERE p."SfBCode" = e."made_of" AND p."Complete" = 1 AND p."UnitIndex" = 14))");
  ASSERT_TRUE(orphans.Valid()) << db.LastError();
  while (orphans.Step() == plat::db::Statement::Result::Row) ADD_FAILURE() << orphans.GetText(0);
}

}  // namespace
