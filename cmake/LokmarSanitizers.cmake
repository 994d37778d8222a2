# Instrumented builds.
#
# LOKMAR_SANITIZE=ON: AddressSanitizer and UndefinedBehaviorSanitizer on every target; an
# undefined-behaviour finding ends the program like a memory error does, so a test that meets
# one fails.
#
# Fuzz targets (tests/fuzz) need clang's libFuzzer. With clang, LOKMAR_FUZZ (on by default) also
# builds the project's code with coverage for the fuzzer, which costs the other tests little.
option(LOKMAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(LOKMAR_FUZZ "Build the libFuzzer targets of tests/fuzz" ON)
else()
  set(LOKMAR_FUZZ OFF)
endif()

if(LOKMAR_SANITIZE)
  set(lokmar_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
  add_compile_options(${lokmar_sanitizers})
  add_link_options(-fsanitize=address,undefined)
endif()

if(LOKMAR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
