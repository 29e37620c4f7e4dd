UPDATE "layer" SET "thickness" = -1 WHERE rowid = 1;
UPDATE "construction_material" SET "lambda" = 0;
DELETE FROM "layer" WHERE rowid % 3 = 0;
INSERT INTO "layer" VALUES ('21.10.01', 'xyz', NULL, 1e308, -5);
