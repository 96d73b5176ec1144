#pragma once
// The program's entry and its start-up, frame loop and shutdown.
#include "gpu/quality.h"

// Runs the whole show with the build's quality; returns 0 on every path.
int intro_main(Quality quality);
