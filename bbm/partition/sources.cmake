# Partition schemes: the partition core, the QMP family with its v2.1 and
# copied variants, the generic and SMP families.
list(APPEND BBM_INCLUDE_DIRS bbm/partition)
list(APPEND MODULE_SOURCES
  bbm/partition/BBMgr_Qualcomm.cpp
  bbm/partition/PartitionCore.cpp
  bbm/partition/PartitionCoreChecks.cpp
  bbm/partition/PartitionMarks.cpp
  bbm/partition/BBMgr_QualcommMPF.cpp
  bbm/partition/BBMgr_GenericMPF.cpp
  bbm/partition/BBMgr_X-Loader_Skip.cpp
  bbm/partition/BBMgr_NFC_ECC_Multiple_Partition.cpp
  bbm/partition/SkipPartitionScheme.cpp
  bbm/partition/BBMgr_Skip_Partition.cpp
  bbm/partition/BBMgr_Skip_Partition_OMAP_boot.cpp
  bbm/partition/BBMgr_Skip_Partition_NO_OMAP_boot.cpp
  bbm/partition/BBMgr_Skip_Partition_V21.cpp
  bbm/partition/Qmp21Scheme.cpp
  bbm/partition/BBMgr_QualcommMPF_21.cpp
  bbm/partition/BBMgr_QualcommMPF_21_Enhance.cpp
  bbm/partition/BBMgr_QMPwithSpecialBBM.cpp
  bbm/partition/BBMgr_QMPBRCMECC.cpp
  bbm/partition/QmpCopyScheme.cpp
  bbm/partition/BBMgr_Marvell.cpp
  bbm/partition/BBMgr_InfinionMPF.cpp
  bbm/partition/BBMgr_SkipMPF_MLC.cpp
  bbm/partition/BBMgr_DunstowMPF.cpp
  bbm/partition/BBMgr_DunstowMPF_V2.cpp
  bbm/partition/BBMgr_RZ550_Broadcom.cpp
  bbm/partition/BBMgr_Skip_MPF_OMAP.cpp
  bbm/partition/BBMgr_ZR_V780_04.cpp
  bbm/partition/BBMgr_Skip_MixedECC.cpp
  bbm/partition/BBMgr_MPF_IECC.cpp
  bbm/partition/BBMgr_MPF_Uboot.cpp
  bbm/partition/BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp
  bbm/partition/BBMgr_GMPF_NFC_IMX27_BBT.cpp
  bbm/partition/MbbsPartitionBase.cpp
  bbm/partition/BBMgr_MBBS_MPF.cpp
  bbm/partition/BBMgr_MBBS_MPF_BCH4.cpp
  bbm/partition/BBMgr_Skip_YT_BBT_MPF.cpp
  # Schemes with boot areas and pages of their own.
  bbm/partition/QualcommEfsBase.cpp
  bbm/partition/BBMgr_QualcommEFS.cpp
  bbm/partition/BBMgr_Qualcomm6280EFS.cpp
  bbm/partition/BBMgr_QualcommSkipEFS.cpp
  bbm/partition/BBMgr_Ostravel_MultiPartition.cpp
  bbm/partition/MixedStyleMapPage.cpp
  bbm/partition/BBMgr_MixedStyleMPF.cpp
  bbm/partition/BBMgr_CorvithSkipType.cpp
  bbm/partition/BBMgr_Skip_Partition_Table.cpp
  bbm/partition/BBMgr_Skip_MPF_GMRV.cpp
  bbm/partition/BBMgr_Skip_ECC_BL.cpp
)
