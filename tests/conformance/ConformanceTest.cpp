// The conformance sweep: every registered scheme, taken from the registry
// itself, through whole harness jobs on every test geometry it accepts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "BBSchemeRegistry.h"
#include "Sweep.h"

namespace {

struct Entry {
    int index;
    std::uint32_t position;
    unsigned long id;
    std::string name;
};

std::vector<Entry> RegisteredSchemes()
{
    std::vector<Entry> out;
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    for (int i = 0; i < r.Count(); ++i) {
        Entry e{i, r.PositionAt(i), 0, "?"};
        BBSchemeQueryId(r.At(i), &e.id);
        const char* name = nullptr;
        if (BadBlockMgr::BBSchemeGetName(r.At(i), &name)) e.name = name;
        out.push_back(e);
    }
    return out;
}

std::string Hex(unsigned long v)
{
    char b[24];
    std::snprintf(b, sizeof b, "0x%lX", v);
    return b;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << Hex(e.id) << " \"" << e.name << "\""; }

class Conformance : public ::testing::TestWithParam<Entry> {};

TEST_P(Conformance, HoldsTheInvariantsOnEveryGeometryItAccepts)
{
    const Entry& e = GetParam();
    const std::string who = "scheme " + Hex(e.id) + " \"" + e.name + "\" (catalogue position " +
                            std::to_string(e.position) + ")";
    int rows = 0;
    const conformance::Row* row = conformance::FindRow(e.id, &rows);
    ASSERT_NE(row, nullptr) << who << " has no conformance row: add its minimal settings to the rows of its "
                               "family (tests/schemes/<family>/ConformanceRows.cpp)";
    EXPECT_EQ(rows, 1) << who << " has " << rows << " conformance rows";
    const unsigned seeds = conformance::SweepSeeds();
    const conformance::SweepOutcome o = conformance::SweepScheme(e.id, *row, seeds);
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    std::string refused;
    for (const std::string& r : o.refusals) refused += "\n  " + r;
    EXPECT_GT(o.accepted, 0u) << who << " refused every geometry:" << refused;
    if (!o.refusals.empty()) std::printf("%s refused:%s\n", who.c_str(), refused.c_str());
}

std::string CaseName(const ::testing::TestParamInfo<Entry>& info)
{
    char head[32];
    std::snprintf(head, sizeof head, "p%03u_%s_", info.param.position, Hex(info.param.id).c_str());
    std::string name = head;
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Registry, Conformance, ::testing::ValuesIn(RegisteredSchemes()), CaseName);

// A row for a scheme nobody registered is a typo or a scheme lost.
TEST(ConformanceRows, EveryRowNamesARegisteredScheme)
{
    for (const conformance::FamilyRow& fr : conformance::AllRows())
        EXPECT_NE(BBSchemeRegistry::Global().Find(fr.row.id), nullptr)
            << "row " << Hex(fr.row.id) << " of family " << fr.family << " names no registered scheme";
}

}  // namespace
