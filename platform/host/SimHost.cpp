/*
 * Answers the calls a flash module makes on its programmer by keeping the whole job in memory and
 * logging requests that would touch hardware as text. A test sets up sockets, image, settings and
 * failures first, then hands out a window, and the module works on those bytes and calls back in.
 * Windows, ImageDataGet and StreamRead draw on the same image, so SetImage has to come before
 * them. Socket state is shared by the job setup, failure reports and suspend requests, and each
 * change is passed to the attached board as a lane mask.
 */
#include "SimHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {
// Takes unsigned long so that arguments match the %lu in the formats; callers cast int values
// first. Text past 127 characters is cut.
std::string Fmt(const char* f, unsigned long a, unsigned long b = 0, unsigned long c = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

std::string ErrorWhat(int code, int line, const std::string& file, const std::string& text)
{
    return "error " + std::to_string(code) + " at " + file + " line " + std::to_string(line) +
           (text.empty() ? std::string() : ": " + text);
}
}  // namespace

// The base class is built first, so ErrorWhat reads f and t before the members move them away.
// hasText keeps a null text apart from an empty one.
HostError::HostError(int c, int l, std::string f, std::string t, bool h)
    : std::runtime_error(ErrorWhat(c, l, f, t)), code(c), line(l), file(std::move(f)),
      text(std::move(t)), hasText(h)
{
}

SimHost::SimHost() = default;

// Releases the buffers the module did not give back through MemFree; a pointer the module still
// holds is dead after this.
SimHost::~SimHost()
{
    for (auto& [p, n] : m_allocations) std::free(p);
}

void SimHost::SetStringSetting(const std::string& name, const std::string& value)
{
    // The closing zero byte lets SettingStringGet hand the buffer out as a C string. Setting a
    // name again replaces its buffer, so pointers fetched earlier must not be used afterwards.
    std::vector<char> v(value.begin(), value.end());
    v.push_back('\0');
    m_strings[name] = std::move(v);
}

void SimHost::SetSocketsInJob(unsigned laneMask)
{
    // Lanes count up while sockets count down from 4: mask 0b0101 makes lanes 0 and 2, which are
    // sockets 4 and 2, active and leaves 3 and 1 unused. This also clears earlier failed and
    // suspended states. Index 0 of m_socketState stands for no socket.
    for (int lane = 0; lane < 4; ++lane)
        m_socketState[4 - lane] = (laneMask >> lane) & 1 ? SOCKET_ACTIVE : SOCKET_UNUSED;
    PublishLanes();
}

// Counts active sockets only, so a suspended socket is missing from the mask until it is resumed.
unsigned SimHost::LanesInJob() const
{
    unsigned m = 0;
    for (int lane = 0; lane < 4; ++lane)
        if (m_socketState[4 - lane] == SOCKET_ACTIVE) m |= 1u << lane;
    return m;
}

// Must follow every change to m_socketState, or the board keeps working with the old lanes.
void SimHost::PublishLanes()
{
    if (m_board) m_board->JobLanesSet(LanesInJob());
}

void SimHost::SetImage(std::vector<std::uint8_t> image, std::uint32_t pageBytes, std::uint32_t pagesPerBlock)
{
    m_image = std::move(image);
    m_pageBytes = pageBytes;
    m_pagesPerBlock = pagesPerBlock;
    m_streamPos = 0;
}

ImagePageInfo SimHost::WindowOver(std::uint8_t* data, std::uint64_t bytes, std::uint32_t firstBlock,
                                  std::uint32_t numBlocks, std::uint32_t kind)
{
    // BlockBytes is 64 bits wide, so the product does not wrap at 4 GiB. With 4320-byte pages and
    // 64 pages per block, block 20000 starts at 5529600000, which is stored as high word 1 and low
    // word 1234632704.
    const std::uint64_t offset = firstBlock * BlockBytes();
    ImagePageInfo w{};
    // Without bytes the last valid address lies before the first: every
    // page the module looks for there is outside the window.
    w.beg_data_p = bytes ? data : m_noBytes;
    // The end address is inclusive: 100 bytes at address 1000 end at 1099.
    w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + bytes - 1;
    w.img_offset_lo = static_cast<std::uint32_t>(offset);
    w.img_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    w.first_block = firstBlock;
    w.num_blocks = numBlocks;
    w.img_kind = kind;
    // Only a stream window carries a seek position; other kinds get the marker for none.
    w.seek_pos = kind == IMG_KIND_STREAM ? offset : SEEK_POS_NONE;
    return w;
}

