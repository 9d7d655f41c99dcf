#pragma once

namespace tessaro {

class TufFile;

// Puts the header keys of a flow-resistivity file ("TFR1") into a container
// before it is opened for writing: extents, voxel length (m) and viscosity
// (Pa s) with 10 digits, one image of one isotropic value or the six tensor
// components XX, YY, ZZ, YZ, XZ, XY per voxel. Every writer of the format
// uses it, so the files of the flow solver and the filtration commands agree.
void putResistivityFileHeader(TufFile& file, int nx, int ny, int nz, double voxelLength, double viscosity,
                              bool isotropic);

}  // namespace tessaro
