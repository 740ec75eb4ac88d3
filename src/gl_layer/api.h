/*
 * Declares the GL 1.1 fixed-function calls the scenes make, each with a "q" prefix, along with the
 * double types and GL 1.1 enum values that the GLES 3.0 headers lack. layer.cpp carries the calls
 * out. It keeps the fixed-function state itself and draws everything through one shader program
 * into an offscreen framebuffer. Drawing relies on the program, vertex buffer and framebuffer that
 * GlLayerStart creates, so that call comes before any of these.
 */
#pragma once

// The fixed-function subset the scenes call, carried out on OpenGL ES 3.0
// (and WebGL 2). Each entry point is named as the GL 1.1 call with a "q" in
// front, so the layer calls the real GLES functions under their own names.
// GL/gl.h and GL/glu.h of this folder's include/ map the GL names onto these.

#include <GLES3/gl3.h>

// GLES defines no double types; qglOrtho, qglFrustum, qgluPerspective and qgluLookAt take their
// arguments in these.
typedef double GLdouble;
typedef double GLclampd;

// GL 1.1 names that GLES lacks.
#define GL_QUADS 0x0007
#define GL_QUAD_STRIP 0x0008
#define GL_POLYGON 0x0009
#define GL_DOUBLE 0x140A
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE 0x1702
// Group masks for qglPushAttrib. For each set bit, qglPopAttrib copies back that group's fields,
// and GL_ALL_ATTRIB_BITS sets every group. The colour-buffer and depth-buffer bits come from GLES
// itself.
#define GL_CURRENT_BIT 0x00000001
#define GL_LINE_BIT 0x00000004
#define GL_POLYGON_BIT 0x00000008
#define GL_LIGHTING_BIT 0x00000040
#define GL_FOG_BIT 0x00000080
#define GL_VIEWPORT_BIT 0x00000800
#define GL_TRANSFORM_BIT 0x00001000
#define GL_ENABLE_BIT 0x00002000
#define GL_TEXTURE_BIT 0x00040000
#define GL_SCISSOR_BIT 0x00080000
#define GL_ALL_ATTRIB_BITS 0x000FFFFF
// Caps such as this one, the lighting, fog and texture-generation switches are only recorded by
// qglEnable in the layer's state and never reach GLES; those the shader uses go to it as uniforms
// at each draw.
#define GL_LINE_STIPPLE 0x0B24
#define GL_POLYGON_STIPPLE 0x0B42
#define GL_LIGHTING 0x0B50
#define GL_LIGHT_MODEL_TWO_SIDE 0x0B52
#define GL_LIGHT_MODEL_AMBIENT 0x0B53
#define GL_COLOR_MATERIAL 0x0B57
#define GL_FOG 0x0B60
#define GL_FOG_DENSITY 0x0B62
#define GL_FOG_START 0x0B63
#define GL_FOG_END 0x0B64
#define GL_FOG_MODE 0x0B65
#define GL_FOG_COLOR 0x0B66
#define GL_NORMALIZE 0x0BA1
#define GL_ALPHA_TEST 0x0BC0
#define GL_COLOR_LOGIC_OP 0x0BF2
#define GL_PERSPECTIVE_CORRECTION_HINT 0x0C50
#define GL_FOG_HINT 0x0C54
#define GL_TEXTURE_GEN_S 0x0C60
#define GL_TEXTURE_GEN_T 0x0C61
#define GL_TEXTURE_GEN_R 0x0C62
#define GL_TEXTURE_GEN_Q 0x0C63
#define GL_TEXTURE_1D 0x0DE0
#define GL_TEXTURE_WIDTH 0x1000
#define GL_TEXTURE_HEIGHT 0x1001
#define GL_AMBIENT 0x1200
#define GL_DIFFUSE 0x1201
#define GL_SPECULAR 0x1202
#define GL_POSITION 0x1203
#define GL_EMISSION 0x1600
#define GL_SHININESS 0x1601
#define GL_AMBIENT_AND_DIFFUSE 0x1602
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_FLAT 0x1D00
#define GL_SMOOTH 0x1D01
#define GL_MODULATE 0x2100
#define GL_DECAL 0x2101
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_TEXTURE_ENV 0x2300
#define GL_EYE_LINEAR 0x2400
#define GL_OBJECT_LINEAR 0x2401
#define GL_SPHERE_MAP 0x2402
#define GL_TEXTURE_GEN_MODE 0x2500
#define GL_EXP 0x0800
#define GL_EXP2 0x0801
#define GL_S 0x2000
#define GL_T 0x2001
#define GL_R 0x2002
#define GL_Q 0x2003
#define GL_CLAMP 0x2900
// Clip planes are kept as enable flags only: Switch maps GL_CLIP_PLANE0 to GL_CLIP_PLANE5 onto a
// six-entry array.
#define GL_CLIP_PLANE0 0x3000
#define GL_CLIP_PLANE1 0x3001
#define GL_CLIP_PLANE2 0x3002
#define GL_CLIP_PLANE3 0x3003
#define GL_CLIP_PLANE4 0x3004
#define GL_CLIP_PLANE5 0x3005
// The layer keeps one light; qglLightfv ignores every other light name.
#define GL_LIGHT0 0x4000
// A proxy upload stores nothing. qglTexImage2D only checks the size against GL_MAX_TEXTURE_SIZE,
// and qglGetTexLevelParameteriv reports it back, or zero when it does not fit.
#define GL_PROXY_TEXTURE_2D 0x8064
#define GL_VERTEX_ARRAY 0x8074
#define GL_NORMAL_ARRAY 0x8075
#define GL_COLOR_ARRAY 0x8076
#define GL_TEXTURE_COORD_ARRAY 0x8078
// qglReadPixels serves GL_BGRA as a swap of the red and blue bytes of its RGBA read-back.
#define GL_BGRA 0x80E1
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367

