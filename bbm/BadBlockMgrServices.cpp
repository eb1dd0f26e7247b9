// Services every scheme gets from BadBlockMgr: required settings, socket
// numbering, the bad-block report and the checks after detection, the
// default page lookup in the image window, the user-data size checks and
// the byte-order copies for tables and spare areas.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "ExcErrorMsg.h"
#include "LM_Phapi.h"
#include "PageBytes.h"

static const char* const kSrc = "bbm\\BadBlockMgrServices";

namespace {
// The host takes job-log lines of at most this many characters.
constexpr std::size_t kLogPiece = 85;

// Appends a formatted piece to a line held in a fixed buffer. The line is
// never an argument of its own format; false when the piece did not fit.
template <class... A>
bool Append(std::vector<char>& buf, const char* fmt, A... args)
{
    const std::size_t len = std::strlen(buf.data());
    const std::size_t room = buf.size() - len;
    const int n = std::snprintf(buf.data() + len, room, fmt, args...);
    if (n < 0 || static_cast<std::size_t>(n) >= room) {
        buf[len] = '\0';
        return false;
    }
    return true;
}
}  // namespace

bool BadBlockMgr::SFValueGetPrivate(const char* name, unsigned long* value, unsigned short line, const char* file)
{
    if (!m_flashapi_p->SettingValueGet(name, value)) {
        char text[160];
        std::snprintf(text, sizeof text, "Missing parameter: %s", name ? name : "");
        m_flashapi_p->ExceptionThrow(553, line, file, text);
    }
    return true;
}

unsigned long BadBlockMgr::SocketNumChange(unsigned long n) { return 5 - n; }

void BadBlockMgr::MgrLogMsg(char* line, int length)
{
    if (!line) return;
    std::size_t len = 0;
    while ((length <= 0 || len < static_cast<std::size_t>(length)) && line[len] != '\0') ++len;
    if (length <= 0 || len == 0 || len <= kLogPiece) {
        // A line without its terminator inside the buffer is posted as far
        // as the buffer goes.
        const std::string whole(line, len);
        m_flashapi_p->EvtLogPost(whole.c_str());
        return;
    }
    std::size_t pos = 0;
    while (pos < len) {
        std::size_t n = len - pos;
        if (n > kLogPiece) {
            n = kLogPiece;
            for (std::size_t i = kLogPiece; i > 0; --i) {
                if (line[pos + i - 1] == ',') {
                    n = i;
                    break;
                }
            }
        }
        const std::string piece(line + pos, n);
        m_flashapi_p->EvtLogPost(piece.c_str());
        pos += n;
    }
}

void BadBlockMgr::PostBadBlockInfo()
{
    ++m_post_info_count;
    std::uint32_t most = 0;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint32_t n = ListedInList(i);
        if (n > most) most = n;
    }
    const std::size_t bufLen = 8u * most + 60;
    const unsigned active = ActiveLaneMask();
    std::vector<char> msg(bufLen, '\0');
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        msg[0] = '\0';
        Append(msg, "Skt%d bad blocks= ", static_cast<int>(SocketNumChange(i + 1)));
        if (!(active & (1u << i))) {
            Append(msg, "<disabled> ");
        } else {
            Append(msg, "<%2d>", static_cast<int>(m_bad_blk_found[i]));
            if (m_bad_blk_found[i] > m_bad_blk_listed[i])
                Append(msg, " found(only %2d listed)", static_cast<int>(m_bad_blk_listed[i]));
        }
        const std::uint32_t listed = ListedInList(i);
        for (std::uint32_t k = 0; k < listed; ++k) {
            if (std::strlen(msg.data()) + 6 >= bufLen ||
                !Append(msg, " %lu,", static_cast<unsigned long>(m_bad_blk_list[i][k].bad_blk)))
                ExcErrorMsg(32, __LINE__, kSrc, "assert failed: strlen(msg)+6 < buf_len");
        }
        if (bufLen > kLogPiece)
            MgrLogMsg(msg.data(), static_cast<int>(bufLen));
        else
            m_flashapi_p->EvtLogPost(msg.data());
    }
}

