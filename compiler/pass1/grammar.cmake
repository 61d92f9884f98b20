# The KPX parse tables: Bison runs at build time with our own skeleton, which
# writes only the tables and the rule actions; the driver is parse_driver.cpp.
find_package(BISON 3.0 REQUIRED)

set(KPX_TABLE_SKELETON ${CMAKE_CURRENT_LIST_DIR}/tables.m4 CACHE INTERNAL "skeleton of the parse tables")

# kpx_bison_tables(<grammar.y> <output.cpp>): generate tables and actions,
# with Bison's state report beside the output (<output>.output).
function(kpx_bison_tables grammar output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${BISON_EXECUTABLE} -Werror=conflicts-sr -Werror=conflicts-rr
            --skeleton=${KPX_TABLE_SKELETON} --report=state,lookahead
            --report-file=${output}.output -o ${output} ${grammar}
    DEPENDS ${grammar} ${KPX_TABLE_SKELETON}
    COMMENT "Generating parse tables from ${grammar}"
    VERBATIM)
endfunction()

kpx_bison_tables(${CMAKE_CURRENT_LIST_DIR}/kpx.y ${CMAKE_CURRENT_BINARY_DIR}/kpx_tables.cpp)
list(APPEND kpx_front_generated ${CMAKE_CURRENT_BINARY_DIR}/kpx_tables.cpp)
