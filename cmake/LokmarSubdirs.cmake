# Adds each listed folder of BASE that has a CMakeLists.txt, in the order given,
# so that subsystems land one by one without touching this list.
function(lokmar_add_existing_subdirs base)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${base}/${dir}/CMakeLists.txt)
      add_subdirectory(${base}/${dir})
    endif()
  endforeach()
endfunction()

# lokmar_library(<target> [DEPS ...]): one static library per subsystem, made of every .cpp
# below the calling folder, except those of a folder below that is a library of its own (has its
# own CMakeLists.txt). A subsystem with no sources yet is an interface library, so the targets
# that depend on it already configure.
function(lokmar_library target)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list IN LISTS nested)
    get_filename_component(folder ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${L_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${L_DEPS})
  endif()
endfunction()

# lokmar_test_folder(<name> LABEL <label> LIBS ...): every *_test.cpp below the calling folder
# (recursively) with the given label; nothing when there is none yet.
function(lokmar_test_folder name)
  cmake_parse_arguments(F "" "LABEL" "LIBS;FIXTURES" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    lokmar_test(${name} LABEL ${F_LABEL} SOURCES ${tests} LIBS ${F_LIBS} FIXTURES ${F_FIXTURES})
  endif()
endfunction()
