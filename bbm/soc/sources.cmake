# SoC and controller schemes: the Monahans relocation family and "Boot Rom".
list(APPEND BBM_INCLUDE_DIRS bbm/soc)
list(APPEND MODULE_SOURCES
  bbm/soc/MonahansRelocation.cpp
  bbm/soc/MonahansTableCodes.cpp
  bbm/soc/BBMgr_Monahans.cpp
  bbm/soc/BBMgr_Monahans_with_BCH_ECC.cpp
  bbm/soc/BBMgr_Monahans_AtmelECC.cpp
  bbm/soc/BBMgr_Monahans_InternalECC.cpp
  bbm/soc/BBMgr_Monahans_InternalECC_V2.cpp
  bbm/soc/BBMgr_BootRom.cpp
  bbm/soc/BBMgr_Monahans_FX41_MIX.cpp
)
# The i.MX multi-partition schemes with the NFC flash bad-block table.
list(APPEND MODULE_SOURCES
  bbm/soc/ImxMpfBbt.cpp
  bbm/soc/ImxMpfBbtTables.cpp
  bbm/soc/BBMgr_GMPF_NFC_IMX35_BBT.cpp
  bbm/soc/BBMgr_GMPF_NFC_IMX25_BBT.cpp
  bbm/soc/BBMgr_MPF_MECC.cpp
  bbm/soc/BBMgr_NFC_GMPF_LinBBT.cpp
)
# The i.MX51 skip layout for 2 KB pages with the flash bad-block table.
list(APPEND MODULE_SOURCES
  bbm/soc/BBMgr_Skip_iMX51_2Kpage.cpp
)
# The i.MX31/i.MX51 skip layouts with the boot table in the top blocks.
list(APPEND MODULE_SOURCES
  bbm/soc/ImxBootSkip.cpp
  bbm/soc/BBMgr_Skip_MX31.cpp
  bbm/soc/BBMgr_Skip_MX51.cpp
)
# The Icera boot layouts.
list(APPEND MODULE_SOURCES
  bbm/soc/IceraBootBase.cpp
  bbm/soc/IceraBootDetect.cpp
  bbm/soc/BBMgr_ICERA.cpp
  bbm/soc/BBMgr_ICERA_4bitECC.cpp
)