ImagePageInfo SimHost::MakeWindow(std::uint32_t firstBlock, std::uint32_t numBlocks, std::uint32_t kind)
{
    const std::uint64_t offset = firstBlock * BlockBytes();
    const std::uint64_t bytes = numBlocks * BlockBytes();
    // Filling with 0xFF first makes whatever the image does not cover read as erased. The buffer
    // is shared by all windows made here, so a new one overwrites or invalidates the one before.
    m_window.assign(bytes ? bytes : 1, 0xFF);
    if (offset < m_image.size())
        std::memcpy(m_window.data(), m_image.data() + static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_image.size() - offset)));
    ImagePageInfo w = WindowOver(m_window.data(), bytes, firstBlock, numBlocks, kind);
    if (!bytes) w.last_data_p = reinterpret_cast<std::uintptr_t>(m_window.data());
    return w;
}

ImagePageInfo SimHost::ImageWindow(std::uint32_t firstBlock, std::uint32_t numBlocks, std::uint32_t kind)
{
    const std::uint64_t offset = firstBlock * BlockBytes();
    const std::uint64_t want = numBlocks * BlockBytes();
    // Clips to the image but leaves num_blocks as asked: with a three-block image, a window of
    // four blocks from block 2 has one block of bytes and still names four.
    const std::uint64_t have = offset < m_image.size() ? std::min<std::uint64_t>(want, m_image.size() - offset) : 0;
    return WindowOver(have ? m_image.data() + static_cast<std::size_t>(offset) : nullptr, have, firstBlock, numBlocks,
                      kind);
}

ImagePageInfo SimHost::ReadWindow(std::uint32_t firstBlock, std::uint32_t numBlocks)
{
    const std::uint64_t offset = firstBlock * BlockBytes();
    const std::uint64_t bytes = numBlocks * BlockBytes();
    // Growing may move the buffer, which invalidates the addresses in windows handed out before.
    // Bytes already read back are kept.
    if (m_readBack.size() < offset + bytes) m_readBack.resize(static_cast<std::size_t>(offset + bytes), 0xFF);
    return WindowOver(m_readBack.data() + static_cast<std::size_t>(offset), bytes, firstBlock, numBlocks,
                      IMG_KIND_ENGINE);
}

void SimHost::TrimReadBack(std::uint32_t blocks)
{
    const std::uint64_t bytes = blocks * BlockBytes();
    if (m_readBack.size() > bytes) m_readBack.resize(static_cast<std::size_t>(bytes));
}

bool SimHost::IsSelected(int map, unsigned long block) const
{
    if (map < 0 || map > 1) return false;
    // Blocks without an entry count as selected, so the maps hold just the blocks that were set
    // explicitly.
    auto it = m_select[map].find(block);
    return it == m_select[map].end() || it->second;
}

std::size_t SimHost::StreamRead(std::uint8_t* dst, std::size_t bytes)
{
    // Past the image's end the stream reads as erased flash.
    const std::size_t have = m_streamPos < m_image.size() ? std::min<std::size_t>(bytes, m_image.size() - m_streamPos) : 0;
    if (have) std::memcpy(dst, m_image.data() + static_cast<std::size_t>(m_streamPos), have);
    if (bytes > have) std::memset(dst + have, 0xFF, bytes - have);
    // The position moves by the full request, even past the end. With 100 image bytes and position
    // 90, reading 20 gives 10 image bytes, 10 of 0xFF and position 110.
    m_streamPos += bytes;
    return bytes;
}

std::size_t SimHost::BytesOutstanding() const
{
    std::size_t n = 0;
    for (auto& [p, s] : m_allocations) n += s;
    return n;
}

// Like the other hardware setters, this only logs the call and reports success; the order of
// entries in m_calls is what a test can check.
int SimHost::Supply1Set(unsigned level, int apply)
{
    Record(Fmt("Supply1Set(%lu,%lu)", level, static_cast<unsigned long>(apply)));
    return 1;
}
int SimHost::Supply2Set(unsigned level, int apply)
{
    Record(Fmt("Supply2Set(%lu,%lu)", level, static_cast<unsigned long>(apply)));
    return 1;
}
int SimHost::Supply3Set(unsigned level, int apply)
{
    Record(Fmt("Supply3Set(%lu,%lu)", level, static_cast<unsigned long>(apply)));
    return 1;
}

// The last two arguments are accepted but do not appear in the log.
int SimHost::PinLevelSet(unsigned pin, unsigned level, unsigned, unsigned)
{
    Record(Fmt("PinLevelSet(%lu,%lu)", pin, level));
    return 1;
}

int SimHost::SystemEventCheck()
{
    // Counted before the comparison, so SetAbortFromPoll(3) lets two polls pass and aborts on the
    // third. Polls answered through the flag count as well.
    ++m_polls;
    if (m_abortFlag && *m_abortFlag) return 1;
    return m_abortFromPoll && m_polls >= m_abortFromPoll ? 1 : 0;
}

