list(APPEND MODULE_SOURCES
  bbm/codes/Gf.cpp
  bbm/codes/Hamming.cpp
  bbm/codes/PcbCodes.cpp
  bbm/codes/BitAddressCodes.cpp
  bbm/codes/Crc.cpp
  bbm/codes/Bch.cpp
  bbm/codes/BchCatalogue.cpp
  bbm/codes/BchCodes.cpp
  bbm/codes/ReedSolomon.cpp
  bbm/codes/RsCatalogue.cpp
  bbm/codes/RsCodes.cpp
  bbm/codes/CellTable.cpp
  bbm/codes/MtkCodes.cpp
  bbm/codes/MtkBch.cpp
  bbm/codes/ChunkParity.cpp
  bbm/codes/FlashFxCodes.cpp
)
