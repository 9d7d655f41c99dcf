"""The desktop program, under a virtual display with rendering, imports the
voxel faces of a 20^3 cube as an STL surface (voxelised into a 20^3
structure, the surface shown in the mesh view), coloured by the normals and
seen along an oblique diagonal. In the saved 3D image three faces show:

- each covers the area of its perspective projection within 3 %, and their
  areas stand in their projected ratio within 3 %;
- their brightness follows n.L, the fixed-function lighting of a full
  channel: 255 (0.2 + 0.8 n.L) within 4 levels.

The known answer follows the view's placement: the structure's box fitted
into -1..1 (scale 2 / 20 about its centre), the camera's rotation and
translation, the eye 10 units in front, a pinhole of half field 10 degrees;
the light's direction is its rotation applied to +z in eye space.

Usage: mesh_cube_picture_end_to_end.py PROGRAM WORKDIR
"""
import math
import os
import shutil
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from program_picture import run_macro  # noqa: E402

N = 20
# Large enough that the fringe about a pixel wide along the silhouette (below)
# stays a small part of each face: 1.5 % of the thinnest here.
WIDTH, HEIGHT = 1280, 960
EYE = 10.0
# Degrees. Looking down a diagonal that is not the body diagonal, so the
# faces differ in area, and lit from another side, so the brightness order is
# not the area order (both checked below). Pushed back to 15 units from the
# eye, the whole cube stays in the picture.
CAMERA = {"HDG": -40.0, "ATT": 0.0, "BNK": 28.0}
TRANSLATION = (0.0, 0.0, -5.0)
LIGHT = {"HDG": -34.0, "ATT": 12.0, "BNK": 0.0}
AMBIENT_ONLY = 0.2 * 255


def stl_file(path):
    """Binary STL of the cube's voxel faces, two triangles a face, turned
    counter-clockwise seen from outside."""
    triangles = []
    for axis in range(3):
        u, v = (axis + 1) % 3, (axis + 2) % 3
        for side in (0, 1):
            for i in range(N):
                for j in range(N):
                    corners = []
                    for du, dv in ((0, 0), (1, 0), (1, 1), (0, 1)):
                        p = [0.0, 0.0, 0.0]
                        p[axis] = float(N * side)
                        p[u] = float(i + du)
                        p[v] = float(j + dv)
                        corners.append(p)
                    if side == 0:
                        corners.reverse()
                    normal = [0.0, 0.0, 0.0]
                    normal[axis] = 1.0 if side else -1.0
                    triangles.append((normal, corners[0], corners[1], corners[2]))
                    triangles.append((normal, corners[0], corners[2], corners[3]))
    with open(path, "wb") as f:
        f.write(b"voxel faces of a cube".ljust(80, b" "))
        f.write(struct.pack("<I", len(triangles)))
        for t in triangles:
            f.write(struct.pack("<12fH", *(t[0] + t[1] + t[2] + t[3]), 0))


def macro(image):
    def angles(a):
        return "HDG %g\n      ATT %g\n      BNK %g" % (a["HDG"], a["ATT"], a["BNK"])

    return """<Header>
  Release 2017
</Header>
<Macro>
Ingrevo:ImportSTL {
  FileName cube.stl
  VoxelLength 1
  OriginX 0
  OriginY 0
  OriginZ 0
  DimensionX %d
  DimensionY %d
  DimensionZ %d
  STLSurface 1
  ScalingFactor 1e-06
  VoxelizeComponents 0
}
Tessaro:Set3dViewStatus {
  <RendererData>
    StructureShown false
    STLShown true
    <STL>
      STLRenderMode 4
      Colors 6
      Transparency 0
    </STL>
    BoundingBoxShown false
    LogoShown false
    DimBox3DShown false
    AxesShown false
    ColorBarShown false
    MaterialLegendShown false
    <Camera>
      TransposeX %g
      TransposeY %g
      TransposeZ %g
      %s
    </Camera>
    <Light>
      %s
    </Light>
    <MaterialColors>
      Scheme USER_DEFINED
      BackgroundRGB 0,0,0
    </MaterialColors>
  </RendererData>
}
Tessaro:Save3dImage {
  FileName %s
  <Resolution>
    Mode FIXED
    Width %d
    Height %d
  </Resolution>
}
</Macro>
""" % ((N, N, N) + TRANSLATION + (angles(CAMERA), angles(LIGHT), image, WIDTH, HEIGHT))


def run(program, folder, name, text):
    return np.asarray(run_macro(program, folder, name, text)).astype(int)