int SimHost::PinConfigSet(unsigned pin, unsigned mode, unsigned level)
{
    Record(Fmt("PinConfigSet(%lu,%lu,%lu)", pin, mode, level));
    return 1;
}

int SimHost::TimingValueSet(unsigned long value)
{
    Record(Fmt("TimingValueSet(%lu)", value));
    return 1;
}

int SimHost::TimingValue2Set(unsigned long value)
{
    Record(Fmt("TimingValue2Set(%lu)", value));
    return 1;
}

// Without an attached board the address getters answer 0.
std::uintptr_t SimHost::AuxPortAddrGet() { return m_board ? m_board->AuxPortAddr() : 0; }
std::uintptr_t SimHost::GangPortAddrGet() { return m_board ? m_board->GangPortAddr() : 0; }
std::uintptr_t SimHost::ComparePortAddrGet() { return m_board ? m_board->ComparePortAddr() : 0; }
std::uintptr_t SimHost::Aux2PortAddrGet() { return m_board ? m_board->Aux2PortAddr() : 0; }
std::uintptr_t SimHost::SinglePortAddrGet() { return m_board ? m_board->SinglePortAddr() : 0; }
std::uintptr_t SimHost::FPGARegAddrGet(int index) { return m_board ? m_board->FpgaRegAddr(index) : 0; }

const char* SimHost::InfoStringGet(int n)
{
    if (n != 18) return "";
    // Rebuilt on each query so that it follows the current image, unless a test fixed the text.
    // The pointer returned refers to this member, so it lasts only until the text changes.
    if (!m_imageSizeSet) m_imageSizeText = std::to_string(m_image.size());
    return m_imageSizeText.c_str();
}

int SimHost::SystemFlagGet(int n)
{
    auto it = m_systemFlags.find(n);
    return it == m_systemFlags.end() ? 0 : it->second;
}

int SimHost::PinGroupSet(unsigned group)
{
    Record(Fmt("PinGroupSet(%lu)", group));
    return 1;
}

int SimHost::DutFailReport(int op, unsigned char laneMask, std::uint64_t address, std::uint64_t value)
{
    m_fails.push_back({op, laneMask, address, value});
    // Suspended sockets fail too. Unused ones stay unused, whatever the mask says.
    for (int lane = 0; lane < 4; ++lane)
        if (laneMask & (1u << lane) && m_socketState[4 - lane] != SOCKET_UNUSED)
            m_socketState[4 - lane] = SOCKET_FAILED;
    PublishLanes();
    // Answers 1 while a socket is left to work on, suspended ones included, and 0 once all are
    // failed or unused.
    for (int s = 1; s <= 4; ++s)
        if (m_socketState[s] == SOCKET_ACTIVE || m_socketState[s] == SOCKET_SUSPENDED) return 1;
    return 0;
}

int SimHost::BlockSelectGet(int map, unsigned long block)
{
    // Runs before the lookup, so a hook that changes the selection affects this very answer.
    if (m_blockHook) m_blockHook(map, block);
    return IsSelected(map, block) ? 1 : 0;
}

int SimHost::BlockSelectSet(int map, unsigned long block, int on)
{
    if (map < 0 || map > 1) return 0;
    // Only staged: BlockSelectGet keeps giving the old answer until BlockSelectCommit.
    m_staged[map].emplace_back(block, on != 0);
    return 1;
}

int SimHost::BlockSelectCommit()
{
    ++m_commits;
    for (int map = 0; map < 2; ++map) {
        // Applied in the order staged, so the last request for a block wins, while the log keeps a
        // line for each, such as "map 1 block 7 out".
        for (auto& [block, on] : m_staged[map]) {
            m_select[map][block] = on;
            m_selectLog.push_back(Fmt("map %lu block %lu ", static_cast<unsigned long>(map), block) +
                                  (on ? "in" : "out"));
        }
        m_staged[map].clear();
    }
    return 1;
}

int SimHost::BusTimingSet(unsigned value)
{
    Record(Fmt("BusTimingSet(%lu)", value));
    return 1;
}

void* SimHost::MemAlloc(std::size_t bytes)
{
    ++m_allocs;
    // Failed attempts are counted too, so once the limit is reached every later allocation fails
    // until FailAllocFrom resets the count.
    if (m_failAllocFrom && m_allocs >= m_failAllocFrom) return nullptr;
    // A request for zero bytes still gets a pointer of its own, recorded with size 0.
    void* p = std::malloc(bytes ? bytes : 1);
    if (p) m_allocations[p] = bytes;
    return p;
}

