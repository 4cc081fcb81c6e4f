# Debian's JUCE ships without the sources of zlib, FLAC, Ogg/Vorbis, libpng and libjpeg:
# the modules are compiled against the system copies found through pkg-config.
pkg_check_modules(QUILLOTONE_SYSLIBS REQUIRED IMPORTED_TARGET
    zlib flac ogg vorbis vorbisenc vorbisfile libpng libjpeg
    freetype2 fontconfig alsa)

add_library(quillotone_system_libs INTERFACE)
target_link_libraries(quillotone_system_libs INTERFACE PkgConfig::QUILLOTONE_SYSLIBS Threads::Threads ${CMAKE_DL_LIBS})
