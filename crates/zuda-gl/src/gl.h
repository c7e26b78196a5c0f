#pragma once

// The OpenGL core API, its entry points taken from the GL library directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
