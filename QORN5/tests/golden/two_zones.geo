Project: two-zones

Building: Office

ThermalZone: West

Face31 (4 vertices) Area=12
	0	4	0
	0	0	0
	0	0	3
	0	4	3

Face30 (4 vertices) Area=15
	0	4	0
	0	4	3
	5	4	3
	5	4	0

Face28 (4 vertices) Area=12
	5	4	0
	5	4	3
	5	0	3
	5	0	0

Face25 (4 vertices) Area=15
	5	0	0
	5	0	3
	0	0	3
	0	0	0

Face20 (4 vertices) Area=20
	0	0	3
	5	0	3
	5	4	3
	0	4	3

Face11 (4 vertices) Area=20
	0	4	0
	5	4	0
	5	0	0
	0	0	0

ThermalZone: East

Face28 (4 vertices) Area=12
	5	4	0
	5	4	3
	5	0	3
	5	0	0

Face70 (4 vertices) Area=12
	5	4	0
	5	4	3
	9	4	3
	9	4	0

Face69 (4 vertices) Area=12
	9	4	0
	9	4	3
	9	0	3
	9	0	0

Face66 (4 vertices) Area=12
	5	0	0
	9	0	0
	9	0	3
	5	0	3

Face63 (4 vertices) Area=16
	5	0	3
	9	0	3
	9	4	3
	5	4	3

Face57 (4 vertices) Area=16
	5	4	0
	9	4	0
	9	0	0
	5	0	0

