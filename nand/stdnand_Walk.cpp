#include "stdnand_Walk.h"

namespace nandwalk {

JobPath PathOf(StdNand& e, const ImagePageInfo* window)
{
    if ((e.GetDevParms()->dwAlgoFlags & FORCE_STD_MODE) || !e.m_nand_api_p->SpeedUpInstalled()) return JobPath::Cpu;
    // A page larger than a page-buffer half (a large-page part on an
    // accelerated FPGA below revision 4) would overrun the other half: the
    // processor moves such pages itself.
    if (!e.m_nand_api_p->SM_PageFits(static_cast<unsigned long>(e.m_PageWords) * (e.m_DataWidth / 8)))
        return JobPath::Cpu;
    if (window && e.IsSupported(AlgorithmTypes::ALG_SUPPORT_QS, nullptr) && window->img_kind == IMG_KIND_STREAM)
        return JobPath::Quickstride;
    return JobPath::StateMachine;
}

unsigned long WindowEnd(const ImagePageInfo& window, unsigned long limit)
{
    const unsigned long stop = static_cast<unsigned long>(window.first_block) + window.num_blocks;
    return stop < limit ? stop : limit;
}

int Run(StdNand& e, const BlockWalk& walk)
{
    FlashProgAPI* host = e.Host();
    const unsigned long offset = walk.hostOffset ? static_cast<unsigned long>(e.m_HostBlockOffset) : 0;
    const unsigned long dies = e.DieCount();
    int result = 0;
    for (unsigned long k = walk.first; k < walk.end && result == 0; ++k) {
        const bool selectFirst = walk.ask == Ask::SelectThenAbort;
        if (selectFirst && !host->BlockSelectGet(walk.map, k + offset)) continue;
        if (host->SystemEventCheck() != 0) return 1;
        if (walk.ask == Ask::AbortThenSelect && !host->BlockSelectGet(walk.map, k + offset)) continue;
        if (walk.begin && !walk.begin(k)) continue;

        unsigned long phys[StdNand::MAX_SOCKET_NUM];
        unsigned long dieBlocks[StdNand::MAX_SOCKET_NUM];
        unsigned long dieIndex[StdNand::MAX_SOCKET_NUM];
        e.BlockNumTranslate(k, phys, dieBlocks, dieIndex);
        if (walk.translated) walk.translated(k);
        for (unsigned long d = 0; d < dies && result == 0; ++d) {
            if (!e.CheckDieExist(d, dieIndex) || !e.SwitchToDie(d, dieIndex)) continue;
            result = walk.die(k, phys, dieBlocks);
        }
        if (walk.finish) walk.finish(k);
    }
    return result;
}

bool PageFetch(StdNand& e, ImagePageInfo& window, unsigned long block, unsigned long page, PageData& pd)
{
    pd = PageData{};
    pd.words = e.m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    e.m_bb_mgr_p->PageDataGet(block, page, pd.mode, pd.data, window);
    pd.lanes = e.CheckDutlife(pd.mode, const_cast<const unsigned char**>(pd.data));
    return pd.lanes != 0;
}

bool LanesKeep(StdNand& e, unsigned char lanes)
{
    if (lanes == 0xFF) return true;
    if (e.SetDutsState(lanes)) return true;
    e.SetDutsState(0xFF);
    return false;
}

void StatusCompareSet(StdNand& e)
{
    e.ComparePortSet(static_cast<unsigned short>(e.m_ReadyBitMask | 0x80));
    e.CompareMaskSet(static_cast<unsigned short>(~(e.m_ReadyBitMask | 0x81)));
}

int SmPageStatus(StdNand& e, unsigned long block, unsigned long page, SmBus bus)
{
    NANDHardwareAPI& api = *e.m_nand_api_p;
    api.SM_ResetSwitchMask();
    // From here the page is a program the processor collects.
    e.m_bProgInFlight = true;
    e.m_bProgInFlightSM = false;
    e.m_ProgInFlightBlock = block;
    e.m_ProgInFlightPage = page;
    const int result = e.ProgStatusCollect(false);
    api.SM_SetSwitchMask(bus.mux, bus.inputSel);
    return result;
}

}  // namespace nandwalk
