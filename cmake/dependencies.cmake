# Every dependency is a Debian package installed by scripts/bootstrap.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(tl-expected REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
find_package(X11 REQUIRED)
# Boost's headers (Asio, Beast) for the renderer, the native library and the benchmarks, pinned
# to Debian 12's version.
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS headers)
# The UI application (app, orvelxr): Qt 6.4 as Debian ships it, QCoro for awaited steps.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 Widgets Network
             WebSockets Test QuickTest)
# The WebXR browser's tabs: Qt WebEngine with a web channel into the page.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineCore WebEngineQuick WebChannel)
find_package(QCoro6 REQUIRED COMPONENTS Core Network Qml)
# The VR video player: libmpv drawn through OpenGL in Qt Quick, Qt Quick 3D for the theater.
find_package(Qt6 6.4 REQUIRED COMPONENTS OpenGL Quick3D ShaderTools)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)

if(ORVELXR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ORVELXR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
