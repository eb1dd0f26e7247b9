list(APPEND MODULE_SOURCES
  bbm/BadBlockMgr.cpp
  bbm/BadBlockMgrServices.cpp
  bbm/BBSchemeRegistry.cpp
  bbm/BBMgr_None.cpp
  bbm/BBMgr_Skip.cpp
)
