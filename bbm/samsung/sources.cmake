# Samsung-format schemes: reserved-block-area replacement with partition
# control blocks.
list(APPEND BBM_INCLUDE_DIRS bbm/samsung)
list(APPEND MODULE_SOURCES
  bbm/samsung/SamsungRbaBase.cpp
  bbm/samsung/PcbPages.cpp
  bbm/samsung/BBMgr_GBBM2.cpp
  bbm/samsung/BBMgr_GBBM2_UPCB.cpp
  bbm/samsung/PcbPartitions.cpp
  bbm/samsung/Gbbm22Base.cpp
  bbm/samsung/BBMgr_GBBM22_XKDImageFormat.cpp
  bbm/samsung/BBMgr_GBBM22_TREV.cpp
  bbm/samsung/BBMgr_GBBM2_ZUN_RFS121.cpp
  bbm/samsung/BBMgr_ADI_XSR.cpp
  bbm/samsung/BBMgr_Samsung_GBBM2_XSR.cpp
  bbm/samsung/BBMgr_SamMS.cpp
  bbm/samsung/PocketMoryFormat.cpp
  bbm/samsung/BBMgr_SAM_PocketMory.cpp
)
