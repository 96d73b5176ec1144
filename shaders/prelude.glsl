// Shared code of the scene programs: the build joins this text in front of every scene fragment text.
// A scene file defines the five hooks declared below (sceneIntersect, sceneMaterial, sceneSky, sceneAmbient
// and main) and calls renderPixel from main; everything else lives here.

#ifndef SAMPLES
#define SAMPLES 1
#endif

uniform vec4 spherePos[256];   // xyz centre, w radius, world units
uniform vec3 vertices[8];      // soft cube corners, world units (0-3 one face, 4-7 the opposite one)
uniform vec3 boxMin[256];      // box minimum corner, world units; the show has one box, [0]
uniform vec3 boxMax[256];      // box maximum corner, world units
uniform vec2 resolution;       // target size, pixels
uniform vec2 mouse;            // pointer, 0..1 (fixed at the centre in the show)
uniform float time;            // seconds since the current scene began
uniform sampler2D texture;     // unit 0: the previous finished frame
uniform sampler2D texture2;    // unit 1: the scene's image (planet map, stone, logo or credits)
uniform sampler2D texture3;    // unit 2: stone
uniform vec3 campos;           // unused by the show (zero): cameras are built from time
uniform vec3 camtar;           // unused by the show (zero)
uniform vec3 camup;            // unused by the show ((0, 1, 0))

varying vec4 groupBox[8];      // from the vertex stage: boxes of the 16 groups of 16 spheres, packed steps
varying vec4 sphereOrder[22];  // from the vertex stage: sphere numbers in group order, three per float, and
                               // the heap's box in the last two floats

const float PI = 3.14159265;
const float FAR = 1e4;         // "no hit" distance, world units
const float EPS = 1e-3;        // self-intersection offset, world units

// Object ids carried by a hit: 0..255 are spheres.
const int ID_NONE = -1;
const int ID_BOX = 256;
const int ID_FLOOR = 257;
const int ID_CUBE = 258;
const int ID_PANEL = 259;

struct Hit {
    float t;  // ray distance, world units
    vec3 n;   // unit surface normal facing the side the ray came from
    int id;   // object id, ID_NONE for a miss
    vec2 uv;  // surface coordinates where the object has them (panel)
};

struct Mat {
    vec3 albedo;  // diffuse or metal colour, 0..1
    vec3 emit;    // emitted radiance
    float rough;  // 0 mirror .. 1 fully rough
    float metal;  // 0 dielectric .. 1 metal
};

// Hooks each scene file defines.
void sceneIntersect(vec3 ro, vec3 rd, inout Hit h);
Mat sceneMaterial(Hit h, vec3 p, vec3 rd);
vec3 sceneSky(vec3 rd);
vec3 sceneAmbient(vec3 n); // the sky's light on a surface facing n: smooth, without stars or planets

// Lighting a scene sets in main before renderPixel.
vec3 sunDir = vec3(0.0, 1.0, 0.0);   // unit direction toward the sun
vec3 sunCol = vec3(0.0);             // sun radiance times its solid angle
float sunSpread = 0.03;              // sun disc radius, radians: soft shadows
vec3 fogColor = vec3(0.0);           // radiance of the haze that thickens with distance
float fogDensity = 0.0;              // haze per world unit
bool anyHit = false;                 // shadow queries: any hit will do, so stop looking after the first
int bounces = 2;                     // 1: no shadow or reflection rays, only the camera ray

// ---- random numbers: a per-pixel, per-frame, per-draw stream from a float hash

float seed = 0.0;

float hash1(float n)
{
    vec2 p = fract(vec2(n * 0.1031, n * 0.1137 + 0.37));
    p += dot(p, p.yx + 19.19);
    return fract((p.x + p.y) * p.x * 43.7);
}

float rnd()
{
    seed += 1.618034;
    vec2 uv = gl_FragCoord.xy / resolution;
    vec3 p = fract(vec3(seed * 0.1031, seed * 0.1030, seed * 0.0973) + uv.xyx * vec3(17.31, 31.17, 7.77));
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}

