list(APPEND PLATFORM_SOURCES
  platform/host/SimHost.cpp
  platform/host/ModuleRunner.cpp
  platform/host/DeviceDefs.cpp
)
