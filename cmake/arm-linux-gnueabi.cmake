# arm-linux-gnueabi.cmake -- cross build for armel with soft float, for the
# handheld's FPU-less ARM920T: the game's own code is compiled for that
# core's ARMv4T (no CLZ, BLX, LDRD/STRD, SMULxy or PLD, which Debian's
# ARMv5TE default would emit) and tuned for it. The C library, libgcc's
# soft-float routines, libstdc++ and SDL are the distribution's ARMv5TE
# builds (docs/handheld.md says what that leaves). Links against the
# sysroot tools/arm_sysroot.sh makes, and runs tests through qemu-arm.
#
#   tools/arm_sysroot.sh && cmake -S . -B build-armel \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DTUMBIX_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TUMBIX_ARM_TRIPLET arm-linux-gnueabi)
set(TUMBIX_ARM_FLAGS "-march=armv4t -mtune=arm920t -mfloat-abi=soft")
if(NOT TUMBIX_ARM_SYSROOT)
  get_filename_component(TUMBIX_ARM_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-armel-sysroot" ABSOLUTE)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake")
