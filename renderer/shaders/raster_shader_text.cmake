# The raster programs' GLSL embedded as text for the run-time compiler: raster_sources.inc
# holds {"name", R"glsl(text)glsl"} rows for raster.vert, raster.frag and common/*.glsl,
# rewritten when one of them changes.
set(glsl_dir ${CMAKE_CURRENT_SOURCE_DIR}/glsl)
set(raster_text_dir ${CMAKE_CURRENT_BINARY_DIR}/raster_text)
file(GLOB common_sources RELATIVE ${glsl_dir} ${glsl_dir}/common/*.glsl)
set(rows "")
foreach(name raster.vert raster.frag ${common_sources})
    file(READ ${glsl_dir}/${name} text)
    string(APPEND rows "{\"${name}\", R\"glsl(${text})glsl\"},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${glsl_dir}/${name})
endforeach()
file(WRITE ${raster_text_dir}/raster_sources.inc.new "${rows}")
file(COPY_FILE ${raster_text_dir}/raster_sources.inc.new ${raster_text_dir}/raster_sources.inc ONLY_IF_DIFFERENT)
target_include_directories(lumira_shaders PRIVATE ${raster_text_dir})
