# arm-linux-gnueabi.cmake -- cross build for armel (ARMv5TE, soft float), the
# closest Debian target to the handheld's FPU-less ARM9. Links against the
# sysroot tools/arm_sysroot.sh makes, and runs tests through qemu-arm.
#
#   tools/arm_sysroot.sh && cmake -S . -B build-armel \
#       -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake -DTUMBIX_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TUMBIX_ARM_TRIPLET arm-linux-gnueabi)
set(TUMBIX_ARM_FLAGS "-march=armv5te -mfloat-abi=soft")
if(NOT TUMBIX_ARM_SYSROOT)
  get_filename_component(TUMBIX_ARM_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-armel-sysroot" ABSOLUTE)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake")
