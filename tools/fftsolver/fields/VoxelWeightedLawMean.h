#pragma once

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"

namespace tessaro::fft {

// The present laws' means (mean(law, reference view, own view)) weighted by
// their voxel counts, over the voxel count; zero when a law other than a
// composite-voxel one has the tensor unbounded: a rigid law's stiffness, a
// soft law's compliance.
template <class Mean>
Voigt6x6 voxelWeightedLawMean(ElasticityHyperelasticityImage& self, ElasticityHyperelasticityImage& reference,
                              const SchemeContext& context, bool compliance, Mean&& mean)
{
    Voigt6x6 out = Voigt6x6::Zero();
    for (const SmallStrainLaw& entry : context.lawStorage)
        if (entry.law != nullptr && (compliance ? entry.law->isSoft() : entry.law->isRigid()) &&
            !entry.law->isHybrid())
            return out;
    const FieldView a = reference.pointView(), b = self.pointView();
    for (std::size_t i = 0; i < context.presentColours.size(); ++i) {
        SmallStrainLaw* entry = context.laws[context.presentColours[i]];
        if (entry == nullptr || entry->law == nullptr)
            continue;
        const double n = i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0;
        out += n * mean(*entry->law, a, b).entries();
    }
    return out / double(self.voxelCount());
}

}  // namespace tessaro::fft
