-- A small standard life-cycle database for common building materials.
--
-- Per reference amount (1 m3 of a material, or 1 m2 of a glazing) each process consumes its
-- mass of raw material, the embodied primary energy as fossil energy (process 900, an energy
-- source without data of its own) and emits its embodied carbon as CO2 equivalent. The figures
-- are rounded values of the Inventory of Carbon and Energy (ICE) v2.0, G. Hammond and C. Jones,
-- University of Bath, 2011 (embodied energy MJ/kg and carbon kgCO2e/kg, cradle to gate), times
-- the densities of the standard components database. The global warming factors are the
-- 100-year potentials of IPCC AR5 (2013): CO2 1, CH4 28, N2O 265.

INSERT INTO "Names - raw materials" VALUES
  (1, 'Mineral raw materials', 1, 1, 10, 0, 'sand, gravel, limestone, clay, gypsum', 1),
  (2, 'Crude oil as feedstock', 1, 1, 10, 42, 'polymers', 1),
  (3, 'Silica sand for glass', 1, 1, 10, 0, '', 1),
  (4, 'Recycled glass (cullet)', 1, 1, 20, 0, '', 1);

INSERT INTO "Names - emissions" VALUES
  (1, 'Carbon dioxide, CO2 equivalent', 10, 1, 'CO2', 1, 1),
  (2, 'Methane', 10, 1, 'CH4', 1, 1),
  (3, 'Dinitrogen oxide', 10, 1, 'N2O', 1, 1);

INSERT INTO "Names - effects" VALUES
  (1, 1, 'Global warming (100 years)', 'GWP100', 'kg CO2', 1, 1, 'IPCC AR5', 0, 1, 0, 1, 0),
  (2, 2, 'Non-renewable primary energy', 'PE-NRE', 'MJ', 1, 1, 'embodied energy', 0, 1, 0, 1, 0),
  (2, 3, 'Mineral resource use', 'RES', 'kg', 1, 1, 'mass of raw materials', 0, 1, 0, 1, 0);

INSERT INTO "EffectFactors" VALUES
  (1, 1, 1, 'CO2', 1, 1, 1),
  (1, 2, 28, 'CH4, AR5', 1, 1, 1),
  (1, 3, 265, 'N2O, AR5', 1, 1, 1),
  (2, 900, 0, 'fossil energy', 2, 1, 1),
  (3, 1, 0, 'minerals', 2, 1, 1),
  (3, 3, 0, 'silica sand', 2, 1, 1);

-- The energy source: referred to by every material, with no data of its own.
INSERT INTO "Proces" VALUES
  (900, '900', 'Fossil primary energy', 11, 1, '', 0, 0, '', '', '', '', 1, 0, '2026-12-14', 0,0,0,0,0,0,0,0, 0, 0, 0);

-- One process per material: (index, name, unit, SfB code).
INSERT INTO "Proces" ("IndexC", "Index", "ProcesName", "UnitIndex", "Weight", "SfBCode", "Complete") VALUES
  (1, 'M-F21', 'Concrete, normal weight', 14, 1, 'f21', 1),
  (2, 'M-F22', 'Cement screed', 14, 1, 'f22', 1),
  (3, 'M-F23', 'Cement render', 14, 1, 'f23', 1),
  (4, 'M-F70', 'Gypsum plasterboard', 14, 1, 'f70', 1),
  (5, 'M-F71', 'Gypsum plaster', 14, 1, 'f71', 1),
  (6, 'M-G30', 'Ceramic floor tiles', 14, 1, 'g30', 1),
  (7, 'M-G20', 'Brickwork', 14, 1, 'g20', 1),
  (8, 'M-M10', 'Mineral wool batts', 14, 1, 'm10', 1),
  (9, 'M-M11', 'Glass wool roll', 14, 1, 'm11', 1),
  (10, 'M-N70', 'Expanded polystyrene (EPS)', 14, 1, 'n70', 1),
  (11, 'M-N71', 'Extruded polystyrene (XPS)', 14, 1, 'n71', 1),
  (12, 'M-H20', 'Steel', 14, 1, 'h20', 1),
  (13, 'M-A02', 'Double glazing 4-16-4', 13, 1, 'a02', 1);

