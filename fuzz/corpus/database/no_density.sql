UPDATE "material" SET "density" = 0 WHERE "sfb" IN (SELECT "made_of" FROM "construction_material" LIMIT 3);
UPDATE "construction_material" SET "cp" = -1 WHERE rowid = 5;
