# Console programs built with the MIPS cross-compiler for the game's memory map and
# translated ahead of time by tivra-program-tool.

find_program(TIVRA_MIPS_GCC mips-linux-gnu-gcc)
if(NOT TIVRA_MIPS_GCC)
    message(FATAL_ERROR "Console programs need the MIPS cross-compiler mips-linux-gnu-gcc: install the Debian "
                        "package gcc-mips-linux-gnu (listed in scripts/packages/cartridge.txt, installed by scripts/setup).")
endif()

set(TIVRA_MIPS_CFLAGS -O2 -march=vr4300 -mabi=32 -mno-abicalls -fno-pic -G0 -EB -ffreestanding -fno-builtin
    -fno-tree-loop-distribute-patterns -fno-stack-protector -fno-common
    -Wall -Wextra)

# tivra_console_program(<name> DESCRIPTION <json> LINKER_SCRIPT <ld> SOURCES <c and S files...>
#                       IMAGES <image names...> [INCLUDE_DIRS <dirs...>] [LINK_DIRS <dirs...>]
#                       [DEPENDS <files...>])
# <name> is the description's "name". Compiles and links the sources (the linker script may
# INCLUDE natives.ld, which the tool writes from the description, and files in LINK_DIRS),
# then translates the ELF into ${CMAKE_CURRENT_BINARY_DIR}/<name>/: <name>_functions.c,
# <name>_tables.cpp, <name>_entry.c (the entry under the description's alias names),
# <name>_program.hpp and one <image>.z64 per image name. Sets <name>_GENERATED_SOURCES and
# <name>_OUTPUT_DIR in the caller's scope.
function(tivra_console_program name)
    cmake_parse_arguments(A "" "DESCRIPTION;LINKER_SCRIPT" "SOURCES;IMAGES;INCLUDE_DIRS;LINK_DIRS;DEPENDS" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(MAKE_DIRECTORY ${out}/objects)

    add_custom_command(
        OUTPUT ${out}/natives.ld
        COMMAND tivra-program-tool --description ${A_DESCRIPTION} --linker-symbols ${out}/natives.ld
        DEPENDS tivra-program-tool ${A_DESCRIPTION}
        COMMENT "Placing the natives of ${name}"
        VERBATIM)

    set(includes "")
    foreach(dir IN LISTS A_INCLUDE_DIRS)
        list(APPEND includes -I${dir})
    endforeach()
    set(objects "")
    foreach(source IN LISTS A_SOURCES)
        get_filename_component(stem ${source} NAME)
        set(object ${out}/objects/${stem}.o)
        add_custom_command(
            OUTPUT ${object}
            COMMAND ${TIVRA_MIPS_GCC} ${TIVRA_MIPS_CFLAGS} ${includes} -MD -MF ${object}.d -c ${source} -o ${object}
            DEPENDS ${source}
            DEPFILE ${object}.d
            COMMENT "Compiling ${stem} for the console"
            VERBATIM)
        list(APPEND objects ${object})
    endforeach()

    set(link_dirs "")
    foreach(dir IN LISTS A_LINK_DIRS)
        list(APPEND link_dirs -L${dir})
    endforeach()
    add_custom_command(
        OUTPUT ${out}/${name}.elf
        COMMAND ${TIVRA_MIPS_GCC} -EB -nostdlib -nostartfiles -static -L${out} ${link_dirs}
                -Wl,-T,${A_LINKER_SCRIPT} -Wl,-N -Wl,--build-id=none -Wl,--emit-relocs -Wl,--no-warn-rwx-segments -o ${out}/${name}.elf ${objects}
        DEPENDS ${objects} ${out}/natives.ld ${A_LINKER_SCRIPT} ${A_DEPENDS}
        COMMENT "Linking the console program ${name}"
        VERBATIM)

    set(generated ${out}/${name}_functions.c ${out}/${name}_tables.cpp ${out}/${name}_entry.c)
    set(images "")
    foreach(image IN LISTS A_IMAGES)
        list(APPEND images ${out}/${image}.z64)
    endforeach()
    add_custom_command(
        OUTPUT ${generated} ${out}/${name}_program.hpp ${images}
        COMMAND tivra-program-tool --description ${A_DESCRIPTION} --elf ${out}/${name}.elf --out-dir ${out}
        DEPENDS tivra-program-tool ${A_DESCRIPTION} ${out}/${name}.elf
        COMMENT "Translating the console program ${name}"
        VERBATIM)
    # The translated form declares every local up front whether a function uses it or not.
    set_source_files_properties(${out}/${name}_functions.c PROPERTIES
        COMPILE_OPTIONS "-w")
    set(${name}_GENERATED_SOURCES ${generated} ${out}/${name}_program.hpp PARENT_SCOPE)
    set(${name}_OUTPUT_DIR ${out} PARENT_SCOPE)
endfunction()
