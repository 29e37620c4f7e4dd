INSERT INTO "layer" VALUES ('22.10.01','xyz',NULL,0.1,-1e20);
UPDATE "pv_material" SET "prop" = 1e300;