bool BadBlockMgr::BadBlocksReadNotify() { return CheckDetectedBadBlocks(false); }

bool BadBlockMgr::CheckDetectedBadBlocks(bool block0MayBeBad)
{
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const int skt = static_cast<int>(SocketNumChange(i + 1));
        const std::uint32_t n = m_bad_blk_listed[i];
        char text[96];
        text[0] = '\0';
        if (n > m_blk_bad_max) {
            std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%lu blocks", skt,
                          static_cast<unsigned long>(n) + 1);
            m_bad_blk_listed[i] = m_blk_bad_max;
        } else if (n != 0) {
            const std::uint32_t listed = ListedInList(i);
            const std::uint64_t goodEnd =
                static_cast<std::uint64_t>(m_needed_good_blk_start) + m_needed_good_blk_size;
            for (std::uint32_t k = 0; k < listed; ++k) {
                const std::uint32_t b = m_bad_blk_list[i][k].bad_blk;
                if (b == 0) {
                    if (block0MayBeBad) continue;
                    std::snprintf(text, sizeof text, "Block 0 is bad on Skt%d", skt);
                    break;
                }
                if (m_needed_good_blk_start <= b && b < goodEnd) {
                    std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", skt);
                    break;
                }
            }
        }
        if (text[0] == '\0') continue;
        if (ReportLane(i, text)) noneLeft = true;
    }
    return noneLeft;
}

bool BadBlockMgr::ReportLane(int lane, const char* text)
{
    m_flashapi_p->EvtLogPost(text);
    return m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << lane), 0, 1) ==
           0;
}

int BadBlockMgr::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& window)
{
    mode = DATA_MODE_SHARED;
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const std::uint64_t imageSize = static_cast<std::uint64_t>(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
    const std::uint32_t progBlocks = NumBlocksProgGet();
    const std::uint32_t readBlocks = NumBlocksReadGet();
    const std::uint32_t blocks = progBlocks > readBlocks ? progBlocks : readBlocks;
    // The whole page must lie in the image and inside the window, at or
    // above its start as well as below its end; the page index inside the
    // block. A block equal to the larger of the two counts passes; the image
    // and window checks still hold it to real image bytes.
    if (offset >= imageSize || block > blocks || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    const std::uint64_t windowOffset = window.ImageOffset();
    if (offset < windowOffset) Raise(40, __LINE__, nullptr);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    if (!window.beg_data_p || window.last_data_p < base) Raise(40, __LINE__, nullptr);
    const std::uint64_t rel = offset - windowOffset;
    const std::uint64_t windowBytes = static_cast<std::uint64_t>(window.last_data_p - base) + 1;
    if (m_page_sz_bytes == 0 || rel >= windowBytes || m_page_sz_bytes > windowBytes - rel)
        Raise(40, __LINE__, nullptr);
    unsigned char* p = window.beg_data_p + static_cast<std::uintptr_t>(rel);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = p;
    return 0;
}

unsigned long BadBlockMgr::UserDataSizeCheck(unsigned long max)
{
    const char* text = m_flashapi_p->InfoStringGet(18);
    std::uint64_t size = 0;
    bool valid = text && *text;
    for (const char* c = text; valid && *c; ++c) {
        if (*c < '0' || *c > '9' || size > 0xFFFFFFFFull) {
            valid = false;
            break;
        }
        size = size * 10 + static_cast<unsigned>(*c - '0');
    }
    if (!valid || size > 0xFFFFFFFFull) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Invalid user data image size: %.40s", text ? text : "");
        Raise(553, __LINE__, msg);
    }

    const char* what = nullptr;
    std::uint64_t provided = 0;
    std::uint64_t limit = 0;
    if (m_dev_max_img_size == 0) {
        if (size > max) {
            what = "User data image size exceeds maximum available size";
            provided = size;
            limit = max;
        }
    } else if (size > m_dev_max_img_size) {
        what = "Whole user data image size exceeds whole maximum available size on the devic";
        provided = size;
        limit = m_dev_max_img_size;
    } else {
        const std::uint32_t room = m_die_end_addr - m_die_start_addr;
        const std::uint32_t image = m_die_img_end_addr - m_die_img_start_addr;
        if (image > room) {
            what = "User data image size for the Die exceeds maximum available size on the Die";
            provided = image;
            limit = room;
        } else if (room > max) {
            what = "User data image size exceeds maximum available size on the Die for the requirement of the "
                   "BadBlockScheme";
            provided = room;
            limit = max;
        }
    }
    if (what) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s (%llu bytes provided, %llu bytes max)", what,
                      static_cast<unsigned long long>(provided), static_cast<unsigned long long>(limit));
        Raise(41, __LINE__, msg);
    }
    return static_cast<unsigned long>(size);
}

