#include "BBMgr_Skip_with_Check_image_ECC.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_with_Check_image_ECC, 111, 0xFE, "Skip with Check image ECC")

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC()
{
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(unsigned long logical, unsigned long* physical,
                                                        unsigned long start)
{
    if (logical == 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = 0;
        return;
    }
    // A bad block 0 still counts as a skipped block for the others.
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
}

bool BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return true; }

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify()
{
    bool noneLeft = false;
    const std::uint64_t goodEnd = static_cast<std::uint64_t>(m_needed_good_blk_start) + m_needed_good_blk_size;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int skt = static_cast<int>(SocketNumChange(i + 1));
        char text[96];
        text[0] = '\0';
        if (m_bad_blk_listed[i] > m_blk_bad_max) {
            std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%lu blocks", skt,
                          static_cast<unsigned long>(m_bad_blk_listed[i]) + 1);
            m_bad_blk_listed[i] = m_blk_bad_max;
        } else {
            const std::uint32_t listed = ListedInList(i);
            for (std::uint32_t k = 0; k < listed; ++k) {
                const std::uint32_t b = m_bad_blk_list[i][k].bad_blk;
                if (b == 0) continue;
                if (m_needed_good_blk_start <= b && b < goodEnd) {
                    std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", skt);
                    break;
                }
            }
        }
        if (text[0] == '\0') continue;
        m_flashapi_p->EvtLogPost(text);
        if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << i), 0, 1) == 0)
            noneLeft = true;
    }
    return noneLeft;
}
