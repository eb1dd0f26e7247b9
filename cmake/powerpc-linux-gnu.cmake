# Cross build for the controller board's processor: 32-bit big-endian
# PowerPC, with Debian's powerpc-linux-gnu compiler. Executables are linked
# statically so that user-mode emulation (qemu-ppc) runs them without a
# PowerPC sysroot; CMake runs them through the emulator wherever it runs a
# built program (test discovery, ctest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(NANDALG_CROSS_PREFIX powerpc-linux-gnu-)
set(CMAKE_C_COMPILER ${NANDALG_CROSS_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${NANDALG_CROSS_PREFIX}g++)

find_program(NANDALG_QEMU_PPC qemu-ppc REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NANDALG_QEMU_PPC})

# glibc's threads live in libc itself, so a static link needs nothing more
# for std::thread.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