-- kg of raw material per reference amount (the density, or 20 kg of glass per m2 of glazing).
INSERT INTO "Proces - raw material cons" ("Phase", "Index", "RawMIndex", "Amount", "UnitIndex", "TransIndex") VALUES
  (1, 'M-F21', 1, 2300, 1, ''), (1, 'M-F22', 1, 2000, 1, ''), (1, 'M-F23', 1, 1800, 1, ''),
  (1, 'M-F70', 1, 700, 1, ''), (1, 'M-F71', 1, 1200, 1, ''), (1, 'M-G30', 1, 2300, 1, ''),
  (1, 'M-G20', 1, 1700, 1, ''), (1, 'M-M10', 1, 30, 1, ''), (1, 'M-M11', 3, 20, 1, ''),
  (1, 'M-N70', 2, 20, 1, ''), (1, 'M-N71', 2, 35, 1, ''), (1, 'M-H20', 1, 7800, 1, ''),
  (1, 'M-A02', 3, 14, 1, ''), (1, 'M-A02', 4, 6, 1, '');

-- MJ of embodied energy per reference amount: MJ/kg of ICE v2.0 times the mass above.
INSERT INTO "Proces - energy cons" ("Index", "EnergyIndex", "Amount", "UnitIndex", "Phase") VALUES
  ('M-F21', '900', 1725, 11, 1),   -- 0.75 MJ/kg
  ('M-F22', '900', 2660, 11, 1),   -- mortar 1:3, 1.33 MJ/kg
  ('M-F23', '900', 2394, 11, 1),   -- mortar 1:3, 1.33 MJ/kg
  ('M-F70', '900', 4725, 11, 1),   -- 6.75 MJ/kg
  ('M-F71', '900', 2160, 11, 1),   -- 1.8 MJ/kg
  ('M-G30', '900', 27600, 11, 1),  -- 12 MJ/kg
  ('M-G20', '900', 5100, 11, 1),   -- 3.0 MJ/kg
  ('M-M10', '900', 498, 11, 1),    -- 16.6 MJ/kg
  ('M-M11', '900', 560, 11, 1),    -- 28 MJ/kg
  ('M-N70', '900', 1772, 11, 1),   -- 88.6 MJ/kg
  ('M-N71', '900', 2548, 11, 1),   -- 72.8 MJ/kg
  ('M-H20', '900', 156780, 11, 1), -- 20.1 MJ/kg
  ('M-A02', '900', 300, 11, 1);    -- 15 MJ/kg

-- kg CO2 equivalent per reference amount: kgCO2e/kg of ICE v2.0 times the mass above.
INSERT INTO "Proces - emissions" ("Index", "EmisIndex", "Amount", "UnitIndex", "Phase") VALUES
  ('M-F21', 1, 246, 1, 1),     -- 0.107
  ('M-F22', 1, 442, 1, 1),     -- 0.221
  ('M-F23', 1, 398, 1, 1),     -- 0.221
  ('M-F70', 1, 273, 1, 1),     -- 0.39
  ('M-F71', 1, 156, 1, 1),     -- 0.13
  ('M-G30', 1, 1702, 1, 1),    -- 0.74
  ('M-G20', 1, 408, 1, 1),     -- 0.24
  ('M-M10', 1, 38, 1, 1),      -- 1.28
  ('M-M11', 1, 27, 1, 1),      -- 1.35
  ('M-N70', 1, 66, 1, 1),      -- 3.29
  ('M-N71', 1, 120, 1, 1),     -- 3.42
  ('M-H20', 1, 11388, 1, 1),   -- 1.46
  ('M-A02', 1, 18, 1, 1);      -- 0.91
