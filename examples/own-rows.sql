-- Rows of one's own on top of the standard components database:
--   tools/make-database build/Own.zandb examples/own-rows.sql
-- A heavy wall insulated on the room side with a board the standard database lacks. The board
-- has thermal data only: the wall runs without moisture in the constructions, and a run with
-- it stops and names the [moist_material] row that is missing.
INSERT INTO "material" VALUES ('n79', 'm3', 35.0, 'Phenolic foam board');
INSERT INTO "construction_material" VALUES ('n79', 1400.0, 0.022);
INSERT INTO "building_element" VALUES
  ('21.30.91', 'Concrete wall with internal insulation, phenolic foam 120 mm', 'm2', 50.0);
-- From the room side out.
INSERT INTO "layer" VALUES
  ('21.30.91', 'f70', 0.0, 0.0125, 0),
  ('21.30.91', 'n79', 0.0, 0.12, 1),
  ('21.30.91', 'f21', 0.0, 0.2, 2),
  ('21.30.91', 'f23', 0.0, 0.01, 3);
INSERT INTO "material_amount" VALUES
  ('21.30.91', 'f70', 0.0125, 'm3/m2'),
  ('21.30.91', 'n79', 0.12, 'm3/m2'),
  ('21.30.91', 'f21', 0.2, 'm3/m2'),
  ('21.30.91', 'f23', 0.01, 'm3/m2');
