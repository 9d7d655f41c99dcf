# Reference surface extraction for the mesh benchmark: VTK's discrete flying
# edges on the label volume. Reads nx*ny*nz bytes (x fastest), extracts the
# boundary of label 1 and prints the best time of three runs and the triangle
# count.
import sys
import time

import numpy as np
from vtkmodules.util.numpy_support import numpy_to_vtk
from vtkmodules.vtkCommonDataModel import vtkImageData
from vtkmodules.vtkFiltersGeneral import vtkDiscreteFlyingEdges3D


def main():
    src = sys.argv[1]
    nx, ny, nz = (int(v) for v in sys.argv[2:5])
    volume = np.fromfile(src, dtype=np.uint8)
    if volume.size != nx * ny * nz:
        sys.exit(f"{src}: {volume.size} bytes, expected {nx * ny * nz}")
    image = vtkImageData()
    image.SetDimensions(nx, ny, nz)
    scalars = numpy_to_vtk(volume, deep=False)
    scalars.SetName("labels")
    image.GetPointData().SetScalars(scalars)

    flying = vtkDiscreteFlyingEdges3D()
    flying.SetInputData(image)
    flying.SetValue(0, 1)
    flying.ComputeNormalsOff()
    flying.ComputeGradientsOff()
    flying.ComputeScalarsOff()
    # The best of three runs, as the sweep it is compared with reports.
    seconds = float("inf")
    for _ in range(3):
        flying.Modified()
        start = time.perf_counter()
        flying.Update()
        seconds = min(seconds, time.perf_counter() - start)
    print(f"seconds={seconds:.6f}")
    print(f"triangles={flying.GetOutput().GetNumberOfCells()}")


if __name__ == "__main__":
    main()
