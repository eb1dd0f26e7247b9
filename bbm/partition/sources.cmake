# Partition schemes: the partition core, the QMP, generic and SMP families.
list(APPEND BBM_INCLUDE_DIRS bbm/partition)
list(APPEND MODULE_SOURCES
  bbm/partition/PartitionCore.cpp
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