def rotation(a):
    """The rotation of heading (about y), attitude (about z) and bank (about
    x), through the view's quaternion."""
    h, t, b = (math.radians(a[k]) / 2.0 for k in ("HDG", "ATT", "BNK"))
    c1, s1, c2, s2, c3, s3 = math.cos(h), math.sin(h), math.cos(t), math.sin(t), math.cos(b), math.sin(b)
    w = c1 * c2 * c3 - s1 * s2 * s3
    x = c1 * c2 * s3 + s1 * s2 * c3
    y = s1 * c2 * c3 + c1 * s2 * s3
    z = c1 * s2 * c3 - s1 * c2 * s3
    return np.array([[w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)],
                     [2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)],
                     [2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z]])


def expected_faces():
    """Per axis: the projected area in pixels of the face turned to the eye,
    and n.L of that face."""
    turn = rotation(CAMERA)
    shift = np.array(TRANSLATION) - np.array([0.0, 0.0, EYE])
    light = rotation(LIGHT) @ np.array([0.0, 0.0, 1.0])
    f = (HEIGHT / 2.0) / math.tan(math.radians(10.0))
    faces = {}
    for axis in range(3):
        u, v = (axis + 1) % 3, (axis + 2) % 3
        for side in (-1.0, 1.0):
            corners = []
            for du, dv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = np.zeros(3)
                p[axis], p[u], p[v] = side, du, dv
                corners.append(turn @ p + shift)  # the fitted cube spans -1..1
            normal = turn @ (side * np.eye(3)[axis])
            if normal @ -corners[0] <= 0.0:
                continue  # turned away from the eye
            xy = [(f * c[0] / -c[2], f * c[1] / -c[2]) for c in corners]
            twice = sum(xy[k][0] * xy[(k + 1) % 4][1] - xy[(k + 1) % 4][0] * xy[k][1] for k in range(4))
            faces[axis] = (abs(twice) / 2.0, float(normal @ light))
    return faces


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    stl_file(os.path.join(workdir, "cube.stl"))
    faces = expected_faces()
    if len(faces) != 3:
        sys.exit("the chosen view shows %d faces, not 3" % len(faces))
    areas = [faces[a][0] for a in range(3)]
    lit = [faces[a][1] for a in range(3)]
    by_area = sorted(range(3), key=lambda a: areas[a])
    by_light = sorted(range(3), key=lambda a: lit[a])
    if by_area == by_light or min(lit) < 0.05 or min(areas) < 20000:
        sys.exit("the chosen view and light do not tell the faces apart: areas %s, n.L %s" % (areas, lit))

    picture = run(program, workdir, "cube", macro("cube.png"))
    if picture.shape != (HEIGHT, WIDTH, 3):
        sys.exit("picture of %s, expected %d x %d" % (picture.shape, WIDTH, HEIGHT))
    # Normal colouring: the face across an axis is lit in that channel only.
    # The surface is drawn without culling, and along the silhouette, where
    # the front and back faces meet at equal depth, a back face may win the
    # depth test: those pixels have the ambient level alone (51) and count
    # for no face. Every front face is lit above it (n.L >= 0.05: 61).
    counts, levels = [], []
    for axis in range(3):
        others = [picture[:, :, (axis + 1) % 3], picture[:, :, (axis + 2) % 3]]
        face = (picture[:, :, axis] > AMBIENT_ONLY + 5) & (others[0] < 8) & (others[1] < 8)
        counts.append(int(face.sum()))
        levels.append(float(picture[:, :, axis][face].mean()) if face.any() else 0.0)
    for axis in range(3):
        print("face across axis %d: %d pixels, projected %.1f (%+.2f %%); level %.2f, n.L %.4f -> %.2f"
              % (axis, counts[axis], areas[axis], 100.0 * (counts[axis] - areas[axis]) / areas[axis],
                 levels[axis], lit[axis], 255.0 * (0.2 + 0.8 * lit[axis])))
    failures = []
    for axis in range(3):
        if abs(counts[axis] - areas[axis]) > 0.03 * areas[axis]:
            failures.append("face across axis %d covers %d pixels, projected %.1f within 3 %%"
                            % (axis, counts[axis], areas[axis]))
        if abs(levels[axis] - 255.0 * (0.2 + 0.8 * lit[axis])) > 4.0:
            failures.append("face across axis %d has level %.2f, expected 255 (0.2 + 0.8 * %.4f) within 4"
                            % (axis, levels[axis], lit[axis]))
    for a, b in ((0, 1), (1, 2), (2, 0)):
        if counts[b] == 0 or abs(counts[a] / counts[b] - areas[a] / areas[b]) > 0.03 * areas[a] / areas[b]:
            failures.append("faces %d : %d cover %d : %d pixels, projected ratio %.4f within 3 %%"
                            % (a, b, counts[a], counts[b], areas[a] / areas[b]))
    by_level = sorted(range(3), key=lambda a: levels[a])
    if by_level != by_light:
        failures.append("brightness order %s, n.L order %s" % (by_level, by_light))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
