# The player's package: `cmake --install BUILD --strip` lays out the game, its assets, its
# desktop menu entry and its icons under a prefix; `cpack` (in a build tree) wraps the same into
# a Debian package, zestlow_VERSION_ARCH.deb. packaging/make_deb.sh makes it from a Release
# build of the game alone.
install(TARGETS zestlow RUNTIME DESTINATION bin)
install(DIRECTORY assets/ DESTINATION share/zestlow/assets)
install(FILES "${ZL_BUILD_ASSETS}/fonts/ipagp.ttf" DESTINATION share/zestlow/assets/fonts OPTIONAL)
install(FILES packaging/zestlow.desktop DESTINATION share/applications)
install(DIRECTORY packaging/icons/ DESTINATION share/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zestlow)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Zestlow developers <zestlow@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Portrait casual game: drag a hole to swallow batteries, then mow a lawn for coins")
set(CPACK_PACKAGE_DESCRIPTION "Zestlow is a single-player casual game played with one finger (or the mouse).\n\
Drag to steer a hole that swallows batteries and solar panels to store energy, then\n\
spend that energy mowing a village lawn for coins, and buy upgrades between the parts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links, found by dpkg-shlibdeps (dpkg-dev); and those it opens
# itself: libcurl at the first download, the OpenGL library through libepoxy.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