void seedPixel(float salt)
{
    seed = fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233)) + salt * 0.731) * 43758.5453) * 1000.0 + salt;
}

// Cosine-weighted direction about n.
vec3 cosineDir(vec3 n)
{
    float u = rnd();
    float v = rnd();
    float a = 2.0 * PI * v;
    float r = sqrt(u);
    vec3 t = normalize(abs(n.y) < 0.99 ? cross(n, vec3(0.0, 1.0, 0.0)) : cross(n, vec3(1.0, 0.0, 0.0)));
    vec3 b = cross(n, t);
    return normalize(t * (r * cos(a)) + b * (r * sin(a)) + n * sqrt(max(0.0, 1.0 - u)));
}

// Uniform point in the unit disc.
vec2 diskPoint()
{
    float a = 2.0 * PI * rnd();
    return sqrt(rnd()) * vec2(cos(a), sin(a));
}

// A direction within `spread` radians of d.
vec3 jitterDir(vec3 d, float spread)
{
    vec3 t = normalize(abs(d.y) < 0.99 ? cross(d, vec3(0.0, 1.0, 0.0)) : cross(d, vec3(1.0, 0.0, 0.0)));
    vec3 b = cross(d, t);
    vec2 k = diskPoint() * spread;
    return normalize(d + t * k.x + b * k.y);
}

// ---- intersection

void hitSphere(float n, vec3 ro, vec3 rd, inout Hit h)
{
    int i = int(n);
    vec4 s = spherePos[i];
    vec3 o = ro - s.xyz;
    float k = dot(o, rd);
    float e = k * k - dot(o, o) + s.w * s.w;
    if (e > 0.0) {
        float t = -k - sqrt(e);
        if (t > EPS && t < h.t) {
            h.t = t;
            h.n = (o + rd * t) / s.w;
            h.id = i;
        }
    }
}

// Three 8-bit steps packed as x + 256 y + 65536 z.
vec3 unpack3(float f)
{
    float z = floor(f / 65536.0);
    float r = f - z * 65536.0;
    float y = floor(r / 256.0);
    return vec3(r - y * 256.0, y, z);
}

// Entry and exit distance of the ray through a box; entry > exit when it misses.
vec2 slab(vec3 ro, vec3 inv, vec3 bmin, vec3 bmax)
{
    vec3 t0 = (bmin - ro) * inv;
    vec3 t1 = (bmax - ro) * inv;
    vec3 tn = min(t0, t1);
    vec3 tf = max(t0, t1);
    return vec2(max(max(tn.x, tn.y), tn.z), min(min(tf.x, tf.y), tf.z));
}

// 1 / rd without infinities: a zero (or negative zero) component becomes a huge finite slope, so a box edge
// never gives 0 * inf.
vec3 safeInverse(vec3 rd)
{
    vec3 a = max(abs(rd), vec3(1e-9));
    return vec3(rd.x < 0.0 ? -1.0 : 1.0, rd.y < 0.0 ? -1.0 : 1.0, rd.z < 0.0 ? -1.0 : 1.0) / a;
}

// The three spheres of one order word.
void hitWord(float f, vec3 ro, vec3 rd, inout Hit h)
{
    // Whole numbers up to 2^24: above 2^23 adding 0.5 would round an odd value up to the next one.
    f = floor(f + 0.25);
    float upper = floor(f / 256.0);
    hitSphere(f - upper * 256.0, ro, rd, h);
    float top = floor(upper / 256.0);
    hitSphere(upper - top * 256.0, ro, rd, h);
    hitSphere(top, ro, rd, h);
}

