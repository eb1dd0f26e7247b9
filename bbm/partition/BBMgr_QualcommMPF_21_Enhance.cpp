// "QMP v2.1 Enhance": a second registration of the v2.1 scheme.
#include "BBMgr_QualcommMPF_21.h"
#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_QualcommMPF_21, BBMgr_QualcommMPF_21_Enhance, 119, 0x10A, "QMP v2.1 Enhance")
