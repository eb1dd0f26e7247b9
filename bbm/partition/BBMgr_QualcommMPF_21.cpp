#include "BBMgr_QualcommMPF_21.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_QualcommMPF_21, 25, 0x73, "Qualcomm Multiple Partition v2.1")

const Qmp21Style BBMgr_QualcommMPF_21::kStyle = {"BBMgr_QualcommMPF_21", "bbm\\BBMgr_QualcommMPF_21", false, true};
