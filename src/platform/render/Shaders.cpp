/*
 * Holds the GLSL text of the mesh and quad programs as string pieces and joins them into whole
 * shaders on request. The ball patterns and the lighting form one shared piece, so a ball drawn as
 * a mesh and one drawn as a flat preview get the same skin from the same look number. Data flows
 * from vertex attributes through the outputs of a vertex text to the inputs of a fragment text,
 * which have to agree in name and type. Pieces are joined in dependency order, because GLSL needs
 * a function declared before its use. The text carries no #version line, and its layout and in/out
 * syntax needs one ahead of it.
 */
#include "platform/render/Shaders.h"

namespace engine::render::shaders {
namespace {

// Ball looks and lighting, shared by the meshes and the store previews. `n` is the unit
// direction from the ball's centre in its own frame; its -z side faces the camera.
const char* kSurface = R"(
const float PI = 3.14159265;

float coverBelow(float edge, float x) {
    float w = max(fwidth(x), 1e-4) * 0.8;
    return 1.0 - smoothstep(edge - w, edge + w, x);
}
float lineMask(float f, float halfWidth) { return coverBelow(halfWidth, abs(f)); }
float hash21(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

struct Surface { vec3 colour; float gloss; float metal; };

float seam(vec3 n) { return n.y - 0.75 * (n.x * n.x - n.z * n.z); }

Surface ballSurface(int look, vec3 n, vec3 base, vec3 second) {
    Surface s;
    s.colour = base;
    s.gloss = 0.25;
    s.metal = 0.0;
    vec2 face = n.xy;
    float front = step(n.z, 0.0);
    if (look == 1) {
        s.gloss = 0.9;
    } else if (look == 2) {
        s.gloss = 1.0;
    } else if (look == 3) {
        s.gloss = 0.85;
        s.metal = 1.0;
    } else if (look == 4) {
        s.colour = mix(second, base, coverBelow(0.5, abs(n.y)));
        float disc = coverBelow(0.34, length(face)) * front;
        s.colour = mix(s.colour, second, disc);
        vec2 p = face / 0.34;
        float ink = max(lineMask(length(p - vec2(0.0, 0.3)) - 0.22, 0.08), lineMask(length(p + vec2(0.0, 0.26)) - 0.28, 0.08));
        s.colour = mix(s.colour, vec3(0.06), ink * disc);
        s.gloss = 0.9;
    } else if (look == 5) {
        float eyes = max(coverBelow(0.1, length((face - vec2(0.26, 0.2)) * vec2(1.0, 0.6))),
                         coverBelow(0.1, length((face - vec2(-0.26, 0.2)) * vec2(1.0, 0.6))));
        float mouth = lineMask(length(face - vec2(0.0, 0.14)) - 0.5, 0.05) * coverBelow(-0.05, face.y) * coverBelow(0.46, abs(face.x));
        float cheeks = max(coverBelow(0.11, length(face - vec2(0.46, -0.06))), coverBelow(0.11, length(face - vec2(-0.46, -0.06))));
        s.colour = mix(s.colour, vec3(1.0, 0.45, 0.35), 0.35 * cheeks * front);
        s.colour = mix(s.colour, second, max(eyes, mouth) * front);
        s.gloss = 0.55;
    } else if (look == 6) {
        float fuzz = hash21(floor(n.xy * 90.0) + floor(n.z * 90.0)) * 0.06;
        s.colour = base * (0.97 + fuzz) ;
        s.colour = mix(s.colour, second, lineMask(seam(n), 0.045));
        s.gloss = 0.05;
    } else if (look == 7) {
        float along = atan(n.z, n.x) / (2.0 * PI) * 46.0;
        float stitches = lineMask(abs(seam(n)) - 0.085, 0.04) * lineMask(fract(along) - 0.5, 0.17);
        s.colour = mix(base, base * 0.8, lineMask(seam(n), 0.012));
        s.colour = mix(s.colour, second, stitches);
        s.gloss = 0.2;
    } else if (look == 8) {
        float a = (atan(n.z, n.x) / (2.0 * PI) + 0.5) * 6.0;
        int segment = int(floor(a)) % 6;
        vec3 c = segment == 0 ? base : segment == 2 ? second : segment == 3 ? vec3(1.0, 0.85, 0.15)
               : segment == 5 ? vec3(0.2, 0.75, 0.35) : vec3(0.98);
        s.colour = mix(c, vec3(0.98), 1.0 - coverBelow(0.9, abs(n.y)));
        s.gloss = 0.7;
    } else if (look == 9) {
        float lines = max(max(lineMask(n.x, 0.03), lineMask(n.y, 0.03)), lineMask(abs(n.x) - 0.74, 0.03));
        float pebble = hash21(floor(n.xy * 120.0) + floor(n.z * 120.0) * 7.0);
        s.colour = base * (0.92 + 0.08 * pebble);
        s.colour = mix(s.colour, second, lines);
        s.gloss = 0.3;
    }
    return s;
}

vec3 lightSurface(Surface s, vec3 N, vec3 V, vec3 L, vec3 sky, vec3 ground) {
    vec3 ambient = mix(ground, sky, N.y * 0.5 + 0.5);
    float wrap = max((dot(N, L) + 0.3) / 1.3, 0.0);
    vec3 H = normalize(L + V);
    float shininess = mix(10.0, 120.0, s.gloss);
    float spec = pow(max(dot(N, H), 0.0), shininess) * mix(0.06, 0.8, s.gloss);
    float fresnel = pow(1.0 - max(dot(N, V), 0.0), 3.0);
    vec3 diffuse = s.colour * (ambient * 0.55 + vec3(1.0, 0.97, 0.92) * wrap * 0.6);
    vec3 R = reflect(-V, N);
    vec3 env = mix(ground, sky * 1.2, smoothstep(-0.3, 0.6, R.y));
    vec3 metal = s.colour * (env * 0.75 + wrap * 0.35);
    vec3 c = mix(diffuse, metal, s.metal);
    c += mix(vec3(1.0), s.colour * 1.4, s.metal) * spec;
    // Glossy surfaces catch the sky at grazing angles; matte ones darken a little there
    // instead, which keeps the tower's outline crisp against a pale sky.
    c += fresnel * (sky * 0.3 + 0.06) * (1.2 * s.gloss);
    c *= 1.0 - 0.22 * fresnel * (1.0 - s.gloss);
    return c;
}
)";

// Moves each vertex in the model's own frame first, then applies the instance's matrix. iParams
// holds the look, the motion, the phase and the finish; adding 0.5 before the cast rounds, so
// 2.9999 still reads as 3. Motions 1 and 2 scale with aFlex, so vertices with 0 there stay put; in
// motion 2 the phase also lags with aFlex, which makes a wave run along the part. Motion 3 turns
// position and normal together about the y axis so that the light follows. vLocal keeps the
// unmoved position, so patterns stick to the mesh.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aPaint;
layout(location = 3) in float aFlex;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColour;
layout(location = 9) in vec4 iSecondary;
layout(location = 10) in vec4 iParams;
layout(location = 11) in vec3 iNormal0;
layout(location = 12) in vec3 iNormal1;
layout(location = 13) in vec3 iNormal2;

uniform mat4 uViewProjection;
uniform float uTime;

out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec4 vColour;
flat out vec3 vSecondary;
flat out int vLook;
flat out int vFinish;

void main() {
    vec3 p = aPosition;
    vec3 n = aNormal;
    int motion = int(iParams.y + 0.5);
    if (motion == 1) {
        p.y += aFlex * 0.32 * sin(uTime * 13.0 + iParams.z);
    } else if (motion == 2) {
        p.z += aFlex * 0.07 * sin(uTime * 5.0 - aFlex * 4.0 + iParams.z);
    } else if (motion == 3) {
        float a = uTime * 2.4 + iParams.z;
        mat2 turn = mat2(cos(a), sin(a), -sin(a), cos(a));
        p.xz = turn * p.xz;
        n.xz = turn * n.xz;
    }
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(p, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * n;
    vLocal = aPosition;
    vColour = vec4(mix(iColour.rgb, aPaint.rgb, aPaint.a), iColour.a);
    vSecondary = iSecondary.rgb;
    vLook = int(iParams.x + 0.5);
    vFinish = int(iParams.w + 0.5);
    gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec4 vColour;
flat in vec3 vSecondary;
flat in int vLook;
flat in int vFinish;

uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform vec3 uFogColour;
uniform vec3 uFog;  // start distance, end distance, strength
uniform vec4 uShadow;  // the caster's x and z, the radius, the strength
uniform float uShadowHeight;  // the receiving surface's height

out vec4 fragColour;

void main() {
    vec3 N = normalize(vNormal);
    vec3 V = normalize(uCameraPosition - vWorld);
#ifdef BALL
    Surface s = ballSurface(vLook, normalize(vLocal), vColour.rgb, vSecondary);
    vec3 c = lightSurface(s, N, V, uLightDirection, uSkyLight, uGroundLight);
#else
    // The plain looks are weighed in rather than branched to: a software rasteriser would run
    // every branch for every pixel anyway.
    float tower = float(vLook == 10);
    float hazard = float(vLook == 12);
    float radial = length(vLocal.xz) * 2.0;
    float rings = step(0.5, fract(radial * 5.0)) * step(radial, 0.9);
    vec3 base = mix(vColour.rgb, mix(vColour.rgb, vColour.rgb * 0.55, rings), hazard);
    // WebGL allows no choice between two structures with ?:, so the choice is made per field.
    bool finish = vFinish == 1;
    Surface s = Surface(base, finish ? 0.8 : mix(0.25, 0.45, tower), finish ? 1.0 : 0.0);
    vec3 c = lightSurface(s, N, V, uLightDirection, uSkyLight, uGroundLight);
    // The column: a deeper shadow side, a rim of sky light on its edges and a dark seam where
    // one ring's segment meets the next, so it reads as a solid stack rather than a flat strip.
    float lit = max(dot(N, uLightDirection), 0.0);
    float rim = pow(1.0 - max(dot(N, V), 0.0), 3.0);
    float seam = smoothstep(0.44, 0.5, abs(vLocal.y)) * step(abs(N.y), 0.5);
    vec3 column = c * (0.72 + 0.45 * lit) * (1.0 - 0.4 * seam) + uSkyLight * rim * 0.22;
    c = mix(c, column, tower);
    // The hazard pad's rim glows, warning of the edge below.
    c += hazard * vec3(1.0, 0.35, 0.45) * smoothstep(0.82, 0.98, radial) * 0.6;
    // The ball's blob shadow, on upward faces at the receiving height only.
    float away = length(vWorld.xz - uShadow.xy) / max(uShadow.z, 1e-3);
    float onTop = step(abs(vWorld.y - uShadowHeight), 0.03) * step(0.7, N.y);
    c *= 1.0 - uShadow.w * onTop * (1.0 - smoothstep(0.3, 1.0, away));
#endif
    float fog = smoothstep(uFog.x, uFog.y, length(uCameraPosition - vWorld)) * uFog.z;
    fragColour = vec4(mix(c, uFogColour, fog), vColour.a);
}
)";

// Hands the quad's attributes on and applies one matrix, so the caller's choice of uMatrix decides
// the space the positions are in. Colour and uv are interpolated, which allows gradients across a
// quad. The flat outputs come from a single vertex of each triangle, so every vertex of a quad
// should carry the same secondary colour, params and size. The alpha of aSecondary is no opacity:
// the basic program reads it as the outline's reach in the distance field, the ball program as the
// look number, and blending between vertices would spoil both.
const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aSecondary;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec2 aSize;

uniform mat4 uMatrix;

out vec2 vUv;
out vec4 vColour;
flat out vec4 vSecondary;
flat out vec4 vParams;
flat out vec2 vSize;

void main() {
    vUv = aUv;
    vColour = aColour;
    vSecondary = aSecondary;
    vParams = aParams;
    vSize = aSize;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// The quad programs share their inputs and shape helpers. params: kind, corner radius in
// pixels, fill method, fill amount. Each program is kept to what its quads need, since a
// software rasteriser runs every branch of a shader for every pixel.
const char* kQuadCommon = R"(
in vec2 vUv;
in vec4 vColour;
flat in vec4 vSecondary;
flat in vec4 vParams;
flat in vec2 vSize;

uniform sampler2D uAtlas;

out vec4 fragColour;

float boxDistance(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Coverage of a shape from its signed distance, `px` being one pixel in the same units.
float inside(float d, float px) { return clamp(0.5 - d / px, 0.0, 1.0); }

bool linearFillAway() {
    int method = int(vParams.z + 0.5);
    return (method == 1 && vUv.y > vParams.w) || (method == 2 && vUv.x > vParams.w);
}

bool fillAway(vec2 p) {
    if (int(vParams.z + 0.5) == 3) {
        float turned = fract(atan(p.x, p.y) / 6.2831853 + 1.0);
        return turned > vParams.w || vParams.w <= 0.0;
    }
    return linearFillAway();
}

float roundedCover(vec2 p) {
    float r = min(vParams.y, min(vSize.x, vSize.y) * 0.5);
    return inside(boxDistance(p, vSize * 0.5, r), 1.0);
}
)";

// Rectangles (rounded, or round for circles), glyphs and particles.
const char* kQuadBasic = R"(
void main() {
    int kind = int(vParams.x + 0.5);
    vec2 p = (vUv - 0.5) * vSize;
    float glyph = texture(uAtlas, vUv).r;
    float w = max(fwidth(glyph) * 0.7, 0.004);
    float glyphCover = smoothstep(0.5 - w, 0.5 + w, glyph);
    // A glyph's outline: its second colour, reaching `a` further out in the distance field.
    float outline = vSecondary.a;
    float outlineCover = outline > 0.0 ? smoothstep(0.5 - outline - w, 0.5 - outline + w, glyph) : 0.0;
    float d = length(vUv - 0.5) * 2.0;
    float blob = smoothstep(1.0, 0.25, d);
    vec3 glow = mix(vColour.rgb, vec3(1.0), pow(max(1.0 - d, 0.0), 3.0) * 0.6);
    if (kind == 0 && linearFillAway()) discard;
    float cover = kind == 1 ? max(glyphCover, outlineCover) : kind == 7 ? blob : roundedCover(p);
    vec3 colour = kind == 7 ? glow : kind == 1 ? mix(vSecondary.rgb, vColour.rgb, glyphCover / max(cover, 1e-3)) : vColour.rgb;
    fragColour = vec4(colour, vColour.a * cover);
}
)";

// Draws icons from signed distances in a frame where the quad's short side runs from -1 to 1. One
// pixel is then 2 / shortSide, or 0.03125 for 64 pixels, so edges stay one pixel soft at any size.
// Each layer call paints over the ones before it, so their order matters; min joins two shapes and
// max cuts one by the other. Kinds other than 3, 4 and 5 become a rounded rectangle, which gives
// those the radial fill too. That fill starts at +y and turns towards +x: with an amount of 0.25,
// the quarter between those axes remains.
const char* kQuadIcon = R"(
float starDistance(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

vec4 layer(vec4 under, vec3 colour, float cover) { return vec4(mix(under.rgb, colour, cover), max(under.a, cover)); }

vec4 coinIcon(vec2 q, float px) {
    vec4 c = vec4(0.0);
    c = layer(c, vec3(0.86, 0.55, 0.08), inside(length(q) - 0.96, px));
    c = layer(c, vec3(1.0, 0.8, 0.22), inside(length(q) - 0.78, px));
    c = layer(c, vec3(0.9, 0.62, 0.12), inside(abs(length(q) - 0.62) - 0.035, px));
    c = layer(c, vec3(0.92, 0.6, 0.1), inside(starDistance(q * vec2(1.0, -1.0) + vec2(0.0, 0.03), 0.4, 0.45), px));
    c.rgb += 0.3 * (1.0 - smoothstep(0.0, 0.55, length(q - vec2(-0.35, 0.4)))) * c.a;
    return c;
}

vec4 chestIcon(vec2 q, float px) {
    vec4 c = vec4(0.0);
    float body = boxDistance(q - vec2(0.0, -0.28), vec2(0.86, 0.5), 0.1);
    float lid = boxDistance(q - vec2(0.0, 0.36), vec2(0.86, 0.3), 0.28);
    float shape = min(body, lid);
    c = layer(c, vec3(0.33, 0.16, 0.06), inside(shape, px));
    c = layer(c, vec3(0.66, 0.38, 0.16), inside(body + 0.08, px));
    c = layer(c, vec3(0.56, 0.3, 0.12), inside(lid + 0.08, px));
    float straps = min(boxDistance(q - vec2(0.5, 0.0), vec2(0.09, 0.8), 0.0), boxDistance(q + vec2(0.5, 0.0), vec2(0.09, 0.8), 0.0));
    c = layer(c, vec3(1.0, 0.78, 0.25), inside(max(straps, shape + 0.06), px));
    c = layer(c, vec3(1.0, 0.84, 0.3), inside(boxDistance(q - vec2(0.0, 0.02), vec2(0.14, 0.18), 0.05), px));
    c = layer(c, vec3(0.3, 0.16, 0.05), inside(length(q - vec2(0.0, 0.04)) - 0.05, px));
    return c;
}

vec4 lockIcon(vec2 q, float px) {
    vec4 c = vec4(0.0);
    float shackle = max(abs(length(q - vec2(0.0, 0.18)) - 0.4) - 0.11, -(q.y - 0.05));
    c = layer(c, vec3(0.72, 0.75, 0.8), inside(shackle, px));
    float body = boxDistance(q - vec2(0.0, -0.38), vec2(0.64, 0.5), 0.14);
    c = layer(c, vec3(0.98, 0.74, 0.18), inside(body, px));
    float hole = min(length(q - vec2(0.0, -0.28)) - 0.13, boxDistance(q - vec2(0.0, -0.5), vec2(0.055, 0.16), 0.03));
    c = layer(c, vec3(0.35, 0.2, 0.05), inside(hole, px));
    return c;
}

void main() {
    int kind = int(vParams.x + 0.5);
    vec2 p = (vUv - 0.5) * vSize;
    if (fillAway(p)) discard;
    float shortSide = max(min(vSize.x, vSize.y), 1.0);
    vec2 q = p / (shortSide * 0.5);
    float px = 2.0 / shortSide;
    vec4 shape = kind == 3 ? coinIcon(q, px) : kind == 4 ? chestIcon(q, px) : kind == 5 ? lockIcon(q, px)
               : vec4(1.0, 1.0, 1.0, roundedCover(p));
    fragColour = vec4(shape.rgb * vColour.rgb, shape.a * vColour.a);
}
)";

// Rebuilds a sphere from a flat quad: a point q inside the unit disc gets the depth sqrt(1 - r2),
// so (0.6, 0) gives the normal (0.6, 0, 0.8). The light uses that normal with the viewer at +z,
// while the skin is looked up with z negated, as the pattern's face is on the -z side. Mixing up
// the two would show the back of the ball or light it from behind. The max keeps the root real in
// the quad's corners, where r2 passes 1. The outline sits at 0.96 to leave room for its soft edge
// inside the quad.
const char* kQuadBall = R"(
void main() {
    vec2 p = (vUv - 0.5) * vSize;
    if (fillAway(p)) discard;
    float shortSide = max(min(vSize.x, vSize.y), 1.0);
    vec2 q = p / (shortSide * 0.5);
    float r2 = dot(q, q);
    float cover = inside(sqrt(r2) - 0.96, 2.0 / shortSide);
    vec3 viewNormal = vec3(q, sqrt(max(1.0 - r2, 0.0)));
    vec3 own = vec3(q.x, q.y, -viewNormal.z);
    Surface s = ballSurface(int(vSecondary.a + 0.5), normalize(own), vColour.rgb, vSecondary.rgb);
    vec3 c = lightSurface(s, normalize(viewNormal), vec3(0.0, 0.0, 1.0), normalize(vec3(-0.45, 0.65, 0.62)),
                          vec3(0.9, 0.94, 1.0), vec3(0.5, 0.45, 0.5));
    fragColour = vec4(c, cover * vColour.a);
}
)";

// The sky's colour bands, where the scene is drawn straight into the window: the colour as the
// vertices give it, dithered by a fraction of a step as the scene's composite pass does, so the
// long, slow gradients show no bands.
const char* kQuadFlat = R"(
in vec4 vColour;
out vec4 fragColour;
void main() {
    float dither = (fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0;
    fragColour = vec4(vColour.rgb + dither, vColour.a);
}
)";

}  // namespace

// One vertex text serves both the ball and the plain fragment variant, so a change to its outputs
// has to suit both branches of the #ifdef.
std::string meshVertex() { return kMeshVertex; }
// The define has to come first, since the preprocessor tests BALL further down, and it ends in a
// newline so that the directive has a line to itself. kSurface is joined in for plain meshes as
// well, because they call lightSurface. Wrapping the first piece in std::string makes the + join
// text; two bare char pointers can't be added.
std::string meshFragment(bool ball) { return std::string(ball ? "#define BALL 1\n" : "") + kSurface + kMeshFragment; }
// Pairs with each of the four fragment programs; outputs a program doesn't declare as inputs
// simply go unread.
std::string quadVertex() { return kQuadVertex; }
// Picks the pieces a program needs. The switch has no default, so a compiler can warn when a new
// enumerator is left without a case.
std::string quadFragment(QuadProgram program) {
    switch (program) {
        case QuadProgram::Basic:
            // This program knows the two linear fills only, and applies them to kind 0 alone. A
            // radial fill on a rectangle needs the icon program, whose fillAway handles method 3.
            return std::string(kQuadCommon) + kQuadBasic;
        case QuadProgram::Icon:
            return std::string(kQuadCommon) + kQuadIcon;
        case QuadProgram::Ball:
            // Both shared pieces go ahead of the ball's main: it calls ballSurface and
            // lightSurface from the first, and fillAway and inside from the second.
            return std::string(kSurface) + kQuadCommon + kQuadBall;
        case QuadProgram::Flat:
            // Stands alone: it declares vColour and fragColour itself, so putting kQuadCommon in
            // front would declare them twice. Its dither shifts a channel by at most half of
            // 1/255, too little to change the colour visibly but enough to break up the steps of a
            // gradient.
            return kQuadFlat;
    }
    // Reached only by a value outside the enumerators, such as 4 cast to QuadProgram. Without this
    // return the function would run off its end, which is undefined behaviour.
    return kQuadFlat;
}

}  // namespace engine::render::shaders