// The spheres, group boxes first: a group's spheres sit in a loop that runs 0 times unless the ray meets
// its box nearer than the best hit so far. The trip count must vary for the skip to pay on SIMD rasterisers,
// which run both sides of an `if`. Group g is ranks 16g .. 16g+15 of the sorted order, stored three to a
// float; the words that cover it hold up to two neighbours' spheres too, and testing those changes nothing.
// Every index below is a constant once the group loop unrolls, so no varying is read through a computed
// index.
void hitSpheres(vec3 ro, vec3 rd, inout Hit h)
{
    vec3 inv = safeInverse(rd);
    vec3 heapLo = unpack3(sphereOrder[21].z) * (128.0 / 255.0) - 64.0;
    vec3 heapHi = unpack3(sphereOrder[21].w) * (128.0 / 255.0) - 64.0;
    vec2 heap = slab(ro, inv, heapLo, heapHi);
    bool open = !(anyHit && h.id != ID_NONE);
    int inside = (open && heap.x <= heap.y && heap.y > 0.0 && heap.x < h.t) ? 1 : 0;
    vec3 stride = (heapHi - heapLo) * (1.0 / 255.0);
    for (int a = 0; a < inside; a++) {
        for (int g = 0; g < 16; g++) {
            vec4 pair = groupBox[g / 2];
            vec2 corners = (g - (g / 2) * 2) == 0 ? pair.xy : pair.zw;
            vec2 span = slab(ro, inv, heapLo + unpack3(corners.x) * stride, heapLo + unpack3(corners.y) * stride);
            open = !(anyHit && h.id != ID_NONE);
            int n = (open && span.x <= span.y && span.y > 0.0 && span.x < h.t) ? 1 : 0;
            for (int k = 0; k < n; k++) {
                for (int w = (g * 16) / 3; w <= (g * 16 + 15) / 3; w++) {
                    vec4 word4 = sphereOrder[w / 4];
                    int c = w - (w / 4) * 4;
                    hitWord(c == 0 ? word4.x : (c == 1 ? word4.y : (c == 2 ? word4.z : word4.w)), ro, rd, h);
                }
            }
        }
    }
}

// Axis-aligned box, outside only.
void hitBox(vec3 ro, vec3 rd, vec3 bmin, vec3 bmax, int id, inout Hit h)
{
    vec3 inv = 1.0 / rd;
    vec3 t0 = (bmin - ro) * inv;
    vec3 t1 = (bmax - ro) * inv;
    vec3 tn = min(t0, t1);
    vec3 tf = max(t0, t1);
    float tin = max(max(tn.x, tn.y), tn.z);
    float tout = min(min(tf.x, tf.y), tf.z);
    if (tin < tout && tin > EPS && tin < h.t) {
        h.t = tin;
        h.n = -sign(rd) * step(tn.yzx, tn) * step(tn.zxy, tn);
        h.id = id;
    }
}

// Horizontal plane y = height, seen from above.
void hitFloor(vec3 ro, vec3 rd, float height, inout Hit h)
{
    float t = (height - ro.y) / rd.y;
    if (rd.y < 0.0 && t > EPS && t < h.t) {
        h.t = t;
        h.n = vec3(0.0, 1.0, 0.0);
        h.id = ID_FLOOR;
    }
}

// Rectangle centred at c spanning c +- u and c +- v; uv 0..1 with v up.
void hitPanel(vec3 ro, vec3 rd, vec3 c, vec3 u, vec3 v, inout Hit h)
{
    vec3 n = normalize(cross(u, v));
    float dn = dot(rd, n);
    if (abs(dn) < 1e-6)
        return;
    float t = dot(c - ro, n) / dn;
    vec3 p = ro + rd * t - c;
    vec2 w = vec2(dot(p, u) / dot(u, u), dot(p, v) / dot(v, v));
    if (t > EPS && t < h.t && abs(w.x) < 1.0 && abs(w.y) < 1.0) {
        h.t = t;
        h.n = dn < 0.0 ? n : -n;
        h.id = ID_PANEL;
        h.uv = w * 0.5 + 0.5;
    }
}

void hitTriangle(vec3 ro, vec3 rd, vec3 a, vec3 b, vec3 c, inout Hit h)
{
    vec3 e1 = b - a;
    vec3 e2 = c - a;
    vec3 p = cross(rd, e2);
    float det = dot(e1, p);
    if (abs(det) < 1e-8)
        return;
    float inv = 1.0 / det;
    vec3 s = ro - a;
    float u = dot(s, p) * inv;
    vec3 q = cross(s, e1);
    float v = dot(rd, q) * inv;
    float t = dot(e2, q) * inv;
    if (u >= 0.0 && v >= 0.0 && u + v <= 1.0 && t > EPS && t < h.t) {
        vec3 n = normalize(cross(e1, e2));
        h.t = t;
        h.n = dot(n, rd) < 0.0 ? n : -n;
        h.id = ID_CUBE;
        h.uv = vec2(u, v);
    }
}

