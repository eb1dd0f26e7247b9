list(APPEND MODULE_SOURCES
  module/LM_Phapi.cpp
  module/FlashAlg.cpp
  module/LmAlgMain.cpp
  module/ModuleBlocks.cpp
  module/TOS_TC58NVG2S0FTA00_TSOP-48_K412.cpp
)
# The signature block's section must follow the configuration block's in the
# image: keep this unit's definitions in source order (an optimising build
# may otherwise emit the two sections the other way round).
set_source_files_properties(module/ModuleBlocks.cpp PROPERTIES COMPILE_OPTIONS -fno-toplevel-reorder)
