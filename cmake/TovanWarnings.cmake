# Warnings are errors in our own code, never in JUCE's: the flags go on our source files only, and
# JUCE's module folder is searched as a system folder so that its headers stay quiet.
set(TOVAN_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wconversion
  -Wno-sign-conversion -Wno-float-conversion -Wno-dangling-pointer -Werror)

function(tovan_own_warnings)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${TOVAN_WARNING_FLAGS}")
  endif()
endfunction()