void hitQuad(vec3 ro, vec3 rd, vec3 a, vec3 b, vec3 c, vec3 d, inout Hit h)
{
    hitTriangle(ro, rd, a, b, c, h);
    hitTriangle(ro, rd, a, c, d, h);
}

// The soft cube: its eight corners as six (possibly bent) faces, each two triangles.
void hitSoftCube(vec3 ro, vec3 rd, inout Hit h)
{
    // A bound around the corners keeps the twelve triangle tests off most pixels.
    vec3 c = (vertices[0] + vertices[1] + vertices[2] + vertices[3] + vertices[4] + vertices[5] + vertices[6] +
              vertices[7]) * 0.125;
    float r = 0.0;
    for (int i = 0; i < 8; i++)
        r = max(r, length(vertices[i] - c));
    vec3 oc = ro - c;
    float q = dot(oc, rd);
    float d = q * q - dot(oc, oc) + r * r;
    int n = d > 0.0 ? 1 : 0;
    for (int k = 0; k < n; k++) {
        hitQuad(ro, rd, vertices[0], vertices[1], vertices[2], vertices[3], h);
        hitQuad(ro, rd, vertices[4], vertices[5], vertices[6], vertices[7], h);
        hitQuad(ro, rd, vertices[0], vertices[1], vertices[5], vertices[4], h);
        hitQuad(ro, rd, vertices[3], vertices[2], vertices[6], vertices[7], h);
        hitQuad(ro, rd, vertices[0], vertices[3], vertices[7], vertices[4], h);
        hitQuad(ro, rd, vertices[1], vertices[2], vertices[6], vertices[5], h);
    }
}

// ---- sky pieces

// Stars: sparse bright points on a direction grid.
vec3 stars(vec3 rd)
{
    vec3 q = rd * 300.0;
    vec3 cell = floor(q);
    float h = hash1(dot(cell, vec3(1.0, 57.0, 113.0)));
    float d = length(fract(q) - 0.5);
    float on = step(0.993, h) * smoothstep(0.3, 0.0, d);
    return on * mix(vec3(0.7, 0.8, 1.0), vec3(1.0, 0.85, 0.6), hash1(h * 91.0)) * (2.0 + 6.0 * fract(h * 37.0));
}

// A planet in the sky carrying texture2 as an equirectangular map: centre direction, angular radius
// (radians), spin (radians). Returns radiance in rgb, coverage in a (1 on the disc, falling off over the
// atmosphere).
vec4 planet(vec3 rd, vec3 dir, float radius, float spin)
{
    float R = sin(radius);
    float b = dot(rd, dir);
    float h = b * b - 1.0 + R * R;
    // Atmosphere glow: a halo just outside the limb.
    float limb = acos(clamp(b, -1.0, 1.0)) / radius;
    vec3 glowCol = vec3(0.3, 0.55, 1.0);
    float lit = 0.5 + 0.5 * dot(normalize(rd - dir * b + 1e-5), sunDir);
    vec3 halo = glowCol * exp(-max(limb - 1.0, 0.0) * 14.0) * 0.6 * lit * step(1.0, limb);
    if (h <= 0.0 || b < 0.0)
        return vec4(halo, 0.0);
    vec3 n = (rd * (b - sqrt(h)) - dir) / R;
    float cs = cos(spin);
    float sn = sin(spin);
    vec3 m = vec3(n.x * cs - n.z * sn, n.y, n.x * sn + n.z * cs);
    vec2 uv = vec2(atan(m.z, m.x) / (2.0 * PI) + 0.5, 0.5 - asin(clamp(m.y, -1.0, 1.0)) / PI);
    vec3 surf = texture2D(texture2, uv).rgb;
    surf *= surf; // the map is stored for display; light it in linear terms
    float diff = max(dot(n, sunDir), 0.0);
    float rim = pow(1.0 - max(dot(n, -rd), 0.0), 3.0);
    vec3 col = surf * (diff * 2.2 + 0.015) + glowCol * rim * (0.2 + diff);
    return vec4(col, 1.0);
}

