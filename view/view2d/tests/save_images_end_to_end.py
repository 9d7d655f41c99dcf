"""The desktop program saves a 2D slice image and a 3D image under a virtual
display: the slice carries the status strip below it, with the scale bar at
the strip's right end even with every switch of the strip off; the 3D
picture carries the outline of the domain.

Usage: save_images_end_to_end.py PROGRAM WORKDIR. Exits 77 (skipped) without
Pillow.
"""
import os
import subprocess
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed")
    sys.exit(77)

MACRO = """<Header>
  Release 2017
</Header>
<Macro>
Tessaro:MakeEmptyGeometry {
<Domain>
DomainMode VoxelNumber
VoxelLength 1e-06
NX 200
NY 100
NZ 1
OverlapMode OverlapMaterial
<Material>
Name Air
Type Fluid
</Material>
</Domain>
}
Tessaro:Set2dViewStatus {
Direction 2
Slice 1
ScaleShift 0
Orientation 0
DimBox2DShown true
DimBox2D:Align 0
DimBox2D:Simple false
ColorBarShown false
MaterialLegendShown false
LogoShown false
StatusBar:UserInfoShown false
StatusBar:DateInfoShown false
StatusBar:DirectionInfoShown false
StatusBar:DepthInfoShown false
StatusBar:StructureTitleShown false
}
Tessaro:Save2dImage { FileName slice.png }
Tessaro:Set3dViewStatus {
RendererData:BoundingBoxShown true
RendererData:BoundingBox:Color 255,0,255
RendererData:BoundingBox:Thickness 2
}
Tessaro:Save3dImage { FileName view.png }
</Macro>
"""


def main():
    program, workdir = sys.argv[1], sys.argv[2]
    os.makedirs(workdir, exist_ok=True)
    settings = os.path.join(workdir, "settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(workdir, "save_images.tmc"), "w", encoding="utf-8") as f:
        f.write(MACRO)
    image_path = os.path.join(workdir, "slice.png")
    view_path = os.path.join(workdir, "view.png")
    for path in (image_path, view_path):
        if os.path.exists(path):
            os.remove(path)
    env = dict(os.environ, TESSARO_SETTINGS_DIR=settings)
    env.pop("QT_QPA_PLATFORM", None)
    run = subprocess.run([program, "-s", "--enable-rendering", "save_images.tmc"], cwd=workdir, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    output = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0 or not os.path.exists(image_path) or not os.path.exists(view_path):
        print(output)
        print("exit code", run.returncode)
        return 1

    image = Image.open(image_path).convert("RGB")
    width, height = image.size
    # The 200 x 100 slice over the 70-pixel strip.
    if image.size != (200, 100 + 70):
        print("not the slice over the strip:", image.size)
        return 1
    # The 60 x 30 bar sits 16 pixels from the strip's right end, centred in
    # its height: grey only, with the white frame, the white first field of
    # the striped bar and the dark second one.
    left = width - 16 - 60
    top = 100 + (70 - 30) // 2
    bar = [image.getpixel((left + x, top + y)) for y in range(30) for x in range(60)]
    grey = all(r == g == b for r, g, b in bar)
    frame = image.getpixel((left + 30, top)) == (255, 255, 255)
    first_field = image.getpixel((left + 10, top + 10)) == (255, 255, 255)
    second_field = image.getpixel((left + 20, top + 10)) == (0, 0, 0)
    label = sum(1 for x in range(5, 55) for y in range(16, 26) if image.getpixel((left + x, top + y))[0] > 128)
    print("size", image.size, "grey", grey, "frame", frame, "fields", first_field, second_field, "label", label)
    bar_found = grey and frame and first_field and second_field and label > 10

    # The outline in its magenta: twelve edges give many such pixels.
    view = Image.open(view_path).convert("RGB")
    outline = sum(1 for r, g, b in view.getdata() if r > 200 and g < 60 and b > 200)
    print("3D size", view.size, "outline pixels", outline)
    return 0 if bar_found and outline > 50 else 1


if __name__ == "__main__":
    sys.exit(main())
