UPDATE "material" SET "density" = NULL;
UPDATE "glazing_material" SET "a0" = 'not a number';