// ---- shading
//
// One camera ray per pixel (two in the richest build) finds the surface; everything after it is cheap:
// the sun through one soft shadow ray, the sky through an ambient term darkened by the spheres nearby, the
// glowing spheres through light picked from those same neighbours, and one reflection ray only where the
// surface mirrors strongly. SAMPLES buys more picks of glowing neighbours and more camera rays, never whole
// paths, so a richer build costs little more than the cheapest one.

// One camera ray per ten samples, at least one: a render with many samples converges to what the cheap
// builds estimate.
#define CAMERA_RAYS (SAMPLES >= 20 ? SAMPLES / 10 : 1)
#if SAMPLES >= 5
#define GLOW_PICKS 4
const float NEAR_REACH = 2.0; // neighbours farther than this (world units) neither hide the sky nor light p
#else
#define GLOW_PICKS 1
const float NEAR_REACH = 1.2;
#endif
const float REFLECT_FROM = 0.15; // Fresnel weight above which a reflection ray is traced

// Sun light arriving at p with normal n, through a soft shadow ray. The query sits in a loop of 0 or 1
// trips: SIMD rasterisers run both sides of an `if`, but leave a loop that no lane enters.
vec3 sunLight(vec3 p, vec3 n)
{
    vec3 l = jitterDir(sunDir, sunSpread);
    float nl = dot(n, l);
    vec3 light = vec3(0.0);
    int trips = nl > 0.0 ? 1 : 0;
    for (int k = 0; k < trips; k++) {
        Hit s;
        s.t = FAR;
        s.id = ID_NONE;
        anyHit = true;
        sceneIntersect(p + n * EPS * 4.0, l, s);
        anyHit = false;
        light = s.id == ID_NONE ? sunCol * nl : vec3(0.0);
    }
    return light;
}

// Schlick's term; cosT is clamped because a normal a little longer than 1 would give pow of a negative.
float fresnel(float cosT, float f0)
{
    return f0 + (1.0 - f0) * pow(clamp(1.0 - cosT, 0.0, 1.0), 5.0);
}

// One neighbour seen from p (normal n): w is the share of the cosine-weighted sky it covers (its solid
// angle over pi, times the cosine), 0 for the sphere p lies on. Four weighted reservoirs keep a glowing
// candidate each: a sphere replaces a reservoir's pick with probability w / total so far.
void nearSphere(float n0, vec3 p, vec3 n, vec4 u, inout float total, inout vec4 picks)
{
    vec4 s = spherePos[int(n0)];
    vec3 v = s.xyz - p;
    float d2 = max(dot(v, v), 1e-6);
    float r2 = s.w * s.w;
    float w = d2 > r2 * 1.05 ? max(dot(n, v), 0.0) * inversesqrt(d2) * min(r2 / d2, 1.0) : 0.0;
    total += w;
    vec4 r = fract(u + n0 * 0.618034);
    picks = mix(picks, vec4(n0), vec4(lessThan(r * total, vec4(w))));
}

void nearWord(float f, vec3 p, vec3 n, vec4 u, inout float total, inout vec4 picks)
{
    f = floor(f + 0.25);
    float upper = floor(f / 256.0);
    nearSphere(f - upper * 256.0, p, n, u, total, picks);
    float top = floor(upper / 256.0);
    nearSphere(upper - top * 256.0, p, n, u, total, picks);
    nearSphere(top, p, n, u, total, picks);
}

