# Shared build settings: warnings, sanitizers, translated-code flags and test registration.

set(TIVRA_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND TIVRA_WARNINGS -Wshadow=local)
else()
    list(APPEND TIVRA_WARNINGS -Wshadow-uncaptured-local)
endif()

if(TIVRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A ThreadSanitizer tree builds, in its target tsan_tests, only the test executables whose
# label is in TIVRA_TSAN_LABELS; tsan_labels.txt holds the matching ctest label pattern.
option(TIVRA_TSAN "Build with ThreadSanitizer" OFF)
if(TIVRA_TSAN)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
    add_custom_target(tsan_tests)
    list(JOIN TIVRA_TSAN_LABELS "|" tsan_label_alternatives)
    file(WRITE ${CMAKE_BINARY_DIR}/tsan_labels.txt "^(${tsan_label_alternatives})$\n")
endif()

# LLVM's linker links the test executables several times faster than the default one.
find_program(TIVRA_LLD ld.lld)
if(TIVRA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Static libraries are thin archives: they name their objects instead of copying them,
# which saves writing every object twice; they are only ever linked inside the build tree.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Full debug info at -O2 costs GCC's variable tracking about a quarter of the compile
# time; line tables, types and frames stay, optimised-out locals are not followed.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-fno-var-tracking>)
endif()

# tivra_target_defaults(<target>): warnings for the project's own code.
function(tivra_target_defaults target)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${target} PRIVATE ${TIVRA_WARNINGS})
    endif()
endfunction()

# tivra_translated_code(<target>): translated MIPS code follows the console's IEEE rules,
# so the compiler must honour the dynamic rounding mode and never reassociate.
function(tivra_translated_code target)
    target_compile_options(${target} PRIVATE -frounding-math -fno-fast-math -fno-strict-aliasing)
endfunction()

# tivra_game_functions(<source>...): translated game functions are reached by address, so
# mods can replace them or have them translated again with hooks by patching their entry.
# Each stays a function of its own, never inlined or cloned into its callers, with room for
# the entry patch before the next one. The translated text declares every local up front,
# used or not, so its warnings say nothing.
function(tivra_game_functions)
    set(options -w -falign-functions=16 -fno-inline)
    if(CMAKE_C_COMPILER_ID STREQUAL "GNU")
        list(APPEND options -fno-ipa-cp -fno-ipa-sra -fno-ipa-icf)
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# tivra_add_library(<name> [STATIC|INTERFACE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]
#                   [INCLUDE dir...])
function(tivra_add_library name)
    cmake_parse_arguments(A "INTERFACE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
    if(A_INTERFACE)
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${A_INCLUDE})
        target_link_libraries(${name} INTERFACE ${A_PUBLIC_LIBS})
    else()
        add_library(${name} STATIC ${A_SOURCES})
        target_include_directories(${name} PUBLIC ${A_INCLUDE})
        target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
        tivra_target_defaults(${name})
    endif()
endfunction()

# tivra_add_test(<name> LABEL <label> SOURCES ... [LIBS ...] [ENV VAR=value...] [TIMEOUT s]
#                [ALSO_LABEL <label> <gtest filter> [<label> <gtest filter>...]])
# One GoogleTest executable; each of its cases becomes a CTest test carrying the label.
# ALSO_LABEL gives the cases matching each filter (e.g. "Hostile*") a second label.
include(GoogleTest)
function(tivra_add_test name)
    cmake_parse_arguments(A "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV;ALSO_LABEL" ${ARGN})
    if(NOT A_LABEL)
        message(FATAL_ERROR "tivra_add_test(${name}) needs a LABEL")
    endif()
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    tivra_target_defaults(${name})
    # Test sources spend their compile time in optimising and describing GoogleTest's
    # expanded assertions: lighter settings take about a quarter off, while the libraries
    # under test keep the build's own.
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
    # Test sources never run under the fuzzer, so a fuzz tree leaves them without its
    # coverage instrumentation; the libraries they test keep it for the fuzz targets.
    if(TIVRA_FUZZ)
        target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    # ALSO_LABEL takes pairs: <label> <filter> [<label> <filter>...].
    set(labels ${A_LABEL})
    set(also_labels)
    set(also_filters)
    list(LENGTH A_ALSO_LABEL also_count)
    if(also_count GREATER 0)
        math(EXPR last "${also_count} - 1")
        foreach(i RANGE 0 ${last} 2)
            math(EXPR j "${i} + 1")
            list(GET A_ALSO_LABEL ${i} also_label)
            list(GET A_ALSO_LABEL ${j} also_filter)
            list(APPEND labels ${also_label})
            list(APPEND also_labels ${also_label})
            list(APPEND also_filters ${also_filter})
        endforeach()
    endif()
    # A ThreadSanitizer tree builds the executable when one of its labels runs there.
    foreach(label IN LISTS labels)
        if(TIVRA_TSAN AND label IN_LIST TIVRA_TSAN_LABELS)
            add_dependencies(tsan_tests ${name})
            break()
        endif()
    endforeach()
    if(also_filters)
        list(JOIN also_filters ":" all_filters)
        gtest_discover_tests(${name} TEST_FILTER "-${all_filters}"
            PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENV}"
            DISCOVERY_TIMEOUT 60)
        # Discovery passes properties on as a flat list, which cannot hold a list of labels:
        # CTest sets both labels once it has read the discovered names.
        set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_also_label.cmake")
        file(WRITE ${script} "")
        list(LENGTH also_filters pair_count)
        math(EXPR last_pair "${pair_count} - 1")
        foreach(k RANGE 0 ${last_pair})
            list(GET also_labels ${k} also_label)
            list(GET also_filters ${k} also_filter)
            gtest_discover_tests(${name} TEST_FILTER "${also_filter}" TEST_LIST ${name}_also_labelled_${k}
                PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENV}"
                DISCOVERY_TIMEOUT 60)
            file(APPEND ${script}
                "foreach(test IN LISTS ${name}_also_labelled_${k})\n"
                "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${A_LABEL};${also_label}\")\n"
                "endforeach()\n")
        endforeach()
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    else()
        gtest_discover_tests(${name}
            PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${A_ENV}"
            DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# libFuzzer targets are built only with -DTIVRA_FUZZ=ON and clang; `scripts/test` runs each
# one briefly. tivra_add_fuzz_target(<name> SOURCES ... LIBS ...)
option(TIVRA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(TIVRA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TIVRA_FUZZ needs clang as the C++ compiler")
    endif()
    add_custom_target(fuzz_targets)
    # Coverage instrumentation for the project's own code, so the fuzzer can steer.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(tivra_add_fuzz_target name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TIVRA_FUZZ)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
    set_property(GLOBAL APPEND PROPERTY TIVRA_FUZZ_TARGETS ${name})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets/${name} CONTENT "$<TARGET_FILE:${name}>\n")
endfunction()
