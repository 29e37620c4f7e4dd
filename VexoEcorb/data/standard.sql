-- The standard life-cycle database: one process for every material of the standard components
-- database, found by the material's SfB code.
--
-- Per reference amount (1 m3 of a material, or 1 m2 of a window, door or surface) a process
-- consumes its mass of raw material, its embodied primary energy as fossil energy (process 900,
-- an energy source without data of its own) and emits its embodied carbon as CO2 equivalent.
-- The figures are those of the Inventory of Carbon and Energy (ICE) v2.0, G. Hammond and
-- C. Jones, University of Bath, 2011 (embodied energy MJ/kg and carbon kgCO2e/kg, cradle to
-- gate), times the densities of the standard components database; each row names the entry it
-- takes; each amount is the product of the figures the row names, unrounded. The components
-- database's environment data (ZANDB5/data/standard.sql) holds the same figures per kg. The
-- global warming factors are the 100-year potentials of IPCC AR5 (2013): CO2 1, CH4 28, N2O 265.
--
-- Each material's carbon is an emission of its own, so that the global warming of a building
-- breaks down by material. A material for which no public figure was found has a process row
-- saying so and no data: the assessment reports it as left out rather than counting it as 0.
-- Air, the ground below a building and the surfaces of layers are no products: they count as
-- nothing, and their rows say so.

INSERT INTO "Names - raw materials" VALUES
  (1, 'Mineral raw materials', 1, 1, 10, 0, 'sand, gravel, limestone, clay, gypsum, stone', 1),
  (2, 'Crude oil as feedstock', 1, 1, 10, 42, 'polymers, bitumen', 1),
  (3, 'Silica sand for glass', 1, 1, 10, 0, '', 1),
  (4, 'Recycled glass (cullet)', 1, 1, 20, 0, '', 1),
  (5, 'Metal ores and scrap', 1, 1, 10, 0, 'steel, aluminium, copper, zinc', 1),
  (6, 'Wood and cork', 1, 1, 10, 0, 'renewable', 1);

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

-- One row per material. unit: 14 per m3, 13 per m2 (windows, doors and surfaces are counted
-- per m2 of their area). raw, mass: kg of raw material per reference amount (a second one in
-- raw2, mass2). mj, co2e: embodied energy and carbon per reference amount; none where no
-- figure exists, 0 where there is nothing to count.
CREATE TEMP TABLE "figures" ("n" INTEGER, "sfb" TEXT, "name" TEXT, "unit" INTEGER, "raw" INTEGER, "mass" REAL,
  "raw2" INTEGER, "mass2" REAL, "mj" REAL, "co2e" REAL, "source" TEXT);
