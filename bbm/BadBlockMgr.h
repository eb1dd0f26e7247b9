// The abstract bad-block-management scheme. The engine holds one scheme
// object per job and talks to it only through the virtual operations below
// (their order is the slot order the engine was built against). The base
// keeps the device geometry, the host interface and one bad-block list per
// socket lane, and gives every operation but three a default, so a scheme
// overrides only where it differs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "FlashAlg64.h"
#include "ProgAPI.h"
#include "SkipRule.h"

class BadBlockMgr {
public:
    static constexpr int MAX_SOCKET_NUM = 4;

    // What every scheme constructor receives, in this order. Values 9 to 13
    // are the low words of the engine's multi-die values, 0 on a single die.
    struct BB_SCHEME_PARAMS {
        std::uint32_t dev_blocks;
        std::uint32_t img_blocks;
        std::uint32_t pages_per_blk;
        std::uint32_t blk_bad_max;
        std::uint32_t page_size;     // main-area words per page
        std::uint32_t spare_size;    // spare-area words per page
        FlashProgAPI* flashapi_p;
        std::uint32_t dev_word_bits; // 8 or 16
        std::uint32_t die_start_addr;
        std::uint32_t die_img_start_addr;
        std::uint32_t die_end_addr;
        std::uint32_t die_img_end_addr;
        std::uint32_t dev_max_img_size;   // 0: no such limit
    };

    using BB_LIST_ENTRY = ::BB_LIST_ENTRY;

    enum DATA_MODE_E : int {
        DATA_MODE_SHARED = 0,       // one page image for all sockets (pointer 0)
        DATA_MODE_PER_SOCKET = 1,   // one pointer per socket; null: no data
    };

    enum BB_SUPPORT_QUERY_E : int {
        BBQ_SCHEME_NAME = 0,
        BBQ_UNIQUE_ID = 1,
        BBQ_FILE_NAME = 2,
        BBQ_CONSTRUCT = 3,
    };

    enum ALIGNED_BUF_E : int { ALIGNED_BUF_POOL = 1 };

    enum BBMARK_STYLE_E : int {
        BBMARK_DEFAULT = 0,     // the engine scans the factory marks
        BBMARK_PAGECHECK = 1,   // the scheme names pages to compare
        BBMARK_TABLE = 2,       // the scheme names table pages and reads them
    };

    using QueryFn = bool (*)(BB_SUPPORT_QUERY_E, void**);
    using FactoryFn = BadBlockMgr* (*)(BB_SCHEME_PARAMS*);

    BadBlockMgr(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                unsigned long die_img_start_addr, unsigned long die_end_addr,
                unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                unsigned long bb_mark_offset);

    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // Scheme objects live in the module pool (an exhausted pool raises 31);
    // a constructor that raises gives its block back.
    static void* operator new(std::size_t size, ALIGNED_BUF_E tag);
    static void operator delete(void* p, ALIGNED_BUF_E tag) noexcept;
    // A plain delete also returns the block to the pool; DeleteObj is the
    // way the engine and composite schemes use.
    static void operator delete(void* p) noexcept;
    void DeleteObj();

