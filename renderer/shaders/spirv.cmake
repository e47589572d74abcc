# The SPIR-V specialiser: no device, so it also builds in the logic-only trees.
find_path(SPIRV_HEADERS_INCLUDE spirv/unified1/spirv.h REQUIRED)

# {opcode, "OpName"} rows for messages, read from the Khronos header.
set(opcode_names_dir ${CMAKE_CURRENT_BINARY_DIR}/spirv_names)
file(STRINGS ${SPIRV_HEADERS_INCLUDE}/spirv/unified1/spirv.h opcode_lines REGEX "^    SpvOp[A-Za-z0-9_]+ = [0-9]+,")
set(opcode_names "")
foreach(line IN LISTS opcode_lines)
    string(REGEX REPLACE "^    SpvOp([A-Za-z0-9_]+) = ([0-9]+),.*" "{\\2, \"Op\\1\"},\n" row "${line}")
    string(APPEND opcode_names "${row}")
endforeach()
file(CONFIGURE OUTPUT ${opcode_names_dir}/spirv_opcode_names.inc CONTENT "${opcode_names}")

tivra_add_library(lumira_spirv
    SOURCES
        src/spirv_opcodes.cpp
        src/spirv_specialiser.cpp
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include
)
target_include_directories(lumira_spirv PRIVATE ${opcode_names_dir} ${SPIRV_HEADERS_INCLUDE})
