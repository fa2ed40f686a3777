// orvelxr: the program the user starts.
#include "orvelxr/runner.h"

int main(int argc, char** argv) { return orvelxr::run(argc, argv); }
