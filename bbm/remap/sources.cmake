# Remapping, file-system and device-format schemes: the reserve-area
# mechanisms they share and one unit per scheme.
list(APPEND BBM_INCLUDE_DIRS bbm/remap)
list(APPEND MODULE_SOURCES
  bbm/remap/ReserveArea.cpp
  bbm/remap/BBMgr_FS.cpp
  bbm/remap/BBMgr_VELDO_UBI.cpp
  bbm/remap/BBMgr_RBA_KJT25.cpp
  bbm/remap/BBMgr_TovranceTelecom.cpp
  bbm/remap/VorNoMapScheme.cpp
  bbm/remap/BBMgr_VOR_No_Map.cpp
  bbm/remap/BBMgr_VOR_No_Map_Config.cpp
  # The flash-file-system layouts: reserved areas at the device's top
  # described by their own pages.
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
  bbm/remap/BBMgr_Skip_QRT.cpp
  bbm/remap/BBMgr_Brisken_NAND.cpp
  bbm/remap/BBMgr_Fennard_RBA.cpp
  # The ZelFS layouts: a reserved area described by map-table pages.
  bbm/remap/ZelfsMapTable.cpp
  bbm/remap/BBMgr_WK_ZELFS.cpp
  bbm/remap/BBMgr_ZelFS_ADI.cpp
  bbm/remap/BBMgr_GraylindQ7_Skip.cpp
)
# The Pratterly2 device layouts: one base, each scheme's layout as data.
list(APPEND MODULE_SOURCES
  bbm/remap/Pratterly2Layout.cpp
  bbm/remap/Pratterly2SchemeBase.cpp
  bbm/remap/Pratterly2Tables.cpp
  bbm/remap/BBMgr_Pratterly2.cpp
  bbm/remap/BBMgr_Pratterly2_1_27.cpp
)
