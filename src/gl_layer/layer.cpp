/*
 * Emulates the fixed-function GL state machine on GLES 3 with one global Layer. That Layer holds
 * the attribute set, the three matrix stacks, the client-array pointers and facts kept per
 * texture. Every state-changing entry point first flushes pending immediate-mode geometry, so
 * earlier vertices draw under the state they were given with. Vertices from Begin/End or from
 * client arrays are built on the processor as Vertex records, rewritten by Rewrite into primitives
 * GLES can draw, and streamed into one buffer by DrawVertices. DrawVertices also hands the state
 * to a single program as uniforms. Rendering goes to an offscreen framebuffer that GlLayerPresent
 * blits to the window, between GlLayerStart and GlLayerStop.
 */
#include "gl_layer/api.h"
#include "gl_layer/layer.h"
#include "gl_layer/matrix.h"
#include "gl_layer/shaders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {
using Vec4 = std::array<float, 4>;

// One vertex as the layer streams it: position, normal, colour, texture
// coordinate and the window-space start of its line (for the stipple).
struct Vertex {
    // The field order fixes the byte offsets DrawVertices gives GLES for attributes 0 to 4.
    Vec4 position;
    std::array<float, 3> normal;
    Vec4 colour;
    Vec4 texCoord;
    // Equals the vertex's own position until MarkLineStarts overwrites it with the first vertex of
    // its line.
    Vec4 lineStart;
};

// Only one light is kept, for GL_LIGHT0.
struct Light {
    Vec4 ambient{0, 0, 0, 1};
    Vec4 diffuse{1, 1, 1, 1};
    Vec4 specular{1, 1, 1, 1};
    Vec4 position{0, 0, 1, 0}; // in eye space, as set
};

// One material serves both faces, since qglMaterialfv ignores its face argument.
struct Material {
    Vec4 ambient{0.2f, 0.2f, 0.2f, 1};
    Vec4 diffuse{0.8f, 0.8f, 0.8f, 1};
    Vec4 specular{0, 0, 0, 1};
    Vec4 emission{0, 0, 0, 1};
    float shininess = 0.0f;
};

// A client array as its last pointer call described it. size counts floats per element, and a
// stride of 0 means elements lie size floats apart.
struct ClientArray {
    bool enabled = false;
    GLint size = 4;
    GLsizei stride = 0;
    const void *pointer = nullptr;
};

// Facts kept per texture name, set by qglTexParameteri and level-0 uploads, and read by
// SetUniforms and qglGetTexLevelParameteriv.
struct TextureInfo {
    bool clampS = false;
    bool clampT = false;
    bool alpha = false;
    GLint width = 0;
    GLint height = 0;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLint magFilter = GL_LINEAR;
};

// Everything glPushAttrib can save; matrices, arrays and textures live apart.
struct Attributes {
    Vec4 colour{1, 1, 1, 1};
    std::array<float, 3> normal{0, 0, 1};
    Vec4 texCoord{0, 0, 0, 1};
    // Switch hands out pointers to these flags; qglEnable also mirrors the five that GLES has into
    // GLES.
    bool lighting = false, light0 = false, colourMaterial = false, normalize = false, fog = false;
    bool texture2D = false, texGenS = false, texGenT = false, texGenR = false, texGenQ = false;
    bool alphaTest = false, lineStipple = false, blend = false, depthTest = false, cullFace = false;
    bool scissorTest = false, stencilTest = false, logicOp = false, polygonStipple = false, texture1D = false;
    // Indexed by plane number minus GL_CLIP_PLANE0.
    std::array<bool, 6> clipPlanes{};
    Light light;
    Vec4 modelAmbient{0.2f, 0.2f, 0.2f, 1};
    bool twoSide = false;
    Material material;
    GLint fogMode = GL_EXP;
    float fogDensity = 1.0f, fogStart = 0.0f, fogEnd = 1.0f;
    Vec4 fogColour{0, 0, 0, 0};
    GLint genModeS = GL_EYE_LINEAR, genModeT = GL_EYE_LINEAR;
    GLint envMode = GL_MODULATE;
    // The name bound to GL_TEXTURE_2D; it drops to 0 when that texture is deleted.
    GLuint boundTexture = 0;
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    GLenum depthFunc = GL_LESS;
    std::array<GLboolean, 4> colourMask{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    Vec4 clearColour{0, 0, 0, 0};
    std::array<GLint, 4> scissor{0, 0, 0, 0};
    std::array<GLint, 4> viewport{0, 0, 0, 0};
    GLenum matrixMode = GL_MODELVIEW;
    GLenum polygonMode = GL_FILL;
    GLenum shadeModel = GL_SMOOTH;
    float lineWidth = 1.0f, pointSize = 1.0f;
    GLint stippleFactor = 1;
    GLushort stipplePattern = 0xFFFF;
};

// qglPushAttrib stores the whole state with its mask; the mask only chooses what qglPopAttrib
// copies back.
struct Saved {
    GLbitfield mask;
    Attributes attributes;
};

// Locations looked up once after linking. A name the program lacks gets -1, which glUniform calls
// ignore.
struct Uniforms {
    GLint modelView, mvp, normalMatrix, textureMatrix, lighting, light0, twoSide, colourMaterial, normalize;
    GLint lightPosition, lightAmbient, lightDiffuse, lightSpecular, modelAmbient;
    GLint materialAmbient, materialDiffuse, materialSpecular, materialEmission, shininess;
    GLint sphereS, sphereT, viewport, texturing, texture, replace, textureAlpha, clampBorder, textureSize;
    GLint fog, fogMode, fogStart, fogEnd, fogDensity, fogColour, stipple, stipplePattern, stippleFactor;
};

struct Layer {
    bool started = false;
    Attributes state;
    std::vector<Saved> attributeStack;
    // Index 0 is modelview, 1 projection and 2 texture. Each starts with one default Matrix4, the
    // value qglLoadIdentity loads, and qglPopMatrix never removes the last, so back() always has a
    // matrix.
    std::array<std::vector<Matrix4>, 3> stacks{std::vector<Matrix4>(1), std::vector<Matrix4>(1),
                                               std::vector<Matrix4>(1)};
    ClientArray vertexArray, normalArray, texCoordArray, colourArray;
    std::map<GLuint, TextureInfo> textures;
    GLint proxyWidth = 0, proxyHeight = 0;
    GLenum beginMode = 0;
    bool inBegin = false;
    // Vertices of the Begin/End pair in progress.
    std::vector<Vertex> immediate;
    // Immediate-mode batches of one kind, kept until the state changes: Mesa
    // draws such a run as one draw, whose clipping decides how quads split.
    GLenum pendingMode = 0;
    std::vector<Vertex> pending;
    // Scratch list reused by DrawVertices for rewritten vertices, so its capacity carries over
    // between draws.
    std::vector<Vertex> streamed;
    GLuint program = 0, vao = 0, vbo = 0;
    GLuint framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
    int width = 0, height = 0;
    Uniforms u{};
};

// Every entry point reads and writes this one instance; GlLayerStart and GlLayerStop reset it to
// defaults.
Layer layer;

Matrix4 &Top(GLenum mode)
{
    // GL_PROJECTION maps to stack 1, GL_TEXTURE to 2, and any other value to the modelview stack
    // 0.
    const size_t index = mode == GL_PROJECTION ? 1 : mode == GL_TEXTURE ? 2 : 0;
    return layer.stacks[index].back();
}

Matrix4 &Current()
{
    return Top(layer.state.matrixMode);
}

// Returns the layer's flag for a cap, or nullptr for one it does not track. qglEnable and
// qglDisable then do nothing, and qglIsEnabled answers GL_FALSE.
bool *Switch(GLenum cap)
{
    Attributes &s = layer.state;
    switch (cap) {
    case GL_LIGHTING:
        return &s.lighting;
    case GL_LIGHT0:
        return &s.light0;
    case GL_COLOR_MATERIAL:
        return &s.colourMaterial;
    case GL_NORMALIZE:
        return &s.normalize;
    case GL_FOG:
        return &s.fog;
    case GL_TEXTURE_2D:
        return &s.texture2D;
    case GL_TEXTURE_GEN_S:
        return &s.texGenS;
    case GL_TEXTURE_GEN_T:
        return &s.texGenT;
    case GL_TEXTURE_GEN_R:
        return &s.texGenR;
    case GL_TEXTURE_GEN_Q:
        return &s.texGenQ;
    case GL_ALPHA_TEST:
        return &s.alphaTest;
    case GL_LINE_STIPPLE:
        return &s.lineStipple;
    case GL_BLEND:
        return &s.blend;
    case GL_DEPTH_TEST:
        return &s.depthTest;
    case GL_CULL_FACE:
        return &s.cullFace;
    case GL_SCISSOR_TEST:
        return &s.scissorTest;
    case GL_STENCIL_TEST:
        return &s.stencilTest;
    case GL_COLOR_LOGIC_OP:
        return &s.logicOp;
    case GL_POLYGON_STIPPLE:
        return &s.polygonStipple;
    case GL_TEXTURE_1D:
        return &s.texture1D;
    default:
        if (cap >= GL_CLIP_PLANE0 && cap <= GL_CLIP_PLANE5)
            return &s.clipPlanes[cap - GL_CLIP_PLANE0];
        return nullptr;
    }
}

// The switches GLES has itself follow the layer's at once.
void ApplySwitch(GLenum cap, bool on)
{
    // Only these five caps exist in GLES; every other cap lives in the layer's flags alone.
    if (cap == GL_BLEND || cap == GL_DEPTH_TEST || cap == GL_CULL_FACE || cap == GL_SCISSOR_TEST ||
        cap == GL_STENCIL_TEST) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }
}

