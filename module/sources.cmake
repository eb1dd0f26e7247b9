list(APPEND MODULE_SOURCES
  module/LM_Phapi.cpp
  module/FlashAlg.cpp
  module/LmAlgMain.cpp
  module/ModuleBlocks.cpp
  module/TOS_TC58NVG2S0FTA00_TSOP-48_K412.cpp
)
