# One static library per source folder. Its headers are reachable only through an include
# root that holds a single link, <root>/<folder> -> the folder, and only targets that link
# the library get that root on their include path. A folder therefore sees exactly the
# folders it links (transitively through what they publish): an include of any other
# folder's header does not compile.
#
#   rovozo_folder(<folder> [DIR <source dir>] [EXCLUDE <file>...] [USES <target>...]
#                 [PRIVATE_USES <target>...])
#
# The target is rovozo_<folder>. USES are linked PUBLIC: every folder's "may use" set
# contains what its headers expose, so publishing is what keeps dependents compiling.
# PRIVATE_USES are for what only the folder's own sources include.
function(rovozo_folder folder)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;USES;PRIVATE_USES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  endif()
  set(target rovozo_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_DIR}/${excluded})
  endforeach()
  rovozo_check_includes(${sources})
  add_library(${target} STATIC ${sources})

  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${ARG_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ARG_USES} PRIVATE ${ARG_PRIVATE_USES})
endfunction()

# A quoted include climbing out with "../" would reach any folder from the including
# file's own directory, past the include roots: refuse it when configuring.
function(rovozo_check_includes)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    if(climbing)
      message(FATAL_ERROR "${file}: include through \"../\" (name the folder from its root): ${climbing}")
    endif()
  endforeach()
endfunction()