unsigned long BadBlockMgr::GetBadBlockTable(unsigned long socket, unsigned long** table)
{
    if (!table) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: pBBTable != NULL");
    if (socket >= MAX_SOCKET_NUM) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: nDUT < MAX_SOCKET_NUM");
    if (!m_bad_blk_table) ExcErrorMsg(32, __LINE__, kSrc, "not intialized");
    const int lane = static_cast<int>(socket);
    std::memset(m_bad_blk_table, 0, m_list_capacity * sizeof(unsigned long));
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k) m_bad_blk_table[k] = m_bad_blk_list[lane][k].bad_blk;
    *table = m_bad_blk_table;
    return listed;
}

void BadBlockMgr::BBMgr_SwapEndian(unsigned char* src, unsigned long count, unsigned char* dst, unsigned char bits)
{
    if (!dst) dst = src;
    if (!src) Raise(553, __LINE__, "wrong parameters 1\n");
    if (bits == 0) bits = static_cast<unsigned char>(8 * m_dev_word_size);
    if (count == 0) count = m_page_sz_bytes;
    switch (bits) {
    case 8:
        if (dst != src) std::memmove(dst, src, count);
        return;
    case 16:
        if (count % 2) Raise(553, __LINE__, "wrong parameters A\n");
        if (dst != src) std::memmove(dst, src, count);
        for (unsigned long i = 0; i < count; i += 2) {
            const unsigned char t = dst[i];
            dst[i] = dst[i + 1];
            dst[i + 1] = t;
        }
        return;
    case 32:
        if (count % 4) Raise(553, __LINE__, "wrong parameters A\n");
        if (dst != src) std::memmove(dst, src, count);
        for (unsigned long i = 0; i < count; i += 4) {
            unsigned char t = dst[i];
            dst[i] = dst[i + 3];
            dst[i + 3] = t;
            t = dst[i + 1];
            dst[i + 1] = dst[i + 2];
            dst[i + 2] = t;
        }
        return;
    default:
        Raise(553, __LINE__, "wrong parameters 2\n");
    }
}

void BadBlockMgr::TablePageBytes(unsigned char* dst, unsigned short* words)
{
    std::memset(dst, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(dst, reinterpret_cast<unsigned char*>(words), 0, 0);
    BBMgr_SwapEndian(dst, 0, nullptr, 0);
}

void BadBlockMgr::BBTable_Flexmemcpy(unsigned char* dst, unsigned char* src, unsigned long count, unsigned char bits)
{
    if (count == 0) count = m_full_page_size;
    if (bits == 0) bits = static_cast<unsigned char>(m_dev_word_bits);
    // The source is one of the engine's read buffers: each device word a
    // 16-bit value in the host's order. Taken by value, so the bytes come out
    // the same on any host: an 8-bit part's byte is the low half; a 16-bit
    // word goes high byte first, the controller bus's order in which the
    // engine lays page bytes when it reads and programs.
    auto word = [](const unsigned char* at) {
        std::uint16_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    switch (bits) {
    case 16:
        // The copy first, so overlapping buffers behave as a plain move.
        std::memmove(dst, src, 2 * count);
        for (unsigned long i = 0; i < count; ++i) PutBe16(dst + 2 * i, word(dst + 2 * i));
        return;
    case 8:
        for (unsigned long i = 0; i < count; ++i) dst[i] = static_cast<unsigned char>(word(src + 2 * i));
        return;
    default:
        Raise(553, __LINE__, "BBTable_Flexmemcpy Error\n");
    }
}
