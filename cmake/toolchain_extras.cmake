# ccache and mold speed up rebuilds and links when they are installed; the build works without them.
find_program(ORVELXR_CCACHE ccache)
if(ORVELXR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVELXR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVELXR_CCACHE})
endif()

find_program(ORVELXR_MOLD mold)
if(ORVELXR_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
