# Cross-building for aarch64-linux-gnu with Debian's cross compiler and the
# multiarch libraries of that architecture (libsdl2-dev:ARCH and the rest);
# the tests and the program run under qemu-user.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The architecture's .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Foreign binaries (tests discovered by gtest_discover_tests, ctest) run
# under the emulator, which finds the architecture's loader and libraries
# under /usr/aarch64-linux-gnu.
find_program(RAVELMOOR_QEMU qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${RAVELMOOR_QEMU};-L;/usr/aarch64-linux-gnu")
