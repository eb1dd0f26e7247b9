# Skip schemes: one-to-one, skip, zoned, mode-table and the simple skip variants.
list(APPEND BBM_INCLUDE_DIRS bbm/skip)
list(APPEND MODULE_SOURCES
  bbm/skip/BBMgr_Skip.cpp
  bbm/skip/BBMgr_None.cpp
  bbm/skip/BBMgr_ModeTableSkip.cpp
  bbm/skip/BBMgr_MODE4.cpp
  bbm/skip/BBMgr_MODE5.cpp
  bbm/skip/BBMgr_ZoneSkip.cpp
  bbm/skip/BBMgr_1000_Logical_Block_Skip.cpp
  bbm/skip/BBMgr_2_1000_LogBlock_Skip.cpp
  bbm/skip/BBMgr_Skip_BBMark.cpp
  bbm/skip/BBMgr_Block0OnlyType.cpp
  bbm/skip/BBMgr_RequiredGoodSkip.cpp
  bbm/skip/BBMgr_Skip_Mirowen.cpp
  bbm/skip/BBMgr_Skip_RGB.cpp
  bbm/skip/BBMgr_MLCFamily.cpp
  bbm/skip/BBMgr_Skip_MLC.cpp
  bbm/skip/BBMgr_Skip_MLC2.cpp
  bbm/skip/BBMgr_Skip_MLC3.cpp
  bbm/skip/BBMgr_Skip_MLC4.cpp
  bbm/skip/BBMgr_Skip_MLC5.cpp
  bbm/skip/BBMgr_Skip_PrivateArea.cpp
  bbm/skip/BBMgr_Varnock_Nav_Skip.cpp
  bbm/skip/BBMgr_Pellivar_Nav_Skip.cpp
  bbm/skip/BBMgr_ReadBack.cpp
  bbm/skip/BBMgr_Skip_Monahans_ECC.cpp
  bbm/skip/BBMgr_Skip_With_ReedSolomonECC.cpp
  bbm/skip/BBMgr_Skip_BCH24EC.cpp
  bbm/skip/BBMgr_Skip_with_Check_image_ECC.cpp
  bbm/skip/YtBbtTables.cpp
  bbm/skip/BBMgr_Skip_OstravelOne.cpp
  bbm/skip/BBMgr_Skip_YT_BBT.cpp
  bbm/skip/BBMgr_Skip_BBT.cpp
  bbm/skip/BBMgr_Skip_Nalvey.cpp
  bbm/skip/BBMgr_Skip_HCC_EFFS.cpp
  bbm/skip/BBMgr_UDX_KITV5C.cpp
)