// The spheres around p: returns the share of the cosine-weighted sky they hide (summed, may pass 1) and
// four sphere numbers picked in proportion to their share (-1 where none). Only groups whose box lies
// within NEAR_REACH of p are visited.
float nearSpheres(vec3 p, vec3 n, out vec4 picks)
{
    vec3 heapLo = unpack3(sphereOrder[21].z) * (128.0 / 255.0) - 64.0;
    vec3 heapHi = unpack3(sphereOrder[21].w) * (128.0 / 255.0) - 64.0;
    vec3 stride = (heapHi - heapLo) * (1.0 / 255.0);
    vec4 u = vec4(rnd(), rnd(), rnd(), rnd());
    float total = 0.0;
    picks = vec4(-1.0);
    vec3 gap = max(max(heapLo - p, p - heapHi), 0.0);
    int inside = dot(gap, gap) < NEAR_REACH * NEAR_REACH ? 1 : 0;
    for (int a = 0; a < inside; a++) {
        for (int g = 0; g < 16; g++) {
            vec4 pair = groupBox[g / 2];
            vec2 corners = (g - (g / 2) * 2) == 0 ? pair.xy : pair.zw;
            vec3 bmin = heapLo + unpack3(corners.x) * stride;
            vec3 bmax = heapLo + unpack3(corners.y) * stride;
            vec3 d = max(max(bmin - p, p - bmax), 0.0);
            int trips = dot(d, d) < NEAR_REACH * NEAR_REACH ? 1 : 0;
            for (int k = 0; k < trips; k++) {
                for (int w = (g * 16) / 3; w <= (g * 16 + 15) / 3; w++) {
                    vec4 word4 = sphereOrder[w / 4];
                    int c = w - (w / 4) * 4;
                    nearWord(c == 0 ? word4.x : (c == 1 ? word4.y : (c == 2 ? word4.z : word4.w)), p, n, u, total,
                             picks);
                }
            }
        }
    }
    return total;
}

// Light that the glowing neighbours throw on p: each pick stands for all of them (weighted by the share
// it was picked with), and the picks are averaged.
vec3 glowFrom(vec4 picks, float total, vec3 p)
{
    vec3 sum = vec3(0.0);
    for (int k = 0; k < GLOW_PICKS; k++) {
        float id = k == 0 ? picks.x : (k == 1 ? picks.y : (k == 2 ? picks.z : picks.w));
        int trips = id >= 0.0 ? 1 : 0;
        for (int j = 0; j < trips; j++) {
            Hit g;
            g.id = int(id);
            g.t = 1.0;
            g.n = vec3(0.0, 1.0, 0.0);
            g.uv = vec2(0.0);
            vec3 c = spherePos[g.id].xyz;
            sum += sceneMaterial(g, c, normalize(c - p)).emit;
        }
    }
    return sum * (total / float(GLOW_PICKS));
}

