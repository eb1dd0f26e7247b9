// Device definition of the one part this module programs: the 4 Gbit NAND
// TC58NVG2S0FTA00 in TSOP-48 on socket adapter 412.
#pragma once
#include "DevParms.h"
#include "FlashAlg.h"

extern DEVPARMS TC58NVG2S0FTA00_DevParms;
extern DEVPINS TC58NVG2S0FTA00_DevPins;
extern DEVSECTORS TC58NVG2S0FTA00_DevSectors;
extern StdNandParamsPins TC58NVG2S0FTA00_NandParams;

// Builds the NAND engine for this part from the records above; null when
// the engine could not be created.
HXAlgorithm* AlgoCreate();
