# The Debian packages of the installed player (`cpack -G DEB` in the build
# folder): what `cmake --install` installs, under /usr, with the library
# packages each needs worked out from its binaries by dpkg-shlibdeps.  The
# player, its plug-in, header, man page and completion make `orvalune`; the
# GStreamer element, where it is built, makes `gstreamer1.0-orvalune`, so
# that the player alone does not pull in GStreamer.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Orvalune team <orvalune@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME orvalune)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
    "music visualiser that renders songs to video or plays them live
Orvalune draws a flight through a curved, music-steered tunnel of glowing
wires, with overlays that the audio sets off.
.
The orvalune command renders a song (or the built-in demo) to a video file
with FFmpeg's encoders, writes single frames as images, and plays a song or
a capture device live in a window.
.
The package also holds the visualiser's plug-in library and the header of
its plug-in interface, for other programs that host it.")
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_NAME gstreamer1.0-orvalune)
set(CPACK_DEBIAN_GSTREAMER_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_GSTREAMER_DESCRIPTION
    "GStreamer element of the Orvalune music visualiser
The orvalune element turns an audio stream into the Orvalune visualiser's
video, for use in any GStreamer pipeline or player, for example as
playbin's visualisation.  It carries the visualiser inside it and needs
no other part of Orvalune.")

# What Debian asks of every package beyond cmake --install's files: the
# copyright and changelog in /usr/share/doc/<package>, man pages gzipped.
set(CPACK_ORVALUNE_DEBIAN_FILES ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/add_debian_files.cmake)
include(CPack)
