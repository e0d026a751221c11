# Every library comes from Debian 12 packages; see test.sh for the package list.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(THEORADEC REQUIRED IMPORTED_TARGET theoradec)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# The window's close is read from the X11 connection while the main thread
# is busy (engine/window).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
add_library(tv_freeimage INTERFACE)
target_include_directories(tv_freeimage INTERFACE ${FREEIMAGE_INCLUDE_DIR})
target_link_libraries(tv_freeimage INTERFACE ${FREEIMAGE_LIBRARY})

add_library(tv_deps INTERFACE)
target_link_libraries(tv_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::TINYXML2 PkgConfig::FREETYPE PkgConfig::LUA
  PkgConfig::OGG PkgConfig::THEORADEC PkgConfig::SNDFILE PkgConfig::ZLIB PkgConfig::X11
  tv_freeimage OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS})
