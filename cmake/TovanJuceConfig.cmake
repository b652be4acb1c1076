# The JUCE configuration shared by every target that compiles JUCE's modules. The definitions are
# PUBLIC so that code compiled against the library sees the same configuration.
get_target_property(TOVAN_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

function(tovan_configure_juce target)
  target_compile_definitions(${target} PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
  target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
  target_include_directories(${target} SYSTEM PRIVATE ${TOVAN_JUCE_MODULES_DIR})
endfunction()

# Lets a target compile against a JUCE-carrying static library without compiling JUCE again: it
# takes over the library's include folders and definitions, and links the library.
function(tovan_use_juce_library target library)
  target_include_directories(${target} SYSTEM PRIVATE ${TOVAN_JUCE_MODULES_DIR})
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
  target_compile_options(${target} PRIVATE -Wno-dangling-pointer)
  target_link_libraries(${target} PRIVATE ${library})
endfunction()
