#include "BBMgr_X-Loader_Skip.h"

#include "BBSchemeRegistry.h"

// The unit name is stringised token by token: no spaces around the hyphen.
// clang-format off
BB_SCHEME_REGISTER_UNIT(BBMgr_XLoader_Skip, BBMgr_X-Loader_Skip, 24, 0x72, "X-Loader Skip")
// clang-format on
