#include "BBMgr_NFC_ECC_Multiple_Partition.h"

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SpecialMark.h"

static const char* const kSrc = "bbm\\BBMgr_NFC_ECC_Multiple_Partition";

BB_SCHEME_REGISTER_UNIT(BBMgr_NFC_ECC_Multiple_Parition, BBMgr_NFC_ECC_Multiple_Partition, 37, 0x81, "NFC MPF")

void BBMgr_NFC_ECC_Multiple_Parition::BuildNfcMarks()
{
    const unsigned short mark = partitionmarks::FactoryMarkCode(m_flashapi_p, m_dev_word_size, kSrc);
    for (auto& code : m_pwNfcSpecialBBmark) code = specialmark::kNoMark;
    m_pwNfcSpecialBBmark[0] = mark;
    if (m_dev_word_size == 1) {
        m_pwNfcSpecialBBmark[kNfcMarkByte] = mark;
        m_pwNfcSpecialBBmark[kNfcMarkByte + 1] = specialmark::kEnd;
    } else {
        m_pwNfcSpecialBBmark[5] = mark;
        m_pwNfcSpecialBBmark[6] = specialmark::kEnd;
    }
}

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_pwNfcSpecialBBmark; }
