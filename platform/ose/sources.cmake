list(APPEND PLATFORM_SOURCES
  platform/ose/Ose.cpp
)
