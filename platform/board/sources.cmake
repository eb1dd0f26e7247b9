list(APPEND PLATFORM_SOURCES
  platform/board/SimBus.cpp
  platform/board/BasicBoard.cpp
)