// The look of one camera ray: returns radiance; sets skyDir and skyWeight when the sky shows through
// (directly or in the reflection), which the caller looks up once.
vec3 shadeCamera(vec3 ro, vec3 rd, inout vec3 skyDir, inout vec3 skyWeight)
{
    Hit h;
    h.t = FAR;
    h.id = ID_NONE;
    h.uv = vec2(0.0);
    sceneIntersect(ro, rd, h);
    if (h.id == ID_NONE) {
        skyDir = rd;
        skyWeight = vec3(1.0);
        return sunCol * smoothstep(cos(sunSpread * 0.35), cos(sunSpread * 0.25), dot(rd, sunDir)) * 15.0;
    }
    vec3 p = ro + rd * h.t;
    float fog = exp(-h.t * fogDensity);
    Mat m = sceneMaterial(h, p, rd);
    vec3 n = h.n;
    vec3 q = p + n * EPS * 4.0;
    float f = mix(fresnel(max(dot(-rd, n), 0.0), 0.04), 1.0, m.metal);
    vec3 tint = mix(vec3(1.0), m.albedo, m.metal);
    bool secondary = bounces >= 2;
    vec3 sun = secondary ? sunLight(q, n) : sunCol * max(dot(n, sunDir), 0.0);
    vec4 picks;
    float hidden = nearSpheres(q, n, picks);
    vec3 around = sceneAmbient(n) * exp(-hidden) + glowFrom(picks, hidden, q);
    vec3 col = m.emit + m.albedo * (1.0 - f) * (sun + around);
    // The sun's highlight, through the same shadow as the diffuse light.
    vec3 r = reflect(rd, n);
    float e = 2.0 / (m.rough * m.rough + 0.002);
    float nl = max(dot(n, sunDir), 1e-3);
    col += f * tint * sun / nl * pow(max(dot(r, sunDir), 0.0), e) * (e + 2.0) * 0.01;
    // The reflection: traced where the surface mirrors strongly, the ambient term elsewhere.
    vec3 reflected = sceneAmbient(r) * exp(-hidden);
    int trips = (secondary && f > REFLECT_FROM) ? 1 : 0;
    for (int k = 0; k < trips; k++) {
        vec3 d = normalize(mix(r, cosineDir(n), m.rough * m.rough));
        d = dot(d, n) < 0.0 ? r : d;
        Hit g;
        g.t = FAR;
        g.id = ID_NONE;
        g.uv = vec2(0.0);
        sceneIntersect(q, d, g);
        if (g.id == ID_NONE) {
            skyDir = d;
            skyWeight = f * tint * fog;
            float disc = m.rough < 0.2 ? 15.0 : 0.0;
            reflected = sunCol * smoothstep(cos(sunSpread * 0.35), cos(sunSpread * 0.25), dot(d, sunDir)) * disc;
        } else {
            vec3 p2 = q + d * g.t;
            Mat m2 = sceneMaterial(g, p2, d);
            // Lit by the sun without a shadow ray and by a little sky; a metal seen in a mirror shows only
            // its own faint sheen.
            float lit = max(dot(g.n, sunDir), 0.0) * 0.7;
            reflected = m2.emit + m2.albedo * (1.0 - 0.85 * m2.metal) * (sunCol * lit + sceneAmbient(g.n) * 0.2);
            float fog2 = exp(-g.t * fogDensity);
            reflected = mix(fogColor, reflected, fog2);
        }
    }
    col += f * tint * reflected;
    return mix(fogColor, col, fog);
}

// Camera looking from eye at target; p is the pixel in -aspect..aspect by -1..1, zoom the focal length in
// those units.
vec3 cameraDir(vec3 eye, vec3 target, float roll, float zoom, vec2 p, out vec3 right, out vec3 up)
{
    vec3 f = normalize(target - eye);
    vec3 r0 = normalize(cross(f, vec3(sin(roll), cos(roll), 0.0)));
    up = cross(r0, f);
    right = r0;
    return normalize(p.x * right + p.y * up + zoom * f);
}

// The pixel's value averaged with its two neighbours across the 2 x 2 block that the rasteriser shades
// together: the screen-space derivatives are those neighbours' differences, so this triples the samples
// behind every pixel for the cost of a blur of about one pixel.
vec3 shareWithNeighbours(vec3 c)
{
    float sx = mod(floor(gl_FragCoord.x), 2.0) < 0.5 ? 1.0 : -1.0;
    float sy = mod(floor(gl_FragCoord.y), 2.0) < 0.5 ? 1.0 : -1.0;
    return c + (sx * dFdx(c) + sy * dFdy(c)) * (1.0 / 3.0);
}

// Renders this pixel: CAMERA_RAYS rays with pixel jitter and a thin lens (aperture radius and focus
// distance in world units; aperture 0 is a pinhole). Writes linear radiance; the post pass grades it.
vec3 renderPixel(vec3 eye, vec3 target, float roll, float zoom, float aperture, float focus)
{
    seedPixel(time * 60.0);
    vec3 sum = vec3(0.0);
    // The sky is looked up once, after the rays, for the direction that reached it: SIMD rasterisers
    // would otherwise evaluate it for every pixel at every place it is asked for.
    vec3 skySum = vec3(0.0);
    // NOTE: a trip count the compiler cannot know keeps it from unrolling the whole tracer, which takes
    // seconds to compile on a CPU rasteriser.
    int count = int(min(float(CAMERA_RAYS), resolution.x));
    for (int s = 0; s < count; s++) {
        vec2 jit = vec2(rnd(), rnd()) - 0.5;
        vec2 p = (2.0 * (gl_FragCoord.xy + jit) - resolution) / resolution.y;
        vec3 right;
        vec3 up;
        vec3 rd = cameraDir(eye, target, roll, zoom, p, right, up);
        vec3 fp = eye + rd * focus / dot(rd, normalize(target - eye));
        vec2 lens = diskPoint() * aperture;
        vec3 ro = eye + right * lens.x + up * lens.y;
        vec3 skyDir = rd;
        vec3 skyWeight = vec3(0.0);
        sum += shadeCamera(ro, normalize(fp - ro), skyDir, skyWeight);
        int trips = dot(skyWeight, skyWeight) > 0.0 ? 1 : 0;
        for (int k = 0; k < trips; k++)
            skySum += skyWeight * sceneSky(skyDir);
    }
    return shareWithNeighbours((sum + skySum) / float(CAMERA_RAYS));
}

