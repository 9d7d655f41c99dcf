/*
 * Turns the neighbour codes of the tree's cell kinds into tables of 0.0 and 1.0 factors, indexed
 * by kind number. Both builders overwrite the caller's vector, record its size and return that
 * same vector. The entries are copies, so a table must be rebuilt once kindCount or the codes
 * change.
 */
#include "tools/adaptivesolver/tree/KindTables.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"

namespace tessaro::Ramix {

namespace {

// Each face owns ten bits of the code, and the lowest two decide: code 1024 has only bit 10 set,
// so face 1 gives 1.0 and the other five give 0.0.
double open(std::uint64_t code, int face) { return ((code >> (10 * face)) & 3) != 0 ? 1.0 : 0.0; }

}  // namespace

template <typename Tree>
std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>& table, const Tree& tree)
{
    table.assign(static_cast<std::size_t>(tree.kindCount), Tuples{});
    for (std::size_t j = 0; j < table.size(); ++j) {
        const std::uint64_t code = tree.kindNeighbourCode[j];
        Tuples& t = table[j];
        // Tests the whole code, not just the six fields read below: code 4 gives a scalar of 1.0
        // with every face at 0.0.
        t.scalar = code != 0 ? 1.0 : 0.0;
        t.z[0] = open(code, 4);
        t.z[1] = open(code, 5);
        t.y[0] = open(code, 2);
        t.y[1] = open(code, 3);
        t.x[0] = open(code, 0);
        t.x[1] = open(code, 1);
    }
    logMemory("NoSlip", "Table", sizeof(Tuples), table.size());
    return table;
}

template <typename Tree>
std::vector<double>& noSlipKindTable(std::vector<double>& table, const Tree& tree)
{
    table.assign(static_cast<std::size_t>(tree.kindCount), 0.0);
    for (std::size_t j = 0; j < table.size(); ++j) {
        table[j] = tree.kindNeighbourCode[j] != 0 ? 1.0 : 0.0;
    }
    logMemory("NoSlip", "Table", sizeof(double), table.size());
    return table;
}

// The plain and the Brinkman trees keep their kind tables alike; narrow and
// wide trees share the code, so all four are instantiated here.
template std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>&, const NarrowTree&);
template std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>&, const NarrowBrinkmanTree&);
template std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>&, const WideTree&);
template std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>&, const WideBrinkmanTree&);
template std::vector<double>& noSlipKindTable(std::vector<double>&, const NarrowTree&);
template std::vector<double>& noSlipKindTable(std::vector<double>&, const NarrowBrinkmanTree&);
template std::vector<double>& noSlipKindTable(std::vector<double>&, const WideTree&);
template std::vector<double>& noSlipKindTable(std::vector<double>&, const WideBrinkmanTree&);

}  // namespace tessaro::Ramix
