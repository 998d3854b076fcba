# The JUCE modules are interface libraries that add their sources to every target linking
# them. We compile them exactly once into a static library and re-export only their include
# paths and definitions, so our layers, the plug-in and the tests share one copy.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ORVALA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)

set(ORVALA_JUCE_MODULES
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_processors
    juce::juce_audio_devices juce::juce_audio_utils
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl)

set(ORVALA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0)

# orvala_add_juce_library(<target> [DEFINITIONS <extra definitions>...])
function(orvala_add_juce_library target)
    cmake_parse_arguments(A "" "" "DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE ${ORVALA_JUCE_MODULES} juce::juce_recommended_config_flags
        PUBLIC PkgConfig::ORVALA_CODECS)
    target_compile_definitions(${target} PUBLIC ${ORVALA_JUCE_DEFINITIONS} ${A_DEFINITIONS})
    # Module headers and the JUCE_MODULE_AVAILABLE_* definitions, without the module sources.
    target_include_directories(${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # The module interface link libraries (X11, ALSA, freetype, dl, pthread ...).
    foreach(_module IN LISTS ORVALA_JUCE_MODULES)
        get_target_property(_real ${_module} ALIASED_TARGET)
        if(NOT _real)
            set(_real ${_module})
        endif()
        get_target_property(_links ${_real} INTERFACE_LINK_LIBRARIES)
        if(_links)
            foreach(_lib IN LISTS _links)
                if(NOT _lib MATCHES "^(juce::)?juce_(analytics|audio_[a-z_]+|box2d|core|cryptography|data_structures|dsp|events|graphics|gui_basics|gui_extra|opengl|osc|product_unlocking|video)$")
                    target_link_libraries(${target} INTERFACE ${_lib})
                endif()
            endforeach()
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

orvala_add_juce_library(orvala_juce)
