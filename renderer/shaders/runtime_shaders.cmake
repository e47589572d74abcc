# Run-time shaders: the SPIR-V specialiser and the GLSL compiler (libshaderc). No device,
# so they also build in the logic-only trees.
# Debian's shared libshaderc leaves glslang's symbols to the program, and glslang's CMake
# package wants its command-line tools, so the static libraries are linked in their order.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHADERC REQUIRED IMPORTED_TARGET shaderc_combined)
find_package(SPIRV-Tools REQUIRED)
set(shaderc_static_libs
    PkgConfig::SHADERC SPIRV glslang MachineIndependent OSDependent GenericCodeGen OGLCompiler
    SPIRV-Tools-opt SPIRV-Tools-static Threads::Threads)
find_package(Threads REQUIRED)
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

tivra_add_library(lumira_runtime_shaders
    SOURCES
        src/spirv_opcodes.cpp
        src/spirv_specialisation.cpp
        src/spirv_specialiser.cpp
        src/shader_compiler.cpp
    INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE_LIBS ${shaderc_static_libs}
)
target_include_directories(lumira_runtime_shaders PRIVATE ${opcode_names_dir} ${SPIRV_HEADERS_INCLUDE})
