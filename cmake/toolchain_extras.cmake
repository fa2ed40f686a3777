# ccache speeds up rebuilds when it is installed; the build works without it.
find_program(ORVELXR_CCACHE ccache)
if(ORVELXR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVELXR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVELXR_CCACHE})
endif()

# Not mold: Debian 12's mold 1.10 can start RELRO on an unmapped page when a program's only
# thread-local data is zero-initialised, and the program then fails to load.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