    // ---- virtual operations, in slot order ----
    virtual void Initialize();
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical) = 0;
    virtual std::uint32_t NumBlocksProgGet() = 0;
    virtual std::uint32_t NumBlocksReadGet() = 0;
    virtual unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page);
    virtual unsigned long NumWordsReadPerPageGet(unsigned long block, unsigned long page);
    virtual int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                            unsigned char** data, ImagePageInfo& window);
    virtual unsigned char* PageDataGetRead(unsigned long block, unsigned long page,
                                           unsigned char*& dest, ImagePageInfo& window);
    virtual int ReportBadBlock(unsigned short socket_mask, unsigned long block);
    virtual int ReportBackBadBlock(unsigned char* table);
    virtual void NewDevicesNotify();
    virtual bool BadBlocksReadNotify();
    virtual void NewImageDataNotify();
    virtual std::uint32_t GetBadBlockMarkOffset();
    virtual void PostBadBlockInfo();
    virtual int GetBlocksToMarkBad(int* mode, unsigned long** blocks, unsigned char* table, int* count);
    virtual void CleanUpGetBlocksToMarkBad(int* mode, unsigned long** blocks);
    virtual int FillBadBlocksWithZeros();
    virtual int EraseBadBlockBeforeFillWithZeros();
    virtual bool HasSpecialBBmark();
    virtual unsigned short* GetSpecialBBmark();
    virtual int GetNumBlocksPreProg();
    virtual std::uint32_t GetPreProgBlock(unsigned long index, unsigned long* aux);
    virtual void BlockNumTranslate_Skip(unsigned long logical, unsigned long* physical,
                                        unsigned long start);
    virtual void BBMgr_SwapEndian(unsigned char* src, unsigned long count, unsigned char* dst,
                                  unsigned char bits);
    virtual bool BBMDisturbBlankCheck();
    // src: device words as the table pass delivers them, 16-bit values in
    // host order; dst: the page's bytes (8-bit part: one per word; 16-bit:
    // high byte first).
    virtual void BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, unsigned long count,
                                    unsigned char bits);
    virtual BBMARK_STYLE_E BB_QueryStyle();
    virtual int BB_InitialHandleBBMark();
    virtual int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected,
                                 unsigned short* mask);
    virtual std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result);
    virtual int BB_MarkGetNumPages(int block);
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    // data[lane]: the page's words, each read by value (an 8-bit part's
    // byte in the low half; the undriven high half means nothing).
    virtual int BB_TableAnalyzeResult(int index, unsigned short** data);
    virtual int BB_TableGetNumPages();
    virtual bool BB_GetBadBlockInfo(unsigned char* table);
    virtual std::uint32_t GetPIValue(unsigned long* value, unsigned long index);
    virtual bool QueryExpOnChipECCState(int block);
    virtual bool NeedBBMStyleErase();
    virtual int ErrorBitsAllowedPerSector(int block);
    virtual int TotallyErrorBitsAllowedInBlock(int block);
    virtual ~BadBlockMgr();

    // ---- services for schemes ----
    bool SFValueGetPrivate(const char* name, unsigned long* value, unsigned short line,
                           const char* file);
    static unsigned long SocketNumChange(unsigned long n);
    void MgrLogMsg(char* line, int length);
    unsigned long UserDataSizeCheck(unsigned long max);
    unsigned long GetBadBlockTable(unsigned long socket, unsigned long** table);

    // ---- registry (BBSchemeRegistry.cpp) ----
    static int AddBBScheme(QueryFn query);
    static int GetAllBBSchemes();
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, char* name);
    static bool GetBBSchemeCallBack(int id, QueryFn* query);
    static bool BBSchemeGetName(QueryFn query, const char** name);
    static bool BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** scheme);

    // The factory every scheme class's static Construct is: the object from
    // the pool, built from the parameters with mark offset 0.
    template <class T>
    static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p)
    {
        return new (ALIGNED_BUF_POOL)
            T(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
              p->spare_size, p->flashapi_p, static_cast<unsigned char>(p->dev_word_bits),
              p->die_start_addr, p->die_img_start_addr, p->die_end_addr, p->die_img_end_addr,
              p->dev_max_img_size, 0);
    }

    // Setting names shared by several schemes.
    static const char* const m_spec_func_RBA_start;
    static const char* const m_spec_func_RBA_size;
    static const char* const m_spec_func_UBA_start;
    static const char* const m_spec_func_BB_type;
    static const char* const m_spec_func_spare_area_type;
    static const char* const m_spec_func_needed_good_blk_start;
    static const char* const m_spec_func_needed_good_blk_size;
    static const char* const ErrMsgQueryBBScheme;
    static const char* const ErrMsgConBBScheme;

protected:
    // Raises a job error through the host (the service object when there is
    // no host interface); never returns.
    [[noreturn]] void Raise(int code, int line, const char* text) const;
    // The listed entries of a lane that really lie inside its list.
    std::uint32_t ListedInList(int lane) const;
    // The checks after detection: per lane, more bad blocks listed than the
    // maximum, a bad block 0 (unless block0MayBeBad) or a bad block in the
    // required good area fails the socket with its job-log line. True when
    // no socket is left.
    bool CheckDetectedBadBlocks(bool block0MayBeBad);
    // Posts `text` to the job log and fails lane `lane` for a read; true
    // when the host answered that no socket is left.
    bool ReportLane(int lane, const char* text);
    // The lanes still in the job (bit i = lane i), from the service object,
    // which is set up first when it is not yet.
    static unsigned ActiveLaneMask();
    // A page the table pass read (device words), as the scheme wrote its
    // bytes: m_page_sz_bytes into dst, in device byte order.
    void TablePageBytes(unsigned char* dst, unsigned short* words);

    std::uint32_t m_dev_blocks;
    std::uint32_t m_img_blocks;
    std::uint32_t m_die_start_addr;
    std::uint32_t m_die_img_start_addr;
    std::uint32_t m_dev_max_img_size;
    std::uint32_t m_die_end_addr;
    std::uint32_t m_die_img_end_addr;
    std::uint32_t m_pages_per_blk;
    std::uint32_t m_page_size;
    std::uint32_t m_mainarea_words;
    std::uint32_t m_spare_size;
    std::uint32_t m_full_page_size;
    std::uint32_t m_mainarea_sz_bytes;
    std::uint32_t m_spare_sz_bytes;
    std::uint32_t m_phys_page_sz_bytes;
    std::uint32_t m_page_sz_bytes;
    std::uint32_t m_dev_word_size;
    std::uint32_t m_dev_word_bits;
    std::uint32_t m_prog_spare_area;
    std::uint32_t m_blk_bad_max;
    std::uint32_t m_needed_good_blk_start;
    std::uint32_t m_needed_good_blk_size;
    bool m_initialized;
    FlashProgAPI* m_flashapi_p;
    BB_LIST_ENTRY* m_bad_blk_list[MAX_SOCKET_NUM];
    unsigned long* m_bad_blk_table;   // scratch for GetBadBlockTable
    std::uint32_t m_bad_blk_listed[MAX_SOCKET_NUM];
    std::uint32_t m_bad_blk_found[MAX_SOCKET_NUM];
    std::uint32_t m_bad_blk_mark_offset;
    std::uint32_t m_post_info_count;

private:
    void FreeLists();
    // Entries each list was allocated with (m_blk_bad_max + 1 at Initialize).
    std::uint32_t m_list_capacity = 0;
};
