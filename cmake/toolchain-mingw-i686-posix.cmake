# As toolchain-mingw-i686.cmake, with the compilers of the posix thread model, whose C++ library
# has std::mutex, which GoogleTest needs. Only the test programs run under Wine use it.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
