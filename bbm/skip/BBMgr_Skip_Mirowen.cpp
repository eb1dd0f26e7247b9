#include "BBMgr_Skip_Mirowen.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_Mirowen, 19, 0x58, "Skip_Mirowen")

namespace {
constexpr std::uint32_t kMarkWords8[] = {5, 21, 37, 53};
}

const RequiredGoodStyle BBMgr_Skip_Mirowen::kStyle = {"BBMgr_Skip_Mirowen", false, 0, 10, kMarkWords8, 4, 4};
