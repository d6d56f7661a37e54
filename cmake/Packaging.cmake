# The Debian package of the two programs: kova-catalogo in /usr/bin, and the updater in
# /usr/lib/kova, from where it is copied into each executable folder (it works on the folder
# it is started from). Dependencies are the Debian runtime packages of the stack: the shared
# libraries the programs link (found by dpkg-shlibdeps), plus what is loaded at run time and
# so cannot be found that way: the embedded engine and Qt's platform plugins.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kova-atualizador)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Atualizador de Terminais do KOVA e a ferramenta de publicação do catálogo (kova-catalogo)")
set(CPACK_PACKAGE_CONTACT "Suporte KOVA <suporte@kova.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-qpa-plugins")
# cpack installs what is built and never builds: scripts/package.sh builds first, and the
# package test packs the tree as the build left it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
