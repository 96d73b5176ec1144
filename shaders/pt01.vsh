// Full-screen rectangle for every scene program. Besides passing the corner through, the vertex stage
// builds the spheres' acceleration structure: it sorts the 256 spheres along a space-filling curve over
// their bounding box (4 x 4 x 4 cells), so that each run of 32 in that order is a compact clump (roughly
// one octant), and hands the fragment stage the order and one bounding sphere per clump. It runs four times
// per frame, so the sort costs nothing there, while a ray that misses a clump's bound skips its 32 spheres.
uniform vec4 spherePos[256]; // xyz centre, w radius, world units

varying vec4 groupBound[8];   // xyz centre, w radius of the sphere enclosing clump g
varying vec4 sphereOrder[22]; // sphere numbers by rank, three per float (n0 + 256 n1 + 65536 n2)

// Curve cell of sphere i, 0..63: the bits of its cell numbers 0..3 along x, y and z interleaved.
int curveCell(int i, vec3 boundsLo, vec3 cellSize)
{
    vec3 cell = clamp(floor((spherePos[i].xyz - boundsLo) / cellSize), 0.0, 3.0);
    vec3 hi = floor(cell * 0.5);
    vec3 lo = cell - hi * 2.0;
    return int(dot(lo, vec3(1.0, 2.0, 4.0)) + dot(hi, vec3(8.0, 16.0, 32.0)));
}

void main()
{
    gl_Position = gl_Vertex;
    vec3 lo = vec3(1e9);
    vec3 hi = vec3(-1e9);
    for (int i = 0; i < 256; i++) {
        lo = min(lo, spherePos[i].xyz);
        hi = max(hi, spherePos[i].xyz);
    }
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
    vec3 gLo[8];
    vec3 gHi[8];
    for (int q = 0; q < 22; q++)
        words[q] = vec4(0.0);
    for (int g = 0; g < 8; g++) {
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
        int g = rank / 32;
        vec4 s = spherePos[i];
        for (int k = 0; k < 8; k++) {
            gLo[k] = k == g ? min(gLo[k], s.xyz - s.w) : gLo[k];
            gHi[k] = k == g ? max(gHi[k], s.xyz + s.w) : gHi[k];
        }
    }
    // Slots past rank 255 stay 0: they repeat sphere 0, and testing it twice changes nothing.
    for (int q = 0; q < 22; q++)
        sphereOrder[q] = words[q];
    // The margin covers interpolation round-off: all four corners carry the same value.
    for (int g = 0; g < 8; g++)
        groupBound[g] = vec4((gLo[g] + gHi[g]) * 0.5, length(gHi[g] - gLo[g]) * 0.5 * 1.001 + 0.001);
}
