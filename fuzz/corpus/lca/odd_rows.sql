UPDATE "Names - units" SET "Factor" = 0;
UPDATE "Proces - product cons" SET "ProdIndex" = "Index";
INSERT INTO "Proces" ("Index", "UnitIndex") VALUES (NULL, 99999);
DELETE FROM "EffectFactors" WHERE rowid % 2 = 0;
