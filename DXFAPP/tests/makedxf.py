#!/usr/bin/env python3
"""Writes DXF drawings for the import's tests and benchmark with ezdxf.

makedxf.py plan <file> <R12|R2000>      two rooms sharing a wall, a window in the south wall
makedxf.py walls <file> <R12|R2000>     the same rooms with walls of 0.3 m drawn as two lines each,
                                        a window 1..3 m with its jambs across the south wall
makedxf.py entities <file> <R12|R2000>  one of each entity kind the import reads
makedxf.py big <file> <count>           a drawing of <count> lines and polylines (R2000)
makedxf.py building <file> <insunits> <width> <depth> <line>
                                        a room of width x depth on layer A21-X and a site line of
                                        <line> along y = -depth on layer SITE (0: none), in the
                                        drawing's units, which $INSUNITS names (R2000)
makedxf.py mirrored <file> <segments>  a room block (base point off its corner) placed mirrored
                                        by its extrusion and turned, as a 3 x 2 array mirrored by
                                        its x scale, and a polyline with extrusion -Z (metres,
                                        R2000); <segments> gets every segment as ezdxf places it
                                        ("x0 y0 x1 y1" a line)
makedxf.py nested <file> <segments> <outer|inner>
                                        rooms in blocks three deep (FLOOR holds FLAT holds ROOMB),
                                        the blocks written outer or inner first (millimetres);
                                        <segments> gets every segment as ezdxf places it
makedxf.py meshes <file> <segments>     a polyface mesh (a square of two triangles, the diagonal
                                        hidden), a 2 x 3 polygon mesh and one closed in both
                                        directions (metres); <segments> gets the visible edges
                                        of the faces as ezdxf reads them
makedxf.py curves <file>                a line, and an arc, two circles, an ellipse, a spline and
                                        a multiline on layers, and a block of a circle placed
                                        twice on layer K312U-O- (millimetres)

The kinds below are in metres and write to <segments> every segment of model space as ezdxf
reads the drawing back ("x0 y0 x1 y1<tab>layer" a line), and facts about the drawing as
"#<key> <value>" lines:
makedxf.py unended <file> <segments> <R12|R2000>
                                        two lines, a closed polyline, three lines; the polyline's
                                        SEQEND is then taken out of the file (its segments are
                                        those of the whole drawing); #polyline and #end: the lines
                                        of its keyword and of the keyword after its last vertex
makedxf.py paper <file> <segments> <R12|R2000|R2018>
                                        a room in model space and a 420 x 297 title frame with a
                                        line across it on the layout; #paper: the entities of the
                                        layout
makedxf.py names <file> <segments> <R12|R2000|R2018> [<codepage>]
                                        lines on layers named with blanks and letters beyond ASCII
                                        (German, Chinese; with a code page such as ANSI_1251:
                                        Russian and Chinese)
                                        and an arc on layer "Curved walls"
makedxf.py unread <file> <segments> <R2000|R2018>
                                        a room, a reference of an external drawing (site.dxf)
                                        and, from R2018 on, a MESH cube
makedxf.py array <file> <lines> <columns> <rows>
                                        a block of <lines> lines under one array reference of
                                        <columns> x <rows>, 20 m apart
Exit code 3 when ezdxf is missing.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

VERSIONS = {"R12": "R12", "R2000": "R2000", "R2018": "R2018"}


def new(version, units=4):
    # The drawings are in millimetres (4) unless told otherwise, and say so (a new drawing
    # would otherwise name metres).
    doc = ezdxf.new(VERSIONS[version])
    doc.units = units
    for name in ("A21-X", "A31-X", "K312U-O-"):
        doc.layers.add(name)
    return doc


def plan(path, version):
    # Millimetres: room one 5 x 4 m, room two 4 x 4 m east of it, shared wall at x = 5 m.
    doc = new(version)
    msp = doc.modelspace()
    walls = [((0, 0), (5000, 0)), ((5000, 0), (9000, 0)), ((9000, 0), (9000, 4000)),
             ((9000, 4000), (5000, 4000)), ((5000, 4000), (0, 4000)), ((0, 4000), (0, 0)),
             ((5000, 0), (5000, 4000))]
    for a, b in walls:
        msp.add_line(a, b, dxfattribs={"layer": "A21-X"})
    msp.add_line((1000, 0), (3000, 0), dxfattribs={"layer": "A31-X"})
    doc.saveas(path)


def walls(path, version):
    # Millimetres: the wall axes are x = 0, 5000, 9000 and y = 0, 4000; each wall is 300 thick.
    doc = new(version)
    msp = doc.modelspace()
    h = 150
    lines = [((-h, -h), (9000 + h, -h)), ((-h, h), (9000 + h, h)),                  # south
             ((-h, 4000 - h), (9000 + h, 4000 - h)), ((-h, 4000 + h), (9000 + h, 4000 + h)),  # north
             ((-h, -h), (-h, 4000 + h)), ((h, -h), (h, 4000 + h)),                  # west
             ((9000 - h, -h), (9000 - h, 4000 + h)), ((9000 + h, -h), (9000 + h, 4000 + h)),  # east
             ((5000 - h, h), (5000 - h, 4000 - h)), ((5000 + h, h), (5000 + h, 4000 - h))]    # middle
    for a, b in lines:
        msp.add_line(a, b, dxfattribs={"layer": "A21-X"})
    msp.add_line((1000, 0), (3000, 0), dxfattribs={"layer": "A31-X"})
    for x in (1000, 3000):
        msp.add_line((x, -h), (x, h), dxfattribs={"layer": "A31-X"})
    doc.saveas(path)


def entities(path, version):
    # Without a unit: read at the filter's scale.
    doc = new(version, 0)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1000, 0), dxfattribs={"layer": "A21-X"})
    # A closed square of 5 m, as a light polyline (R2000) or an old-style one (R12).
    square = [(10000, 0), (15000, 0), (15000, 5000), (10000, 5000)]
    if version == "R12":
        msp.add_polyline2d(square, close=True, dxfattribs={"layer": "A21-X"})
    else:
        msp.add_lwpolyline(square, close=True, dxfattribs={"layer": "A21-X"})
        msp.add_polyline2d([(20000, 0), (21000, 0), (21000, 1000)], close=True,
                           dxfattribs={"layer": "K312U-O-"})
    block = doc.blocks.new(name="Stub", base_point=(10, 0))
    block.add_line((10, 0), (11, 0), dxfattribs={"layer": "A21-X"})
    msp.add_blockref("Stub", (100, 100), dxfattribs={"layer": "A31-X", "xscale": 2, "yscale": 2,
                                                      "rotation": 90})
    doc.saveas(path)


def big(path, count):
    doc = new("R2000")
    msp = doc.modelspace()
    for i in range(count):
        x = (i % 250) * 1000.0
        y = (i // 250) * 1000.0
        if i % 5 == 4:
            msp.add_lwpolyline([(x, y), (x + 400, y), (x + 400, y + 300)], dxfattribs={"layer": "K312U-O-"})
        else:
            msp.add_line((x, y), (x + 700, y + (i % 7) * 50), dxfattribs={"layer": "A21-X"})
    doc.saveas(path)


def building(path, insunits, width, depth, line):
    doc = new("R2000", insunits)
    doc.layers.add("SITE")
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (width, 0), (width, depth), (0, depth)], close=True,
                       dxfattribs={"layer": "A21-X"})
    if line:
        msp.add_line((0, -depth), (line, -depth), dxfattribs={"layer": "SITE"})
    doc.saveas(path)


def mirrored(path, segments):
    # The placed segments come from ezdxf's own decomposition of the references, so the import
    # is checked against another reader's reading of the same drawing.
    from ezdxf import disassemble
    doc = ezdxf.new("R2000")
    doc.units = 6
    room = doc.blocks.new("Room", base_point=(1, 0))
    room.add_lwpolyline([(1, 0), (6, 0), (6, 4), (1, 4)], close=True, dxfattribs={"layer": "A21-X"})
    room.add_line((1, 0), (3, 2), dxfattribs={"layer": "A21-X"})
    msp = doc.modelspace()
    msp.add_blockref("Room", (10, 0), dxfattribs={"layer": "A21-X", "extrusion": (0, 0, -1), "rotation": 30})
    array = msp.add_blockref("Room", (50, 0), dxfattribs={"layer": "A21-X", "rotation": 15, "xscale": -1})
    array.grid(size=(3, 2), spacing=(6, 8))
    msp.add_lwpolyline([(-5, 20), (0, 20), (0, 25)], dxfattribs={"layer": "A21-X", "extrusion": (0, 0, -1)})
    doc.saveas(path)
    with open(segments, "w") as out:
        for p in disassemble.to_primitives(disassemble.recursive_decompose(msp)):
            v = list(p.vertices())
            for a, b in zip(v, v[1:]):
                out.write("%r %r %r %r\n" % (a.x, a.y, b.x, b.y))


def nested(path, segments, order):
    # Each room: a closed polyline of 4 x 3 m and a line across it, 5 segments; two rooms a
    # flat, two flats a floor, two floors placed: 40 segments.
    from ezdxf import disassemble
    doc = new("R2000")
    names = ["FLOOR", "FLAT", "ROOMB"]
    blocks = {n: doc.blocks.new(name=n) for n in (names if order == "outer" else reversed(names))}
    blocks["ROOMB"].add_lwpolyline([(0, 0), (4000, 0), (4000, 3000), (0, 3000)], close=True,
                                   dxfattribs={"layer": "A21-X"})
    blocks["ROOMB"].add_line((0, 1000), (4000, 1000), dxfattribs={"layer": "A31-X"})
    blocks["FLAT"].add_blockref("ROOMB", (0, 0), dxfattribs={"layer": "A21-X"})
    blocks["FLAT"].add_blockref("ROOMB", (5000, 0), dxfattribs={"layer": "A21-X"})
    blocks["FLOOR"].add_blockref("FLAT", (0, 0), dxfattribs={"layer": "A21-X"})
    blocks["FLOOR"].add_blockref("FLAT", (0, 4000), dxfattribs={"layer": "A21-X", "rotation": 10})
    msp = doc.modelspace()
    msp.add_blockref("FLOOR", (0, 0), dxfattribs={"layer": "A21-X"})
    msp.add_blockref("FLOOR", (20000, 0), dxfattribs={"layer": "A21-X", "rotation": 90})
    doc.saveas(path)
    with open(segments, "w") as out:
        for p in disassemble.to_primitives(disassemble.recursive_decompose(msp)):
            v = list(p.vertices())
            for a, b in zip(v, v[1:]):
                out.write("%r %r %r %r\n" % (a.x / 1000, a.y / 1000, b.x / 1000, b.y / 1000))


def meshes(path, segments):
    doc = new("R2000", 6)
    msp = doc.modelspace()
    face = msp.add_polyface(dxfattribs={"layer": "A21-X"})
    face.append_face([(0, 0, 0), (4, 0, 0), (4, 3, 0)])
    face.append_face([(4, 3, 0), (0, 3, 0), (0, 0, 0)])
    # The edge that begins at each triangle's third corner (the diagonal) is hidden.
    for v in face.vertices:
        if v.dxf.flags & 192 == 128:
            v.dxf.vtx2 = -v.dxf.vtx2
    grid = msp.add_polymesh(size=(2, 3), dxfattribs={"layer": "A21-X"})
    for i in range(2):
        for j in range(3):
            grid.set_mesh_vertex((i, j), (10 + j * 2, i * 3, 0))
    ring = msp.add_polymesh(size=(3, 4), dxfattribs={"layer": "A21-X"})
    for i in range(3):
        for j in range(4):
            ring.set_mesh_vertex((i, j), (20 + j * 2 + i * 0.5, 10 + i * 3 + j * 0.25, i))
    ring.close(m_close=True, n_close=True)
    doc.saveas(path)
    # Read back as any reader would: each face's corners, an edge visible unless the number of
    # the corner it begins at is negative; a polygon mesh's quads with all their edges.
    doc = ezdxf.readfile(path)
    with open(segments, "w") as out:
        for e in doc.modelspace().query("POLYLINE"):
            if e.is_poly_face_mesh:
                for *corners, record in e.faces():
                    numbers = [record.dxf.get("vtx%d" % k, 0) for k in range(len(corners))]
                    for k, a in enumerate(corners):
                        b = corners[(k + 1) % len(corners)]
                        if numbers[k] > 0:
                            pa, pb = a.dxf.location, b.dxf.location
                            out.write("%r %r %r %r\n" % (pa.x, pa.y, pb.x, pb.y))
            else:
                for quad in e.virtual_entities():
                    c = [quad.dxf.get("vtx%d" % k) for k in range(4)]
                    for k in range(4):
                        a, b = c[k], c[(k + 1) % 4]
                        out.write("%r %r %r %r\n" % (a.x, a.y, b.x, b.y))


def curves(path):
    doc = new("R2000")
    for name in ("A-CURVE", "A-ROOM"):
        doc.layers.add(name)
    msp = doc.modelspace()
    msp.add_line((0, 0), (5000, 0), dxfattribs={"layer": "A21-X"})
    msp.add_arc((0, 0), 2000, 0, 90, dxfattribs={"layer": "A21-X"})
    msp.add_circle((1000, 1000), 300, dxfattribs={"layer": "A21-X"})
    msp.add_circle((3000, 1000), 300, dxfattribs={"layer": "A21-X"})
    msp.add_ellipse((2000, 2000), major_axis=(1000, 0), ratio=0.5, dxfattribs={"layer": "A-CURVE"})
    msp.add_spline([(0, 3000), (1000, 3500), (2000, 3000), (3000, 3500)], dxfattribs={"layer": "A-CURVE"})
    msp.add_mline([(0, 4000), (4000, 4000), (4000, 7000)], dxfattribs={"layer": "A-ROOM"})
    column = doc.blocks.new(name="Column")
    column.add_circle((0, 0), 200, dxfattribs={"layer": "0"})
    for x in (0, 5000):
        msp.add_blockref("Column", (x, -1000), dxfattribs={"layer": "K312U-O-"})
    doc.saveas(path)


def model_segments(path, segments, skip=()):
    # Model space as ezdxf reads the file back, each reference taken apart.
    from ezdxf import disassemble
    from ezdxf.lldxf.encoding import decode_dxf_unicode
    doc = ezdxf.readfile(path)
    entities = [e for e in doc.modelspace() if e.dxftype() not in skip]
    with open(segments, "w", encoding="utf-8") as out:
        for p in disassemble.to_primitives(disassemble.recursive_decompose(entities)):
            v = list(p.vertices())
            for a, b in zip(v, v[1:]):
                layer = decode_dxf_unicode(p.entity.dxf.layer)
                out.write("%r %r %r %r\t%s\n" % (a.x, a.y, b.x, b.y, layer))


def facts(segments, **values):
    with open(segments, "a", encoding="utf-8") as out:
        for key, value in values.items():
            out.write("#%s %s\n" % (key, value))


def polyline(space, version, points, layer):
    if version == "R12":
        return space.add_polyline2d(points, close=True, dxfattribs={"layer": layer})
    return space.add_lwpolyline(points, close=True, dxfattribs={"layer": layer})


def unended(path, segments, version):
    doc = new(version, 6)
    msp = doc.modelspace()
    for a, b in (((0, 0), (5, 0)), ((5, 0), (5, 4))):
        msp.add_line(a, b, dxfattribs={"layer": "A21-X"})
    msp.add_polyline2d([(10, 0), (14, 0), (14, 3)], close=True, dxfattribs={"layer": "A21-X"})
    for a, b in (((20, 0), (25, 0)), ((25, 0), (25, 4)), ((25, 4), (20, 4))):
        msp.add_line(a, b, dxfattribs={"layer": "A21-X"})
    doc.saveas(path)
    model_segments(path, segments)
    # The SEQEND's pairs out; the lines of the polyline's keyword and of the one after its
    # vertices, counted from 1 (a keyword's line is its value line).
    with open(path, encoding="cp1252", newline="") as f:
        lines = f.read().split("\n")
    kept, first, end = [], 0, 0
    i, skipping = 0, False
    while i + 1 < len(lines):
        code, value = lines[i].strip(), lines[i + 1].strip()
        if code == "0":
            skipping = value == "SEQEND"
            if value == "POLYLINE":
                first = len(kept) + 2
            elif first and not end and value not in ("VERTEX", "SEQEND"):
                end = len(kept) + 2
        if not skipping:
            kept += lines[i:i + 2]
        i += 2
    kept += lines[i:]
    with open(path, "w", encoding="cp1252", newline="") as f:
        f.write("\n".join(kept))
    facts(segments, polyline=first, end=end)


def paper(path, segments, version):
    doc = new(version, 6)
    msp = doc.modelspace()
    polyline(msp, version, [(0, 0), (5, 0), (5, 4), (0, 4)], "A21-X")
    msp.add_line((2.5, 0), (2.5, 4), dxfattribs={"layer": "A31-X"})
    layout = doc.layout()
    polyline(layout, version, [(0, 0), (420, 0), (420, 297), (0, 297)], "A21-X")
    layout.add_line((0, 40), (420, 40), dxfattribs={"layer": "A21-X"})
    doc.saveas(path)
    model_segments(path, segments)
    read = ezdxf.readfile(path)
    facts(segments, paper=len(read.layout().query("LINE LWPOLYLINE POLYLINE")))


NAMES = ["Walls outer", "Walls inner", "W\u00e4nde au\u00dfen", "\u4e1c\u5899"]


def names(path, segments, version, codepage=None):
    doc = new(version, 6)
    layers = list(NAMES)
    if codepage:
        # Russian in the code page, Chinese beyond it.
        doc.encoding = "cp" + codepage.split("_")[1]
        layers = ["Walls outer", "\u4e1c\u5899", "\u0421\u0442\u0435\u043d\u044b \u0432\u043d\u0435\u0448\u043d\u0438\u0435"]
    msp = doc.modelspace()
    for i, name in enumerate(layers + ["Curved walls"]):
        doc.layers.add(name)
    for i, name in enumerate(layers):
        msp.add_line((0, i), (5, i), dxfattribs={"layer": name})
    msp.add_arc((0, 0), 2, 0, 90, dxfattribs={"layer": "Curved walls"})
    doc.saveas(path)
    model_segments(path, segments, skip=("ARC",))


def unread(path, segments, version):
    doc = new(version, 6)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (5, 0), (5, 4), (0, 4)], close=True, dxfattribs={"layer": "A21-X"})
    doc.add_xref_def("site.dxf", "SITE")
    msp.add_blockref("SITE", (0, 0), dxfattribs={"layer": "A21-X"})
    if version != "R2000":
        doc.layers.add("A-MESH")
        mesh = msp.add_mesh(dxfattribs={"layer": "A-MESH"})
        with mesh.edit_data() as data:
            data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
            data.faces = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    doc.saveas(path)
    model_segments(path, segments, skip=("MESH",))


def array(path, count, columns, rows):
    doc = new("R2000", 6)
    block = doc.blocks.new("Lines")
    for i in range(count):
        block.add_line((0, i * 0.1), (10, i * 0.1), dxfattribs={"layer": "A21-X"})
    ref = doc.modelspace().add_blockref("Lines", (0, 0), dxfattribs={"layer": "A21-X"})
    ref.grid(size=(rows, columns), spacing=(20, 20))
    doc.saveas(path)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "plan":
        plan(path, sys.argv[3])
    elif kind == "walls":
        walls(path, sys.argv[3])
    elif kind == "entities":
        entities(path, sys.argv[3])
    elif kind == "building":
        building(path, int(sys.argv[3]), *(float(v) for v in sys.argv[4:7]))
    elif kind == "mirrored":
        mirrored(path, sys.argv[3])
    elif kind == "nested":
        nested(path, sys.argv[3], sys.argv[4])
    elif kind == "meshes":
        meshes(path, sys.argv[3])
    elif kind == "curves":
        curves(path)
    elif kind == "big":
        big(path, int(sys.argv[3]))
    elif kind == "unended":
        unended(path, sys.argv[3], sys.argv[4])
    elif kind == "paper":
        paper(path, sys.argv[3], sys.argv[4])
    elif kind == "names":
        names(path, sys.argv[3], sys.argv[4], *sys.argv[5:6])
    elif kind == "unread":
        unread(path, sys.argv[3], sys.argv[4])
    elif kind == "array":
        array(path, *(int(v) for v in sys.argv[3:6]))

    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
