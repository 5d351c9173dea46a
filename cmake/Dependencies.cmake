# The Debian libraries each layer calls.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_library(JPEG_LIB NAMES jpeg REQUIRED)
find_library(GIF_LIB NAMES gif REQUIRED)

function(gf_link target)
  get_target_property(_type ${target} TYPE)
  get_target_property(_imported ${target} IMPORTED)
  if(_type STREQUAL "INTERFACE_LIBRARY" OR _imported)
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# A private dependency; a library taken from the plain build passes it on to its users,
# for their link alone: the dependency's compile flags (SDL2's -D_REENTRANT) stay off
# their files, as they do when the library is compiled here, and the files keep the
# shared precompiled header.
function(gf_link_private target)
  get_target_property(_imported ${target} IMPORTED)
  if(_imported)
    foreach(_lib IN LISTS ARGN)
      target_link_libraries(${target} INTERFACE "$<LINK_ONLY:${_lib}>")
    endforeach()
  else()
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
endfunction()

gf_link(gf_gdi PkgConfig::CAIRO PkgConfig::FONTCONFIG PkgConfig::FREETYPE)
gf_link(gf_imagelib ${JPEG_LIB} ${GIF_LIB} PkgConfig::LIBPNG PkgConfig::LIBTIFF PkgConfig::ZLIB)
gf_link(gf_imaging PkgConfig::LIBRAW)
# Only the display back end includes SDL's headers; keeping its flags (-D_REENTRANT)
# to itself lets every test program share one precompiled header.
gf_link_private(gf_display PkgConfig::SDL2)
# The SDL2 back end tells the X window manager which window a dialog belongs to; the
# desktop's clipboard hears through XFixes when another program takes it.
pkg_check_modules(GF_X11 REQUIRED IMPORTED_TARGET x11 xfixes)
gf_link_private(gf_display PkgConfig::GF_X11)
# The desktop's file chooser is asked over D-Bus. Only FilePortal.cpp includes GIO, so
# only it gets GIO's include folders (its flags, -pthread, would change every other file's).
pkg_check_modules(GIO REQUIRED gio-2.0)
gf_link_private(gf_ui ${GIO_LINK_LIBRARIES})
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/ui/FilePortal.cpp TARGET_DIRECTORY gf_ui
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON INCLUDE_DIRECTORIES "${GIO_INCLUDE_DIRS}")
# The protected store asks the desktop's Secret Service through libsecret; only
# SecretBackends.cpp includes its headers.
pkg_check_modules(LIBSECRET REQUIRED libsecret-1)
gf_link_private(gf_files ${LIBSECRET_LINK_LIBRARIES})
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/files/SecretBackends.cpp TARGET_DIRECTORY gf_files
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON INCLUDE_DIRECTORIES "${LIBSECRET_INCLUDE_DIRS}")
# AngelScript and its array add-on, as Debian ships them; only the script host links them.
find_path(ANGELSCRIPT_INCLUDE_DIR angelscript.h REQUIRED)
find_library(ANGELSCRIPT_LIB NAMES angelscript REQUIRED)
find_library(ANGELSCRIPT_ADDON_LIB NAMES angelscript-addon REQUIRED)
gf_link_private(gf_scripting ${ANGELSCRIPT_ADDON_LIB} ${ANGELSCRIPT_LIB})
# litehtml lays out and draws the HTML control's pages; only the control includes it.
find_path(LITEHTML_INCLUDE_DIR litehtml.h PATH_SUFFIXES litehtml REQUIRED)
find_library(LITEHTML_LIB NAMES litehtml REQUIRED)
gf_link_private(gf_html ${LITEHTML_LIB})
get_target_property(_gf_html_imported gf_html IMPORTED)
if(NOT _gf_html_imported)
  target_include_directories(gf_html PRIVATE ${LITEHTML_INCLUDE_DIR})
endif()
# Printing sends its jobs through CUPS (libcups ships no pkg-config file).
find_library(CUPS_LIB NAMES cups REQUIRED)
gf_link_private(gf_ui ${CUPS_LIB})