// Puts every piece of state GLES keeps itself back as the layer holds it.
void ApplyRealState()
{
    // Called by GlLayerStart and qglPopAttrib, where many fields change at once without their own
    // setters. Switch returns non-null for each of the five caps listed.
    const Attributes &s = layer.state;
    for (GLenum cap : {GLenum{GL_BLEND}, GLenum{GL_DEPTH_TEST}, GLenum{GL_CULL_FACE}, GLenum{GL_SCISSOR_TEST},
                       GLenum{GL_STENCIL_TEST}})
        ApplySwitch(cap, *Switch(cap));
    glBlendFunc(s.blendSource, s.blendDestination);
    glDepthFunc(s.depthFunc);
    glColorMask(s.colourMask[0], s.colourMask[1], s.colourMask[2], s.colourMask[3]);
    glClearColor(s.clearColour[0], s.clearColour[1], s.clearColour[2], s.clearColour[3]);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glLineWidth(s.lineWidth);
    glBindTexture(GL_TEXTURE_2D, s.boundTexture);
}

// A failed compile is only logged; the shader is still returned, and the link status checked in
// BuildProgram decides.
GLuint Compile(GLenum kind, const char *source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL layer: shader does not compile: %s\n", log);
    }
    return shader;
}

bool BuildProgram()
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    layer.program = glCreateProgram();
    glAttachShader(layer.program, vertex);
    glAttachShader(layer.program, fragment);
    glLinkProgram(layer.program);
    // Deleting the shaders after linking is allowed; they stay attached until the program itself
    // is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(layer.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(layer.program, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL layer: program does not link: %s\n", log);
        return false;
    }
    const GLuint p = layer.program;
    const auto at = [p](const char *name) { return glGetUniformLocation(p, name); };
    Uniforms &u = layer.u;
    // The braces fill Uniforms in member order, so this list must stay in the same order as the
    // struct's fields.
    u = {at("uModelView"),
         at("uMvp"),
         at("uNormalMatrix"),
         at("uTextureMatrix"),
         at("uLighting"),
         at("uLight0"),
         at("uTwoSide"),
         at("uColorMaterial"),
         at("uNormalize"),
         at("uLightPosition"),
         at("uLightAmbient"),
         at("uLightDiffuse"),
         at("uLightSpecular"),
         at("uModelAmbient"),
         at("uMaterialAmbient"),
         at("uMaterialDiffuse"),
         at("uMaterialSpecular"),
         at("uMaterialEmission"),
         at("uShininess"),
         at("uSphereS"),
         at("uSphereT"),
         at("uViewport"),
         at("uTexturing"),
         at("uTexture"),
         at("uReplace"),
         at("uTextureAlpha"),
         at("uClampBorder"),
         at("uTextureSize"),
         at("uFog"),
         at("uFogMode"),
         at("uFogStart"),
         at("uFogEnd"),
         at("uFogDensity"),
         at("uFogColor"),
         at("uStipple"),
         at("uStipplePattern"),
         at("uStippleFactor")};
    return true;
}

