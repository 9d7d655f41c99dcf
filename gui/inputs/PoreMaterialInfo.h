#pragma once

#include <QLabel>

namespace tessaro {

// "(Pore Material IDs: ID 00, ID 03)": the pore IDs of the structure in
// memory that hold voxels, as they were at construction.
class PoreMaterialInfo : public QLabel
{
    Q_OBJECT

public:
    PoreMaterialInfo();
};

}  // namespace tessaro
