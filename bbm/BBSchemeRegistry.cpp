// The scheme registry and the choice of the job's scheme by setting.
#include "BBSchemeRegistry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ExcErrorMsg.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBSchemeRegistry";

namespace {
constinit BBSchemeRegistry g_registry;

unsigned long SlotValue(void* slot) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(slot)); }
}  // namespace

BBSchemeRegistry& BBSchemeRegistry::Global() { return g_registry; }

bool BBSchemeQueryId(BadBlockMgr::QueryFn query, unsigned long* id)
{
    void* slot = nullptr;
    if (!query || !query(BadBlockMgr::BBQ_UNIQUE_ID, &slot)) return false;
    *id = SlotValue(slot);
    return true;
}

int BBSchemeRegistry::Add(QueryFn query, std::uint32_t position)
{
    if (iNumBBQEntries >= MAX_ENTRIES) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        ++m_refused;
        return -1;
    }
    if (!query) {
        dbgprintf("BadBlockMgr::AddBBScheme: no query function\n");
        ++m_refused;
        return -1;
    }
    unsigned long id = 0;
    const bool hasId = BBSchemeQueryId(query, &id);
    int at = iNumBBQEntries;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        if (position != POSITION_LAST && m_positions[i] == position) {
            dbgprintf("BadBlockMgr::AddBBScheme: catalogue position %u registered twice\n",
                      static_cast<unsigned>(position));
            ++m_refused;
            return -1;
        }
        unsigned long other = 0;
        if (hasId && BBSchemeQueryId(BBQ_Ptrs[i], &other) && other == id) {
            dbgprintf("BadBlockMgr::AddBBScheme: ID=0x%lX registered twice\n", id);
            ++m_refused;
            return -1;
        }
        if (at == iNumBBQEntries && m_positions[i] > position) at = i;
    }
    for (int i = iNumBBQEntries; i > at; --i) {
        BBQ_Ptrs[i] = BBQ_Ptrs[i - 1];
        m_positions[i] = m_positions[i - 1];
    }
    BBQ_Ptrs[at] = query;
    m_positions[at] = position;
    return ++iNumBBQEntries;
}

BBSchemeRegistry::QueryFn BBSchemeRegistry::Find(unsigned long id) const
{
    for (int i = 0; i < iNumBBQEntries; ++i) {
        unsigned long other = 0;
        if (BBSchemeQueryId(BBQ_Ptrs[i], &other) && other == id) return BBQ_Ptrs[i];
    }
    return nullptr;
}

int BBSchemeRegistry::Trace() const
{
    constexpr std::size_t kTextSize = 2048;
    constexpr std::size_t kFlushAt = 1024;
    std::string text = "Registered Bad Blocking schemes are:\n";
    text.reserve(kTextSize);
    for (int i = 0; i < iNumBBQEntries; ++i) {
        const QueryFn query = BBQ_Ptrs[i];
        if (!query) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: fpQuery!=NULL");
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        void* factory = nullptr;
        const bool ok = query(BadBlockMgr::BBQ_SCHEME_NAME, &name) && query(BadBlockMgr::BBQ_UNIQUE_ID, &id) &&
                        query(BadBlockMgr::BBQ_FILE_NAME, &file) && query(BadBlockMgr::BBQ_CONSTRUCT, &factory);
        if (ok) {
            char line[256];
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2lX  FileName=%-20s\n",
                          name ? static_cast<const char*>(name) : "", SlotValue(id),
                          file ? static_cast<const char*>(file) : "");
            text += line;
        } else {
            text += "Error querying BadBlocking Scheme\n";
        }
        if (text.size() >= kFlushAt) {
            dbgprintf("%s", text.c_str());
            text.clear();
        }
    }
    if (!text.empty()) dbgprintf("%s", text.c_str());
    return iNumBBQEntries;
}

int BadBlockMgr::AddBBScheme(QueryFn query) { return g_registry.Add(query, BBSchemeRegistry::POSITION_LAST); }

int BadBlockMgr::GetAllBBSchemes() { return g_registry.Trace(); }

bool BadBlockMgr::GetBBSchemeCallBack(int id, QueryFn* query)
{
    if (!query) return false;
    *query = g_registry.Find(static_cast<unsigned long>(static_cast<unsigned>(id)));
    return *query != nullptr;
}

bool BadBlockMgr::BBSchemeGetName(QueryFn query, const char** name)
{
    if (!name) return false;
    *name = nullptr;
    if (!query) return false;
    void* slot = nullptr;
    const bool ok = query(BBQ_SCHEME_NAME, &slot);
    *name = static_cast<const char*>(slot);
    return ok && *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** scheme)
{
    if (!query || !scheme) return false;
    void* slot = nullptr;
    if (!query(BBQ_CONSTRUCT, &slot) || !slot) return false;
    *scheme = reinterpret_cast<FactoryFn>(slot)(params);
    return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, char* name)
{
    if (!params || !params->flashapi_p) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: params->flashapi_p != NULL");
    FlashProgAPI* api = params->flashapi_p;

    char setting[100] = "Bad block handling type";
    if (name) {
        std::strncpy(setting, name, sizeof setting - 1);
        setting[sizeof setting - 1] = '\0';
    }

    unsigned long value = 0;
    if (!api->SettingValueGet(setting, &value)) {
        char text[160];
        std::snprintf(text, sizeof text, "Missing parameter: %s", setting);
        api->ExceptionThrow(553, __LINE__, kSrc, text);
    }

    const QueryFn chosen = g_registry.Find(value);
    if (!chosen) {
        // Fixed formats: the setting name is data, never part of a format.
        char text[160];
        std::snprintf(text, sizeof text, "Unsupported %s ID=0x%2lX", setting, value);
        api->ExceptionThrow(553, __LINE__, kSrc, text);
    }

    void* slot = nullptr;
    if (!chosen(BBQ_SCHEME_NAME, &slot) || !slot) api->ExceptionThrow(553, __LINE__, kSrc, ErrMsgQueryBBScheme);
    const std::string line = std::string("Bad blocking scheme = ") + static_cast<const char*>(slot);
    api->EvtLogPost(line.c_str());

    slot = nullptr;
    if (!chosen(BBQ_CONSTRUCT, &slot) || !slot) api->ExceptionThrow(553, __LINE__, kSrc, ErrMsgConBBScheme);
    return reinterpret_cast<FactoryFn>(slot)(params);
}
