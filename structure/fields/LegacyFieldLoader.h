#pragma once

#include "structure/fields/TufFieldLoader.h"

#include <QString>

namespace tessaro {

class VolumeFieldHost;
struct VolumeFieldLoadParameters;

// Readers of the field files that are no TUF containers. Each writes the
// voxel counts it finds into cmd; all fields are centred. A file whose header
// is truncated, announces counts below 1 or above 65535, or more values than
// the file holds, loads nothing and leaves its reason in cmd.errorText.

// ".tsc": a 512-byte settings-map header (TSC_VERSION 1, NX, NY, NZ,
// MINIMAL_VALUE, MAXIMAL_VALUE), then 32-bit floats. Field "TSC" in slot 0.
void loadScalarFieldFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);
// Old ".hht": a 250-byte text header "<word> nx=.. ny=.. nz=..", then 64-bit
// floats; a header holding "TufVersion" is loaded as a TUF container.
void loadHhtFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);
// Flow moments: nx, ny, nz as uint16, then records (p, u, v, w) of doubles
// when the file is exactly 6 + 32 N bytes long, else of floats. Five fields:
// the scaled velocity components, their norm and the scaled pressure. False
// when the file cannot be opened or is too short.
bool loadMomentFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName,
                    VolumeFieldList& fields);
// Old volume fractions: the moment header, then doubles (6 + 8 N bytes) or
// floats, negatives folded. Field "VolumeFraction" in slot 0.
void loadVolumeFractionBinFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);
// cmd.headerSize bytes skipped, then cmd.nx * ny * nz values: with rawFlag
// unsigned integers of the width the file size gives (1, 2 or 4 bytes, other
// widths leave zeros), field "RAW"; without it floats, field "VOL".
void loadRawFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName, bool rawFlag);
// ".res": reads the companion ".in" text of an element solver (node
// coordinates and von Mises values). Field "Res" in slot 0.
void loadElementResultFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);

}  // namespace tessaro
