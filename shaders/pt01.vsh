// Full-screen rectangle for every scene program. Besides passing the corner through, the vertex stage
// bounds the spheres: one bounding sphere per run of 16 consecutive spheres. It runs four times per frame,
// so the 256 reads cost nothing here, while a fragment that tests these 16 bounds first can skip
// whole groups it would otherwise have to walk sphere by sphere.
uniform vec4 spherePos[256]; // xyz centre, w radius, world units

varying vec4 groupBound[16]; // xyz centre, w radius of the sphere enclosing spheres 16g .. 16g+15
varying vec2 screenUv;       // 0..1 across the target

void main()
{
    gl_Position = gl_Vertex;
    screenUv = gl_Vertex.xy * 0.5 + 0.5;
    for (int g = 0; g < 16; g++) {
        vec3 lo = vec3(1e9);
        vec3 hi = vec3(-1e9);
        for (int j = 0; j < 16; j++) {
            vec4 s = spherePos[g * 16 + j];
            lo = min(lo, s.xyz - s.w);
            hi = max(hi, s.xyz + s.w);
        }
        vec3 c = (lo + hi) * 0.5;
        float r = 0.0;
        for (int j = 0; j < 16; j++) {
            vec4 s = spherePos[g * 16 + j];
            r = max(r, length(s.xyz - c) + s.w);
        }
        // The margin covers interpolation round-off: all four corners carry the same value.
        groupBound[g] = vec4(c, r * 1.001 + 0.001);
    }
}
