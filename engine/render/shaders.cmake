# orvel_embed_shaders(TARGET NAMESPACE ns HEADER path DIRS dir...): compiles every .vert and .frag
# of the folders to SPIR-V with glslc at build time and embeds them in a generated header: each
# shader becomes `inline constexpr std::uint32_t <file>_<stage>[]` in namespace ns (dots and dashes
# of the file name become underscores). Includes are looked up beside each shader and in
# engine/render/shaders, so custom materials can include the engine's interface blocks.
find_program(ORVELXR_GLSLC glslc REQUIRED)

function(orvel_embed_shaders target)
  cmake_parse_arguments(S "" "NAMESPACE;HEADER" "DIRS" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/shaders_gen)
  set(header ${out_dir}/${S_HEADER})
  get_filename_component(header_dir ${header} DIRECTORY)
  file(MAKE_DIRECTORY ${header_dir})
  set(body "// Generated from GLSL by orvel_embed_shaders; do not edit.\n#pragma once\n#include <cstdint>\n\nnamespace ${S_NAMESPACE} {\n")
  set(outputs)
  foreach(dir ${S_DIRS})
    file(GLOB shaders CONFIGURE_DEPENDS ${dir}/*.vert ${dir}/*.frag)
    foreach(src ${shaders})
      get_filename_component(file ${src} NAME)
      string(REGEX REPLACE "[.-]" "_" symbol ${file})
      set(inc ${out_dir}/${target}/${file}.spv.inc)
      add_custom_command(
        OUTPUT ${inc}
        COMMAND ${ORVELXR_GLSLC} --target-env=vulkan1.1 -O -mfmt=c
                -I ${PROJECT_SOURCE_DIR}/engine/render/shaders -I ${dir}
                -MD -MF ${inc}.d -o ${inc} ${src}
        DEPENDS ${src}
        DEPFILE ${inc}.d
        COMMENT "glslc ${file}"
        VERBATIM)
      list(APPEND outputs ${inc})
      string(APPEND body "inline constexpr std::uint32_t ${symbol}[] =\n#include \"${inc}\"\n;\n")
    endforeach()
  endforeach()
  string(APPEND body "}  // namespace ${S_NAMESPACE}\n")
  file(CONFIGURE OUTPUT ${header} CONTENT "${body}")
  add_custom_target(${target}_spirv DEPENDS ${outputs})
  add_dependencies(${target} ${target}_spirv)
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
