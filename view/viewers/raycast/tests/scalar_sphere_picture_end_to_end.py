"""The desktop program, under a virtual display with rendering, loads the
field r0 - |x - c| on 64^3 cells as a volume field and shows its zero
isosurface in the scalar ("Isosurface") view, centred in the camera at a
distance d. The saved 3D image must cover the sphere's perspective disc,
pi rho^2 pixels within 2 %, with

    rho = (H / 2) (r / sqrt(d^2 - r^2)) / tan(10 degrees)

for an image H pixels high and the camera's 20 degree vertical field of view.
The disc must also sit on the image centre.

The view fits the 64-voxel structure into 2 scene units around its centre,
and the eye stands 10 scene units in front of the camera's translation, so a
camera "TransposeZ" t puts the ball's centre at d = (10 - t) * 32 voxels.

Usage: scalar_sphere_picture_end_to_end.py PROGRAM WORKDIR
"""
import math
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from program_picture import run_macro  # noqa: E402

N = 64
R0 = 20.0
CENTRE = (32.0, 32.0, 32.0)  # the fitted box's centre, on the camera axis
UNITS_PER_VOXEL = 2.0 / N
EYE = 10.0  # scene units between the eye and a zero translation
WIDTH, HEIGHT = 480, 360
BACKGROUND = (255, 0, 255)
# Distances in voxels: near enough for a large disc, and farther off, where a
# wrong distance or field of view changes the area most in relative terms.
DISTANCES = (150.0, 250.0)


def field_file(path):
    # Cell-centred floats, x fastest; the centre of cell i lies at i + 0.5.
    k, j, i = np.meshgrid(np.arange(N), np.arange(N), np.arange(N), indexing="ij")
    r = np.sqrt((i + 0.5 - CENTRE[0]) ** 2 + (j + 0.5 - CENTRE[1]) ** 2 + (k + 0.5 - CENTRE[2]) ** 2)
    values = (R0 - r).astype("<f4")
    values.tofile(path)
    return float(values.min()), float(values.max())


def view_status(distance, lowest, highest):
    translation = EYE - distance * UNITS_PER_VOXEL
    # The whole 3D state is read: keys left out take their empty defaults,
    # so the material list is given (an empty one would hide every voxel).
    return """Tessaro:Set3dViewStatus {
  <RendererData>
    StructureShown false
    IsosurfaceShown true
    <Isosurface>
      ColorField VOL
      ClipField VOL
      ClipMode GREATER_EQUAL
      Isovalue 0
      Interpolate true
      Transparency false
      NumberOfLines 0
      MaterialIDs 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
    </Isosurface>
    <ColorMaps>
      <Isosurface_ColorMap>
        LowerThreshold %.9g
        UpperThreshold %.9g
      </Isosurface_ColorMap>
    </ColorMaps>
    BoundingBoxShown false
    LogoShown false
    DimBox3DShown false
    AxesShown false
    ColorBarShown false
    MaterialLegendShown false
    <Camera>
      TransposeX 0
      TransposeY 0
      TransposeZ %.9g
      HDG 0
      ATT 0
      BNK 0
    </Camera>
    <MaterialColors>
      Scheme USER_DEFINED
      BackgroundRGB %d,%d,%d
    </MaterialColors>
  </RendererData>
}
""" % ((lowest, highest, translation) + BACKGROUND)


def macro(distance, lowest, highest, image):
    # A newly chosen clip field moves the isovalue to the field's minimum,
    # and the group reads "Isovalue" before "ClipField": the first status
    # chooses the field, the same status again then sets the isovalue.
    status = view_status(distance, lowest, highest)
    return """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:LoadVolumeField {
  FileName ball.vol
  HeaderSize 0
  NX %d
  NY %d
  NZ %d
  VoxelLength 1e-06
  IsRawFile 0
  ComponentsToLoad ALL
}
%s%sTessaro:Save3dImage {
  FileName %s
  <Resolution>
    Mode FIXED
    Width %d
    Height %d
  </Resolution>
}
</Macro>
""" % (N, N, N, status, status, image, WIDTH, HEIGHT)


def run(program, folder, name, text):
    return np.asarray(run_macro(program, folder, name, text)).astype(int)


def check_disc(picture, distance):
    if picture.shape != (HEIGHT, WIDTH, 3):
        sys.exit("d %g: picture of %s, expected %d x %d" % (distance, picture.shape, WIDTH, HEIGHT))
    covered = np.any(picture != np.array(BACKGROUND), axis=2)
    if covered[0, :].any() or covered[-1, :].any() or covered[:, 0].any() or covered[:, -1].any():
        sys.exit("d %g: the ball reaches the picture's border" % distance)
    count = int(covered.sum())
    rho = (HEIGHT / 2.0) * (R0 / math.sqrt(distance ** 2 - R0 ** 2)) / math.tan(math.radians(10.0))
    area = math.pi * rho * rho
    rows, columns = np.nonzero(covered)
    # Pixel centres against the image centre, which lies between pixels.
    cx = columns.mean() + 0.5 - WIDTH / 2.0
    cy = rows.mean() + 0.5 - HEIGHT / 2.0
    print("d %g: %d pixels covered, pi rho^2 = %.1f (rho %.2f), %+.2f %%, centre off by (%.2f, %.2f)"
          % (distance, count, area, rho, 100.0 * (count - area) / area, cx, cy))
    if abs(count - area) > 0.02 * area:
        sys.exit("d %g: the ball covers %d pixels, expected pi rho^2 = %.1f within 2 %%" % (distance, count, area))
    if math.hypot(cx, cy) > 0.5:
        sys.exit("d %g: the disc's centre lies (%.2f, %.2f) pixels off the image centre" % (distance, cx, cy))


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    lowest, highest = field_file(os.path.join(workdir, "ball.vol"))
    for distance in DISTANCES:
        name = "ball%d" % distance
        check_disc(run(program, workdir, name, macro(distance, lowest, highest, name + ".png")), distance)


if __name__ == "__main__":
    main()
