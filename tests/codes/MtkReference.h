// References of the MTK codes written from their bit definitions with plain
// bit loops, for the code tests and for the expected pages of the MTK
// scheme tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mtkref {

using Bytes = std::vector<std::uint8_t>;

// The arrays work in pairs: le[k] covers the bytes whose index has bit k clear, lo[k] those with
// it set, so le[k] ^ lo[k] is the parity of the whole input for each k.
struct RefParities {
    int cp[6] = {};
    int le[9] = {};
    int lo[9] = {};
};

// Nine index bits cover 512 bytes. Shorter input leaves the upper lo entries at 0 and the whole
// parity in the matching le entries; for 256 bytes that is lo[8] and le[8].
inline RefParities RefParity(const Bytes& d)
{
    RefParities r;
    int x[8] = {};
    for (std::size_t i = 0; i < d.size(); ++i) {
        int p = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const int bit = (d[i] >> k) & 1;
            p ^= bit;
            x[k] ^= bit;
        }
        // A byte of odd parity toggles one entry of each pair: index 5 (binary 101) flips lo[0],
        // le[1], lo[2] and le[3] to le[8].
        for (unsigned k = 0; k < 9; ++k) {
            if ((i >> k) & 1u)
                r.lo[k] ^= p;
            else
                r.le[k] ^= p;
        }
    }
    r.cp[0] = x[0] ^ x[2] ^ x[4] ^ x[6];
    r.cp[1] = x[1] ^ x[3] ^ x[5] ^ x[7];
    r.cp[2] = x[0] ^ x[1] ^ x[4] ^ x[5];
    r.cp[3] = x[2] ^ x[3] ^ x[6] ^ x[7];
    r.cp[4] = x[0] ^ x[1] ^ x[2] ^ x[3];
    r.cp[5] = x[4] ^ x[5] ^ x[6] ^ x[7];
    return r;
}

// The first value lands in bit 0, so Bits({1, 0, 1}) is 5; positions past the end of the list stay
// 0.
inline std::uint8_t Bits(std::initializer_list<int> bits)
{
    unsigned v = 0, at = 0;
    for (int b : bits) v |= static_cast<unsigned>(b & 1) << at++;
    return static_cast<std::uint8_t>(v);
}

inline Bytes RefMtk(const Bytes& d)
{
    const RefParities p = RefParity(d);
    return {Bits({p.cp[0], p.cp[2], p.cp[4], p.le[0], p.le[1], p.le[2], p.le[3], p.le[4]}),
            Bits({p.le[5], p.le[6], p.le[7], p.le[8]}),
            Bits({p.cp[1], p.cp[3], p.cp[5], p.lo[0], p.lo[1], p.lo[2], p.lo[3], p.lo[4]}),
            Bits({p.lo[5], p.lo[6], p.lo[7], p.lo[8]})};
}

inline int N(int b) { return b ^ 1; }

// Packs index bits 0 to 7 only, which fits 256 bytes. The literal 0 is not complemented, so zero
// data gives 7F F7 FF.
inline Bytes RefEcc2_256(const Bytes& d)
{
    const RefParities p = RefParity(d);
    return {Bits({N(p.le[1]), N(p.le[2]), N(p.le[3]), N(p.le[4]), N(p.le[5]), N(p.le[6]), N(p.le[7]), 0}),
            Bits({N(p.lo[5]), N(p.lo[6]), N(p.lo[7]), 0, N(p.cp[0]), N(p.cp[2]), N(p.cp[4]), N(p.le[0])}),
            Bits({N(p.cp[1]), N(p.cp[3]), N(p.cp[5]), N(p.lo[0]), N(p.lo[1]), N(p.lo[2]), N(p.lo[3]), N(p.lo[4])})};
}

// Eight bytes use index bits 0 to 2 only, so lo[3] is 0 and le[3] is the parity of all data; zero
// data gives 7F 7F.
inline Bytes RefEcc2_8(const Bytes& d)
{
    const RefParities p = RefParity(d);
    return {Bits({N(p.cp[0]), N(p.cp[2]), N(p.cp[4]), N(p.le[0]), N(p.le[1]), N(p.le[2]), N(p.le[3]), 0}),
            Bits({N(p.cp[1]), N(p.cp[3]), N(p.cp[5]), N(p.lo[0]), N(p.lo[1]), N(p.lo[2]), N(p.lo[3]), 0})};
}

// The same over a span of a page.
inline Bytes RefMtkAt(const std::uint8_t* p) { return RefMtk(Bytes(p, p + 512)); }
inline Bytes RefEcc2_256At(const std::uint8_t* p) { return RefEcc2_256(Bytes(p, p + 256)); }
inline Bytes RefEcc2_8At(const std::uint8_t* p) { return RefEcc2_8(Bytes(p, p + 8)); }

}  // namespace mtkref
