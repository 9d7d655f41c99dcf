"""The desktop program saves a 3D image from a macro under a virtual display,
and the image shows the structure's bounding box.

Usage: save_3d_image_test.py <tessaro2017>   (run under xvfb-run)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

MACRO = """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:MakeEmptyGeometry {
  <Domain>
    PeriodicX false
    PeriodicY false
    PeriodicZ false
    OriginX 0
    OriginY 0
    OriginZ 0
    VoxelLength 1e-06
    DomainMode VoxelNumber
    NX 40
    NY 30
    NZ 20
  </Domain>
}
Tessaro:Set3dViewStatus {
  <RendererData>
    BoundingBoxShown true
    <BoundingBox>
      Thickness 3
      Color 255, 0, 0
    </BoundingBox>
  </RendererData>
}
Tessaro:Save3dImage {
  FileName view3d.png
  <Resolution>
    Mode FIXED
    Width 320
    Height 240
  </Resolution>
}
</Macro>
"""


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "save3d.tmc"), "w") as f:
            f.write(MACRO)
        env = dict(os.environ, TESSARO_SETTINGS_DIR=os.path.join(folder, "settings"), QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([program, "-s", "--enable-rendering", "save3d.tmc"], cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        output = run.stdout.decode(errors="replace")
        if run.returncode != 0:
            sys.exit("program failed with %d:\n%s" % (run.returncode, output))
        path = os.path.join(folder, "view3d.png")
        if not os.path.exists(path):
            sys.exit("no image saved:\n" + output)
        image = Image.open(path).convert("RGB")
        if image.size != (320, 240):
            sys.exit("image size %s, expected (320, 240)" % (image.size,))
        width, height = image.size
        pixels = image.load()
        background = pixels[0, 0]
        red = [(x, y) for y in range(height) for x in range(width)
               if pixels[x, y][0] > 150 and pixels[x, y][1] < 100 and pixels[x, y][2] < 100]
        if len(red) < 200:
            sys.exit("%d box pixels found (background %s):\n%s" % (len(red), background, output))
        xs = [p[0] for p in red]
        ys = [p[1] for p in red]
        # The box is fitted into view: its outline spans much of the picture
        # but stays inside it, on the background.
        if max(xs) - min(xs) < width // 4 or max(ys) - min(ys) < height // 4:
            sys.exit("box pixels span only x %d..%d, y %d..%d" % (min(xs), max(xs), min(ys), max(ys)))
        if min(xs) == 0 or min(ys) == 0 or max(xs) == width - 1 or max(ys) == height - 1:
            sys.exit("box reaches the image border")
        cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
        if pixels[cx, cy] == pixels[min(xs), min(ys)] and pixels[cx, cy][0] > 150 and pixels[cx, cy][1] < 100:
            sys.exit("the box is filled, not outlined")
        print("box pixels: %d, x %d..%d, y %d..%d" % (len(red), min(xs), max(xs), min(ys), max(ys)))


if __name__ == "__main__":
    main()
