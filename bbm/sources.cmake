# The scheme framework and the bases shared across families; each family
# folder lists its own units and adds itself to the include path.
set(BBM_INCLUDE_DIRS bbm bbm/codes)
list(APPEND MODULE_SOURCES
  bbm/BadBlockMgr.cpp
  bbm/BadBlockMgrServices.cpp
  bbm/BBSchemeRegistry.cpp
  bbm/SkipSchemeBase.cpp
  bbm/ImxNfcBbt.cpp
)
include(bbm/codes/sources.cmake)
include(bbm/skip/sources.cmake)
include(bbm/mtk/sources.cmake)
include(bbm/partition/sources.cmake)
include(bbm/samsung/sources.cmake)
include(bbm/soc/sources.cmake)
include(bbm/remap/sources.cmake)
