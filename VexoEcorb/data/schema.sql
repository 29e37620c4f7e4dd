-- The life-cycle database: ten tables, read whole in row order. Indices of processes are texts;
-- raw materials, emissions, effects and units are numbered.
CREATE TABLE "Proces" ("IndexC" INTEGER, "Index" TEXT, "ProcesName" TEXT, "UnitIndex" INTEGER, "Weight" REAL,
  "SfBCode" TEXT, "ProcesCode" REAL, "PhaseCode" REAL, "Author" TEXT, "Remark" TEXT, "Description" TEXT,
  "DescIndex" TEXT, "Complete" INTEGER, "Lifetime" INTEGER, "LastChanged" TEXT, "QualiB" INTEGER, "QualiP" INTEGER,
  "QualiR" INTEGER, "QualiE" INTEGER, "QualiT" INTEGER, "QualiA" INTEGER, "QualiW" INTEGER, "QualiS" INTEGER,
  "Price" REAL, "DryWeight" REAL, "Area" REAL);
CREATE TABLE "Proces - product cons" ("Index" TEXT, "ProdIndex" TEXT, "Amount" REAL, "MinAmount" REAL,
  "MaxAmount" REAL, "UnitIndex" INTEGER, "TransIndex" TEXT, "TransDist" REAL, "MinTransDist" REAL,
  "MaxTransDist" REAL, "Remark" TEXT, "Phase" INTEGER, "WastePct" REAL, "TheoreticalAmount" REAL,
  "TheoreticalMinAmount" REAL, "TheoreticalMaxAmount" REAL, "Lifetime" INTEGER, "ID" INTEGER);
CREATE TABLE "Proces - raw material cons" ("Phase" INTEGER, "Index" TEXT, "RawMIndex" INTEGER, "Amount" REAL,
  "MinAmount" REAL, "MaxAmount" REAL, "UnitIndex" INTEGER, "TransIndex" TEXT, "TransDist" REAL,
  "MinTransDist" REAL, "MaxTransDist" REAL, "Remark" TEXT, "WastePct" REAL, "TheoreticalAmount" REAL,
  "TheoreticalMinAmount" REAL, "TheoreticalMaxAmount" REAL, "ID" INTEGER);
CREATE TABLE "Proces - energy cons" ("Index" TEXT, "EnergyIndex" TEXT, "Amount" REAL, "UnitIndex" INTEGER,
  "MinAmount" REAL, "MaxAmount" REAL, "Phase" INTEGER, "Remark" TEXT);
CREATE TABLE "Proces - emissions" ("Index" TEXT, "EmisIndex" INTEGER, "Amount" REAL, "UnitIndex" INTEGER,
  "MinAmount" REAL, "MaxAmount" REAL, "Phase" INTEGER, "Remark" TEXT, "ID" INTEGER);
CREATE TABLE "Names - raw materials" ("RawMIndex" INTEGER, "RawMName" TEXT, "UnitIndex" INTEGER, "Weight" REAL,
  "Type" INTEGER, "HeatValue" REAL, "Remark" TEXT, "DryWeight" REAL);
CREATE TABLE "Names - emissions" ("EmisIndex" INTEGER, "Name" TEXT, "Media" INTEGER, "UnitIndex" INTEGER,
  "ChemicalFormula" TEXT, "Weight" REAL, "DryWeight" REAL);
CREATE TABLE "Names - units" ("UnitIndex" INTEGER, "UnitName" TEXT, "Factor" REAL, "MainUnit" TEXT,
  "MainUIndex" INTEGER, "MeasureID" INTEGER);
CREATE TABLE "Names - effects" ("EffectType" INTEGER, "EffectIndex" INTEGER, "EffectName" TEXT,
  "EffectAbbreviation" TEXT, "EffectUnit" TEXT, "NormalFactor" REAL, "WeightFactor" REAL, "Remark" TEXT,
  "EnvProfile" INTEGER, "EnvMethodID" INTEGER, "AggID" INTEGER, "AggFactor" REAL, "BasedOn" INTEGER);
CREATE TABLE "EffectFactors" ("EffectIndex" INTEGER, "Index" INTEGER, "EffectFactor" REAL, "Remark" TEXT,
  "Type" INTEGER, "NormalFactor" REAL, "WeightFactor" REAL);

-- Units: the effect factors count per kg (unit 1) or per MJ (unit 11); transports are in tkm
-- (unit 8); the building's main process counts one building-year (unit 9).
INSERT INTO "Names - units" VALUES
  (1, 'kg', 1, 'kg', 1, 1), (2, 'g', 0.001, 'kg', 1, 1), (3, 'mg', 0.000001, 'kg', 1, 1),
  (4, 'µg', 0.000000001, 'kg', 1, 1), (5, 't', 1000, 'kg', 1, 1),
  (6, 'GJ', 1000, 'MJ', 11, 2), (7, 'TJ', 1000000, 'MJ', 11, 2), (8, 'tkm', 1, 'tkm', 8, 3),
  (9, 'year', 1, 'year', 9, 4), (10, 'kWh', 3.6, 'MJ', 11, 2), (11, 'MJ', 1, 'MJ', 11, 2),
  (12, 'm', 1, 'm', 12, 5), (13, 'm2', 1, 'm2', 13, 6), (14, 'm3', 1, 'm3', 14, 7);
