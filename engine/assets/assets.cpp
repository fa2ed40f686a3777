// Assets are templates; this unit gives the module its library target.
#include "engine/assets/assets.h"
#include "engine/assets/asset_plugin.h"
