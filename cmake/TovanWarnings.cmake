# Warnings are errors in our own code, never in JUCE's: the flags go on our source files only, and
# JUCE's module folder is searched as a system folder so that its headers stay quiet. The sanitizers
# and the wide-vector switch go on our source files only as well.
set(TOVAN_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wconversion
  -Wno-sign-conversion -Wno-float-conversion -Wno-dangling-pointer -Werror)

set(TOVAN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g)

function(tovan_own_warnings)
  if(ARGN)
    set(flags ${TOVAN_WARNING_FLAGS})
    if(TOVAN_SANITIZE)
      list(APPEND flags ${TOVAN_SANITIZER_FLAGS})
    endif()
    # Our code alone learns whether its busiest loops get wide copies (plugin/WideVectors.h).
    if(TOVAN_WIDE_VECTORS)
      list(APPEND flags -DTOVAN_BUILD_WIDE_VECTORS=1)
    else()
      list(APPEND flags -DTOVAN_BUILD_WIDE_VECTORS=0)
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
  endif()
endfunction()