bool MakeFramebuffer(int width, int height)
{
    // Names are created on the first call only. Later calls, from GlLayerResize, reallocate the
    // same renderbuffers at the new size, and the framebuffer is left bound so drawing goes
    // offscreen.
    if (layer.framebuffer == 0) {
        glGenFramebuffers(1, &layer.framebuffer);
        glGenRenderbuffers(1, &layer.colourBuffer);
        glGenRenderbuffers(1, &layer.depthBuffer);
    }
    layer.width = width;
    layer.height = height;
    glBindRenderbuffer(GL_RENDERBUFFER, layer.colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, layer.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer.colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, layer.depthBuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Uniform4(GLint location, const Vec4 &v)
{
    glUniform4fv(location, 1, v.data());
}

// Hands the layer's state to the program before a draw.
void SetUniforms(bool lines)
{
    const Attributes &s = layer.state;
    const Uniforms &u = layer.u;
    glUseProgram(layer.program);
    const Matrix4 &modelView = Top(GL_MODELVIEW);
    // Projection times modelview, so vertices are taken through modelview first.
    const Matrix4 mvp = Top(GL_PROJECTION) * modelView;
    glUniformMatrix4fv(u.modelView, 1, GL_FALSE, modelView.m.data());
    glUniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp.m.data());
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, modelView.NormalMatrix().data());
    glUniformMatrix4fv(u.textureMatrix, 1, GL_FALSE, Top(GL_TEXTURE).m.data());
    glUniform1i(u.lighting, s.lighting);
    glUniform1i(u.light0, s.light0);
    glUniform1i(u.twoSide, s.twoSide);
    glUniform1i(u.colourMaterial, s.colourMaterial);
    glUniform1i(u.normalize, s.normalize);
    Uniform4(u.lightPosition, s.light.position);
    Uniform4(u.lightAmbient, s.light.ambient);
    Uniform4(u.lightDiffuse, s.light.diffuse);
    Uniform4(u.lightSpecular, s.light.specular);
    Uniform4(u.modelAmbient, s.modelAmbient);
    Uniform4(u.materialAmbient, s.material.ambient);
    Uniform4(u.materialDiffuse, s.material.diffuse);
    Uniform4(u.materialSpecular, s.material.specular);
    Uniform4(u.materialEmission, s.material.emission);
    glUniform1f(u.shininess, s.material.shininess);
    // Sphere mapping is flagged per coordinate only when its generation is on and its mode is
    // GL_SPHERE_MAP.
    glUniform1i(u.sphereS, s.texGenS && s.genModeS == GL_SPHERE_MAP);
    glUniform1i(u.sphereT, s.texGenT && s.genModeT == GL_SPHERE_MAP);
    glUniform4f(u.viewport, static_cast<float>(s.viewport[0]), static_cast<float>(s.viewport[1]),
                static_cast<float>(s.viewport[2]), static_cast<float>(s.viewport[3]));
    const auto found = layer.textures.find(s.boundTexture);
    // Texturing needs GL_TEXTURE_2D on, a known bound name and a level 0 with width above 0; an
    // enabled texture never filled draws untextured.
    const bool texturing = s.texture2D && found != layer.textures.end() && found->second.width > 0;
    glUniform1i(u.texturing, texturing);
    glUniform1i(u.texture, 0);
    if (texturing) {
        const TextureInfo &t = found->second;
        // Border emulation is requested only where a GL_CLAMP wrap meets linear filtering; with
        // nearest filtering GL_CLAMP_TO_EDGE picks the same texels.
        const bool linear = t.magFilter == GL_LINEAR || t.minFilter == GL_LINEAR ||
                            t.minFilter == GL_LINEAR_MIPMAP_NEAREST || t.minFilter == GL_LINEAR_MIPMAP_LINEAR;
        glUniform1i(u.replace, s.envMode == GL_REPLACE);
        glUniform1i(u.textureAlpha, t.alpha);
        glUniform2i(u.clampBorder, t.clampS && linear, t.clampT && linear);
        glUniform2f(u.textureSize, static_cast<float>(t.width), static_cast<float>(t.height));
    }
    glUniform1i(u.fog, s.fog);
    // The fog mode becomes an index: GL_LINEAR 0, GL_EXP 1, and any other value, GL_EXP2 included,
    // 2.
    glUniform1i(u.fogMode, s.fogMode == GL_LINEAR ? 0 : s.fogMode == GL_EXP ? 1 : 2);
    glUniform1f(u.fogStart, s.fogStart);
    glUniform1f(u.fogEnd, s.fogEnd);
    glUniform1f(u.fogDensity, s.fogDensity);
    Uniform4(u.fogColour, s.fogColour);
    // Pattern 0xFFFF draws every pixel, so it counts as no stipple; only line primitives are
    // stippled.
    const bool stipple = lines && s.lineStipple && s.stipplePattern != 0xFFFF;
    glUniform1i(u.stipple, stipple);
    glUniform1i(u.stipplePattern, s.stipplePattern);
    // A zero or negative factor from qglLineStipple acts as 1.
    glUniform1i(u.stippleFactor, std::max(1, s.stippleFactor));
}

bool IsLines(GLenum mode)
{
    return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

// Whether Mesa draws these vertices through its clipping pipeline.
bool TakesPipeline(const std::vector<Vertex> &vertices)
{
    const Attributes &s = layer.state;
    // Two-sided lighting or any polygon mode other than fill always counts as taking the pipeline.
    if ((s.lighting && s.twoSide) || s.polygonMode != GL_FILL)
        return true;
    const Matrix4 mvp = Top(GL_PROJECTION) * Top(GL_MODELVIEW);
    for (const Vertex &v : vertices) {
        const Vec4 c = mvp.Transform(v.position);
        // A vertex is outside when any coordinate leaves -w..w. Clip (2, 0, 0, 1) has x > w, and
        // one such vertex sends the whole list down the pipeline.
        if (c[0] < -c[3] || c[0] > c[3] || c[1] < -c[3] || c[1] > c[3] || c[2] < -c[3] || c[2] > c[3])
            return true;
    }
    return false;
}

// GLES draws no quads or polygons, and the polygon mode GL_LINE draws the
// edges of each triangle: vertex lists are rewritten to what GLES draws.
GLenum Rewrite(GLenum mode, const std::vector<Vertex> &in, std::vector<Vertex> &out)
{
    out.clear();
    std::vector<Vertex> triangles;
    switch (mode) {
    // For a quad a b c d, the fan gives a b c and a c d, and the pipeline order gives a b d and b
    // c d; both keep the winding. The test looks at every vertex given, so all quads in a batch
    // split the same way, and vertices short of a whole quad are dropped.
    case GL_QUADS:
        // Each quad split as Mesa's rasteriser splits it: a fan around its
        // first vertex when the draw goes straight to the rasteriser; when
        // it takes the clipping pipeline (a vertex outside the view volume,
        // two-sided lighting, outlines), its last vertex shared by both halves.
        for (size_t i = 0; i + 3 < in.size(); i += 4)
            for (size_t k : TakesPipeline(in) ? std::array<size_t, 6>{0, 1, 3, 1, 2, 3}
                                              : std::array<size_t, 6>{0, 1, 2, 0, 2, 3})
                triangles.push_back(in[i + k]);
        break;
    // Each step of two makes the quad i, i+1, i+3, i+2, split as i i+1 i+3 and i i+3 i+2. Six
    // vertices make two quads, and an odd last vertex is ignored.
    case GL_QUAD_STRIP:
        for (size_t i = 0; i + 3 < in.size(); i += 2)
            for (size_t k : {0, 1, 3, 0, 3, 2})
                triangles.push_back(in[i + k]);
        break;
    // Drawn as a fan around vertex 0: n vertices give n-2 triangles, and none for fewer than
    // three.
    case GL_POLYGON:
    case GL_TRIANGLE_FAN:
        for (size_t i = 1; i + 1 < in.size(); ++i)
            for (size_t k : {size_t{0}, i, i + 1})
                triangles.push_back(in[k]);
        break;
    // Odd triangles swap their first two vertices so all keep the strip's winding; vertices 0..3
    // give 0 1 2 and 2 1 3.
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < in.size(); ++i) {
            const bool odd = i % 2 == 1;
            triangles.push_back(in[odd ? i + 1 : i]);
            triangles.push_back(in[odd ? i : i + 1]);
            triangles.push_back(in[i + 2]);
        }
        break;
    // A partial last triangle is cut off: 7 vertices keep 6.
    case GL_TRIANGLES:
        triangles.assign(in.begin(), in.end() - static_cast<std::ptrdiff_t>(in.size() % 3));
        break;
    // Points and lines pass through unchanged, whatever the polygon mode.
    default:
        out = in;
        return mode;
    }
    if (layer.state.polygonMode != GL_LINE) {
        out = std::move(triangles);
        return GL_TRIANGLES;
    }
    // Each triangle becomes its three edges as line pairs. One quad thus gives two triangles and
    // twelve line vertices, its shared diagonal included.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        for (size_t k : {0, 1, 1, 2, 2, 0})
            out.push_back(triangles[i + k]);
    return GL_LINES;
}

