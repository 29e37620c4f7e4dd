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
Exit code 3 when ezdxf is missing.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(3)

VERSIONS = {"R12": "R12", "R2000": "R2000"}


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
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
