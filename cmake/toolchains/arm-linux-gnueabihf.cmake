# Cross-building for arm-linux-gnueabihf with Debian's cross compiler and the
# multiarch libraries of that architecture (libsdl2-dev:ARCH and the rest);
# the tests and the program run under qemu-user.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# The architecture's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Foreign binaries (tests discovered by gtest_discover_tests, ctest) run
# under the emulator, which finds the architecture's loader and libraries
# under /usr/arm-linux-gnueabihf.
find_program(RAVELMOOR_QEMU qemu-arm-static qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${RAVELMOOR_QEMU};-L;/usr/arm-linux-gnueabihf")