// Each line's vertices carry where the line starts, for the stipple's count.
void MarkLineStarts(GLenum mode, std::vector<Vertex> &vertices)
{
    // Both ends of each pair get the pair's first position; an odd last vertex keeps its own.
    if (mode == GL_LINES) {
        for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
            vertices[i].lineStart = vertices[i].position;
            vertices[i + 1].lineStart = vertices[i].position;
        }
    } else {
        for (Vertex &v : vertices)
            v.lineStart = vertices.front().position;
    }
}

void DrawVertices(GLenum mode, const std::vector<Vertex> &vertices)
{
    std::vector<Vertex> &out = layer.streamed;
    // out is layer.streamed itself; nothing is drawn when the rewrite leaves no whole primitive.
    GLenum drawn = Rewrite(mode, vertices, out);
    if (out.empty())
        return;
    // The stipple counts from each line's own start: stippled strips and
    // loops are drawn as their separate segments (the GL would count on
    // along a strip; the scenes stipple separate lines only).
    const bool lines = IsLines(drawn);
    // A loop of n vertices gives n segments, the last closing back to vertex 0, and a strip gives
    // n-1. A 4-vertex strip becomes 6 line vertices, and a 4-vertex loop 8.
    if (lines && layer.state.lineStipple && layer.state.stipplePattern != 0xFFFF && drawn != GL_LINES) {
        std::vector<Vertex> pairs;
        const size_t n = out.size();
        const size_t segments = drawn == GL_LINE_LOOP ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            pairs.push_back(out[i]);
            pairs.push_back(out[(i + 1) % n]);
        }
        out = std::move(pairs);
        drawn = GL_LINES;
    }
    if (lines)
        MarkLineStarts(drawn, out);
    // Uniforms are set after the rewrite, so the stipple flag follows the primitive actually
    // drawn.
    SetUniforms(lines);
    glBindVertexArray(layer.vao);
    glBindBuffer(GL_ARRAY_BUFFER, layer.vbo);
    // The whole list is uploaded afresh for every draw.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(out.size() * sizeof(Vertex)), out.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(Vertex);
    // Attribute locations 0 to 4 follow the Vertex fields in order, with offsets taken by
    // offsetof.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void *>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void *>(offsetof(Vertex, normal)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void *>(offsetof(Vertex, colour)));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void *>(offsetof(Vertex, texCoord)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void *>(offsetof(Vertex, lineStart)));
    for (GLuint i = 0; i < 5; ++i)
        glEnableVertexAttribArray(i);
    glDrawArrays(drawn, 0, static_cast<GLsizei>(out.size()));
    glBindVertexArray(0);
}

// Copies the current normal, colour and texture coordinate, so later qglColor or qglNormal calls
// leave vertices already given unchanged.
Vertex CurrentVertex(float x, float y, float z, float w)
{
    const Attributes &s = layer.state;
    Vertex v{};
    v.position = {x, y, z, w};
    v.normal = s.normal;
    v.colour = s.colour;
    v.texCoord = s.texCoord;
    v.lineStart = v.position;
    return v;
}

// A vertex fetched from the enabled client arrays (floats, as the scenes give them).
Vertex ArrayVertex(size_t index)
{
    // Arrays disabled or without a pointer fall back to the current attributes.
    Vertex v = CurrentVertex(0, 0, 0, 1);
    const auto fetch = [index](const ClientArray &a, int size, float *out) {
        // A zero stride means packed: size 3 gives 12 bytes per element, so index 5 starts at byte
        // 60.
        const size_t stride =
            a.stride != 0 ? static_cast<size_t>(a.stride) : sizeof(float) * static_cast<size_t>(size);
        const auto *base = static_cast<const unsigned char *>(a.pointer) + stride * index;
        std::memcpy(out, base, sizeof(float) * static_cast<size_t>(size));
    };
    if (layer.vertexArray.enabled && layer.vertexArray.pointer)
        fetch(layer.vertexArray, layer.vertexArray.size, v.position.data());
    if (layer.normalArray.enabled && layer.normalArray.pointer)
        fetch(layer.normalArray, 3, v.normal.data());
    if (layer.texCoordArray.enabled && layer.texCoordArray.pointer) {
        // Cleared first so components the array lacks take defaults: a two-float coordinate reads
        // as (s, t, 0, 1).
        v.texCoord = {0, 0, 0, 1};
        fetch(layer.texCoordArray, layer.texCoordArray.size, v.texCoord.data());
    }
    if (layer.colourArray.enabled && layer.colourArray.pointer) {
        v.colour = {0, 0, 0, 1};
        fetch(layer.colourArray, layer.colourArray.size, v.colour.data());
    }
    // Components past the array's size default to z = 0 and w = 1; a two-float position (3, 4)
    // gives (3, 4, 0, 1).
    if (layer.vertexArray.size < 4)
        v.position[3] = 1.0f;
    if (layer.vertexArray.size < 3)
        v.position[2] = 0.0f;
    v.lineStart = v.position;
    return v;
}

GLint Alignment(GLenum which)
{
    // Keeps 4 if the query writes nothing.
    GLint alignment = 4;
    glGetIntegerv(which, &alignment);
    return alignment;
}

int Components(GLenum format)
{
    // Bytes per pixel for unsigned-byte data: 4 for RGBA and BGRA, 3 for RGB, 2 for
    // luminance-alpha, and 1 for every other format.
    switch (format) {
    case GL_RGBA:
    case GL_BGRA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

GLenum BaseFormat(GLint internalFormat, GLenum format)
{
    // Turns GL 1.1 internal formats, including the component counts 1 to 4, into a base format;
    // any other value falls back to the upload's format.
    switch (internalFormat) {
    case 1:
    case GL_LUMINANCE:
        return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA:
        return GL_LUMINANCE_ALPHA;
    case 3:
    case GL_RGB:
    case GL_RGB8:
        return GL_RGB;
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
        return GL_RGBA;
    case GL_ALPHA:
        return GL_ALPHA;
    default:
        return format;
    }
}
} // namespace

namespace {
void FlushPending()
{
    if (layer.pending.empty())
        return;
    std::vector<Vertex> batch;
    // Swapped out before drawing, so pending is empty during the draw and starts empty for the
    // next run.
    batch.swap(layer.pending);
    DrawVertices(layer.pendingMode, batch);
}

size_t BatchUnit(GLenum mode)
{
    // Vertices per primitive for modes that can be joined into one batch; 0 marks modes drawn once
    // per Begin/End.
    switch (mode) {
    case GL_POINTS:
        return 1;
    case GL_LINES:
        return 2;
    case GL_TRIANGLES:
        return 3;
    case GL_QUADS:
        return 4;
    default:
        return 0; // strips, loops, fans and polygons are drawn alone
    }
}
} // namespace

bool GlLayerStart(int width, int height)
{
    // Resetting first discards any earlier state. On failure started stays false, so resize,
    // present and stop then do nothing.
    layer = Layer{};
    if (!BuildProgram())
        return false;
    glGenVertexArrays(1, &layer.vao);
    glGenBuffers(1, &layer.vbo);
    if (!MakeFramebuffer(width, height))
        return false;
    // Viewport and scissor start at the full framebuffer, and ApplyRealState sends them with the
    // other GLES-side defaults.
    layer.state.viewport = {0, 0, width, height};
    layer.state.scissor = {0, 0, width, height};
    ApplyRealState();
    layer.started = true;
    return true;
}

void GlLayerResize(int width, int height)
{
    FlushPending();
    // Storage is reallocated only on a real size change; the layer's viewport and scissor stay as
    // the caller set them.
    if (layer.started && (width != layer.width || height != layer.height))
        MakeFramebuffer(width, height);
}

void GlLayerPresent(int windowWidth, int windowHeight)
{
    FlushPending();
    if (!layer.started)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, layer.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test applies to blits, so it is off for the copy and restored from the layer's
    // flag afterwards.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, layer.width, layer.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      windowWidth == layer.width && windowHeight == layer.height ? GL_NEAREST : GL_LINEAR);
    // Rebinding sends later drawing to the offscreen framebuffer again.
    glBindFramebuffer(GL_FRAMEBUFFER, layer.framebuffer);
    ApplySwitch(GL_SCISSOR_TEST, layer.state.scissorTest);
}

void GlLayerStop()
{
    // Pending geometry is drawn before its resources go; the reset afterwards leaves started
    // false.
    FlushPending();
    if (!layer.started)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &layer.framebuffer);
    glDeleteRenderbuffers(1, &layer.colourBuffer);
    glDeleteRenderbuffers(1, &layer.depthBuffer);
    glDeleteBuffers(1, &layer.vbo);
    glDeleteVertexArrays(1, &layer.vao);
    glDeleteProgram(layer.program);
    layer = Layer{};
}

