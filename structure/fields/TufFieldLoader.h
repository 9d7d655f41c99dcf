#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro {

class VolumeField;
class VolumeFieldHost;
struct VolumeFieldLoadParameters;

using VolumeFieldList = std::vector<std::unique_ptr<VolumeField>>;

// Ends the whole load command with its message (the entries of one image on
// different grids).
class VolumeFieldLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Loads the components of a TUF field file that cmd.componentsToLoad selects
// (one entry "all" in any case selects everything) into fields, in the order
// of listVolumeFieldComponents: one field per component, the norm of a vector,
// the principal axis of an orientation and, last, the signed distance to the
// solid. On false fields is empty and cmd.errorText says why (nothing when a
// question was answered No). Writes the file's voxel counts into cmd and makes
// an empty structure of them when the host has none.
bool loadTufFields(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName,
                   VolumeFieldList& fields);
// loadTufFields, then the fields into slots 0, 1, ...
bool loadGenericTufFieldFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);
// As loadGenericTufFieldFile; the first field's display range starts at half
// its smallest non-zero value.
bool loadVolumeFractionTufFile(VolumeFieldLoadParameters& cmd, VolumeFieldHost& host, const QString& fileName);

// Positive inside the solid (distance to the nearest pore voxel minus 0.5),
// negative in the pores, on the cmd's voxel counts; null without a structure
// or when the distance computation was cancelled.
std::unique_ptr<VolumeField> computeDistanceField(const VolumeFieldLoadParameters& cmd, VolumeFieldHost& host);
void computeVectorNorm(const VolumeField& x, const VolumeField& y, const VolumeField& z, VolumeField& norm);
// axes[0..2] hold the z-x-z Euler angles; axes[3..5] receive the first axis
// vector and axes[6] its norm 1.
void computeOrientationAxes(const std::vector<VolumeField*>& axes);

}  // namespace tessaro