INSERT INTO "figures" VALUES
  (1, 'e10', 'Granite', 14, 1, 2600, NULL, NULL, 28600, 1820, 'ICE v2.0 stone, granite: 11 MJ/kg, 0.70 kgCO2e/kg'),
  (2, 'e20', 'Marble', 14, 1, 2800, NULL, NULL, 5600, 364, 'ICE v2.0 stone, marble: 2.0 MJ/kg, 0.13 kgCO2e/kg'),
  (3, 'e30', 'Limestone, medium', 14, 1, 2200, NULL, NULL, 3300, 198, 'ICE v2.0 stone, limestone: 1.5 MJ/kg, 0.09 kgCO2e/kg'),
  (4, 'e40', 'Sandstone', 14, 1, 2600, NULL, NULL, 2600, 166.4, 'ICE v2.0 stone, sandstone: 1.0 MJ/kg, 0.064 kgCO2e/kg'),
  (5, 'e50', 'Slate', 14, 1, 2400, NULL, NULL, 2400, 139.2,
   'ICE v2.0 stone, slate: 0.1 to 1.0 MJ/kg, 0.006 to 0.058 kgCO2e/kg; the upper figures'),
  (6, 'f10', 'Sand-lime brickwork', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no public figure: ICE v2.0 has no calcium silicate (sand-lime) brick'),
  (7, 'f20', 'Concrete, dense reinforced', 14, 1, 2300, 5, 100, 3465, 386.1,
   'ICE v2.0 concrete, general (0.75 MJ/kg, 0.107 kgCO2e/kg) for 2300 kg and steel bar and rod (17.4 MJ/kg, 1.40 kgCO2e/kg) for an assumed 100 kg of reinforcement'),
  (8, 'f21', 'Concrete, normal weight', 14, 1, 2300, NULL, NULL, 1725, 246.1, 'ICE v2.0 concrete, general: 0.75 MJ/kg, 0.107 kgCO2e/kg'),
  (9, 'f22', 'Cement screed', 14, 1, 2000, NULL, NULL, 2660, 442, 'ICE v2.0 cement mortar 1:3: 1.33 MJ/kg, 0.221 kgCO2e/kg'),
  (10, 'f23', 'Cement render', 14, 1, 1800, NULL, NULL, 2394, 397.8, 'ICE v2.0 cement mortar 1:3: 1.33 MJ/kg, 0.221 kgCO2e/kg'),
  (11, 'f40', 'Aerated concrete block, 500 kg/m3', 14, 1, 500, NULL, NULL, 1750, 150,
   'ICE v2.0 autoclaved aerated concrete block: 3.5 MJ/kg, 0.30 kgCO2e/kg'),
  (12, 'f41', 'Aerated concrete block, 600 kg/m3', 14, 1, 600, NULL, NULL, 2100, 180,
   'ICE v2.0 autoclaved aerated concrete block: 3.5 MJ/kg, 0.30 kgCO2e/kg'),
  (13, 'f50', 'Lightweight aggregate concrete block', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no public figure: ICE v2.0 gives dense and aerated concrete blocks, none of lightweight aggregate'),
  (14, 'f70', 'Gypsum plasterboard', 14, 1, 700, NULL, NULL, 4725, 273, 'ICE v2.0 plasterboard: 6.75 MJ/kg, 0.39 kgCO2e/kg'),
  (15, 'f71', 'Gypsum plaster', 14, 1, 1200, NULL, NULL, 2160, 156, 'ICE v2.0 plaster, gypsum: 1.8 MJ/kg, 0.13 kgCO2e/kg'),
  (16, 'f72', 'Gypsum board with phase-change wax', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no public figure for a board with phase-change wax'),
  (17, 'g20', 'Brickwork, outer leaf', 14, 1, 1700, NULL, NULL, 5100, 408, 'ICE v2.0 bricks, general: 3.0 MJ/kg, 0.24 kgCO2e/kg'),
  (18, 'g21', 'Brickwork, inner leaf', 14, 1, 1700, NULL, NULL, 5100, 408, 'ICE v2.0 bricks, general: 3.0 MJ/kg, 0.24 kgCO2e/kg'),
  (19, 'g22', 'Clay roof tiles', 14, 1, 2000, NULL, NULL, 13000, 960, 'ICE v2.0 clay, tile: 6.5 MJ/kg, 0.48 kgCO2e/kg'),
  (20, 'g30', 'Ceramic floor tiles', 14, 1, 2300, NULL, NULL, 27600, 1794, 'ICE v2.0 ceramics, tile: 12 MJ/kg, 0.78 kgCO2e/kg'),
  (21, 'h20', 'Steel', 14, 5, 7800, NULL, NULL, 156780, 11388, 'ICE v2.0 steel, general: 20.1 MJ/kg, 1.46 kgCO2e/kg'),
  (22, 'h40', 'Aluminium', 14, 5, 2700, NULL, NULL, 418500, 24732,
   'ICE v2.0 aluminium, general (33 % recycled): 155 MJ/kg, 9.16 kgCO2e/kg'),
  (23, 'h50', 'Copper', 14, 5, 8900, NULL, NULL, 373800, 24119, 'ICE v2.0 copper, general (EU mix): 42 MJ/kg, 2.71 kgCO2e/kg'),
  (24, 'h70', 'Zinc', 14, 5, 7200, NULL, NULL, 382320, 22248, 'ICE v2.0 zinc, general: 53.1 MJ/kg, 3.09 kgCO2e/kg'),
  (25, 'i20', 'Softwood timber', 14, 6, 500, NULL, NULL, 3700, 100,
   'ICE v2.0 timber, sawn softwood: 7.4 MJ/kg, 0.20 kgCO2e/kg, the carbon stored in the wood not subtracted'),
  (26, 'i30', 'Hardwood timber', 14, 6, 700, NULL, NULL, 7280, 182,
   'ICE v2.0 timber, sawn hardwood: 10.4 MJ/kg, 0.26 kgCO2e/kg, the carbon stored in the wood not subtracted'),
  (27, 'i40', 'Plywood', 14, 6, 500, NULL, NULL, 7500, 225, 'ICE v2.0 timber, plywood: 15 MJ/kg, 0.45 kgCO2e/kg'),
  (28, 'i41', 'Oriented strand board', 14, 6, 650, NULL, NULL, 9750, 292.5, 'ICE v2.0 timber, OSB: 15 MJ/kg, 0.45 kgCO2e/kg'),
  (29, 'i42', 'Particle board', 14, 6, 600, NULL, NULL, 8700, 354, 'ICE v2.0 timber, particle board: 14.5 MJ/kg, 0.59 kgCO2e/kg'),
  (30, 'j10', 'Wood fibre insulation board', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no public figure: ICE v2.0 has no wood fibre insulation board'),
  (31, 'j20', 'Cellulose fibre insulation, blown', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no public figure: ICE v2.0 gives cellulose insulation 0.94 to 3.3 MJ/kg, but no carbon'),
  (32, 'j50', 'Expanded cork board', 14, 6, 120, NULL, NULL, 480, 22.8, 'ICE v2.0 insulation, cork: 4.0 MJ/kg, 0.19 kgCO2/kg'),
  (33, 'k01', 'Clay or silt soil', 14, NULL, NULL, NULL, NULL, 0, 0, 'natural ground below the building, no product: nothing'),
  (34, 'k02', 'Sand or gravel soil', 14, NULL, NULL, NULL, NULL, 0, 0, 'natural ground below the building, no product: nothing'),
  (35, 'm10', 'Mineral wool batts', 14, 1, 30, NULL, NULL, 498, 38.4, 'ICE v2.0 insulation, mineral wool: 16.6 MJ/kg, 1.28 kgCO2e/kg'),
  (36, 'm11', 'Glass wool roll', 14, 3, 20, NULL, NULL, 560, 27, 'ICE v2.0 insulation, fibreglass: 28 MJ/kg, 1.35 kgCO2e/kg'),
  (37, 'm12', 'Mineral wool slab, rigid', 14, 1, 140, NULL, NULL, 2324, 179.2,
   'ICE v2.0 insulation, mineral wool: 16.6 MJ/kg, 1.28 kgCO2e/kg'),
  (38, 'n10', 'Asphalt', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no figure taken: the published asphalt figures depend on the binder content and mix'),
  (39, 'n50', 'Rubber', 14, 2, 1200, NULL, NULL, 122040, 3420, 'ICE v2.0 rubber, general: 101.7 MJ/kg, 2.85 kgCO2e/kg'),
  (40, 'n60', 'PVC', 14, 2, 1390, NULL, NULL, 107308, 4309, 'ICE v2.0 PVC, general: 77.2 MJ/kg, 3.10 kgCO2e/kg'),
  (41, 'n61', 'Polyethylene vapour barrier', 14, 2, 980, NULL, NULL, 81438, 1999.2,
   'ICE v2.0 polyethylene, general: 83.1 MJ/kg, 2.04 kgCO2e/kg'),
  (42, 'n70', 'Expanded polystyrene (EPS)', 14, 2, 20, NULL, NULL, 1772, 65.8,
   'ICE v2.0 insulation, expanded polystyrene: 88.6 MJ/kg, 3.29 kgCO2e/kg'),
  (43, 'n71', 'Extruded polystyrene (XPS)', 14, 2, 35, NULL, NULL, 2548, 119.7,
   'ICE v2.0 has no extruded polystyrene: a stated proxy taken from its high-impact polystyrene, 3.42 kgCO2e/kg; the energy, 72.8 MJ/kg, is the figure first entered here, not checked against that row'),
  (44, 'n72', 'Polyisocyanurate board (PIR)', 14, 2, 30, NULL, NULL, 3045, 127.8,
   'ICE v2.0 has no PIR; its rigid polyurethane foam: 101.5 MJ/kg, 4.26 kgCO2e/kg (3.48 is its kgCO2 figure)'),
  (45, 'o01', 'Glass, sheet', 14, 3, 1750, 4, 750, 37500, 2275, 'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg'),
  (46, 'p10', 'Gravel fill', 14, 1, 1800, NULL, NULL, 149.4, 9.36, 'ICE v2.0 aggregate, general: 0.083 MJ/kg, 0.0052 kgCO2e/kg'),
  (47, 'p20', 'Expanded clay aggregate', 14, 1, 350, NULL, NULL, 1050, 84,
   'ICE v2.0 has no expanded clay; its clay, general (simple baked products): 3.0 MJ/kg, 0.24 kgCO2e/kg'),
  (48, 's10', 'Bitumen roofing membrane', 14, 2, 1100, NULL, NULL, 56100, 473,
   'ICE v2.0 bitumen, general: 51 MJ/kg (of it 40 MJ/kg feedstock), 0.43 kgCO2e/kg'),
  (49, 's40', 'Mastic asphalt', 14, NULL, NULL, NULL, NULL, NULL, NULL,
   'no figure taken: the published asphalt figures depend on the binder content and mix'),
  (50, 'v01', 'Air cavity, unventilated 50 mm', 14, NULL, NULL, NULL, NULL, 0, 0, 'air, no product: nothing'),
  (51, 'v02', 'Ventilated air gap', 14, NULL, NULL, NULL, NULL, 0, 0, 'air, no product: nothing'),
  (52, 'a01', 'Double glazing 4-12-4, air', 13, 3, 14, 4, 6, 300, 18.2,
   'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg; 20 kg of glass (two 4 mm panes) per m2'),
  (53, 'a02', 'Double glazing 4-16-4, low-e, argon', 13, 3, 14, 4, 6, 300, 18.2,
   'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg; 20 kg of glass (two 4 mm panes) per m2'),
  (54, 'a03', 'Triple glazing 4-12-4-12-4, low-e, argon', 13, 3, 21, 4, 9, 450, 27.3,
   'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg; 30 kg of glass (three 4 mm panes) per m2'),
  (55, 'a04', 'Single glazing 4 mm', 13, 3, 7, 4, 3, 150, 9.1,
   'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg; 10 kg of glass (one 4 mm pane) per m2'),
  (56, 'a05', 'Double glazing, solar control, argon', 13, 3, 14, 4, 6, 300, 18.2,
   'ICE v2.0 glass, general: 15 MJ/kg, 0.91 kgCO2e/kg; 20 kg of glass (two 4 mm panes) per m2, the coating not counted'),
  (57, 'b01', 'Timber window frame', 13, 6, 10, NULL, NULL, 100, 3.1,
   'ICE v2.0 timber, general: 10 MJ/kg, 0.31 kgCO2e/kg; an assumed 10 kg of timber per m2 of window'),
  (58, 'b02', 'Aluminium frame, thermally broken', 13, 5, 8, NULL, NULL, 1240, 73.28,
   'ICE v2.0 aluminium, general: 155 MJ/kg, 9.16 kgCO2e/kg; an assumed 8 kg of profile per m2 of window'),
  (59, 'b03', 'PVC frame, five chambers', 13, 2, 15, NULL, NULL, 1158, 46.5,
   'ICE v2.0 PVC, general: 77.2 MJ/kg, 3.10 kgCO2e/kg; an assumed 15 kg of profile per m2 of window'),
  (60, 'b04', 'Aluminium frame without thermal break', 13, 5, 8, NULL, NULL, 1240, 73.28,
   'ICE v2.0 aluminium, general: 155 MJ/kg, 9.16 kgCO2e/kg; an assumed 8 kg of profile per m2 of window'),
  (61, 'b05', 'Timber door frame', 13, 6, 10, NULL, NULL, 100, 3.1,
   'ICE v2.0 timber, general: 10 MJ/kg, 0.31 kgCO2e/kg; an assumed 10 kg of timber per m2 of door'),
  (62, 'c01', 'Door leaf, insulated timber', 13, 6, 18, NULL, NULL, 180, 5.58,
   'ICE v2.0 timber, general: 10 MJ/kg, 0.31 kgCO2e/kg; a 40 mm leaf of 450 kg/m3, 18 kg per m2'),
  (63, 'c02', 'Door leaf, solid timber', 13, 6, 24, NULL, NULL, 240, 7.44,
   'ICE v2.0 timber, general: 10 MJ/kg, 0.31 kgCO2e/kg; a 40 mm leaf of 600 kg/m3, 24 kg per m2'),
  (64, '001', 'Aluminium, polished', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (65, '002', 'Galvanised steel, weathered', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (66, '101', 'Paint, white', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no public figure per m2: ICE v2.0 gives paint per kg only'),
  (67, '102', 'Paint, light grey', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no public figure per m2: ICE v2.0 gives paint per kg only'),
  (68, '103', 'Paint, dark grey', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no public figure per m2: ICE v2.0 gives paint per kg only'),
  (69, '104', 'Paint, black', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no public figure per m2: ICE v2.0 gives paint per kg only'),
  (70, '201', 'Wood, untreated', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (71, '202', 'Wood, varnished', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no public figure per m2 for the varnish'),
  (72, '301', 'Brick, red', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (73, '302', 'Concrete, exposed', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (74, '303', 'Plaster, white', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (75, '304', 'Stone, light', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (76, '401', 'Glass surface', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (77, '501', 'Roofing membrane, black', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (78, '502', 'Roof tiles, red clay', 13, NULL, NULL, NULL, NULL, 0, 0, 'the surface of a layer counted with its own material: nothing'),
  (79, '503', 'Carpet', 13, NULL, NULL, NULL, NULL, NULL, NULL, 'no figure taken: the published carpet figures depend on the fibre and backing'),
  (80, '901', 'Monocrystalline silicon module', 13, NULL, NULL, NULL, NULL, 4750, 242,
   'ICE v2.0 photovoltaic modules, monocrystalline: 4750 MJ/m2, 242 kgCO2/m2'),
  (81, '902', 'Polycrystalline silicon module', 13, NULL, NULL, NULL, NULL, 4070, 208,
   'ICE v2.0 photovoltaic modules, polycrystalline: 4070 MJ/m2, 208 kgCO2/m2'),
  (82, '903', 'Thin-film CdTe module', 13, NULL, NULL, NULL, NULL, 1305, 67,
   'ICE v2.0 photovoltaic modules, thin film: 1305 MJ/m2, 67 kgCO2/m2'),
  (83, '904', 'Amorphous silicon module', 13, NULL, NULL, NULL, NULL, 1305, 67,
   'ICE v2.0 photovoltaic modules, thin film: 1305 MJ/m2, 67 kgCO2/m2');

INSERT INTO "Proces" ("IndexC", "Index", "ProcesName", "UnitIndex", "Weight", "SfBCode", "Remark", "Complete")
  SELECT "n", 'M-' || upper("sfb"), "name", "unit", 1, "sfb", "source", "mj" IS NOT NULL FROM "figures" ORDER BY "n";
INSERT INTO "Proces - raw material cons" ("Phase", "Index", "RawMIndex", "Amount", "UnitIndex", "TransIndex", "Remark")
  SELECT 1, 'M-' || upper("sfb"), "raw", "mass", 1, '', "source" FROM "figures" WHERE "raw" IS NOT NULL ORDER BY "n";
INSERT INTO "Proces - raw material cons" ("Phase", "Index", "RawMIndex", "Amount", "UnitIndex", "TransIndex", "Remark")
  SELECT 1, 'M-' || upper("sfb"), "raw2", "mass2", 1, '', "source" FROM "figures" WHERE "raw2" IS NOT NULL ORDER BY "n";
INSERT INTO "Proces - energy cons" ("Index", "EnergyIndex", "Amount", "UnitIndex", "Phase", "Remark")
  SELECT 'M-' || upper("sfb"), '900', "mj", 11, 1, "source" FROM "figures" WHERE "mj" > 0 ORDER BY "n";
INSERT INTO "Names - emissions"
  SELECT 100 + "n", 'CO2 equivalent, ' || "name", 10, 1, 'CO2', 1, 1 FROM "figures" WHERE "co2e" IS NOT NULL ORDER BY "n";
INSERT INTO "Proces - emissions" ("Index", "EmisIndex", "Amount", "UnitIndex", "Phase", "Remark")
  SELECT 'M-' || upper("sfb"), 100 + "n", "co2e", 1, 1, "source" FROM "figures" WHERE "co2e" IS NOT NULL ORDER BY "n";
INSERT INTO "EffectFactors"
  SELECT 1, 100 + "n", 1, 'CO2 equivalent', 1, 1, 1 FROM "figures" WHERE "co2e" IS NOT NULL ORDER BY "n";
DROP TABLE "figures";
