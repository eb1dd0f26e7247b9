// Enumerations shared by the host's algorithm interface and the module.
#pragma once
#include <cstdint>

class AlgorithmTypes {
public:
    // Algorithm kinds. The stored type word also carries ALGO_TYPE_POOL_BIT
    // when the object lives in the module pool.
    enum ALGO_TYPE_E : std::uint32_t {
        ALGO_TYPE_PLAIN = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_3 = 3,
        ALGO_TYPE_4 = 4,
        ALGO_TYPE_NAND = 5,
        ALGO_TYPE_6 = 6,
        ALGO_TYPE_8 = 8,
        ALGO_TYPE_9 = 9,
    };
    static constexpr std::uint32_t ALGO_TYPE_POOL_BIT = 0x80000000u;

    enum PROG_API_TYPE_E : std::uint32_t {
        PROG_API_PLAIN = 1,
        PROG_API_FLASH = 2,
    };

    // Operation codes of failure reports.
    enum DEV_OP_E : std::uint32_t {
        DEV_OP_IDCHECK = 0,
        DEV_OP_BLANKCHECK = 1,
        DEV_OP_ERASE = 2,
        DEV_OP_PROGRAM = 3,
        DEV_OP_VERIFY = 5,
        DEV_OP_READ = 6,
        DEV_OP_BBMARK_STYLE = 7,
        DEV_OP_NONE = 23,
    };

    enum ALG_SUPPORT_QUERY_E : std::uint32_t {
        ALG_SUPPORT_PAGING = 0,
        ALG_SUPPORT_QS = 2,
    };
};
