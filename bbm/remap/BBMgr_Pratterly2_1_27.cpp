#include "BBMgr_Pratterly2_1_27.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_Pratterly2_1, BBMgr_Pratterly2_1_27, 14, 0x41, "Pratterly2")

namespace {

using namespace pratterly2;

const char* const kSrc = "bbm\\BBMgr_Pratterly2_1_27";

constexpr SmallRegion kSmall[] = {{1, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 2}};
constexpr SkipArea kAreas[] = {{129, true}, {385, true}, {449, false}};
constexpr FixedTable kTables[] = {{80, 81, 82}, {84, 85, 86}};

}  // namespace

const Layout BBMgr_Pratterly2_1::kLayout = {
    kSrc, "BBMgr_Pratterly2_1: dtor\n", kSmall, 128, kAreas, 0, kTables,
    /* fixedSlot */ 0, /* languageSlot */ 20,
};

void BBMgr_Pratterly2_1::Initialize()
{
    unsigned long languages = 0;
    SFValueGetPrivate(kLanguageCnt, &languages, __LINE__, kSrc);
    if (languages != 4 && languages != 5)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Parameter out of range: Pratterly2 - language cnt ");
    m_languages = static_cast<std::uint32_t>(languages);
    Pratterly2SchemeBase::Initialize();
}