// The light of a sky that runs from `horizon` to `zenith` on a surface facing n: a surface facing up sees
// mostly the upper sky, one facing sideways half of it, one facing down almost none.
vec3 skyLight(vec3 horizon, vec3 zenith, vec3 n)
{
    return mix(horizon, zenith, 0.5 + 0.3 * n.y) * (0.55 + 0.45 * n.y);
}

// Per-sphere random numbers, stable over the show: 0..1.
float sphereHash(int i, float salt)
{
    return hash1(float(i) * 7.31 + salt * 13.7);
}

// Smooth palette: a + b cos(2 pi (c x + d)).
vec3 palette(float x, vec3 a, vec3 b, vec3 c, vec3 d)
{
    return a + b * cos(2.0 * PI * (c * x + d));
}

// Stone floor: the slot-0 texture tiled every `scale` world units, linearised.
vec3 stone(vec3 p, float scale)
{
    vec3 c = texture2D(texture3, p.xz / scale).rgb;
    return c * c;
}

// Music beat pulse (about 125 BPM): 1 on the beat decaying to 0; absolute show seconds in.
float beatPulse(float showSeconds)
{
    return exp(-fract(showSeconds / 0.4795) * 5.0);
}

// ---- the materials the scenes share

// A sphere of the heap: a share of them glow (emitShare), a share are metal (metalShare), the rest glossy
// paint; colours come from the palette (a, b, c, d); glow pulses on the beat of absolute second `show`.
Mat heapSphere(int id, float show, float emitShare, float metalShare, vec3 a, vec3 b, vec3 c, vec3 d)
{
    Mat m;
    float k = sphereHash(id, 1.0);
    vec3 col = palette(sphereHash(id, 2.0), a, b, c, d);
    m.albedo = col;
    m.rough = 0.04 + 0.35 * sphereHash(id, 3.0);
    m.metal = step(1.0 - metalShare, k);
    m.emit = vec3(0.0);
    if (k < emitShare) {
        float flick = 0.65 + 0.35 * sin(show * 1.7 + float(id));
        m.emit = col * col * 6.0 * flick * (1.0 + beatPulse(show + sphereHash(id, 4.0) * 0.15));
        m.albedo = vec3(0.2);
    }
    return m;
}

// Polished steel box with glowing seams along its edges.
Mat steelBox(vec3 p, vec3 bmin, vec3 bmax, vec3 seam)
{
    Mat m;
    vec3 q = min(abs(p - bmin), abs(p - bmax));
    float edge = min(min(q.x + q.y, q.y + q.z), q.x + q.z);
    m.albedo = vec3(0.85, 0.88, 0.95);
    m.rough = 0.06;
    m.metal = 1.0;
    m.emit = seam * smoothstep(0.06, 0.0, edge);
    return m;
}

// Stone ground: tiled every `scale` units, dimmed by `shade`, rougher where the stone is lighter.
Mat stoneFloor(vec3 p, float scale, float shade)
{
    Mat m;
    vec3 s = stone(p, scale);
    m.albedo = s * shade;
    m.rough = 0.3 + 0.6 * s.r;
    m.metal = 0.0;
    m.emit = vec3(0.0);
    return m;
}
