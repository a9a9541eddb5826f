# Read by cpack before it packs: Debian packages install under /usr, so they are
# made only from a tree configured for that prefix (scripts/package.sh does so).
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "This tree installs under ${CPACK_PACKAGING_INSTALL_PREFIX}: Debian "
        "packages come from a tree configured with -DCMAKE_INSTALL_PREFIX=/usr; "
        "scripts/package.sh makes one.")
endif()
