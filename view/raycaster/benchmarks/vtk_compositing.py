#!/usr/bin/python3
"""The outside peer of the scalar packet benchmark's compositing mode.

Renders the benchmark's volume (written by tessaro_raycaster_scalar_packet_benchmark
with TESSARO_BENCH_VOLUME=<file>: edge^3 16-bit node values, x fastest) with
VTK's fixed-point CPU ray caster, offscreen at 1024 x 768, with the benchmark's
colour table, opacity reference length and camera, and prints the seconds per
frame (best of the repeats) with the load average. Run with Debian's python3
and python3-vtk9; without a display it starts itself again under xvfb-run.
Never part of the test suite.

Usage: vtk_compositing.py volume.raw [edge=256] [threads=8] [repeats=3] [sample distance=0.5] [picture.png]
"""

import math
import os
import shutil
import sys
import time

WIDTH, HEIGHT = 1024, 768


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not os.environ.get("DISPLAY") and not os.environ.get("VTK_BENCH_NO_XVFB"):
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            print("no display and no xvfb-run", file=sys.stderr)
            return 1
        os.environ["VTK_BENCH_NO_XVFB"] = "1"
        args = [xvfb, "-a", "-s", "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), sys.executable] + sys.argv
        os.execv(xvfb, args)

    import vtk

    path = sys.argv[1]
    edge = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    sample = float(sys.argv[5]) if len(sys.argv) > 5 else 0.5
    picture = sys.argv[6] if len(sys.argv) > 6 else ""

    reader = vtk.vtkImageReader()
    reader.SetFileName(path)
    reader.SetDataScalarTypeToUnsignedShort()
    reader.SetDataByteOrderToLittleEndian()
    reader.SetNumberOfScalarComponents(1)
    reader.SetFileDimensionality(3)
    # The rows as written: y grows with the row (no flip to a top-left origin).
    reader.SetFileLowerLeft(1)
    reader.SetDataExtent(0, edge - 1, 0, edge - 1, 0, edge - 1)
    reader.SetDataSpacing(1.0, 1.0, 1.0)
    reader.SetDataOrigin(0.0, 0.0, 0.0)
    reader.Update()

    # The benchmark's table: entry i = trunc(value / 65535 * 256) holds
    # (f, 0.5, 1 - f) with f = i / 255 and alpha 0 below a quarter, then
    # 0.6 (f - 0.25), the opacity of a path of a tenth of the volume's
    # diagonal. Each entry is a flat step here, as the kernel reads it.
    colour = vtk.vtkColorTransferFunction()
    opacity = vtk.vtkPiecewiseFunction()
    for i in range(256):
        f = i / 255.0
        a = 0.0 if f < 0.25 else 0.6 * (f - 0.25)
        lo = i / 256.0 * 65535.0
        hi = min((i + 1) / 256.0 * 65535.0, 65535.0) - 1e-3
        for x in (lo, hi):
            colour.AddRGBPoint(x, f, 0.5, 1.0 - f)
            opacity.AddPoint(x, a)
    prop = vtk.vtkVolumeProperty()
    prop.SetColor(colour)
    prop.SetScalarOpacity(opacity)
    # The benchmark passes its own reference length when it is not the
    # default; VTK's own default of 1 is far more opaque.
    unit = float(os.environ.get("VTK_OPACITY_UNIT_DISTANCE", 0.1 * math.sqrt(3.0) * (edge - 1)))
    prop.SetScalarOpacityUnitDistance(unit)
    prop.SetInterpolationTypeToLinear()
    prop.ShadeOff()

    mapper = vtk.vtkFixedPointVolumeRayCastMapper()
    mapper.SetInputConnection(reader.GetOutputPort())
    mapper.SetBlendModeToComposite()
    mapper.SetSampleDistance(sample)
    mapper.SetImageSampleDistance(1.0)
    mapper.SetAutoAdjustSampleDistances(0)
    mapper.SetNumberOfThreads(threads)

    volume = vtk.vtkVolume()
    volume.SetMapper(mapper)
    volume.SetProperty(prop)

    renderer = vtk.vtkRenderer()
    renderer.AddVolume(volume)
    renderer.SetBackground(0.0, 0.0, 0.0)
    window = vtk.vtkRenderWindow()
    window.SetOffScreenRendering(1)
    window.SetSize(WIDTH, HEIGHT)
    window.AddRenderer(renderer)

    # The benchmark's camera: 1.6 edges from the centre along
    # (0.45, 0.55, -0.7), a vertical half-angle of atan(0.42).
    centre = [edge / 2.0] * 3
    d = [0.45, 0.55, -0.7]
    norm = math.sqrt(sum(x * x for x in d))
    eye = [c + 1.6 * edge * x / norm for c, x in zip(centre, d)]
    camera = renderer.GetActiveCamera()
    camera.SetPosition(*eye)
    camera.SetFocalPoint(*centre)
    camera.SetViewUp(0.0, 1.0, 0.0)
    camera.SetViewAngle(2.0 * math.degrees(math.atan(0.42)))
    renderer.ResetCameraClippingRange()

    window.Render()  # the first frame builds the mapper's tables
    load = load_average()
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        window.Render()
        best = min(best, time.perf_counter() - t0)
    print("VTK fixed-point ray cast, compositing, %d^3, %d x %d, sample distance %.2f, opacity unit distance %.4g:"
          " %d threads %.4f s per frame (best of %d); load %s" % (edge, WIDTH, HEIGHT, sample, unit, threads, best,
                                                                repeats, load))
    if picture:
        grab = vtk.vtkWindowToImageFilter()
        grab.SetInput(window)
        grab.Update()
        writer = vtk.vtkPNGWriter()
        writer.SetFileName(picture)
        writer.SetInputConnection(grab.GetOutputPort())
        writer.Write()
    return 0


if __name__ == "__main__":
    sys.exit(main())