void qglBegin(GLenum mode)
{
    // A Begin of the same batchable mode keeps adding to the pending run. A new mode, or a strip,
    // loop, fan or polygon, draws the run first.
    if (mode != layer.pendingMode || BatchUnit(mode) == 0)
        FlushPending();
    layer.beginMode = mode;
    layer.inBegin = true;
    layer.immediate.clear();
}

void qglEnd()
{
    layer.inBegin = false;
    const size_t unit = BatchUnit(layer.beginMode);
    if (unit == 0) {
        // Modes that cannot be batched are drawn at once.
        DrawVertices(layer.beginMode, layer.immediate);
    } else {
        // Whole primitives only: a batch's unpaired vertices are dropped, never paired with the next's.
        const size_t whole = layer.immediate.size() / unit * unit;
        layer.pendingMode = layer.beginMode;
        layer.pending.insert(layer.pending.end(), layer.immediate.begin(),
                             layer.immediate.begin() + static_cast<std::ptrdiff_t>(whole));
    }
    layer.immediate.clear();
}

void qglVertex2f(GLfloat x, GLfloat y)
{
    layer.immediate.push_back(CurrentVertex(x, y, 0.0f, 1.0f));
}

void qglVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    layer.immediate.push_back(CurrentVertex(x, y, z, 1.0f));
}

void qglNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    // No flush is needed: each vertex copies the current value when it is given.
    layer.state.normal = {x, y, z};
}

void qglColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    layer.state.colour = {r, g, b, 1.0f};
}

void qglColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    layer.state.colour = {r, g, b, a};
}

void qglTexCoord2f(GLfloat s, GLfloat t)
{
    layer.state.texCoord = {s, t, 0.0f, 1.0f};
}

namespace {
ClientArray *Array(GLenum array)
{
    switch (array) {
    case GL_VERTEX_ARRAY:
        return &layer.vertexArray;
    case GL_NORMAL_ARRAY:
        return &layer.normalArray;
    case GL_TEXTURE_COORD_ARRAY:
        return &layer.texCoordArray;
    case GL_COLOR_ARRAY:
        return &layer.colourArray;
    default:
        return nullptr;
    }
}
} // namespace

void qglEnableClientState(GLenum array)
{
    FlushPending();
    if (ClientArray *a = Array(array))
        a->enabled = true;
}

void qglDisableClientState(GLenum array)
{
    FlushPending();
    if (ClientArray *a = Array(array))
        a->enabled = false;
}

void qglVertexPointer(GLint size, GLenum, GLsizei stride, const void *pointer)
{
    FlushPending();
    // The type is ignored because ArrayVertex reads floats. The enabled flag is kept, and only
    // size, stride and pointer change.
    layer.vertexArray = {layer.vertexArray.enabled, size, stride, pointer};
}

void qglNormalPointer(GLenum, GLsizei stride, const void *pointer)
{
    FlushPending();
    layer.normalArray = {layer.normalArray.enabled, 3, stride, pointer};
}

void qglTexCoordPointer(GLint size, GLenum, GLsizei stride, const void *pointer)
{
    FlushPending();
    layer.texCoordArray = {layer.texCoordArray.enabled, size, stride, pointer};
}

void qglColorPointer(GLint size, GLenum, GLsizei stride, const void *pointer)
{
    FlushPending();
    layer.colourArray = {layer.colourArray.enabled, size, stride, pointer};
}

// Arrays are gathered into the layer's own stream: WebGL draws from buffers
// only, and the 32-bit indices are read here whatever GLES would take.
void qglDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    FlushPending();
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<size_t>(count));
    for (GLsizei i = 0; i < count; ++i) {
        size_t index = 0;
        // Any index type other than unsigned int or unsigned short is read as unsigned bytes.
        if (type == GL_UNSIGNED_INT)
            index = static_cast<const GLuint *>(indices)[i];
        else if (type == GL_UNSIGNED_SHORT)
            index = static_cast<const GLushort *>(indices)[i];
        else
            index = static_cast<const GLubyte *>(indices)[i];
        // Each index copies its vertex out, so an index used twice appears twice in the stream.
        vertices.push_back(ArrayVertex(index));
    }
    DrawVertices(mode, vertices);
}

void qglDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    FlushPending();
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<size_t>(count));
    for (GLsizei i = 0; i < count; ++i)
        vertices.push_back(ArrayVertex(static_cast<size_t>(first + i)));
    DrawVertices(mode, vertices);
}

void qglMatrixMode(GLenum mode)
{
    FlushPending();
    layer.state.matrixMode = mode;
}

void qglLoadIdentity()
{
    FlushPending();
    Current() = Matrix4{};
}

void qglPushMatrix()
{
    FlushPending();
    // Same stack choice as Top; the new top starts as a copy of the old one.
    auto &stack = layer.stacks[layer.state.matrixMode == GL_PROJECTION ? 1
                               : layer.state.matrixMode == GL_TEXTURE  ? 2
                                                                       : 0];
    stack.push_back(stack.back());
}

void qglPopMatrix()
{
    FlushPending();
    auto &stack = layer.stacks[layer.state.matrixMode == GL_PROJECTION ? 1
                               : layer.state.matrixMode == GL_TEXTURE  ? 2
                                                                       : 0];
    // The last matrix is never popped, which keeps Top's back() valid, so an extra pop does
    // nothing.
    if (stack.size() > 1)
        stack.pop_back();
}

void qglMultMatrixf(const GLfloat *m)
{
    FlushPending();
    Matrix4 right;
    // Sixteen floats in column order. Multiplying on the right means the new matrix acts on
    // vertices before the existing one.
    std::copy(m, m + 16, right.m.begin());
    Current() = Current() * right;
}

void qglTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    FlushPending();
    Current() = Current() * Translation(x, y, z);
}

void qglRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    FlushPending();
    Current() = Current() * Rotation(angle, x, y, z);
}

void qglScalef(GLfloat x, GLfloat y, GLfloat z)
{
    FlushPending();
    Current() = Current() * Scaling(x, y, z);
}

void qglOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    FlushPending();
    Current() = Current() * OrthoMatrix(left, right, bottom, top, zNear, zFar);
}

void qglFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    FlushPending();
    Current() = Current() * FrustumMatrix(left, right, bottom, top, zNear, zFar);
}

void qgluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    FlushPending();
    // As GLU builds it, in doubles, handed over as the GL's floats.
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // A zero depth range, sine or aspect would divide by zero, so the matrix is left unchanged.
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    // Column order. fovy 90 and aspect 2 give cotangent 1 and a first entry of 0.5. Near 1 and far
    // 3 give -2 and -3 for the depth terms, and the -1 puts -z into w.
    const double d[16] = {
        cotangent / aspect,         0, 0, 0, 0, cotangent, 0, 0, 0, 0, -(zFar + zNear) / deltaZ, -1, 0, 0,
        -2 * zNear * zFar / deltaZ, 0};
    Current() = Current() * Matrix4::FromDoubles(d);
}

void qgluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    FlushPending();
    // GLU's own steps, in its single precision.
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    const auto normalise = [](float *v) {
        const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (r != 0.0f)
            for (int i = 0; i < 3; ++i)
                v[i] /= r;
    };
    const auto cross = [](const float *a, const float *b, float *out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    normalise(forward);
    float side[3];
    // side = forward x up, normalised. up is then rebuilt as side x forward, so the three axes are
    // square to each other even when the given up is not.
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    Matrix4 m;
    // Column order, so the rows are side, up and -forward: the eye looks down -z.
    m.m = {side[0], up[0], -forward[0], 0, side[1], up[1], -forward[1], 0,
           side[2], up[2], -forward[2], 0, 0,       0,     0,           1};
    Current() = Current() * m;
    // The translation by -eye is multiplied after the rotation, so it acts on vertices first.
    qglTranslatef(static_cast<float>(-eyeX), static_cast<float>(-eyeY), static_cast<float>(-eyeZ));
}

void qglEnable(GLenum cap)
{
    FlushPending();
    if (bool *flag = Switch(cap)) {
        *flag = true;
        ApplySwitch(cap, true);
    }
}

void qglDisable(GLenum cap)
{
    FlushPending();
    if (bool *flag = Switch(cap)) {
        *flag = false;
        ApplySwitch(cap, false);
    }
}

GLboolean qglIsEnabled(GLenum cap)
{
    FlushPending();
    const bool *flag = Switch(cap);
    // Caps Switch does not know report GL_FALSE.
    return flag && *flag ? GL_TRUE : GL_FALSE;
}

void qglLightfv(GLenum light, GLenum pname, const GLfloat *params)
{
    FlushPending();
    // Calls for any light other than light 0 change nothing.
    if (light != GL_LIGHT0)
        return;
    Light &l = layer.state.light;
    const Vec4 value{params[0], params[1], params[2], params[3]};
    switch (pname) {
    case GL_AMBIENT:
        l.ambient = value;
        break;
    case GL_DIFFUSE:
        l.diffuse = value;
        break;
    case GL_SPECULAR:
        l.specular = value;
        break;
    case GL_POSITION:
        // Taken into eye space with the modelview current at this call, so later modelview changes
        // do not move the light. A w of 0 stays 0, keeping a directional light a direction.
        l.position = Top(GL_MODELVIEW).Transform(value);
        break;
    default:
        break;
    }
}

void qglLightModeli(GLenum pname, GLint param)
{
    FlushPending();
    // Other light-model parameters are ignored.
    if (pname == GL_LIGHT_MODEL_TWO_SIDE)
        layer.state.twoSide = param != 0;
}

void qglMaterialfv(GLenum, GLenum pname, const GLfloat *params)
{
    FlushPending();
    Material &m = layer.state.material;
    const Vec4 value{params[0], params[1], params[2], params[3]};
    switch (pname) {
    case GL_AMBIENT:
        m.ambient = value;
        break;
    case GL_DIFFUSE:
        m.diffuse = value;
        break;
    case GL_AMBIENT_AND_DIFFUSE:
        m.ambient = m.diffuse = value;
        break;
    case GL_SPECULAR:
        m.specular = value;
        break;
    case GL_EMISSION:
        m.emission = value;
        break;
    case GL_SHININESS:
        // Shininess uses only the first value.
        m.shininess = params[0];
        break;
    default:
        break;
    }
}

void qglFogf(GLenum pname, GLfloat param)
{
    FlushPending();
    Attributes &s = layer.state;
    switch (pname) {
    case GL_FOG_MODE:
        // A mode given as a float is truncated to its enum value.
        s.fogMode = static_cast<GLint>(param);
        break;
    case GL_FOG_DENSITY:
        s.fogDensity = param;
        break;
    case GL_FOG_START:
        s.fogStart = param;
        break;
    case GL_FOG_END:
        s.fogEnd = param;
        break;
    default:
        break;
    }
}

void qglFogi(GLenum pname, GLint param)
{
    FlushPending();
    // The mode is stored as given; other names go through qglFogf, whose own flush finds nothing
    // pending.
    if (pname == GL_FOG_MODE)
        layer.state.fogMode = param;
    else
        qglFogf(pname, static_cast<float>(param));
}

void qglFogfv(GLenum pname, const GLfloat *params)
{
    FlushPending();
    // The colour takes four values; every other name uses only the first.
    if (pname == GL_FOG_COLOR)
        layer.state.fogColour = {params[0], params[1], params[2], params[3]};
    else
        qglFogf(pname, params[0]);
}

void qglTexGeni(GLenum coord, GLenum pname, GLint param)
{
    FlushPending();
    if (pname != GL_TEXTURE_GEN_MODE)
        return;
    // Only the S and T modes are kept, the two SetUniforms reads; R and Q are dropped.
    if (coord == GL_S)
        layer.state.genModeS = param;
    else if (coord == GL_T)
        layer.state.genModeT = param;
}

void qglTexEnvi(GLenum target, GLenum pname, GLint param)
{
    FlushPending();
    if (target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_MODE)
        layer.state.envMode = param;
}

void qglShadeModel(GLenum mode)
{
    FlushPending();
    layer.state.shadeModel = mode;
}

void qglHint(GLenum, GLenum)
{
    FlushPending();
}

void qglLineStipple(GLint factor, GLushort pattern)
{
    FlushPending();
    // Stored as given; SetUniforms raises a factor below 1 to 1.
    layer.state.stippleFactor = factor;
    layer.state.stipplePattern = pattern;
}

void qglPolygonMode(GLenum, GLenum mode)
{
    FlushPending();
    // The face is ignored. The mode drives Rewrite, where GL_LINE draws edges, and TakesPipeline,
    // where anything but fill counts.
    layer.state.polygonMode = mode;
}

void qglLineWidth(GLfloat width)
{
    FlushPending();
    layer.state.lineWidth = width;
    // Also sent to GLES at once, since ApplyRealState restores line width as GLES-side state.
    glLineWidth(width);
}

void qglPointSize(GLfloat size)
{
    FlushPending();
    layer.state.pointSize = size;
}

void qglPushAttrib(GLbitfield mask)
{
    FlushPending();
    layer.attributeStack.push_back({mask, layer.state});
}

