# MTK schemes: the code and file-system layouts with their spare codes.
list(APPEND BBM_INCLUDE_DIRS bbm/mtk)
list(APPEND MODULE_SOURCES
  bbm/mtk/MtkSchemeBase.cpp
  bbm/mtk/MtkBlockMap.cpp
  bbm/mtk/MtkPages.cpp
  bbm/mtk/BBMgr_MTK.cpp
  bbm/mtk/BBMgr_MTK_FDM45.cpp
  bbm/mtk/BBMgr_MTK_QXW.cpp
  bbm/mtk/BBMgr_MTK_MTD_MP.cpp
  bbm/mtk/BBMgr_MTK_Android_NAND_6516.cpp
  bbm/mtk/RjdSchemeBase.cpp
  bbm/mtk/RjdBlockMap.cpp
  bbm/mtk/RjdFmd5Map.cpp
  bbm/mtk/RjdPages.cpp
  bbm/mtk/BBMgr_MTK_RJD.cpp
  bbm/mtk/BBMgr_MTK_RJD_V306.cpp
)
# The V310 layout: everything from the IM file.
list(APPEND MODULE_SOURCES
  bbm/mtk/BBMgr_MTK_RJD_V310.cpp
  bbm/mtk/RjdV310Map.cpp
  bbm/mtk/RjdV310Pages.cpp
)
