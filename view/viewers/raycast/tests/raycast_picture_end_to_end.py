"""The desktop program, under a virtual display with rendering, shows a block
of three layers of three materials in the Raycast view and saves 3D images:

- without transparency, seen face on, the three material colours fill three
  bands side by side in the order of the layers;
- with the transparency method Volume, seen along the layers, the front
  layer lets the two behind it show through as front-to-back compositing of
  the opacity table predicts: a layer of thickness l with opacity a at the
  opacity distance d covers 1 - (1 - a)^(l / d). Path lengths are measured
  in the view's fitted units, so the front layer's colour gives l / d, and
  the two layers behind it must then show the predicted blend;
- one render thread and all threads draw the same pictures.

Usage: raycast_picture_end_to_end.py PROGRAM WORKDIR
"""
import math
import os
import shutil
import struct
import sys


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from program_picture import run_macro  # noqa: E402

# Layers along x: material 1 for x < 4, 2 for x < 8, 3 beyond.
NX, NY, NZ, LAYER = 12, 8, 8, 4
COLOURS = {1: (255, 0, 0), 2: (0, 255, 0), 3: (0, 0, 255)}
OPACITY = {1: 0.3, 2: 0.4, 3: 0.5}
DISTANCE = 1.0  # "TransparencyScaling", the opacity distance


def structure_file(path):
    # "tst1", the map offset and nx, ny, nz as little-endian 32-bit numbers,
    # then one (count, material) run per z-row, x slowest, then the settings.
    rows = b"".join(bytes((NZ, 1 + x // LAYER)) for x in range(NX) for y in range(NY))
    text = b"VoxelLength 1e-06\n"
    with open(path, "wb") as f:
        f.write(b"tst1" + struct.pack("<IIII", 20 + len(rows), NX, NY, NZ) + rows + text)


def macro(method, heading, image):
    colours = "\n".join("      Material%02dRGB %d,%d,%d" % ((m,) + COLOURS[m]) for m in COLOURS)
    opacities = ",".join(str(OPACITY.get(m, 0.5)) for m in range(16))
    return """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:LoadFile { FileName block.tst }
Tessaro:Set3dViewStatus {
  <RendererData>
    StructureShown true
    StructureRenderer Raycast
    <Raycast>
      TransparencyMethod %d
      Transparencies %s
      TransparencyScaling %g
    </Raycast>
    BoundingBoxShown false
    LogoShown false
    DimBox3DShown false
    AxesShown false
    ColorBarShown false
    MaterialLegendShown false
    <Camera>
      HDG %g
    </Camera>
    <MaterialColors>
      Scheme USER_DEFINED
%s
      BackgroundRGB 0,0,0
    </MaterialColors>
  </RendererData>
}
Tessaro:Save3dImage {
  FileName %s
  <Resolution>
    Mode FIXED
    Width 240
    Height 180
  </Resolution>
}
</Macro>
""" % (method, opacities, DISTANCE, heading, colours, image)


def run(program, folder, threads, name, text):
    """Runs one macro with the thread count of the preferences (None: all
    processors) and returns the saved picture."""
    preferences = ("" if threads is None else
                   "Tessaro:Preferences:SpecifyThreadNumber true\nTessaro:Preferences:NumberOfThreads %d\n" % threads)
    return run_macro(program, folder, name, text, preferences, "settings-%s" % threads)


def check_bands(image):
    w, h = image.size
    px = image.load()
    lit = [(x, y) for y in range(h) for x in range(w) if max(px[x, y]) > 30]
    if len(lit) < w * h // 10:
        sys.exit("the block covers only %d pixels" % len(lit))
    x0 = min(x for x, _ in lit)
    x1 = max(x for x, _ in lit)
    row = (min(y for _, y in lit) + max(y for _, y in lit)) // 2
    # Each third of the block's width, away from the band edges, shows its
    # layer's colour: red, green, blue from left to right.
    third = (x1 - x0 + 1) / 3.0
    for band, channel in enumerate((0, 1, 2)):
        for x in range(int(x0 + band * third + 3), int(x0 + (band + 1) * third - 3)):
            p = px[x, row]
            # Lighting adds a little white to the material colour.
            if p[channel] < 100 or max(p[k] for k in range(3) if k != channel) > p[channel] // 4:
                sys.exit("band %d at x %d shows %s (block x %d..%d)" % (band, x, p, x0, x1))
    print("bands: block x %d..%d, row %d" % (x0, x1, row))


def composite(exponent):
    """The colour of a ray crossing layers 1, 2, 3 over black, each with
    opacity 1 - (1 - a)^exponent."""
    colour = [0.0, 0.0, 0.0]
    left = 1.0
    for m in (1, 2, 3):
        a = 1.0 - (1.0 - OPACITY[m]) ** exponent
        for k in range(3):
            colour[k] += left * a * COLOURS[m][k]
        left *= 1.0 - a
    return colour


def check_blend(image):
    w, h = image.size
    px = image.load()
    # The middle of the picture looks along x through all three layers,
    # layer 1 in front.
    centre = [px[w // 2 + dx, h // 2 + dy] for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    red = sum(p[0] for p in centre) / len(centre)
    # l / d of one layer from the front layer's red: 4 voxels of a block
    # about 12 wide fitted into 2 units, at d = 1.
    exponent = math.log(1.0 - red / 255.0) / math.log(1.0 - OPACITY[1])
    if not 0.4 < exponent < 0.8:
        sys.exit("front layer %s gives l / d = %.3f, expected near 4 / 6" % (centre[4], exponent))
    expected = composite(exponent)
    for p in centre:
        for k in (1, 2):
            if abs(p[k] - expected[k]) > 2.0:
                sys.exit("blend %s, expected %s within 2/255 (l / d %.3f)"
                         % (p, [round(c, 2) for c in expected], exponent))
    print("blend: %s, expected %s, l / d %.3f" % (centre[4], [round(c, 2) for c in expected], exponent))


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    structure_file(os.path.join(workdir, "block.tst"))
    pictures = {}
    for threads in (1, None):
        bands = run(program, workdir, threads, "bands", macro(0, 0, "bands.png"))
        blend = run(program, workdir, threads, "blend", macro(2, 90, "blend.png"))
        check_bands(bands)
        check_blend(blend)
        pictures[threads] = (bands.tobytes(), blend.tobytes())
    if pictures[1] != pictures[None]:
        sys.exit("one thread and all threads draw different pictures")


if __name__ == "__main__":
    main()
