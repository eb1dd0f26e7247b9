// "Multi-Partition w NFC an BBT": up to 16 QMP partitions, each skip-mapped
// on its own, only their data blocks programmed (one commit); bad blocks
// are programmed with zeros. Page 0 of every block from T, the start of the
// last used partition (T = N when only partition 0 is used), carries the
// lane's own "Bbt0" table page (ImxNfcBbt.h, sector 0 only, Reed-Solomon
// code); no table is read back and there is no mirror.
//
// Logical blocks outside every partition translate to themselves, so that
// erase and read walks over the whole device stay inside it; nothing is
// read back from them.
#pragma once
#include "ImxPartitionScheme.h"

class BBMgr_NFC_GMPF_LinBBT : public ImxPartitionScheme {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::size_t kMarkEntries = 64;
    static const PartitionLayout kLayout;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_NFC_GMPF_LinBBT(Args... args)
        : ImxPartitionScheme(kLayout, "bbm\\BBMgr_NFC_GMPF_LinBBT", args...)
    {
        BuildMarks();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_NFC_GMPF_LinBBT>(params); }

    ~BBMgr_NFC_GMPF_LinBBT() override;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    using ImxPartitionScheme::BlockNumTranslate;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override { return 1; }
    bool HasSpecialBBmark() override { return true; }
    unsigned short* GetSpecialBBmark() override { return m_marks; }

private:
    void BuildMarks();
    void BuildTablePage(int lane);

    unsigned short m_marks[kMarkEntries] = {};
    unsigned char* m_pageBuf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_tableStart = 0;   // the first block whose page 0 carries the table (N: none)
};
