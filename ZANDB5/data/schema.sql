-- Components database: tables and columns. Building elements and materials are keyed by
-- their SfB texts; every other table refers to them by text. Keys compare without regard
-- to case.
CREATE TABLE "building_element" ("sfb" TEXT COLLATE NOCASE, "name" TEXT, "unit" TEXT, "lifetime" REAL);
CREATE TABLE "layer" ("part_of" TEXT COLLATE NOCASE, "made_of" TEXT COLLATE NOCASE, "resistance" REAL,
  "thickness" REAL, "order" INTEGER);
CREATE TABLE "material" ("sfb" TEXT COLLATE NOCASE, "unit" TEXT, "density" REAL, "name" TEXT);
CREATE TABLE "construction_material" ("made_of" TEXT COLLATE NOCASE, "cp" REAL, "lambda" REAL);
CREATE TABLE "material_amount" ("part_of" TEXT COLLATE NOCASE, "made_of" TEXT COLLATE NOCASE, "volume" REAL,
  "unit" TEXT);
CREATE TABLE "environment_material" ("made_of" TEXT COLLATE NOCASE, "gross_energy" REAL, "coal" REAL, "oil" REAL,
  "natural_gas" REAL, "co2" REAL, "so2" REAL, "nox" REAL);
CREATE TABLE "glazing_material" ("made_of" TEXT COLLATE NOCASE, "diffuse_transm" REAL, "cnt_r_value" REAL,
  "lin_therm_resist" REAL, "a0" REAL, "a1" REAL, "a2" REAL, "a3" REAL);
CREATE TABLE "glazing_material_ex" ("made_of" TEXT COLLATE NOCASE, "tau" REAL, "refl" REAL, "absorp" REAL,
  "source" TEXT, "absorp2" REAL, "refl2" REAL);
CREATE TABLE "finish_material" ("made_of" TEXT COLLATE NOCASE, "emissivity" REAL, "solar_absorptance" REAL,
  "reflectance" REAL, "surface_resist" REAL, "roughness" REAL, "specularity" REAL, "red" REAL, "green" REAL,
  "blue" REAL);
CREATE TABLE "frame_material" ("made_of" TEXT COLLATE NOCASE, "u_value" REAL);
CREATE TABLE "pv_material" ("made_of" TEXT COLLATE NOCASE, "efficiency" REAL, "desc" TEXT, "prop" INTEGER,
  "shad_eff" REAL);
CREATE TABLE "moist_material" ("made_of" TEXT COLLATE NOCASE, "dtfreez" REAL, "lambda" REAL, "lambdauw" REAL,
  "lambdaui" REAL, "tclambda" REAL, "ucr" REAL, "ucap" REAL, "uvac" REAL);
CREATE TABLE "moist_absorp" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "rh" REAL, "x" REAL);
CREATE TABLE "moist_desorp" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "rh" REAL, "x" REAL);
CREATE TABLE "moist_delta_rh" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "rh" REAL, "delta" REAL);
CREATE TABLE "moist_delta_x" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "x" REAL, "delta" REAL);
CREATE TABLE "pcm_solid" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "temp" REAL, "heatcap" REAL);
CREATE TABLE "pcm_melt" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "temp" REAL, "heatcap" REAL);
CREATE TABLE "pcm_lambda" ("part_of" TEXT COLLATE NOCASE, "order" INTEGER, "temp" REAL, "lambda" REAL);
CREATE TABLE "glazing_material_st" ("made_of" TEXT COLLATE NOCASE, "az" REAL, "h0" REAL, "h15" REAL, "h30" REAL,
  "h45" REAL, "h60" REAL, "h75" REAL);

-- Every import looks elements, layers and materials up by these keys.
CREATE INDEX "building_element_sfb" ON "building_element" ("sfb" COLLATE NOCASE);
CREATE INDEX "layer_part_of" ON "layer" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "material_sfb" ON "material" ("sfb" COLLATE NOCASE);
CREATE INDEX "construction_material_made_of" ON "construction_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "material_amount_part_of" ON "material_amount" ("part_of" COLLATE NOCASE);
CREATE INDEX "environment_material_made_of" ON "environment_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "glazing_material_made_of" ON "glazing_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "glazing_material_ex_made_of" ON "glazing_material_ex" ("made_of" COLLATE NOCASE);
CREATE INDEX "finish_material_made_of" ON "finish_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "frame_material_made_of" ON "frame_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "pv_material_made_of" ON "pv_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "moist_material_made_of" ON "moist_material" ("made_of" COLLATE NOCASE);
CREATE INDEX "moist_absorp_part_of" ON "moist_absorp" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "moist_desorp_part_of" ON "moist_desorp" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "moist_delta_rh_part_of" ON "moist_delta_rh" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "moist_delta_x_part_of" ON "moist_delta_x" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "pcm_solid_part_of" ON "pcm_solid" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "pcm_melt_part_of" ON "pcm_melt" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "pcm_lambda_part_of" ON "pcm_lambda" ("part_of" COLLATE NOCASE, "order");
CREATE INDEX "glazing_material_st_made_of" ON "glazing_material_st" ("made_of" COLLATE NOCASE, "az");
