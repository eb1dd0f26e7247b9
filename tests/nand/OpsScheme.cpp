/*
 * Lays test-set answers over the plain skip scheme: the page getters let the base class fill in
 * its pointers first and then null some of them. The settings sit in one object shared by all
 * scheme instances and read on each call, so a test can change them through OpsConfig at any time,
 * and they last until ResetOpsScheme restores the defaults. A static initialiser registers Query,
 * which hands out the scheme's name, ID and constructor.
 */
#include "OpsScheme.h"

namespace enginetest {

namespace {

OpsSchemeConfig g_config;

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** out)
{
    switch (code) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Engine operations test scheme"); return true;
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kOpsSchemeId)); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\OpsScheme"); return true;
    case BadBlockMgr::BBQ_CONSTRUCT: *out = reinterpret_cast<void*>(&OpsScheme::Construct); return true;
    }
    return false;
}

const int g_registered = BadBlockMgr::AddBBScheme(&Query);

}  // namespace

OpsSchemeConfig& OpsConfig() { return g_config; }

void ResetOpsScheme()
{
    (void)g_registered;
    g_config = OpsSchemeConfig{};
}

int OpsScheme::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                           ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet()) {
        // A pre-programmed block beyond the image: the engine's own window
        // over one block of page data.
        mode = DATA_MODE_SHARED;
        // The block number plays no part in the offset: page 3 comes from three pages past
        // beg_data_p on every socket.
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = window.beg_data_p + page * m_page_sz_bytes;
        return 0;
    }
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (g_config.pagesWithoutData.count(page))
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    if (g_config.perSocket) {
        mode = DATA_MODE_PER_SOCKET;
        const auto own = g_config.pageLanes.find(page);
        // A pageLanes entry replaces dataLanes for its page: with {4, 0x5}, page 4 keeps its data
        // on lanes 0 and 2 and is nulled on 1 and 3.
        const unsigned lanes = own != g_config.pageLanes.end() ? own->second : g_config.dataLanes;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            if (!((lanes >> i) & 1)) data[i] = nullptr;
    }
    return r;
}

unsigned char* OpsScheme::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                          ImagePageInfo& window)
{
    BBMgr_Skip::PageDataGetRead(block, page, dest, window);
    if (g_config.pagesNotRead.count(page)) dest = nullptr;
    return dest;
}

unsigned long OpsScheme::NumWordsReadPerPageGet(unsigned long block, unsigned long page)
{
    return BBMgr_Skip::NumWordsReadPerPageGet(block, page) + g_config.readWordsExtra;
}

std::uint32_t OpsScheme::GetPreProgBlock(unsigned long index, unsigned long* aux)
{
    // An index past the list throws from at().
    const OpsPreProgEntry& e = g_config.preProg.at(index);
    if (e.namesPhysical)
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) aux[i] = e.physical[static_cast<std::size_t>(i)];
    return static_cast<std::uint32_t>(e.block);
}

}  // namespace enginetest
