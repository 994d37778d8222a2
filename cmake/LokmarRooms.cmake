# The application (src/app) is made of rooms: one folder, one static library each. A room may
# include the headers of the rooms it links and of the rooms these link publicly, and no other,
# so an include that runs against the arrows fails to compile instead of quietly turning the
# arrow around.

# lokmar_room(<folder> [PUBLIC ...] [PRIVATE ...]), called from src/app/<folder>: the library
# lokmar_app_<folder, "/" as "_"> of the folder's sources. Rooms are added bottom-up: a room links
# only rooms added before it.
function(lokmar_room folder)
  cmake_parse_arguments(R "" "" "PUBLIC;PRIVATE" ${ARGN})
  string(REPLACE "/" "_" name ${folder})
  set(target lokmar_app_${name})
  lokmar_library(${target} DEPS ${R_PUBLIC})
  if(R_PRIVATE)
    target_link_libraries(${target} PRIVATE ${R_PRIVATE})
  endif()

  # What its own sources may reach, and what it hands on to the rooms that link it.
  set(reach ${folder})
  set(exports ${folder})
  foreach(link IN LISTS R_PUBLIC R_PRIVATE)
    if(link MATCHES "^lokmar_app_")
      get_property(linked GLOBAL PROPERTY LOKMAR_ROOM_EXPORTS_${link})
      if(NOT linked)
        message(FATAL_ERROR "room ${folder} links ${link} before it is added: add rooms bottom-up")
      endif()
      list(APPEND reach ${linked})
      if(link IN_LIST R_PUBLIC)
        list(APPEND exports ${linked})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach)
  list(REMOVE_DUPLICATES exports)
  set_property(GLOBAL PROPERTY LOKMAR_ROOM_EXPORTS_${target} ${exports})
  set_property(GLOBAL PROPERTY LOKMAR_ROOM_REACH_${folder} ${reach})
  set_property(GLOBAL PROPERTY LOKMAR_ROOM_TARGET_${folder} ${target})
  set_property(GLOBAL APPEND PROPERTY LOKMAR_ROOMS ${folder})
endfunction()

# Once every room is added: in front of each room's include path, a fence folder holds a header
# of the same name for every header out of the room's reach; it stops the compile and says which
# link is missing. A header belongs to the deepest room folder that holds it.
function(lokmar_room_fences)
  get_property(rooms GLOBAL PROPERTY LOKMAR_ROOMS)
  set(src ${CMAKE_SOURCE_DIR}/src)
  file(GLOB_RECURSE headers RELATIVE ${src} CONFIGURE_DEPENDS ${src}/app/*.h)
  foreach(room IN LISTS rooms)
    get_property(target GLOBAL PROPERTY LOKMAR_ROOM_TARGET_${room})
    get_property(reach GLOBAL PROPERTY LOKMAR_ROOM_REACH_${room})
    set(fence ${CMAKE_BINARY_DIR}/room-fences/${target})
    file(REMOVE_RECURSE ${fence})
    foreach(header IN LISTS headers)
      set(owner "")
      foreach(candidate IN LISTS rooms)
        string(LENGTH "${candidate}" candidate_length)
        string(LENGTH "${owner}" owner_length)
        if(header MATCHES "^app/${candidate}/" AND candidate_length GREATER owner_length)
          set(owner ${candidate})
        endif()
      endforeach()
      if(owner AND NOT owner IN_LIST reach)
        get_property(owner_target GLOBAL PROPERTY LOKMAR_ROOM_TARGET_${owner})
        file(WRITE ${fence}/${header}
             "#error \"app/${room} does not link ${owner_target}: ${header} is out of its reach\"\n")
      endif()
    endforeach()
    file(MAKE_DIRECTORY ${fence})
    target_include_directories(${target} BEFORE PRIVATE ${fence})
  endforeach()
endfunction()
