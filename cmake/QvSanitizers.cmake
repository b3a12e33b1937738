# Sanitizer and fuzzing builds (see README, "Sanitizers and fuzzing").
# QV_SANITIZE: the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer;
# any undefined behaviour stops the program, so a test run fails on it. The vptr
# check is left out: the plug-in exports its two entry points only, so the type
# information that check needs of its classes is not visible to the tests.
# QV_FUZZ (clang only): code instrumented for libFuzzer, the fuzz targets linked with it.
option(QV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QV_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)
if(QV_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
if(QV_SANITIZE OR QV_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()
if(QV_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
