# orvala_add_layer(<target> [DEPS <libs>...] [EXCLUDE <file names>...])
# One static library per folder of the source tree, made of the folder's .cpp files (a header-only
# folder becomes an interface library).
#
# Headers are included from the project root ("dsp/framework/Result.h"), but a library sees only
# its own headers and those of the libraries it declares in DEPS (and what they declare): each
# library exports an include tree of its own under <build>/layers/<target> that links to the
# headers of its folder alone, never to a subfolder's (a subfolder is a library of its own). An
# include of a library that is not declared therefore fails to compile; scripts/check_layers.sh
# (the test "LayerGraph") also fails on an include of a library declared only further down, and on
# a cycle of declared dependencies.
set(ORVALA_LAYER_TREES "${CMAKE_BINARY_DIR}/layers")
set_property(GLOBAL PROPERTY ORVALA_LAYERS "")

function(orvala_add_layer target)
    cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.inc")
    foreach(_name IN LISTS A_EXCLUDE)
        list(REMOVE_ITEM _sources "${CMAKE_CURRENT_SOURCE_DIR}/${_name}")
    endforeach()

    # The include tree: <tree>/<folder>/<header> links to the folder's headers.
    file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(_tree "${ORVALA_LAYER_TREES}/${target}")
    file(REMOVE_RECURSE "${_tree}")
    file(MAKE_DIRECTORY "${_tree}/${_folder}")
    foreach(_header IN LISTS _headers)
        get_filename_component(_name "${_header}" NAME)
        file(CREATE_LINK "${_header}" "${_tree}/${_folder}/${_name}" SYMBOLIC)
    endforeach()

    if(_sources)
        add_library(${target} STATIC ${_sources})
        target_include_directories(${target} PUBLIC "${_tree}")
        target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE orvala_warnings)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${_tree}")
        target_link_libraries(${target} INTERFACE ${A_DEPS})
    endif()

    # One line of the layer list that the graph check reads: target|folder|deps.
    string(REPLACE ";" "," _deps "${A_DEPS}")
    set_property(GLOBAL APPEND PROPERTY ORVALA_LAYERS "${target}|${_folder}|${_deps}")
endfunction()

# Writes the layer list (one "target|folder|deps" line per library) for the graph check and
# registers the check as a test. Called once, after every layer is declared.
function(orvala_write_layer_list)
    get_property(_layers GLOBAL PROPERTY ORVALA_LAYERS)
    list(JOIN _layers "\n" _text)
    set(_file "${CMAKE_BINARY_DIR}/layers.txt")
    file(WRITE "${_file}.new" "${_text}\n")
    file(COPY_FILE "${_file}.new" "${_file}" ONLY_IF_DIFFERENT)
    if(ORVALA_BUILD_TESTS)
        add_test(NAME LayerGraph
            COMMAND "${PROJECT_SOURCE_DIR}/scripts/check_layers.sh" "${_file}" "${PROJECT_SOURCE_DIR}")
        set_tests_properties(LayerGraph PROPERTIES LABELS unit)
    endif()
endfunction()
