#pragma once

// Layer builds only: the GLU calls the scenes make, done by the layer.
#include <GL/gl.h>

#define gluPerspective qgluPerspective
#define gluLookAt qgluLookAt
#define gluBuild2DMipmaps qgluBuild2DMipmaps
