#pragma once

#include "tools/fftsolver/materials/QuadratureRule.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::fft {

class Geometry;
class KeywordsElasticity;

// What every material law of the solver shares: its name, the voxel colour
// it serves (only voxels of that colour belong to it), the run's geometry
// (not owned; it outlives the laws), the keyword table, the Newton limits of
// laws that iterate per point, and two integration rules shared with the
// creator and the other laws. The first rule gives the points every
// per-voxel loop of the law runs over.
class DiscretizedMaterial
{
public:
    using RulePtr = std::shared_ptr<QuadratureRule>;

    // Default rules (the voxel centre, weight 1), no geometry, no keywords.
    DiscretizedMaterial();
    // The Newton limits come from "maxIterNRMaterialLaw" and
    // "ConvergenceCriterionNRMaterialLaw" of the keyword table; without one
    // they keep their defaults (1 and 1.0). Null rules become default ones:
    // every per-voxel loop reads the first rule's points.
    DiscretizedMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                        RulePtr firstRule, RulePtr secondRule);
    virtual ~DiscretizedMaterial() = default;
    DiscretizedMaterial(const DiscretizedMaterial&) = delete;
    DiscretizedMaterial& operator=(const DiscretizedMaterial&) = delete;

    // Called once on every law after the geometry and the orientations are
    // read; laws with orientation caches fill them here.
    virtual void initialize() {}
    // Composite-voxel laws answer true; the material table's scans skip them.
    virtual bool isHybrid() const { return false; }

    const std::string& name() const { return m_name; }
    unsigned char colour() const { return m_colour; }
    Geometry* geometry() const { return m_geometry; }
    const KeywordsElasticity* keywords() const { return m_keywords; }
    std::int32_t maxIterNRMaterialLaw() const { return m_maxIterNRMaterialLaw; }
    double convergenceCriterionNRMaterialLaw() const { return m_convergenceCriterionNRMaterialLaw; }
    const RulePtr& quadratureRule() const { return m_quadratureRule; }
    const RulePtr& secondQuadratureRule() const { return m_secondQuadratureRule; }

protected:
    std::string m_name;
    unsigned char m_colour = 0;
    std::int32_t m_maxIterNRMaterialLaw = 1;
    double m_convergenceCriterionNRMaterialLaw = 1.0;
    RulePtr m_quadratureRule;
    RulePtr m_secondQuadratureRule;
    Geometry* m_geometry = nullptr;
    const KeywordsElasticity* m_keywords = nullptr;
};

}  // namespace tessaro::fft
