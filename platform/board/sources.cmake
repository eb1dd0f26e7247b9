list(APPEND PLATFORM_SOURCES
  platform/board/SimBus.cpp
  platform/board/SimBoard.cpp
  platform/board/FpgaModel.cpp
  platform/board/NandDevice.cpp
  platform/board/NandPageStore.cpp
  platform/board/FpgaBram.cpp
  platform/board/FpgaStateMachine.cpp
  platform/board/MassStorageEngine.cpp
  platform/board/FpgaEngines.cpp
)
