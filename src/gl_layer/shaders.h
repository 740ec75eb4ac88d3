/*
 * Holds GLSL ES 3.00 sources as raw string constants for one vertex and one fragment stage.
 * Position, normal, colour, texture coordinate and line start must be fed at locations 0 to 4. The
 * vertex stage lights with one light and an infinite viewer, using the halfway vector
 * toLight+(0,0,1). It takes alpha from the diffuse colour and clamps the result, and negates the
 * normal for the back colour only when two-sided. Sphere-map coordinates reflect the eye direction
 * about the normal before the texture matrix. Fog gets |eye z|, and the line's start vertex is
 * carried to window pixels through uViewport.
 */
#pragma once

// The one program that does every fixed-function piece the scenes use,
// switched by uniforms: per-vertex lighting as GL 1.1 computes it, sphere-map
// texgen, texture environments with GL_CLAMP's border, linear fog and line stipple.
inline constexpr const char *kVertexShader = R"(#version 300 es
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aTexCoord;
layout(location = 4) in vec4 aLineStart;
uniform mat4 uModelView;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
uniform mat4 uTextureMatrix;
uniform bool uLighting;
uniform bool uLight0;
uniform bool uTwoSide;
uniform bool uColorMaterial;
uniform bool uNormalize;
uniform vec4 uLightPosition;
uniform vec4 uLightAmbient;
uniform vec4 uLightDiffuse;
uniform vec4 uLightSpecular;
uniform vec4 uModelAmbient;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmission;
uniform float uShininess;
uniform bool uSphereS;
uniform bool uSphereT;
uniform vec4 uViewport;
out vec4 vFront;
out vec4 vBack;
out vec4 vTexCoord;
out float vFogDistance;
flat out vec2 vLineStart;

vec4 Lit(vec3 n, vec3 eye, vec4 ambient, vec4 diffuse)
{
    vec3 colour = uMaterialEmission.rgb + ambient.rgb * uModelAmbient.rgb;
    if (uLight0) {
        vec3 toLight = uLightPosition.w != 0.0 ? uLightPosition.xyz / uLightPosition.w - eye : uLightPosition.xyz;
        toLight = normalize(toLight);
        float nDotL = max(dot(n, toLight), 0.0);
        colour += ambient.rgb * uLightAmbient.rgb + nDotL * diffuse.rgb * uLightDiffuse.rgb;
        if (nDotL > 0.0 && any(greaterThan(uMaterialSpecular.rgb, vec3(0.0)))) {
            vec3 halfway = normalize(toLight + vec3(0.0, 0.0, 1.0));
            float nDotH = max(dot(n, halfway), 0.0);
            float power = uShininess == 0.0 ? 1.0 : pow(nDotH, uShininess);
            colour += power * uMaterialSpecular.rgb * uLightSpecular.rgb;
        }
    }
    return clamp(vec4(colour, diffuse.a), 0.0, 1.0);
}

void main()
{
    vec4 eye = uModelView * aPosition;
    gl_Position = uMvp * aPosition;
    vec3 n = uNormalMatrix * aNormal;
    if (uNormalize)
        n = normalize(n);
    vec3 eyePoint = eye.xyz / eye.w;
    if (uLighting) {
        vec4 ambient = uColorMaterial ? aColor : uMaterialAmbient;
        vec4 diffuse = uColorMaterial ? aColor : uMaterialDiffuse;
        vFront = Lit(n, eyePoint, ambient, diffuse);
        vBack = uTwoSide ? Lit(-n, eyePoint, ambient, diffuse) : vFront;
    } else {
        vFront = clamp(aColor, 0.0, 1.0);
        vBack = vFront;
    }
    vec4 texCoord = aTexCoord;
    if (uSphereS || uSphereT) {
        vec3 u = normalize(eyePoint);
        vec3 r = u - 2.0 * n * dot(n, u);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        if (uSphereS)
            texCoord.s = r.x / m + 0.5;
        if (uSphereT)
            texCoord.t = r.y / m + 0.5;
    }
    vTexCoord = uTextureMatrix * texCoord;
    vFogDistance = abs(eye.z);
    vec4 start = uMvp * aLineStart;
    vLineStart = (start.xy / start.w * 0.5 + 0.5) * uViewport.zw + uViewport.xy;
}
)";

// The fragment stage chooses the front or back colour by facing, then applies stipple, texture and
// fog in that order. For stipple, the larger of |dx| and |dy| from the line start, divided by the
// factor and taken mod 16, picks a pattern bit; e.g. factor 2 at 5 pixels gives bit 2. In
// BorderShare with size 4, s=0 keeps 0.5 and s=1/8, a texel centre, keeps all. Replace keeps the
// fragment alpha unless uTextureAlpha is set, and any other mode multiplies. Fog mode 0 is linear,
// 1 is exp and any other value exp2. f=1 keeps the colour, and fog leaves alpha unchanged.
inline constexpr const char *kFragmentShader = R"(#version 300 es
precision highp float;
precision highp int;
in vec4 vFront;
in vec4 vBack;
in vec4 vTexCoord;
in float vFogDistance;
flat in vec2 vLineStart;
uniform bool uTexturing;
uniform sampler2D uTexture;
uniform bool uReplace;
uniform bool uTextureAlpha;
uniform bvec2 uClampBorder;
uniform vec2 uTextureSize;
uniform bool uFog;
uniform int uFogMode;
uniform float uFogStart;
uniform float uFogEnd;
uniform float uFogDensity;
uniform vec4 uFogColor;
uniform bool uStipple;
uniform int uStipplePattern;
uniform int uStippleFactor;
out vec4 fragColour;

// GL 1.1's clamp with a linear filter blends the edge texels half with the
// border colour (transparent black); the sampler clamps to the edge, so the
// border's share is taken off here, axis by axis.
float BorderShare(float coordinate, float size)
{
    float c = clamp(coordinate, 0.0, 1.0) * size;
    return clamp(min(c, size - c) + 0.5, 0.0, 1.0);
}

void main()
{
    vec4 colour = gl_FrontFacing ? vFront : vBack;
    if (uStipple) {
        vec2 along = abs(gl_FragCoord.xy - vLineStart);
        int bit = (int(floor(max(along.x, along.y))) / uStippleFactor) % 16;
        if (((uStipplePattern >> bit) & 1) == 0)
            discard;
    }
    if (uTexturing) {
        vec2 st = vTexCoord.st / vTexCoord.q;
        float keep = 1.0;
        if (uClampBorder.x) {
            keep *= BorderShare(st.s, uTextureSize.x);
            st.s = clamp(st.s, 0.0, 1.0);
        }
        if (uClampBorder.y) {
            keep *= BorderShare(st.t, uTextureSize.y);
            st.t = clamp(st.t, 0.0, 1.0);
        }
        vec4 texel = texture(uTexture, st) * keep;
        if (uReplace)
            colour = vec4(texel.rgb, uTextureAlpha ? texel.a : colour.a);
        else
            colour *= texel;
    }
    if (uFog) {
        float f;
        if (uFogMode == 0)
            f = (uFogEnd - vFogDistance) / (uFogEnd - uFogStart);
        else if (uFogMode == 1)
            f = exp(-uFogDensity * vFogDistance);
        else
            f = exp(-(uFogDensity * vFogDistance) * (uFogDensity * vFogDistance));
        colour.rgb = mix(uFogColor.rgb, colour.rgb, clamp(f, 0.0, 1.0));
    }
    fragColour = colour;
}
)";
