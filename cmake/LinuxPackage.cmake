# Install rules and the Debian packages (CPack): "korvanevpn" holds the client, the tunnel helper with its systemd
# unit, the korvane-vpn group (sysusers.d), the desktop entry, AppStream data, icons and manual pages;
# "korvanevpn-webengine" holds the web view's plug-in, which the first recommends. scripts/package builds them.
include(GNUInstallDirs)

set(KORVANE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)
set(KORVANE_PACKAGE_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)
set(KORVANE_LIB_DIR lib/korvanevpn)
string(TIMESTAMP KORVANE_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP KORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The icons, drawn from the SVG at build time for each usual size.
add_executable(korvane_linux_icons ${CMAKE_SOURCE_DIR}/tools/linux_icons/main.cpp)
target_link_libraries(korvane_linux_icons PRIVATE korvane_svg_art korvane_warnings)
set(KORVANE_ICON_THEME_DIR ${KORVANE_PACKAGE_BUILD_DIR}/hicolor)
add_custom_command(OUTPUT ${KORVANE_ICON_THEME_DIR}/256x256/apps/korvanevpn.png
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:korvane_linux_icons> ${CMAKE_SOURCE_DIR}/assets/images/korvane_window.svg
            ${KORVANE_ICON_THEME_DIR} korvanevpn
    DEPENDS korvane_linux_icons ${CMAKE_SOURCE_DIR}/assets/images/korvane_window.svg
    COMMENT "Drawing the icons for the Linux package"
    VERBATIM)
add_custom_target(korvane_linux_package_files ALL DEPENDS ${KORVANE_ICON_THEME_DIR}/256x256/apps/korvanevpn.png)

# Texts that carry the version, and the compressed manual pages and changelog Debian expects.
foreach(text korvanevpn.1 korvane-tunnel-helper.8 changelog)
    configure_file(${KORVANE_PACKAGING_DIR}/${text} ${KORVANE_PACKAGE_BUILD_DIR}/${text} @ONLY)
    add_custom_command(OUTPUT ${KORVANE_PACKAGE_BUILD_DIR}/${text}.gz
        COMMAND gzip -9nf -k ${KORVANE_PACKAGE_BUILD_DIR}/${text}
        DEPENDS ${KORVANE_PACKAGE_BUILD_DIR}/${text}
        VERBATIM)
    list(APPEND KORVANE_COMPRESSED_TEXTS ${KORVANE_PACKAGE_BUILD_DIR}/${text}.gz)
endforeach()
configure_file(${KORVANE_PACKAGING_DIR}/com.korvanevpn.KorvaneVPN.metainfo.xml
               ${KORVANE_PACKAGE_BUILD_DIR}/com.korvanevpn.KorvaneVPN.metainfo.xml @ONLY)
add_custom_target(korvane_linux_package_texts ALL DEPENDS ${KORVANE_COMPRESSED_TEXTS})

# ---- korvanevpn ----
install(TARGETS KorvaneVPN korvane-tunnel-helper RUNTIME DESTINATION ${KORVANE_LIB_DIR} COMPONENT client)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${KORVANE_LIB_DIR}/KorvaneVPN \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/korvanevpn\" SYMBOLIC)"
    COMPONENT client)
# Debian 12 keeps systemd units under /lib.
install(FILES ${CMAKE_SOURCE_DIR}/tools/tunnel_helper/korvane-tunnel-helper.service
        DESTINATION /lib/systemd/system COMPONENT client)
install(FILES ${KORVANE_PACKAGING_DIR}/korvanevpn.sysusers DESTINATION lib/sysusers.d RENAME korvanevpn.conf
        COMPONENT client)
install(FILES ${KORVANE_PACKAGING_DIR}/korvanevpn.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${KORVANE_PACKAGE_BUILD_DIR}/com.korvanevpn.KorvaneVPN.metainfo.xml DESTINATION share/metainfo
        COMPONENT client)
install(DIRECTORY ${KORVANE_ICON_THEME_DIR} DESTINATION share/icons COMPONENT client)
install(FILES ${KORVANE_PACKAGE_BUILD_DIR}/korvanevpn.1.gz DESTINATION share/man/man1 COMPONENT client)
install(FILES ${KORVANE_PACKAGE_BUILD_DIR}/korvane-tunnel-helper.8.gz DESTINATION share/man/man8 COMPONENT client)
install(FILES ${KORVANE_PACKAGING_DIR}/copyright ${CMAKE_SOURCE_DIR}/docs/linux-tunnel.md
        DESTINATION share/doc/korvanevpn COMPONENT client)
install(FILES ${KORVANE_PACKAGE_BUILD_DIR}/changelog.gz DESTINATION share/doc/korvanevpn COMPONENT client)

# ---- korvanevpn-webengine ----
# In a folder of its own: a plug-in is no library for the dynamic linker, so no ldconfig call.
install(TARGETS korvane_webengine LIBRARY DESTINATION ${KORVANE_LIB_DIR}/plugins COMPONENT webengine)
install(FILES ${KORVANE_PACKAGING_DIR}/copyright DESTINATION share/doc/korvanevpn-webengine COMPONENT webengine)
install(FILES ${KORVANE_PACKAGE_BUILD_DIR}/changelog.gz DESTINATION share/doc/korvanevpn-webengine
        COMPONENT webengine)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME korvanevpn)
set(CPACK_PACKAGE_VENDOR KorvaneVPN)
set(CPACK_PACKAGE_CONTACT "KorvaneVPN <packages@korvanevpn.com>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client webengine)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://korvanevpn.com/)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME korvanevpn)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "wireguard-tools, nftables, iproute2")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "korvanevpn-webengine, wireguard-go")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA
    ${KORVANE_PACKAGING_DIR}/postinst ${KORVANE_PACKAGING_DIR}/prerm ${KORVANE_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "VPN client for the KorvaneVPN service
The desktop client and its privileged tunnel helper: WireGuard tunnels,
multi-hop chains and a kill switch made with nftables. Members of the
korvane-vpn group may connect.")
set(CPACK_DEBIAN_WEBENGINE_PACKAGE_NAME korvanevpn-webengine)
set(CPACK_DEBIAN_WEBENGINE_PACKAGE_DEPENDS "korvanevpn (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_WEBENGINE_DESCRIPTION "web pages inside the KorvaneVPN client
The plug-in that shows the service's pages (plans, account pages) inside
the KorvaneVPN window, built on Qt WebEngine.")
include(CPack)
