# One folder, one library. A library's sources are the files of its own
# folder, and what it exposes is that folder alone, under its path from the
# project root: "walk/walk_step.h" resolves for what links wendaro_walk and
# for nothing else, so the compiler itself keeps the layers apart.

# Makes the include root through which target's folder is seen as
# <path from the project root>.
function(_wendaro_expose_folder target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
  set_property(GLOBAL APPEND PROPERTY WENDARO_TARGETS ${target})
endfunction()

# wendaro_library(<name> SOURCES <files>... [PUBLIC <deps>...] [PRIVATE <deps>...])
# Headers belong in SOURCES too: they are the library's, and the layering
# check finds a header's library by them. A library of headers alone is an
# interface library.
function(wendaro_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  set(compiled ${arg_SOURCES})
  list(FILTER compiled EXCLUDE REGEX "\\.h$")
  if(compiled)
    add_library(${name} STATIC ${arg_SOURCES})
    _wendaro_expose_folder(${name} PUBLIC)
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  else()
    add_library(${name} INTERFACE ${arg_SOURCES})
    _wendaro_expose_folder(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
  endif()
endfunction()

# wendaro_executable(<name> SOURCES <files>... [LINK <deps>...])
# An executable sees its own folder as a library does, and what it links.
function(wendaro_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
  add_executable(${name} ${arg_SOURCES})
  _wendaro_expose_folder(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
endfunction()
