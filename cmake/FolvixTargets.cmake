# Warnings for our own code only; third-party headers are included as SYSTEM.
function(folvix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Collects the sources of one folder tree. New files are picked up at the next
# build (CONFIGURE_DEPENDS), so adding a file never means editing a CMakeLists.
function(folvix_collect_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Precompiles cmake/precompiled.h for a target with many sources of its own.
function(folvix_precompile target)
  if(FOLVIX_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled.h)
  endif()
endfunction()