void SimHost::MemFree(void* p)
{
    if (!p) return;
    auto it = m_allocations.find(p);
    // Catches double frees and foreign pointers here, before std::free would corrupt the heap.
    if (it == m_allocations.end()) throw std::logic_error("host: MemFree of a buffer it never gave");
    m_allocations.erase(it);
    std::free(p);
}

int SimHost::SettingValueGet(const char* name, unsigned long* value)
{
    auto it = m_settings.find(name ? name : "");
    if (it == m_settings.end()) return 0;
    if (value) *value = it->second;
    return 1;
}

int SimHost::SettingStringGet(const char* name, char** text)
{
    auto it = m_strings.find(name ? name : "");
    if (it == m_strings.end()) return 0;
    // Hands out the stored buffer itself, so a caller that writes through it changes the setting.
    if (text) *text = it->second.data();
    return 1;
}

void SimHost::EvtLogPost(const char* text)
{
    m_log.emplace_back(text ? text : "");
    if (m_echoLog) std::printf("%s\n", m_log.back().c_str());
}

int SimHost::PinExists(unsigned pin) { return m_absentPins.count(pin) ? 0 : 1; }

void SimHost::ExceptionThrow(int code, int line, const char* file, const char* text)
{
    throw HostError(code, line, file ? file : "", text ? text : "", text != nullptr);
}

int SimHost::SocketStateSet(int state, int socket)
{
    if (socket < 1 || socket > 4) return 0;
    Record(Fmt("SocketStateSet(%lu,%lu)", static_cast<unsigned long>(state), static_cast<unsigned long>(socket)));
    // Unused and failed sockets cannot be brought back here; that takes SetSocketsInJob. The
    // refused request is already in the log.
    if (m_socketState[socket] == SOCKET_UNUSED || m_socketState[socket] == SOCKET_FAILED) return 0;
    // Every state other than SOCKET_SUSPENDED means resume.
    m_socketState[socket] = state == SOCKET_SUSPENDED ? SOCKET_SUSPENDED : SOCKET_ACTIVE;
    PublishLanes();
    return 1;
}

const std::uint32_t* SimHost::CurrentOpGet() { return m_currentOp; }

int SimHost::SocketStateGet(int socket)
{
    if (socket < 1 || socket > 4) return SOCKET_UNUSED;
    return m_socketState[socket];
}

unsigned long SimHost::WorkSpaceGet(unsigned char** address)
{
    if (address) *address = m_workSpace.empty() ? nullptr : m_workSpace.data();
    return static_cast<unsigned long>(m_workSpace.size());
}

unsigned long SimHost::ImageDataGet(std::uint64_t offset, unsigned char** buffer, unsigned long length)
{
    if (!buffer || !*buffer) return 0;
    if (offset >= m_image.size()) return 0;
    // The count returned may be shorter than asked: offset 90 in a 100-byte image yields at most
    // 10 bytes.
    const auto n = static_cast<unsigned long>(std::min<std::uint64_t>(length, m_image.size() - offset));
    // The buffer may be a window over these very bytes.
    const std::uint8_t* from = m_image.data() + static_cast<std::size_t>(offset);
    if (*buffer != from) std::memmove(*buffer, from, n);
    return n;
}

void SimHost::ReadPhaseNotify(int phase)
{
    if (phase == 1) ++m_readPhases;
    Record(Fmt("ReadPhaseNotify(%lu)", static_cast<unsigned long>(phase)));
}
void SimHost::ScanModeSet(int on) { Record(Fmt("ScanModeSet(%lu)", static_cast<unsigned long>(on))); }
void SimHost::DriversEnable(int on) { Record(Fmt("DriversEnable(%lu)", static_cast<unsigned long>(on))); }

int SimHost::JobTypeGet() { return m_jobType; }

int SimHost::MassStorageCtrl(int code, std::uint64_t& state, std::uint64_t& position, std::uint64_t& third)
{
    switch (code) {
    case 1:   // query
        state = 1;
        // Once the module has reported a position, the query repeats it even if the board has read
        // further; a seek brings the real stream position back.
        position = m_reported ? m_reportedPos : m_streamPos;
        third = m_image.size();
        return 1;
    case 2:   // the module reports the position it reached
        m_streamReports.push_back(position);
        m_reported = true;
        m_reportedPos = position;
        return 1;
    case 3:   // seek
        // Seeking exactly to the image's end is allowed; reads from there give 0xFF. A refused
        // seek changes nothing.
        if (m_failSeeks || position > m_image.size()) return 0;
        m_streamPos = position;
        m_reported = false;
        ++m_seeks;
        return 1;
    default:
        return 0;
    }
}

}  // namespace sim
