# cmake -DOBJDUMP=... -DLIBRARY=Morvane.dll -DPROGRAM=X.exe [-DTOOLS=Y.exe] -P check_image.cmake
# The DLL exports the five plain names and nothing else; the program imports
# them from Morvane.dll; none of them, nor the tools, imports a DLL that is not
# Windows' own.
cmake_minimum_required(VERSION 3.25)
set(operations LCD_Cls LCD_Curseur LCD_Init LCD_Pos LCD_Print)
# hid.dll and SETUPAPI.dll: the USB-I2C bridges, found and opened as HID devices.
set(windows_own KERNEL32.dll msvcrt.dll WS2_32.dll USER32.dll GDI32.dll hid.dll SETUPAPI.dll)

function(dump file variable)
    execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE text RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${OBJDUMP} -p ${file} failed")
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

dump(${LIBRARY} library)
string(FIND "${library}" "[Ordinal/Name Pointer] Table" names)
string(SUBSTRING "${library}" ${names} -1 library)
string(REGEX MATCH "Table\n((\t[^\n]+\n)+)" table "${library}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${CMAKE_MATCH_1}")
list(TRANSFORM exports REPLACE "\\[ *[0-9]+\\] " "")
if(NOT exports STREQUAL operations)
    message(FATAL_ERROR "Morvane.dll exports '${exports}', not '${operations}'")
endif()

foreach(file IN ITEMS ${LIBRARY} ${TOOLS} ${PROGRAM})
    dump(${file} image)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imported "${image}")
    list(TRANSFORM imported REPLACE "DLL Name: " "")
    foreach(dll IN LISTS imported)
        if(NOT dll IN_LIST windows_own AND NOT dll STREQUAL Morvane.dll)
            message(FATAL_ERROR "${file} imports ${dll}, which Windows does not have")
        endif()
    endforeach()
endforeach()

# The program's imports from Morvane.dll: the names it calls, plain.
string(REGEX MATCH "DLL Name: Morvane.dll\n[^\n]*\n((\t[0-9a-f]+[^\n]+\n)+)" block "${image}")
set(imports "${CMAKE_MATCH_1}")
foreach(name IN ITEMS LCD_Init LCD_Pos LCD_Print)
    if(NOT imports MATCHES "[0-9]+  ${name}\n")
        message(FATAL_ERROR "${PROGRAM} does not import ${name} from Morvane.dll:\n${block}")
    endif()
endforeach()
message(STATUS "exports: ${exports}; imports Windows' own DLLs and Morvane.dll only")
