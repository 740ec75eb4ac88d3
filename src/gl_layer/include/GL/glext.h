#pragma once

// Layer builds only: the extension names the program uses are in GL/gl.h.
#include <GL/gl.h>
