#include "BBMgr_Pratterly2.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Pratterly2, 9, 0x33, "Pratterly2")

namespace {

using namespace pratterly2;

constexpr SmallRegion kSmall[] = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 2}};
constexpr SkipArea kAreas[] = {{193, true}, {449, true}, {513, false}};
constexpr FixedTable kTables[] = {{79, 80, 81}};

}  // namespace

const Layout BBMgr_Pratterly2::kLayout = {
    "bbm\\BBMgr_Pratterly2", "BBMgr_Pratterly2: dtor\n", kSmall, 192, kAreas, 330, kTables,
    /* fixedSlot */ 90, /* languageSlot */ 0,
};
