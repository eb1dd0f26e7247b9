# Remapping schemes of the flash-file-system layouts: reserved areas at the
# device's top described by their own pages.
list(APPEND BBM_INCLUDE_DIRS bbm/remap)
list(APPEND MODULE_SOURCES
  bbm/remap/FlashFxBmpBase.cpp
  bbm/remap/BBMgr_Datalight_v3.cpp
  bbm/remap/BBMgr_Datalight_v41.cpp
  bbm/remap/BBMgr_Datalight_v41_OMAP.cpp
  bbm/remap/BBMgr_Datalight_v3_MVECC.cpp
  bbm/remap/BBMgr_TI_XL_FFX3.cpp
  bbm/remap/FlashFxHeaderBase.cpp
  bbm/remap/BBMgr_Datalight_v33.cpp
  bbm/remap/BBMgr_Datalight_v33_BCM5892.cpp
  bbm/remap/BBMgr_Datalight_FlashFX_Tera.cpp
)
