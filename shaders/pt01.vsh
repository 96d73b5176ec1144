// Full-screen rectangle for every scene program. Besides passing the corner through, the vertex stage
// builds the spheres' acceleration structure: it sorts the 256 spheres along a space-filling curve over
// their bounding box (4 x 4 x 4 cells), so that each run of 16 in that order is a compact group, and hands
// the fragment stage the order and one tight box per group. It runs four times per frame, so the sort costs
// nothing there, while a ray that misses a group's box skips its 16 spheres.
uniform vec4 spherePos[256]; // xyz centre, w radius, world units

// Boxes of the 16 groups, two groups a vec4: each group's minimum and maximum corner as three 8-bit steps
// across the heap's box (x + 256 y + 65536 z), min rounded down and max up so the box only grows.
varying vec4 groupBox[8];
// Sphere numbers by rank, three per float (n0 + 256 n1 + 65536 n2); the last two floats hold the heap's
// box as 8-bit steps over -64..64 world units (min rounded down, max up).
varying vec4 sphereOrder[22];

const float WORLD = 64.0; // the heap's box is stored within -WORLD..WORLD on every axis

// Curve cell of sphere i, 0..63: the bits of its cell numbers 0..3 along x, y and z interleaved.
int curveCell(int i, vec3 boundsLo, vec3 cellSize)
{
    vec3 cell = clamp(floor((spherePos[i].xyz - boundsLo) / cellSize), 0.0, 3.0);
    vec3 hi = floor(cell * 0.5);
    vec3 lo = cell - hi * 2.0;
    return int(dot(lo, vec3(1.0, 2.0, 4.0)) + dot(hi, vec3(8.0, 16.0, 32.0)));
}

float pack3(vec3 steps)
{
    return dot(steps, vec3(1.0, 256.0, 65536.0));
}

void main()
{
    gl_Position = gl_Vertex;
    vec3 lo = vec3(1e9);
    vec3 hi = vec3(-1e9);
    vec3 reachLo = vec3(1e9);
    vec3 reachHi = vec3(-1e9);
    for (int i = 0; i < 256; i++) {
        vec4 s = spherePos[i];
        lo = min(lo, s.xyz);
        hi = max(hi, s.xyz);
        reachLo = min(reachLo, s.xyz - s.w);
        reachHi = max(reachHi, s.xyz + s.w);
    }
    // The heap's box in 8-bit steps of 128/255 units, and the world box those steps describe.
    vec3 heapLoSteps = clamp(floor((reachLo + WORLD) * (255.0 / (2.0 * WORLD))), 0.0, 255.0);
    vec3 heapHiSteps = clamp(ceil((reachHi + WORLD) * (255.0 / (2.0 * WORLD))), 0.0, 255.0);
    vec3 heapLo = heapLoSteps * (2.0 * WORLD / 255.0) - WORLD;
    vec3 heapSize = max(heapHiSteps * (2.0 * WORLD / 255.0) - WORLD - heapLo, vec3(1e-3));
    vec3 cellSize = max(hi - lo, vec3(1e-3)) * 0.25;
    // Counting sort over the 64 cells; within a cell the sphere number keeps the order. (A rank by pairwise
    // comparison would be 65536 loop trips, past the trip limit of some CPU rasterisers.)
    float start[64];
    for (int c = 0; c < 64; c++)
        start[c] = 0.0;
    for (int i = 0; i < 256; i++) {
        int c = curveCell(i, lo, cellSize);
        start[c] += 1.0;
    }
    float run = 0.0;
    for (int c = 0; c < 64; c++) {
        float n = start[c];
        start[c] = run;
        run += n;
    }
    vec4 words[22];
    vec3 gLo[16];
    vec3 gHi[16];
    for (int q = 0; q < 22; q++)
        words[q] = vec4(0.0);
    for (int g = 0; g < 16; g++) {
        gLo[g] = vec3(1e9);
        gHi[g] = vec3(-1e9);
    }
    for (int i = 0; i < 256; i++) {
        int c = curveCell(i, lo, cellSize);
        int rank = int(min(start[c], 255.0));
        start[c] += 1.0;
        int q = rank / 12;
        int rest = rank - q * 12;
        int slot = rest / 3;
        int digit = rest - slot * 3;
        float scale = digit == 0 ? 1.0 : (digit == 1 ? 256.0 : 65536.0);
        vec4 add = vec4(equal(vec4(float(slot)), vec4(0.0, 1.0, 2.0, 3.0))) * (float(i) * scale);
        // Selects over every element instead of a computed index: a CPU rasteriser compiles this in half the
        // time, and the work is nothing at four vertices.
        for (int k = 0; k < 22; k++)
            words[k] += k == q ? add : vec4(0.0);
        int g = rank / 16;
        vec4 s = spherePos[i];
        for (int k = 0; k < 16; k++) {
            gLo[k] = k == g ? min(gLo[k], s.xyz - s.w) : gLo[k];
            gHi[k] = k == g ? max(gHi[k], s.xyz + s.w) : gHi[k];
        }
    }
    // Ranks end at word 85: words 86 and 87 carry the heap's box.
    words[21].z = pack3(heapLoSteps);
    words[21].w = pack3(heapHiSteps);
    for (int q = 0; q < 22; q++)
        sphereOrder[q] = words[q];
    // All four corners carry the same values, so interpolation leaves the whole steps intact.
    for (int k = 0; k < 8; k++) {
        vec4 pair = vec4(0.0);
        for (int side = 0; side < 2; side++) {
            int g = k * 2 + side;
            // An empty group gets an inverted box, which no ray enters.
            bool empty = gLo[g].x > gHi[g].x;
            vec3 a = empty ? vec3(255.0) : clamp(floor((gLo[g] - heapLo) / heapSize * 255.0), 0.0, 255.0);
            vec3 b = empty ? vec3(0.0) : clamp(ceil((gHi[g] - heapLo) / heapSize * 255.0), 0.0, 255.0);
            vec2 ab = vec2(pack3(a), pack3(b));
            pair = side == 0 ? vec4(ab, pair.zw) : vec4(pair.xy, ab);
        }
        groupBox[k] = pair;
    }
}
