// "Skip_MX51": the i.MX51 boot layout (ImxBootSkip.h) on this part's pages
// of 4096 + 224 bytes. The table is four pages; besides the block numbers a
// few header words are set per lane and the first two chunks get the
// i.MX51 NFC BCH-8 code. Page 0 of the block the table's last record names
// carries the lane's bad-block list (the "BADT" page).
#pragma once
#include "ImxBootSkip.h"

class BBMgr_Skip_MX51 : public ImxBootSkipBase {
public:
    static constexpr ImxBootLayout kLayout = {"bbm\\BBMgr_Skip_MX51", "Skip_MX51", 4096, 224, 4,
                                              boottable::kSpare26, false};

    // The fourteen constructor arguments of BadBlockMgr, passed on; then
    // the page shape traced and "Bad Block Marker Offset" read.
    template <class... Args>
    explicit BBMgr_Skip_MX51(Args... args) : ImxBootSkipBase(kLayout, args...)
    {
        ReadSettings();
    }
    ~BBMgr_Skip_MX51() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MX51>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

    static constexpr std::uint32_t kMarkEntries = 200;

protected:
    void OnWrongSignature() override;
    void PatchLaneTable(int lane, std::uint8_t* copy) override;

private:
    void ReadSettings();
    void FindBadBlockPage();
    void MakeMarkArray();
    // The lane's "BADT" page built in its buffer from the image page; false
    // when a report of a wrong signature left no socket.
    bool BuildBadBlockPage(int lane, const unsigned char* image);

    unsigned short* m_special_bbmark = nullptr;
    bool m_has_bbt_block = false;
    std::uint32_t m_bbt_block = 0;
    unsigned char* m_lane_buf[MAX_SOCKET_NUM] = {};
    // A wrong "BADT" signature is reported once per lane and set of devices.
    bool m_bbt_reported[MAX_SOCKET_NUM] = {};
};
