#pragma once
// The settings window's plugin, under the name the renderer's builder includes.

#include "xr_stage/controller_ui/settings_window.h"
