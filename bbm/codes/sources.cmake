list(APPEND MODULE_SOURCES
  bbm/codes/Gf.cpp
  bbm/codes/Hamming.cpp
  bbm/codes/PcbCodes.cpp
  bbm/codes/GenMCode.cpp
  bbm/codes/Parity53.cpp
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
)
