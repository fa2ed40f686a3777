// xr_stage: the AR-space renderer and its headless server modes.

#include "xr_stage/ar_server.h"

int main(int argc, char** argv) { return xr_stage::ar_server::run_main(argc, argv); }
