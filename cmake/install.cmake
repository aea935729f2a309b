# Where `cmake --install` and the Debian package put things: the programs in
# bin/, the guide in share/doc/quavermoth/, the bundled show in
# share/quavermoth/demo/ (start a program from there to play it).
include(GNUInstallDirs)

set(QM_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quavermoth)
set(QM_DEMO_DIR ${CMAKE_INSTALL_DATAROOTDIR}/quavermoth/demo)

# Each program is one line; the others may not be part of every build.
install(TARGETS quavermoth)
if(TARGET quavermoth-studio)
  install(TARGETS quavermoth-studio)
endif()
if(TARGET quavermoth-capture)
  install(TARGETS quavermoth-capture)
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${QM_DOC_DIR}
        FILES_MATCHING PATTERN "*.md")
# The tempo helper goes with the guide that tells a show to copy it.
install(FILES ${PROJECT_SOURCE_DIR}/lua/tempo.lua DESTINATION ${QM_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/demo/skript.lua ${PROJECT_SOURCE_DIR}/demo/lowrider.mp3
        DESTINATION ${QM_DEMO_DIR})
# Only the pictures: their generator stays in the source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/images/ DESTINATION ${QM_DEMO_DIR}/images
        FILES_MATCHING PATTERN "*.png")
