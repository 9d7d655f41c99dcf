#pragma once

#include "tools/fftsolver/kernels/NodalRowKernels.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
class ElasticityImage;
struct SchemeContext;

// The entries by colour when every law of the table is a plain isotropic
// solid (not a class derived from it); false otherwise.
bool plainIsotropicStiffness(const SchemeContext& context, std::vector<IsotropicRowEntries>& table);
// The law's stress of a strain from its entries, with its products and sums
// in their order: the same bits as the law's own call, without a virtual
// call per point.
void isotropicStress(const IsotropicRowEntries& entries, const double* strain, double* stress);

// Bytes of a file transferred at offset by plain calls of at most `part`
// bytes each, so that the threads writing one file each hold its lock for
// one part at a time; an interrupted call is repeated, a failed or short
// one fails the kernel naming the file.
constexpr std::uint64_t kTransferPart = std::uint64_t(1) << 20;
void transferInParts(int fd, const std::string& name, char* data, std::uint64_t bytes, std::uint64_t offset,
                     bool write, std::uint64_t part = kTransferPart);

// The homogenisation of small-strain load cases taken from each case's
// field while it is still in the buffer, instead of from a stored solution
// per case read back after the last case.
//
// The strain form and the means of the energy form need only window sums of
// a case's solution and of its dual. The energy form also pairs the cases:
// row k, column j ≤ k is Σ dual_j · solution_k over the window, which needs
// both fields. Case k pairs its solution in memory with the stored duals of
// the computed cases before it; its own dual is stored (window only) only
// when a later computed case pairs with it, so the last case stores nothing.
// Keeping those duals in memory instead would take up to five more fields
// (five times the solution at 256³), far past the working-set budget; no
// reduced form of a field gives the pairing exactly (the energies equal the
// means' products only at full equilibrium).
//
// Under a macroscopic load, and where something else acts in every case
// (an eigenstrain, a thermal strain, a body force), every case is taken
// less the step's solution (the base): the sweep reads the step's stored
// solution row by row beside the case's buffer, as the stored-field forms
// subtract it. Laws with an offset (the acting thermal strain) form the
// dual of the case's own solution and subtract the step's stored dual, as
// the dual of the difference would drop the offset. With Tikhonov
// regularisation the regularised colours add alpha times the reference
// medium's product of the case's values to the dual mean (its own sum) and
// to the energies (through the dual a later case pairs with). Each step of
// a run with several takes its own records.
//
// Each case's sums go to a record file of 24 doubles beside its marker, so a
// run stopped inside the load cases resumes with them. All sums are formed
// with the loops and orders of the stored-field homogenisation: the
// matrices are bit-identical to it for a given thread count, but for the
// regulariser's terms (summed by slice, the stored form serially).
//
// The thermal case (6) takes its means alone, at the temperature pair it
// was solved with, which the homogenisation converts it at; under a base
// the dual of its difference to the step at the temperature increment
// alone, as the stored form converts it.
//
// The polarization and eigenstrain fields hold the unknown the laws answer
// to: the sweep turns each value into its solution quantity and its dual
// at the case's conversion temperature, as the stored form converts the
// stored cases, and sums those (the energies pair a case's solution
// quantity with the earlier cases' duals).
//
// Applies (`applies`) to the strain, stress, polarization and eigenstrain
// fields with every law linear elastic (for the polarization and
// eigenstrain fields without the thermal case), and without per-case field
// output; everything else keeps the stored fields.
class LoadCaseSums
{
public:
    // The name of case k's stored solution (the restart file name); the
    // record and the stored dual take its name with ".sums" and ".dual".
    using CaseFiles = std::function<std::string(int loadCase)>;

    struct Record
    {
        std::array<double, 6> primary{};  // window sums of the solution
        std::array<double, 6> dual{};     // of its dual
        std::array<double, 6> energy{};   // [j]: Σ dual_j · solution_k, computed j ≤ k
        std::array<double, 6> regularized{};  // alpha Σ C0 · solution over the regularised colours
    };

    // The stored field of a kind beside a solve (1: its dual); the step's is
    // loadCase -1.
    using StoredFiles = std::function<std::string(int loadCase, int kind)>;

    static bool applies(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                        const KeyWordsTessaro& keywords, bool caseFieldOutput);

    // baseActing: something besides the load acts in every case, whose
    // part the step's solution holds.
    LoadCaseSums(const KeyWordsTessaro& keywords, CaseFiles files, StoredFiles stored = {}, bool baseActing = false);

    // Forgets every record (a new step).
    void clear();
    // Case k's sums from the field's buffer, paired with the stored duals of
    // the computed cases before it (present or readable from their records'
    // run), less the step's stored solution under a load; stores its dual
    // when a later case needs it, then its record. The buffer is not changed. An unwritable or short file ends the run naming it.
    void addCase(ElasticityImage& field, const SchemeContext& context, int loadCase);
    // The record of a case finished in an earlier run; false when there is
    // none (or it is not a whole record).
    bool readRecord(int loadCase);
    const Record& record(int loadCase) const { return m_records[std::size_t(loadCase)]; }

    std::string recordFile(int loadCase) const { return m_files(loadCase) + ".sums"; }
    std::string dualFile(int loadCase) const { return m_files(loadCase) + ".dual"; }

    // The stored duals of a step whose cases all pair: where they are
    // more than the limit's bytes in all, each case writes its own through
    // a shared mapping, else by plain calls. 0 (the default): a twentieth
    // of the memory. Tests take either road.
    static void setPlainWriteLimit(std::uint64_t bytes);

private:
    bool pairs() const;
    int storedDuals() const;
    bool laterCaseAfter(int loadCase) const;

    const KeyWordsTessaro& m_keywords;
    CaseFiles m_files;
    StoredFiles m_stored;
    bool m_baseActing = false;
    std::array<Record, 7> m_records{};
};

}  // namespace tessaro::fft
