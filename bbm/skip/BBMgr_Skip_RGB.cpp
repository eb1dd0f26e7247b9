#include "BBMgr_Skip_RGB.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_RGB, 22, 0x5E, "Skip with Required Good Blocks")

namespace {
constexpr std::uint32_t kMarkWords8[] = {5};
}

const RequiredGoodStyle BBMgr_Skip_RGB::kStyle = {"BBMgr_Skip_RGB", true, 0, 0, kMarkWords8, 1, 3};
