# A fuzz build: every object is compiled for libFuzzer's coverage feedback and
# with AddressSanitizer and UBSan, so that a fault anywhere on the fuzzed path
# stops the run at the input that caused it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESTLCD_FUZZ needs clang++ (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
