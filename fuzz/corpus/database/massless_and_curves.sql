UPDATE "material" SET "density" = 0 WHERE "sfb" = 'm11';
UPDATE "construction_material" SET "cp" = 0 WHERE "made_of" = 'n70';
UPDATE "glazing_material" SET "a0" = 0.7, "a1" = 0.012 WHERE "made_of" = 'a02';
UPDATE "glazing_material" SET "a0" = 80 WHERE "made_of" = 'a01';
UPDATE "layer" SET "order" = 2.5 WHERE "part_of" = '22.10.01';