void qglPopAttrib()
{
    FlushPending();
    // Popping an empty stack does nothing.
    if (layer.attributeStack.empty())
        return;
    // Copied out before pop_back, because a reference to the back element would dangle.
    const Saved saved = layer.attributeStack.back();
    layer.attributeStack.pop_back();
    const Attributes &a = saved.attributes;
    Attributes &s = layer.state;
    const GLbitfield mask = saved.mask;
    // Fields that sit in several groups, such as alphaTest in the enable and colour-buffer groups,
    // are restored when any of their groups is in the mask.
    if (mask & GL_CURRENT_BIT) {
        s.colour = a.colour;
        s.normal = a.normal;
        s.texCoord = a.texCoord;
    }
    if (mask & GL_ENABLE_BIT) {
        s.lighting = a.lighting;
        s.light0 = a.light0;
        s.colourMaterial = a.colourMaterial;
        s.normalize = a.normalize;
        s.fog = a.fog;
        s.texture2D = a.texture2D;
        s.texGenS = a.texGenS;
        s.texGenT = a.texGenT;
        s.texGenR = a.texGenR;
        s.texGenQ = a.texGenQ;
        s.alphaTest = a.alphaTest;
        s.lineStipple = a.lineStipple;
        s.blend = a.blend;
        s.depthTest = a.depthTest;
        s.cullFace = a.cullFace;
        s.scissorTest = a.scissorTest;
        s.stencilTest = a.stencilTest;
        s.logicOp = a.logicOp;
        s.polygonStipple = a.polygonStipple;
        s.texture1D = a.texture1D;
        s.clipPlanes = a.clipPlanes;
    }
    if (mask & GL_COLOR_BUFFER_BIT) {
        s.alphaTest = a.alphaTest;
        s.blend = a.blend;
        s.logicOp = a.logicOp;
        s.blendSource = a.blendSource;
        s.blendDestination = a.blendDestination;
        s.colourMask = a.colourMask;
        s.clearColour = a.clearColour;
    }
    if (mask & GL_DEPTH_BUFFER_BIT) {
        s.depthTest = a.depthTest;
        s.depthFunc = a.depthFunc;
    }
    if (mask & GL_SCISSOR_BIT) {
        s.scissorTest = a.scissorTest;
        s.scissor = a.scissor;
    }
    if (mask & GL_VIEWPORT_BIT)
        s.viewport = a.viewport;
    if (mask & GL_TRANSFORM_BIT) {
        s.matrixMode = a.matrixMode;
        s.normalize = a.normalize;
        s.clipPlanes = a.clipPlanes;
    }
    if (mask & GL_POLYGON_BIT) {
        s.cullFace = a.cullFace;
        s.polygonMode = a.polygonMode;
        s.polygonStipple = a.polygonStipple;
    }
    if (mask & GL_TEXTURE_BIT) {
        s.boundTexture = a.boundTexture;
        s.texture1D = a.texture1D;
        s.texture2D = a.texture2D;
        s.texGenS = a.texGenS;
        s.texGenT = a.texGenT;
        s.texGenR = a.texGenR;
        s.texGenQ = a.texGenQ;
        s.genModeS = a.genModeS;
        s.genModeT = a.genModeT;
        s.envMode = a.envMode;
    }
    if (mask & GL_LIGHTING_BIT) {
        s.lighting = a.lighting;
        s.light0 = a.light0;
        s.colourMaterial = a.colourMaterial;
        s.light = a.light;
        s.modelAmbient = a.modelAmbient;
        s.twoSide = a.twoSide;
        s.material = a.material;
        s.shadeModel = a.shadeModel;
    }
    if (mask & GL_FOG_BIT) {
        s.fog = a.fog;
        s.fogMode = a.fogMode;
        s.fogDensity = a.fogDensity;
        s.fogStart = a.fogStart;
        s.fogEnd = a.fogEnd;
        s.fogColour = a.fogColour;
    }
    if (mask & GL_LINE_BIT) {
        s.lineWidth = a.lineWidth;
        s.lineStipple = a.lineStipple;
        s.stippleFactor = a.stippleFactor;
        s.stipplePattern = a.stipplePattern;
    }
    // GLES-side state is resent in full, whatever the mask.
    ApplyRealState();
}

void qglBlendFunc(GLenum sfactor, GLenum dfactor)
{
    FlushPending();
    // Each GLES-side setter records the value for qglPopAttrib and ApplyRealState and passes it on
    // at once.
    layer.state.blendSource = sfactor;
    layer.state.blendDestination = dfactor;
    glBlendFunc(sfactor, dfactor);
}

void qglDepthFunc(GLenum func)
{
    FlushPending();
    layer.state.depthFunc = func;
    glDepthFunc(func);
}

void qglColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    FlushPending();
    layer.state.colourMask = {r, g, b, a};
    glColorMask(r, g, b, a);
}

void qglScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    FlushPending();
    layer.state.scissor = {x, y, width, height};
    glScissor(x, y, width, height);
}

void qglViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    FlushPending();
    layer.state.viewport = {x, y, width, height};
    glViewport(x, y, width, height);
}

void qglClear(GLbitfield mask)
{
    FlushPending();
    // Only the colour, depth and stencil bits reach GLES; any other bit in the mask is dropped.
    glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void qglClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    FlushPending();
    layer.state.clearColour = {r, g, b, a};
    glClearColor(r, g, b, a);
}

void qglFlush()
{
    FlushPending();
    glFlush();
}

void qglGenTextures(GLsizei n, GLuint *textures)
{
    FlushPending();
    glGenTextures(n, textures);
    // Each new name gets a default record, so later uploads and parameter calls find one.
    for (GLsizei i = 0; i < n; ++i)
        layer.textures[textures[i]] = TextureInfo{};
}

void qglDeleteTextures(GLsizei n, const GLuint *textures)
{
    FlushPending();
    for (GLsizei i = 0; i < n; ++i) {
        layer.textures.erase(textures[i]);
        // The layer's binding drops to 0, as GLES's own does when a bound texture is deleted.
        if (layer.state.boundTexture == textures[i])
            layer.state.boundTexture = 0;
    }
    glDeleteTextures(n, textures);
}

void qglBindTexture(GLenum target, GLuint texture)
{
    FlushPending();
    // Recorded whatever the target; SetUniforms and ApplyRealState use it as the GL_TEXTURE_2D
    // binding.
    layer.state.boundTexture = texture;
    glBindTexture(target, texture);
}

void qglTexParameteri(GLenum target, GLenum pname, GLint param)
{
    FlushPending();
    // operator[] creates a default record for a name not yet seen, 0 included.
    TextureInfo &t = layer.textures[layer.state.boundTexture];
    if (pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) {
        // GLES has no GL_CLAMP. It is sent as GL_CLAMP_TO_EDGE and remembered, so SetUniforms can
        // ask the shader for the border under linear filtering.
        const bool clamp = param == GL_CLAMP;
        (pname == GL_TEXTURE_WRAP_S ? t.clampS : t.clampT) = clamp;
        glTexParameteri(target, pname, clamp ? GL_CLAMP_TO_EDGE : param);
        return;
    }
    if (pname == GL_TEXTURE_MIN_FILTER)
        t.minFilter = param;
    else if (pname == GL_TEXTURE_MAG_FILTER)
        t.magFilter = param;
    glTexParameteri(target, pname, param);
}

void qglTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const void *pixels)
{
    FlushPending();
    if (target == GL_PROXY_TEXTURE_2D) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        // A 4096 x 4096 request against a limit of 2048 records 0 x 0, and so does a negative
        // size.
        const bool fits = width <= largest && height <= largest && width >= 0 && height >= 0;
        layer.proxyWidth = fits ? width : 0;
        layer.proxyHeight = fits ? height : 0;
        return;
    }
    const GLenum base = BaseFormat(internalFormat, format);
    // Only level 0 sets the size and alpha flag; other mipmap levels leave them as they are.
    if (level == 0) {
        TextureInfo &t = layer.textures[layer.state.boundTexture];
        t.width = width;
        t.height = height;
        t.alpha = base == GL_RGBA || base == GL_LUMINANCE_ALPHA || base == GL_ALPHA;
    }
    // GLES takes a sized format only with its own format; luminance data for
    // an RGB texture samples the same as a luminance texture.
    GLint internal = internalFormat == GL_RGB8 && format == GL_RGB     ? GL_RGB8
                     : internalFormat == GL_RGBA8 && format == GL_RGBA ? GL_RGBA8
                                                                       : static_cast<GLint>(format);
    // GL_RGBA8 with GL_RGB data, or 3 with GL_RGB data, uploads as GL_RGB. An RGB texture given
    // luminance bytes is then stored as GL_LUMINANCE.
    if (base == GL_RGB && format == GL_LUMINANCE)
        internal = GL_LUMINANCE;
    glTexImage2D(target, level, internal, width, height, border, format, type, pixels);
}

void qglCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                          GLsizei width, GLsizei height)
{
    FlushPending();
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

GLint qgluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                         GLenum type, const void *data)
{
    FlushPending();
    // GLU's way on the processor: each level the 2x2 box average of the one
    // above (a single row or column averaged in pairs), down to 1x1. The
    // sizes are powers of two here: the caller has scaled the picture.
    if (type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0 || data == nullptr)
        return GL_INVALID_VALUE;
    const int channels = Components(format);
    const size_t alignment = static_cast<size_t>(Alignment(GL_UNPACK_ALIGNMENT));
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // The caller's rows are padded to the unpack alignment and packed tight here. Width 3 in RGB
    // is 9 bytes, read 12 apart at alignment 4.
    const size_t pitch = (rowBytes + alignment - 1) / alignment * alignment;
    std::vector<uint8_t> level(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&level[static_cast<size_t>(y) * rowBytes],
                    static_cast<const uint8_t *>(data) + pitch * static_cast<size_t>(y), rowBytes);
    const GLint saved = static_cast<GLint>(alignment);
    // The packed levels upload with alignment 1, and the caller's alignment is put back at the
    // end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int w = width;
    int h = height;
    for (GLint index = 0;; ++index) {
        // Every level goes through qglTexImage2D, so level 0 also records the texture's size and
        // alpha.
        qglTexImage2D(target, index, components, w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
        if (w == 1 && h == 1)
            break;
        // Halving stops at 1 per side: 4 x 2 goes to 2 x 1, then to 1 x 1, where the loop ends.
        const int nw = std::max(1, w / 2);
        const int nh = std::max(1, h / 2);
        std::vector<uint8_t> next(static_cast<size_t>(nw) * static_cast<size_t>(nh) *
                                  static_cast<size_t>(channels));
        // dx or dy is 0 once that side is 1, so a single row or column averages pairs along the
        // other side only.
        const int dx = w > 1 ? 1 : 0;
        const int dy = h > 1 ? 1 : 0;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < channels; ++c) {
                    const auto at = [&](int px, int py) {
                        return static_cast<int>(level[(static_cast<size_t>(py) * static_cast<size_t>(w) +
                                                       static_cast<size_t>(px)) *
                                                          static_cast<size_t>(channels) +
                                                      static_cast<size_t>(c)]);
                    };
                    const int x0 = x * (dx + 1), y0 = y * (dy + 1);
                    int value;
                    if (dx && dy)
                        value = (at(x0, y0) + at(x0 + 1, y0) + at(x0, y0 + 1) + at(x0 + 1, y0 + 1) + 2) / 4;
                    else
                        value = (at(x0, y0) + at(x0 + dx, y0 + dy) + 1) / 2;
                    next[(static_cast<size_t>(y) * static_cast<size_t>(nw) + static_cast<size_t>(x)) *
                             static_cast<size_t>(channels) +
                         static_cast<size_t>(c)] = static_cast<uint8_t>(value);
                }
        level = std::move(next);
        w = nw;
        h = nh;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, saved);
    return 0;
}

void qglGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params)
{
    FlushPending();
    GLint width = 0;
    GLint height = 0;
    if (target == GL_PROXY_TEXTURE_2D) {
        width = layer.proxyWidth;
        height = layer.proxyHeight;
    } else if (const auto found = layer.textures.find(layer.state.boundTexture);
               found != layer.textures.end()) {
        // A level's size is level 0 halved per level and kept at least 1: width 256 gives 32 at
        // level 3 and 1 at level 10.
        width = std::max(1, found->second.width >> level);
        height = std::max(1, found->second.height >> level);
    }
    // Other parameter names leave params untouched.
    if (pname == GL_TEXTURE_WIDTH)
        *params = width;
    else if (pname == GL_TEXTURE_HEIGHT)
        *params = height;
}

void qglPixelStorei(GLenum pname, GLint param)
{
    FlushPending();
    glPixelStorei(pname, param);
}

void qglGetIntegerv(GLenum pname, GLint *params)
{
    FlushPending();
    glGetIntegerv(pname, params);
}

GLenum qglGetError()
{
    FlushPending();
    return glGetError();
}

const GLubyte *qglGetString(GLenum name)
{
    FlushPending();
    return glGetString(name);
}

// GLES reads RGBA bytes only: the frame is read so, then laid out as asked.
void qglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels)
{
    FlushPending();
    // An empty or negative size writes nothing.
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const GLint packAlignment = Alignment(GL_PACK_ALIGNMENT);
    // Read at alignment 4 into packed RGBA, whose rows of width x 4 bytes need no padding. The
    // caller's alignment is then put back and used for the output layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // GL_BGRA swaps the red and blue bytes and keeps green and alpha in place.
    const bool bgra = format == GL_BGRA && (type == GL_UNSIGNED_INT_8_8_8_8_REV || type == GL_UNSIGNED_BYTE);
    const int channels = bgra ? 4 : Components(format);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t alignment = static_cast<size_t>(packAlignment);
    // Output rows are padded to the pack alignment: width 5 in RGB is 15 bytes, written 16 apart
    // at alignment 4.
    const size_t pitch = (rowBytes + alignment - 1) / alignment * alignment;
    auto *out = static_cast<uint8_t *>(pixels);
    for (GLsizei row = 0; row < height; ++row) {
        const uint8_t *from = &rgba[static_cast<size_t>(row) * static_cast<size_t>(width) * 4];
        uint8_t *to = out + pitch * static_cast<size_t>(row);
        for (GLsizei column = 0; column < width; ++column, from += 4, to += channels) {
            if (bgra) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            } else if (channels == 1) {
                // Single-channel formats take alpha for GL_ALPHA and red for every other format.
                to[0] = format == GL_ALPHA ? from[3] : from[0];
            } else {
                // The first channels bytes are copied, so RGB drops alpha.
                std::memcpy(to, from, static_cast<size_t>(channels));
            }
        }
    }
}
