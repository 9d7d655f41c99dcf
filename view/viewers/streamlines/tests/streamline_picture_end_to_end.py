"""The desktop program, under a virtual display with rendering, loads the
uniform flow (1, 0, 0) on 100 x 50 x 40 cells from a moment file and traces
it in the streamline view with seed spacing 10: 5 x 4 seeds on the inflow
face at y = 5 .. 45 and z = 5 .. 35, each a straight line along x.

- Seen along -z, each line lies on one image row: the 20 lines fall in the 5
  bands of their y (perspective spreads the four depths of one y over a few
  pixels), every lit pixel lies within 1.5 pixels of a line's row, and each
  line's row is lit across the box.
- Turned about x by atan(1/4), no two lines share a row: the picture shows
  20 separate rows, each lit across the box.

The rows are the known answer of the view's placement: the structure's box
fitted into 2 units (scale 2 / 100 about its centre), the camera's rotation,
the eye 10 units in front, a pinhole of half field 10 degrees.

Usage: streamline_picture_end_to_end.py PROGRAM WORKDIR
"""
import math
import os
import shutil
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from program_picture import run_macro  # noqa: E402

NX, NY, NZ = 100, 50, 40
SPACING = 10
WIDTH, HEIGHT = 960, 720
EYE = 10.0
SCALE = 2.0 / max(NX, NY, NZ)
CENTRE = np.array([NX, NY, NZ]) / 2.0
# x of the first and the last point of a line: quarter-voxel steps from the
# inflow face.
FIRST_X, LAST_X = 0.0, 99.75
SEEDS = [(5.0 + SPACING * j, 5.0 + SPACING * k) for j in range(NY // SPACING) for k in range(NZ // SPACING)]
# Bank (degrees, about x) of the two views. Turned by atan(1/4), the row of
# seed (j, k) goes with 4 j - k, so the 20 rows are all apart, the closest
# about 6 pixels at this picture size.
VIEWS = {"along_z": 0.0, "tilted": math.degrees(math.atan(1.0 / 4.0))}
# Half the width of a drawn line, and a little for the rasteriser.
NEAR_ROW = 1.5


def moment_file(path):
    # nx, ny, nz as 16-bit numbers, then one (p, u, v, w) record of floats a
    # cell: 6 + 16 n bytes is the float layout.
    n = NX * NY * NZ
    records = np.tile(np.array([0.0, 1.0, 0.0, 0.0], dtype="<f4"), n)
    with open(path, "wb") as f:
        f.write(struct.pack("<3H", NX, NY, NZ))
        f.write(records.tobytes())


def macro(bank, image):
    return """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:LoadVolumeField {
  FileName flow.mom
  FileName2
  FieldName0 VelocityX
  FieldName1 VelocityY
  FieldName2 VelocityZ
  FieldName3 VelocityNorm
  FieldName4 Pressure
  Unit0 m/s
  Unit1 m/s
  Unit2 m/s
  Unit3 m/s
  Unit4 Pa
  Type0 1
  Type1 2
  Type2 3
  Type3 4
  Type4 0
  ScalePres 1
  ScaleVel 1
  ComponentsToLoad ALL
}
Tessaro:Set3dViewStatus {
  <RendererData>
    StructureShown false
    StreamlineShown true
    <Streamline>
      Velocity Velocity
      ColorField VelocityNorm
      Spacing %d,%d,%d
      Periodicity false
      UseStreamlets false
    </Streamline>
    BoundingBoxShown false
    LogoShown false
    DimBox3DShown false
    AxesShown false
    ColorBarShown false
    MaterialLegendShown false
    <Camera>
      TransposeX 0
      TransposeY 0
      TransposeZ 0
      HDG 0
      ATT 0
      BNK %.9g
    </Camera>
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
""" % (SPACING, SPACING, SPACING, bank, image, WIDTH, HEIGHT)


def run(program, folder, name, text):
    return np.asarray(run_macro(program, folder, name, text)).astype(int)


def pixel(p, bank):
    """Image position (x from the left, y from the top, pixel centres at
    .5) of a model point, turned by bank degrees about x."""
    a = math.radians(bank)
    turn = np.array([[1.0, 0.0, 0.0], [0.0, math.cos(a), -math.sin(a)], [0.0, math.sin(a), math.cos(a)]])
    e = turn @ ((np.asarray(p, dtype=float) - CENTRE) * SCALE) - np.array([0.0, 0.0, EYE])
    f = (HEIGHT / 2.0) / math.tan(math.radians(10.0))
    return WIDTH / 2.0 + f * e[0] / -e[2], HEIGHT / 2.0 - f * e[1] / -e[2]


def check(name, picture, bank, expected_bands):
    if picture.shape != (HEIGHT, WIDTH, 3):
        sys.exit("%s: picture of %s, expected %d x %d" % (name, picture.shape, WIDTH, HEIGHT))
    lit = picture.max(axis=2) > 0
    lines = []
    for y, z in SEEDS:
        (x0, r0), (x1, r1) = pixel((FIRST_X, y, z), bank), pixel((LAST_X, y, z), bank)
        # A line along x keeps its depth in both views: one row end to end.
        if abs(r0 - r1) > 1e-9:
            sys.exit("%s: the model line at y %g, z %g is not on one row" % (name, y, z))
        lines.append((r0, x0, x1))
    # Seen along -z, the four lines of one y lie at four depths, so
    # perspective spreads their rows over up to 5 pixels, less than 2 apart:
    # rows closer than 3 pixels make one band.
    rows = sorted(r for r, _, _ in lines)
    bands = [[rows[0]]]
    for r in rows[1:]:
        if r - bands[-1][-1] < 3.0:
            bands[-1].append(r)
        else:
            bands.append([r])
    if len(bands) != expected_bands:
        sys.exit("%s: the model puts the lines in %d bands of rows, not %d" % (name, len(bands), expected_bands))
    gaps = [b[0] - a[-1] for a, b in zip(bands, bands[1:])]
    if gaps and min(gaps) < 3 * NEAR_ROW:
        sys.exit("%s: the model's bands are %.2f pixels apart, too close to tell apart" % (name, min(gaps)))

    ys, xs = np.nonzero(lit)
    if ys.size == 0:
        sys.exit("%s: nothing is drawn" % name)
    # Every lit pixel lies on one of the rows, between the ends of its lines.
    stray = []
    for y, x in zip(ys, xs):
        on = [(r, x0, x1) for r, x0, x1 in lines
              if abs(y + 0.5 - r) <= NEAR_ROW and x0 - NEAR_ROW <= x + 0.5 <= x1 + NEAR_ROW]
        if not on:
            stray.append((int(x), int(y)))
    if stray:
        sys.exit("%s: %d lit pixels lie on no line's row, e.g. %s" % (name, len(stray), stray[:5]))
    # Each line's row is lit in every column between its ends, and the lit
    # pixels form as many separate bands of rows as the model has.
    for r, x0, x1 in lines:
        left, right = int(math.ceil(x0)) + 1, int(math.floor(x1)) - 1
        band = lit[max(0, int(r - NEAR_ROW)):int(r + NEAR_ROW) + 1, left:right + 1].any(axis=0)
        if right - left < WIDTH // 4 or not band.all():
            sys.exit("%s: the row %.2f of a line is lit in %d of the columns %d .. %d"
                     % (name, r, int(band.sum()), left, right))
    lit_rows = np.nonzero(lit.any(axis=1))[0]
    seen = 1 + int(np.count_nonzero(np.diff(lit_rows) > 1))
    if seen != expected_bands:
        sys.exit("%s: the lit pixels form %d bands of rows, expected %d" % (name, seen, expected_bands))
    print("%s: %d lines in %d bands of rows %.2f .. %.2f (gaps at least %.2f), %d lit pixels, all on their rows"
          % (name, len(lines), len(bands), rows[0], rows[-1], min(gaps) if gaps else 0.0, ys.size))


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    moment_file(os.path.join(workdir, "flow.mom"))
    for name, bank in VIEWS.items():
        picture = run(program, workdir, name, macro(bank, name + ".png"))
        check(name, picture, bank, NY // SPACING if bank == 0.0 else len(SEEDS))


if __name__ == "__main__":
    main()
