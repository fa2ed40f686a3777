# The VR video player: libmpv through its OpenGL render API, Qt Quick 3D for the scene and the
# theater, and the projection program compiled to every shading language Qt Quick may use.
target_link_libraries(app PUBLIC Qt6::OpenGL Qt6::Quick3D PkgConfig::MPV)
qt_add_shaders(app "vr_video_shaders"
  PREFIX "/OrvelXr"
  FILES features/vr_video/shaders/vr360.frag)
