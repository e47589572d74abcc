# Writes the patch image's function symbols as a C++ table, so tests call the new functions
# by name: cmake -DNM=... -DELF=... -DOUT=... -P write_patch_symbols.cmake
execute_process(COMMAND ${NM} --defined-only ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${symbols}")
set(rows "")
foreach(line IN LISTS lines)
    if(line MATCHES "^f*(8[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]) [Tt] ([A-Za-z_][A-Za-z0-9_]*)$")
        string(APPEND rows "    {\"${CMAKE_MATCH_2}\", 0x${CMAKE_MATCH_1}u},\n")
    endif()
endforeach()
file(WRITE ${OUT}.tmp "// Written by write_patch_symbols.cmake from the patch image's ELF.\n#pragma once\n\n#include <cstdint>\n\nnamespace patch_test {\n\nstruct PatchSymbol {\n    const char* name;\n    uint32_t vram;\n};\n\ninline constexpr PatchSymbol patch_symbols[] = {\n${rows}};\n\n} // namespace patch_test\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