// Immediate mode and the current vertex attributes.
void qglBegin(GLenum mode);
// Begin/End pairs of points, lines, triangles or quads are joined into one draw until a
// state-changing call. Each vertex copies the current normal, colour and texture coordinate when
// it is given.
void qglEnd();
void qglVertex2f(GLfloat x, GLfloat y);
void qglVertex3f(GLfloat x, GLfloat y, GLfloat z);
void qglNormal3f(GLfloat x, GLfloat y, GLfloat z);
void qglColor3f(GLfloat r, GLfloat g, GLfloat b);
void qglColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void qglTexCoord2f(GLfloat s, GLfloat t);

// Client arrays.
void qglEnableClientState(GLenum array);
void qglDisableClientState(GLenum array);
// Only float data is read, so the type argument is ignored, and a stride of zero means tightly
// packed. The pointer is read at the draw call, not here.
void qglVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
void qglNormalPointer(GLenum type, GLsizei stride, const void *pointer);
void qglTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
void qglColorPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
// Indices are read as unsigned int, unsigned short, or otherwise unsigned bytes; each indexed
// vertex is gathered on the processor and streamed.
void qglDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices);
void qglDrawArrays(GLenum mode, GLint first, GLsizei count);

// The matrix stacks.
void qglMatrixMode(GLenum mode);
void qglLoadIdentity();
void qglPushMatrix();
void qglPopMatrix();
void qglMultMatrixf(const GLfloat *m);
void qglTranslatef(GLfloat x, GLfloat y, GLfloat z);
void qglRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void qglScalef(GLfloat x, GLfloat y, GLfloat z);
void qglOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void qglFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void qgluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void qgluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);

// Switches and fixed-function state.
void qglEnable(GLenum cap);
void qglDisable(GLenum cap);
GLboolean qglIsEnabled(GLenum cap);
void qglLightfv(GLenum light, GLenum pname, const GLfloat *params);
void qglLightModeli(GLenum pname, GLint param);
void qglMaterialfv(GLenum face, GLenum pname, const GLfloat *params);
void qglFogf(GLenum pname, GLfloat param);
void qglFogi(GLenum pname, GLint param);
void qglFogfv(GLenum pname, const GLfloat *params);
void qglTexGeni(GLenum coord, GLenum pname, GLint param);
void qglTexEnvi(GLenum target, GLenum pname, GLint param);
void qglShadeModel(GLenum mode);
void qglHint(GLenum target, GLenum mode);
void qglLineStipple(GLint factor, GLushort pattern);
void qglPolygonMode(GLenum face, GLenum mode);
void qglLineWidth(GLfloat width);
void qglPointSize(GLfloat size);
// The whole attribute set is saved whatever the mask; the mask decides only what qglPopAttrib
// restores.
void qglPushAttrib(GLbitfield mask);
void qglPopAttrib();
void qglBlendFunc(GLenum sfactor, GLenum dfactor);
void qglDepthFunc(GLenum func);
void qglColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void qglScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void qglViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void qglClear(GLbitfield mask);
void qglClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void qglFlush();

// Textures.
void qglGenTextures(GLsizei n, GLuint *textures);
void qglDeleteTextures(GLsizei n, const GLuint *textures);
void qglBindTexture(GLenum target, GLuint texture);
void qglTexParameteri(GLenum target, GLenum pname, GLint param);
void qglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const void *pixels);
void qglCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                          GLsizei width, GLsizei height);
// Returns 0 on success and GL_INVALID_VALUE for a type other than unsigned byte, a non-positive
// size or null data.
GLint qgluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                         GLenum type, const void *data);
// Answers from the layer's own record of level 0, or from the last proxy upload.
void qglGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params);
void qglPixelStorei(GLenum pname, GLint param);

// Queries and read-back.
void qglGetIntegerv(GLenum pname, GLint *params);
GLenum qglGetError();
const GLubyte *qglGetString(GLenum name);
// Handles RGBA, RGB, single-channel formats and GL_BGRA, laying rows out with the caller's
// GL_PACK_ALIGNMENT.
void qglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels);
