# Debian packages from this tree, one per CPack component: libmorvane1,
# libmorvane-dev, testlcd and lcdsim. scripts/package.sh configures a tree for the
# prefix /usr and runs cpack in it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME testlcd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the testlcd developers")
set(TESTLCD_MAINTAINER "testlcd developers <testlcd@example.org>"
    CACHE STRING "The packages' Maintainer field: a name and an address")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TESTLCD_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL libmorvane1 libmorvane-dev testlcd lcdsim morvane-tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE testlcd)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dependencies come from the binaries. dpkg-shlibdeps learns which package provides
# libmorvane.so.1, and from which version each symbol, from the library package's
# symbols file, which packaging/ lays beside a copy of the library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/packaging/libmorvane1/lib)
# The library package's shlibs file is packaging's own, not CPack's: CPack would
# make one for every package and warn at every shared object without a soname,
# such as lcdsim-run's guard, which is preloaded by its path and never linked.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

foreach(package IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${package} component)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
endforeach()

set(CPACK_DEBIAN_LIBMORVANE1_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBMORVANE1_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/libmorvane1/DEBIAN/symbols
    ${PROJECT_BINARY_DIR}/packaging/libmorvane1/DEBIAN/shlibs
    ${CMAKE_CURRENT_LIST_DIR}/triggers)
# The control files get the modes Debian's policy gives them (0644; 0755 for a
# maintainer script), not the checkout's: a tree unpacked from a tarball as root
# keeps the tarball's 0664, which lintian refuses.
set(CPACK_DEBIAN_LIBMORVANE1_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENT_LIBMORVANE1_DESCRIPTION
    "driver library for I2C character LCDs and character OLEDs
libmorvane drives a character display with an HD44780-type controller on an
I2C bus, over a Linux i2c-dev adapter or over the socket of the virtual
display lcdsim. The modules it drives:
 - LCDs on a PCF8574, PCF8574A or MCP23008 backpack (the common boards at
   0x27 and 0x3F, Adafruit's I2C backpack), their wiring found by reading back;
 - the MCP23017 RGB LCD plate and shield (Adafruit's and their copies);
 - modules whose controller speaks I2C itself: Grove LCD RGB Backlight,
   Waveshare and DFRobot LCD1602 RGB (AiP31068, PCA9633 backlight), 3.3 V COG
   modules with an ST7032i (AQM0802, MCCOG21605), and character OLEDs with a
   US2066 or SSD1311 (Newhaven NHD-0216CW, NHD-0420CW).
It offers five operations: initialise, clear, move, print and switch the
cursor.")

set(CPACK_DEBIAN_LIBMORVANE-DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_LIBMORVANE-DEV_DEPENDS libmorvane1)
set(CPACK_COMPONENT_LIBMORVANE-DEV_DESCRIPTION
    "development files for the libmorvane LCD driver library
libmorvane drives a character LCD or OLED with an HD44780-type controller on
an I2C bus: on a PCF8574, PCF8574A or MCP23008 backpack, on an MCP23017 RGB
plate, or with a controller of its own I2C (Grove and other AiP31068 RGB
modules, ST7032i COG modules, US2066 and SSD1311 character OLEDs).
This package holds what a program needs to build against it: the header
Morvane.h, the link to the library, a pkg-config file (morvane), a CMake
package (find_package(morvane)) and the libmorvane(3) manual page.")

set(CPACK_DEBIAN_TESTLCD_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TESTLCD_PACKAGE_RECOMMENDS "i2c-tools, lcdsim")
set(CPACK_COMPONENT_TESTLCD_DESCRIPTION
    "window for trying out an I2C character LCD by hand
Test LCD works a character LCD with an HD44780-type controller on an I2C bus:
on a PCF8574, PCF8574A or MCP23008 backpack, on an MCP23017 RGB plate, or a
module whose controller speaks I2C itself (Grove LCD RGB Backlight, Waveshare
and DFRobot LCD1602 RGB, ST7032i COG modules, US2066 and SSD1311 character
OLEDs). It clears the display, sends a line of text, moves to the start of
either line, switches the cursor, and can leave the date and the time
running on it.
Without hardware it works the virtual display lcdsim.")

set(CPACK_DEBIAN_LCDSIM_PACKAGE_SECTION electronics)
# lcdsim-run's preload library, which no binary links.
set(CPACK_DEBIAN_LCDSIM_PACKAGE_DEPENDS umockdev)
set(CPACK_COMPONENT_LCDSIM_DESCRIPTION
    "virtual I2C character LCD: backpacks, RGB plate, Grove, COG and OLED
lcdsim shows, in a window, what a character LCD module would show with the
bytes a program sends it through the libmorvane driver library, so that such
a program can be tried without hardware. It decodes the bytes a real module
receives: an HD44780 behind a PCF8574 or MCP23008 backpack or on an MCP23017
RGB plate (its buttons on the keyboard), or a controller with its own I2C
interface (AiP31068 with a PCA9633 RGB backlight as on a Grove board,
ST7032i, US2066 character OLED), beside other devices such as a graphic
OLED. It follows the instruction set and draws the characters of the
controller's ROM A00; with --dump it prints each new frame as text.
lcdsim-run runs any program with virtual i2c-dev adapters (/dev/i2c-N) whose
transactions go to lcdsim, each adapter behaving as a real one, its limits
included.")

set(CPACK_DEBIAN_MORVANE-TOOLS_PACKAGE_SECTION electronics)
# The bridges' udev rule comes with the library.
set(CPACK_DEBIAN_MORVANE-TOOLS_PACKAGE_RECOMMENDS "libmorvane1")
set(CPACK_COMPONENT_MORVANE-TOOLS_DESCRIPTION
    "what is on an I2C bus, and why a character LCD stays blank
morvane-probe lists the I2C adapters the libmorvane display library searches
(i2c-dev adapters, the virtual display lcdsim, USB-I2C bridges) and every
device that answers at a display's addresses, each told apart as the library
tells it: a PCF8574, PCF8574A or MCP23008 backpack and its wiring, an MCP23017
RGB plate, a controller with its own I2C interface and its backlight chip, a
graphic OLED, an I/O board. It says which display the library would use and
why. With --test it reads the display's RAM back, times Return Home and
blinks the backlight, then says what to do. Its output is plain lines or one
JSON document.")

include(CPack)
