# arm-linux-gnueabihf.cmake -- cross build for armhf (ARMv7, hard float),
# with Debian's multiarch :armhf packages installed in the system
# (dpkg --add-architecture armhf, then the :armhf dev packages), and tests
# run through qemu-arm.
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake -DTUMBIX_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TUMBIX_ARM_TRIPLET arm-linux-gnueabihf)
set(TUMBIX_ARM_FLAGS "")
if(NOT TUMBIX_ARM_SYSROOT)
  set(TUMBIX_ARM_SYSROOT "/")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/arm-common.cmake")
