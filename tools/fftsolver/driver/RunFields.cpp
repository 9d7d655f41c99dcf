/*
 * Creates the solution fields of a run and hands them out by name. Names can share one field:
 * where the scheme needs no separate iterate, its slot holds the same pointer as the main field,
 * which saves memory but means that writing one changes the other. createBasicSchemeFields sets up
 * the main fields and iterates, and createWorkFields adds what the chosen method needs.
 * destroyPlans goes over whatever slots exist at that time, so it has to come before release if
 * the plans are to be destroyed through it.
 */
#include "tools/fftsolver/driver/RunFields.h"

namespace tessaro::fft {

namespace {

// One iterative method with its work fields, listed in the order in which they are created.
struct MethodRow
{
    const char* method;
    std::vector<std::string> fields;
};

// A method is found by its exact name. One without a row gets no work fields at all, not even e0.
const std::vector<MethodRow>& methodRows()
{
    static const std::vector<MethodRow> rows = {
        {"CG", {"d_k", "g_k", "Ad_k"}},
        {"slowCG", {"Ad_k"}},
        {"BiCGSTAB", {"s_k", "r_k", "p_k", "Ap_k", "As_k", "r_0"}},
        {"MINRES", {"s_k", "r_k", "p_k", "p_k_old", "s_k_old", "p_k_oldest", "s_k_oldest"}},
        {"LSQR", {"u_k", "v_k", "w_k", "Auv_k"}},
    };
    return rows;
}

}  // namespace

RunFields::RunFields(const RunFieldSettings& settings, std::array<std::uint64_t, 3> extents,
                     std::shared_ptr<const QuadratureRule> ruleA, std::shared_ptr<const QuadratureRule> ruleB)
    : m_settings(settings)
    , m_extents(extents)
    , m_ruleA(std::move(ruleA))
    , m_ruleB(std::move(ruleB))
{
}

// Null for a name that was not created, for instance "EHat" when the unknown has one part.
std::shared_ptr<ElasticityHyperelasticityImage> RunFields::slot(const std::string& name) const
{
    const auto it = m_slots.find(name);
    return it == m_slots.end() ? nullptr : it->second;
}

bool RunFields::createBasicSchemeFields()
{
    const auto create = [&](const std::string& name) {
        m_slots[name] = createSolutionField(m_settings.formulation, m_extents[0], m_extents[1], m_extents[2],
                                            m_ruleA, m_ruleB, name);
    };
    // Only these formulations with alpha and beta other than the default split the unknown in two.
    // createWorkFields uses the same condition for its companions, and the two must stay alike.
    const bool twoParts = (m_settings.formulation == "Polarization" || m_settings.formulation == "Eigenstrain") &&
                          !m_settings.defaultAlphaBeta;
    create("deltaE");
    if (twoParts)
        create("deltaEHat");
    const bool noLoadCase = m_settings.loadCasesWithThermal == 0;
    // A run of one step without load cases shares the field, and so does one of many steps if all
    // laws in the geometry are linear and nothing is extrapolated. Otherwise the previous solution
    // needs storage of its own.
    const bool sharesPrevious = (m_settings.loadSteps < 2 && noLoadCase) ||
                                (m_settings.allLinearInGeometry && !m_settings.affinLinearExtrapolation);
    if (sharesPrevious) {
        m_slots["E_old"] = slot("deltaE");
        if (twoParts)
            m_slots["EHat_old"] = slot("deltaEHat");
    } else {
        create("E_old");
        if (twoParts)
            create("EHat_old");
    }
    // Linearizing with NR needs the current iterate beside the increment, so E gets its own field.
    // Without it E is deltaE itself.
    if (m_settings.linearizeWithNR) {
        create("E");
        if (twoParts)
            create("EHat");
    } else {
        m_slots["E"] = slot("deltaE");
        if (twoParts)
            m_slots["EHat"] = slot("deltaEHat");
    }
    if (m_settings.loadSteps == 1 && noLoadCase)
        return true;
    return m_settings.allLinearInGeometry && !m_settings.affinLinearExtrapolation;
}

void RunFields::createWork(const std::string& name, bool polarizationClass)
{
    const std::string formulation = polarizationClass ? "Polarization" : m_settings.formulation;
    m_slots[name] =
        createSolutionField(formulation, m_extents[0], m_extents[1], m_extents[2], m_ruleA, m_ruleB, name);
    // Remembers the creation order, which release follows backwards.
    m_workNames.push_back(name);
}

void RunFields::createWorkFields()
{
    const bool companions = (m_settings.formulation == "Polarization" || m_settings.formulation == "Eigenstrain") &&
                            !m_settings.defaultAlphaBeta;
    const bool e0 = !m_settings.allLinear || m_settings.linearizeWithNR;
    for (const MethodRow& row : methodRows()) {
        if (m_settings.method != row.method)
            continue;
        for (const std::string& name : row.fields)
            createWork(name);
        // The LSQR companions of the eigenstrain formulation are
        // polarization fields; the routine sees only elasticity fields.
        const bool lsqrEigenstrain = m_settings.method == "LSQR" && m_settings.formulation == "Eigenstrain";
        if (companions)
            for (const std::string& name : row.fields)
                createWork(name + "_polarization", lsqrEigenstrain);
        // Comes after the method's own fields. CG with companions and e0 thus creates three
        // fields, their three companions, e0 and e0_polarization, eight in all.
        if (e0) {
            createWork("e0");
            if (companions)
                createWork("e0_polarization");
        }
    }
}

// Erasing a slot drops one reference only. A shared field lives until its last name is gone, and
// longer if a caller still holds a pointer from slot().
void RunFields::release()
{
    for (auto it = m_workNames.rbegin(); it != m_workNames.rend(); ++it)
        m_slots.erase(*it);
    m_workNames.clear();
    for (const char* name : {"EHat", "E", "EHat_old", "E_old", "deltaEHat", "deltaE"})
        m_slots.erase(name);
}

void RunFields::destroyPlans()
{
    // A shared field comes up once for each of its names, so its plans are asked for anew at every
    // visit.
    for (const auto& [name, field] : m_slots)
        if (field && field->plansCreated())
            field->destroyPlans();
}

}  // namespace tessaro::fft
