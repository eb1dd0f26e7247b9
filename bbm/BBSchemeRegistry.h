// The scheme registry: one query function per registered scheme, kept in
// catalogue order. Every scheme unit registers itself at start-up with
//
//     BB_SCHEME_REGISTER(BBMgr_Xyz, <catalogue position>, <unique ID>, "<display name>");
//
// which defines the unit's query function (display name, unique ID, source
// name "..\BBMgr_Xyz", factory BBMgr_Xyz::Construct) and hands it to the
// registry with its catalogue position. Entries are kept sorted by that
// position, so the order does not depend on the order the units' static
// initialisers happen to run in; a second entry for a position or an ID
// already taken is refused and counted.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBSchemeRegistry {
public:
    using QueryFn = BadBlockMgr::QueryFn;
    static constexpr int MAX_ENTRIES = 256;
    // Position of an entry added without one: after every positioned entry.
    static constexpr std::uint32_t POSITION_LAST = 0xFFFFFFFFu;

    constexpr BBSchemeRegistry() = default;

    // The module's registry, ready before any static initialiser runs.
    static BBSchemeRegistry& Global();

    // The entry count after the insertion, or -1 when refused (full, null,
    // or a position or unique ID already registered).
    int Add(QueryFn query, std::uint32_t position);
    int Count() const { return iNumBBQEntries; }
    QueryFn At(int i) const { return i >= 0 && i < iNumBBQEntries ? BBQ_Ptrs[i] : nullptr; }
    std::uint32_t PositionAt(int i) const { return i >= 0 && i < iNumBBQEntries ? m_positions[i] : 0; }
    // Registrations refused so far; a complete module has none.
    int Refused() const { return m_refused; }
    // The first entry whose unique ID is id, or null.
    QueryFn Find(unsigned long id) const;
    // Writes the registry to the debug console; the entry count.
    int Trace() const;

private:
    QueryFn BBQ_Ptrs[MAX_ENTRIES] = {};
    std::uint32_t m_positions[MAX_ENTRIES] = {};
    int iNumBBQEntries = 0;
    int m_refused = 0;
};

// The unique ID a query function answers, when it answers one.
bool BBSchemeQueryId(BadBlockMgr::QueryFn query, unsigned long* id);

// What a scheme unit's query function answers from.
struct BBSchemeInfo {
    const char* _BBSchemeName;
    unsigned long _BBUniqueID;
    const char* _BBFileName;
    BadBlockMgr::FactoryFn _fpBBSchemeCtr;
};

template <const BBSchemeInfo& Info>
bool BBSchemeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** out)
{
    switch (code) {
    case BadBlockMgr::BBQ_SCHEME_NAME:
        *out = const_cast<char*>(Info._BBSchemeName);
        return true;
    case BadBlockMgr::BBQ_UNIQUE_ID:
        *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Info._BBUniqueID));
        return true;
    case BadBlockMgr::BBQ_FILE_NAME:
        *out = const_cast<char*>(Info._BBFileName);
        return true;
    case BadBlockMgr::BBQ_CONSTRUCT:
        *out = reinterpret_cast<void*>(Info._fpBBSchemeCtr);
        return true;
    }
    return false;
}

#define BB_SCHEME_CAT2(a, b) a##b
#define BB_SCHEME_CAT(a, b) BB_SCHEME_CAT2(a, b)

// Registers scheme class Class under its catalogue position, unique ID and
// display name. A unit may register one class under several IDs.
#define BB_SCHEME_REGISTER(Class, position, id, name) BB_SCHEME_REGISTER_UNIT(Class, Class, position, id, name)

// The same for a class whose unit is named otherwise: the registry reports
// the unit's name as the source name.
#define BB_SCHEME_REGISTER_UNIT(Class, Unit, position, id, name)                                   \
    namespace {                                                                                    \
    constexpr BBSchemeInfo BB_SCHEME_CAT(_BBScheme_, __LINE__){name, id, "..\\" #Unit,             \
                                                               &Class::Construct};                 \
    [[maybe_unused]] const int BB_SCHEME_CAT(_BBDummy_, __LINE__) = BBSchemeRegistry::Global().Add(\
        &BBSchemeQuery<BB_SCHEME_CAT(_BBScheme_, __LINE__)>, position);                            \
    }
