# orvant_add_existing_subdirs(a b c): adds each sub-folder that has a CMakeLists.txt.
function(orvant_add_existing_subdirs)
  foreach(sub IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()
