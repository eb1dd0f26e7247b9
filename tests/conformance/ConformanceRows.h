// The rows of the conformance sweep: for every registered scheme the
// minimal valid settings it needs besides "Bad block handling type".
//
// Each scheme family keeps its rows in one source of its own test folder
// (tests/schemes/<family>/ConformanceRows.cpp, listed with
// conformance_rows() in that folder's CMakeLists.txt):
//
//     CONFORMANCE_ROWS(skip)
//     {
//         return {
//             {0x1, {}},
//             {0x6B, {{"Blocks of Private Area", 4}}},
//         };
//     }
//
// A row may also fit the case to the geometry (settings that depend on the
// device's block count, a block count the scheme requires) and prepare the
// host (its work space, its selection); say why next to each.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SchemeHarness.h"

namespace conformance {

struct Row {
    unsigned long id;
    std::vector<std::pair<std::string, unsigned long>> settings;
    // Called on each case after its settings and bad blocks are drawn.
    std::function<void(schemetest::SchemeCase&)> fit = nullptr;
    // Called on the harness before the scheme is built (host set-up).
    std::function<void(schemetest::SchemeHarness&)> prepare = nullptr;
};

struct FamilyRow {
    std::string family;
    Row row;
};

// Adds a family's rows; answers how many rows there are in all.
int AddRows(const char* family, std::vector<Row> rows);
const std::vector<FamilyRow>& AllRows();

}  // namespace conformance

#define CONFORMANCE_ROWS(family)                                                                      \
    static std::vector<::conformance::Row> ConformanceRows_##family();                                \
    [[maybe_unused]] static const int ConformanceRowsAdded_##family =                                 \
        ::conformance::AddRows(#family, ConformanceRows_##family());                                  \
    static std::vector<::conformance::Row> ConformanceRows_##family()
