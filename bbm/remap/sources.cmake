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
)
