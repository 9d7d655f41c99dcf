"""The desktop program, offscreen with rendering, loads a two-material
structure, sets 2D view keys by Tessaro:SetPartial2dViewStatus and saves the
2D image: every voxel's block shows its material colour, pores the
background, Orientation 1 puts voxel row 0 on top, and the picture is the
slice width plus the legend by the slice height plus the 70-pixel strip.

Usage: slice_picture_end_to_end.py PROGRAM WORKDIR. The picture is read with
Pillow when it is installed, else as the BMP it is.
"""
import os
import struct
import subprocess
import sys

NX, NY, ZOOM = 4, 3, 32
COLOURS = {0: (0, 0, 255), 1: (200, 0, 0), 2: (0, 200, 0)}  # pores show the background


def material(x, y):
    if x < 2:
        return 1
    return 2 if (x, y) == (3, 2) else 0


MACRO = """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:LoadFile { FileName two.tst }
Tessaro:SetPartial2dViewStatus {
NumberOfKeys 16
Key1 Direction
Value1 2
Key2 Slice
Value2 1
Key3 ScaleShift
Value3 5
Key4 Orientation
Value4 1
Key5 MaterialColors:Scheme
Value5 USER_DEFINED
Key6 MaterialColors:Material01RGB
Value6 200,0,0
Key7 MaterialColors:Material02RGB
Value7 0,200,0
Key8 MaterialColors:BackgroundRGB
Value8 0,0,255
Key9 MaterialVisibility:Material00Visible
Value9 false
Key10 LogoShown
Value10 false
Key11 ColorBarShown
Value11 false
Key12 DimBox2DShown
Value12 false
Key13 MaterialLegendShown
Value13 true
Key14 Structure:Depth
Value14 0
Key15 StructureShown
Value15 true
Key16 ContourViewShown
Value16 false
}
Tessaro:Save2dImage { FileName slice.bmp }
</Macro>
"""


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    step = bits // 8
    stride = (width * step + 3) // 4 * 4
    rows = abs(height)

    def pixel(x, y):
        row = y if height < 0 else rows - 1 - y
        i = offset + row * stride + x * step
        b, g, r = data[i], data[i + 1], data[i + 2]
        return (r, g, b)

    return (width, rows), pixel


def load(path):
    try:
        from PIL import Image
    except ImportError:
        return read_bmp(path)
    image = Image.open(path).convert("RGB")
    return image.size, lambda x, y: image.getpixel((x, y))


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(workdir, "settings"), exist_ok=True)
    # Structure file: "tst1", the map offset and nx, ny, nz as little-endian
    # 32-bit numbers, then (count, material) pairs per z-row, x slowest, then
    # the settings text with the voxel length.
    rows = b"".join(bytes((1, material(x, y))) for x in range(NX) for y in range(NY))
    text = b"VoxelLength 1e-06\n"
    with open(os.path.join(workdir, "two.tst"), "wb") as f:
        f.write(b"tst1" + struct.pack("<IIII", 20 + len(rows), NX, NY, 1) + rows + text)
    with open(os.path.join(workdir, "picture.tmc"), "w", encoding="utf-8") as f:
        f.write(MACRO)
    image_path = os.path.join(workdir, "slice.bmp")
    if os.path.exists(image_path):
        os.remove(image_path)
    env = dict(os.environ, TESSARO_SETTINGS_DIR=os.path.join(workdir, "settings"), QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, "-s", "--enable-rendering", "picture.tmc"], cwd=workdir, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if run.returncode != 0 or not os.path.exists(image_path):
        print(run.stdout.decode("utf-8", "replace"))
        print("exit code", run.returncode)
        return 1
    (width, height), pixel = load(image_path)
    w, h = NX * ZOOM, NY * ZOOM
    legend = width - w
    problems = []
    if legend <= 4 or height != h + 70:
        problems.append("size %dx%d, expected (%d + legend) x %d" % (width, height, w, h + 70))
    else:
        # Orientation 1: voxel row y is picture row y from the top.
        for x in range(NX):
            for y in range(NY):
                want = COLOURS[material(x, y)]
                for px, py in ((2, 2), (16, 16), (ZOOM - 3, ZOOM - 3)):
                    got = pixel(legend + x * ZOOM + px, y * ZOOM + py)
                    if got != want:
                        problems.append("voxel (%d,%d) at +(%d,%d): %s, expected %s" % (x, y, px, py, got, want))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
