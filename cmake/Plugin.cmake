# One processor, built as VST3, LV2 and Standalone. The Audio Unit client does not exist on
# Linux, so there are no exported Audio Unit factory functions here.

set(ORVALA_LV2_URI "https://orvala.audio/plugins/orvala")

juce_add_plugin(ORVALA
    PRODUCT_NAME "ORVALA"
    COMPANY_NAME "ORVALA"
    COMPANY_WEBSITE "https://orvala.audio"
    BUNDLE_ID "audio.orvala.meter"
    PLUGIN_MANUFACTURER_CODE Orvl
    PLUGIN_CODE Orv1
    FORMATS VST3 LV2 Standalone
    LV2URI "${ORVALA_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Analyzer)

target_sources(ORVALA PRIVATE "${PROJECT_SOURCE_DIR}/panels/PluginEntry.cpp")
target_compile_definitions(ORVALA PUBLIC
    # Debian's JUCE reads the URI from the plug-in name unless it is given again here.
    JucePlugin_LV2URI="${ORVALA_LV2_URI}")
target_link_libraries(ORVALA PUBLIC orvala_panels orvala_editor orvala_engine orvala_juce PRIVATE orvala_warnings)
set_target_properties(ORVALA PROPERTIES POSITION_INDEPENDENT_CODE ON)
