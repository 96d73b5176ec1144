// Shared code of the scene programs: the build joins this text in front of every scene fragment text.
// A scene file defines the four hooks declared below (sceneIntersect, sceneMaterial, sceneSky and main)
// and calls renderPixel from main; everything else lives here.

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

varying vec4 groupBound[8];    // from the vertex stage: bounding sphere of clump g (32 spheres)
varying vec4 sphereOrder[22];  // from the vertex stage: sphere numbers in clump order, three per float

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

// Lighting a scene sets in main before renderPixel.
vec3 sunDir = vec3(0.0, 1.0, 0.0);   // unit direction toward the sun
vec3 sunCol = vec3(0.0);             // sun radiance times its solid angle
float sunSpread = 0.03;              // sun disc radius, radians: soft shadows
vec3 fogColor = vec3(0.0);           // radiance of the haze that thickens with distance
float fogDensity = 0.0;              // haze per world unit
bool anyHit = false;                 // shadow queries: any hit will do, so stop looking after the first
float bounceReach = 8.0;             // how far diffuse bounce rays look, world units
int bounces = 2;                     // path length: the camera ray plus bounces - 1 bounces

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

// The spheres, clump bounds first: a clump's inner loop runs 0 times unless the ray meets its bound nearer
// than the best hit so far. The trip count must vary for the skip to pay on SIMD rasterisers, which run
// both sides of an `if`. Clump g is slots 32g .. 32g+31 of the sorted order, stored three to a float; the
// loop walks the whole floats that cover it, testing at most two neighbours' spheres too.
void hitSpheres(vec3 ro, vec3 rd, inout Hit h)
{
    // Clump g sits roughly in octant g of the heap (x, y, z halves as bits 1, 2, 4): visiting the octants
    // the ray enters first lets the nearest hit cut the distance test for the rest.
    vec3 flip = step(rd, vec3(0.0));
    // NOTE: an unknown trip count keeps the compiler from unrolling the clump loop into each caller.
    int clumps = int(min(8.0, resolution.x));
    for (int k = 0; k < clumps; k++) {
        vec3 bits = vec3(mod(float(k), 2.0), mod(floor(float(k) * 0.5), 2.0), floor(float(k) * 0.25));
        int g = int(dot(abs(bits - flip), vec3(1.0, 2.0, 4.0)));
        vec4 b = groupBound[g];
        vec3 oc = ro - b.xyz;
        float q = dot(oc, rd);
        float d = q * q - dot(oc, oc) + b.w * b.w;
        float sq = sqrt(max(d, 0.0));
        int first = (g * 32) / 3;
        bool open = !(anyHit && h.id != ID_NONE);
        int n = (open && d > 0.0 && sq - q > 0.0 && -q - sq < h.t) ? (g * 32 + 31) / 3 - first + 1 : 0;
        for (int j = 0; j < n; j++) {
            int w = first + j;
            int v = w / 4;
            vec4 word4 = sphereOrder[v];
            float f = dot(word4, vec4(equal(vec4(float(w - v * 4)), vec4(0.0, 1.0, 2.0, 3.0))));
            // Whole numbers up to 2^24: above 2^23 adding 0.5 would round an odd value up to the next one.
            f = floor(f + 0.25);
            float upper = floor(f / 256.0);
            hitSphere(f - upper * 256.0, ro, rd, h);
            float top = floor(upper / 256.0);
            hitSphere(upper - top * 256.0, ro, rd, h);
            hitSphere(top, ro, rd, h);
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

float fresnel(float cosT, float f0)
{
    return f0 + (1.0 - f0) * pow(1.0 - cosT, 5.0);
}

// One light path from ro along rd: camera ray plus up to bounces - 1 bounces, sun sampled at every diffuse hit.
vec3 radiance(vec3 ro, vec3 rd)
{
    vec3 acc = vec3(0.0);
    vec3 thr = vec3(1.0);
    bool specular = true; // the last bounce was a mirror one, so the sun disc may be seen directly
    // The sky is looked up once, after the walk, for the ray that escaped: SIMD rasterisers would otherwise
    // evaluate it at every vertex for every pixel.
    vec3 skyWeight = vec3(0.0);
    vec3 skyDir = rd;
    float sunDisc = 0.0;
    for (int b = 0; b < bounces; b++) {
        Hit h;
        // Diffuse bounces look only this far: what lies beyond is the sky's business. Far from the heap
        // whole blocks of pixels then skip the spheres, and the light lost that way is faint.
        h.t = specular ? FAR : bounceReach;
        h.id = ID_NONE;
        h.uv = vec2(0.0);
        sceneIntersect(ro, rd, h);
        if (h.id == ID_NONE) {
            skyWeight = thr;
            skyDir = rd;
            sunDisc = specular ? 15.0 : 0.0;
            break;
        }
        vec3 p = ro + rd * h.t;
        float fog = exp(-h.t * fogDensity);
        acc += thr * (1.0 - fog) * fogColor;
        thr *= fog;
        Mat m = sceneMaterial(h, p, rd);
        acc += thr * m.emit;
        float cosT = max(dot(-rd, h.n), 0.0);
        float f = mix(fresnel(cosT, 0.04), 1.0, m.metal);
        ro = p + h.n * EPS * 4.0;
        bool glossy = rnd() < f;
        // The sun: through a shadow ray at diffuse vertices, except the last vertex of a path, which takes it
        // unshadowed: a shadow ray there is an incoherent query that costs as much as the rest of the path,
        // for light already dimmed by a bounce.
        bool last = b + 1 >= bounces;
        int shadowRays = (!glossy && !last) ? 1 : 0;
        for (int k = 0; k < shadowRays; k++)
            acc += thr * m.albedo * sunLight(ro, h.n);
        if (!glossy && last)
            acc += thr * m.albedo * sunCol * max(dot(h.n, sunDir), 0.0) * 0.7;
        if (glossy) {
            // Glossy lobe: a mirror direction widened by the roughness. The sun's highlight is added directly,
            // unshadowed: a path rarely finds the small disc by itself.
            vec3 r = reflect(rd, h.n);
            float e = 2.0 / (m.rough * m.rough + 0.002);
            vec3 tint = mix(vec3(1.0), m.albedo, m.metal);
            acc += thr * tint * sunCol * pow(max(dot(r, sunDir), 0.0), e) * (e + 2.0) * 0.01;
            rd = normalize(mix(r, cosineDir(h.n), m.rough * m.rough));
            if (dot(rd, h.n) < 0.0)
                rd = r;
            thr *= mix(vec3(1.0), m.albedo, m.metal);
            specular = m.rough < 0.2;
        } else {
            rd = cosineDir(h.n);
            thr *= m.albedo;
            specular = false;
        }
    }
    vec3 sun = sunCol * smoothstep(cos(sunSpread * 0.35), cos(sunSpread * 0.25), dot(skyDir, sunDir)) * sunDisc;
    return acc + skyWeight * (sceneSky(skyDir) + sun);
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

// Renders this pixel: SAMPLES paths with pixel jitter and a thin lens (aperture radius and focus distance in
// world units; aperture 0 is a pinhole). Writes linear radiance; the post pass grades it.
vec3 renderPixel(vec3 eye, vec3 target, float roll, float zoom, float aperture, float focus)
{
    seedPixel(time * 60.0);
    vec3 sum = vec3(0.0);
    // NOTE: a trip count the compiler cannot know keeps it from unrolling the whole tracer SAMPLES times,
    // which takes seconds to compile on a CPU rasteriser.
    int count = int(min(float(SAMPLES), resolution.x));
    for (int s = 0; s < count; s++) {
        vec2 jit = vec2(rnd(), rnd()) - 0.5;
        vec2 p = (2.0 * (gl_FragCoord.xy + jit) - resolution) / resolution.y;
        vec3 right;
        vec3 up;
        vec3 rd = cameraDir(eye, target, roll, zoom, p, right, up);
        vec3 fp = eye + rd * focus / dot(rd, normalize(target - eye));
        vec2 lens = diskPoint() * aperture;
        vec3 ro = eye + right * lens.x + up * lens.y;
        sum += radiance(ro, normalize(fp - ro));
    }
    return sum / float(SAMPLES);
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
