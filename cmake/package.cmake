# The Debian package: `cpack` in a build folder writes quavermoth_*.deb from
# the install rules; its library dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quavermoth)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Quavermoth developers <devel@quavermoth.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music-synchronised Lua demo player")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary first and indents these lines itself.
set(CPACK_PACKAGE_DESCRIPTION
    "Quavermoth opens one 1920x1080 window, runs the Lua 5.2 script skript.lua
from the working directory and streams lowrider.mp3 from the same place.
The script draws rotated, scaled and faded sprites in time with the music:
every frame it gets a music clock (a beat every 600 ms, a sixteenth every
150 ms) and a 256-value spectrum.

A bundled show is in /usr/share/quavermoth/demo; the scripting guide is in
/usr/share/doc/quavermoth.")

include(CPack)
