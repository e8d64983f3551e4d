# arm-common.cmake -- what both ARM toolchain files share: Debian's cross
# compilers, large-file and 64-bit time on 32-bit ARM, libraries and
# pkg-config files from the sysroot, and qemu-arm as the emulator that runs
# tests (and the children they start).
set(CMAKE_C_COMPILER ${TUMBIX_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TUMBIX_ARM_TRIPLET}-g++)
# Large files and 64-bit time_t on 32-bit ARM. Should the build define them
# for every target too, the same definition twice is harmless.
set(CMAKE_C_FLAGS_INIT "${TUMBIX_ARM_FLAGS} -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
# -Wno-psabi: GCC notes that a 64-bit vector iterator is passed as GCC
# 7.1 passes it; everything here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT "${TUMBIX_ARM_FLAGS} -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -Wno-psabi")

set(_libdirs "${TUMBIX_ARM_SYSROOT}/lib/${TUMBIX_ARM_TRIPLET}"
             "${TUMBIX_ARM_SYSROOT}/usr/lib/${TUMBIX_ARM_TRIPLET}")
set(_link "")
foreach(d ${_libdirs} "${TUMBIX_ARM_SYSROOT}/usr/lib/${TUMBIX_ARM_TRIPLET}/pulseaudio")
  string(APPEND _link " -Wl,-rpath-link,${d}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")

# Libraries, headers and packages come from the sysroot, programs from the
# host.
set(CMAKE_FIND_ROOT_PATH "${TUMBIX_ARM_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TUMBIX_ARM_SYSROOT}/usr/lib/${TUMBIX_ARM_TRIPLET}/pkgconfig:${TUMBIX_ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TUMBIX_ARM_SYSROOT}")

# No build rpath into the sysroot: the emulator finds the sysroot's
# libraries by itself, and LD_LIBRARY_PATH can still choose others (the
# classic SDL the cost count runs with).
set(CMAKE_SKIP_BUILD_RPATH ON)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${TUMBIX_ARM_SYSROOT})
