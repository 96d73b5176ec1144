// The title: the logo (texture2) hangs as a sign of light behind the heap, switched on letter by letter
// from the left; the spheres and the steel box mirror it while the camera rises from the floor.

// START (show seconds of this scene's cut) and LENGTH (seconds to the next) come in front, with the cuts.

// The sign: 20 by 10 units, facing the camera side (+z), behind and above the box.
const vec3 SIGN_C = vec3(0.0, 6.5, -31.0);
const vec3 SIGN_U = vec3(10.0, 0.0, 0.0);
const vec3 SIGN_V = vec3(0.0, 5.0, 0.0);

vec4 logoAt(vec2 uv)
{
    // The image's first row is its top.
    return texture2D(texture2, vec2(uv.x, 1.0 - uv.y));
}

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
    // The sign only exists where the logo is opaque.
    Hit s = h;
    hitPanel(ro, rd, SIGN_C, SIGN_U, SIGN_V, s);
    if (s.id == ID_PANEL && logoAt(s.uv).a > 0.4)
        h = s;
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    if (h.id == ID_PANEL) {
        Mat m;
        vec4 c = logoAt(h.uv);
        // Switch-on wipe from left to right over the first four seconds, then a slow breathing on the beat.
        float on = smoothstep(h.uv.x - 0.1, h.uv.x, time / 4.0 - 0.1);
        float flare = smoothstep(0.08, 0.0, abs(h.uv.x - time / 4.0 + 0.1)) * step(time, 4.5);
        m.albedo = vec3(0.1);
        m.rough = 0.5;
        m.metal = 0.0;
        m.emit = (c.rgb * c.rgb * (3.5 + 1.5 * beatPulse(START + time)) * on + vec3(4.0, 3.0, 2.0) * flare) *
                 smoothstep(28.9, 27.0, time);
        return m;
    }
    if (h.id == ID_FLOOR)
        return stoneFloor(p, 7.0, 0.5);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(1.5, 0.4, 1.2) * beatPulse(START + time));
    return heapSphere(h.id, START + time, 0.15, 0.6, vec3(0.6, 0.5, 0.5), vec3(0.4, 0.4, 0.4), vec3(1.0),
                      vec3(0.05, 0.15, 0.2));
}

vec3 sceneSky(vec3 rd)
{
    // Dusk: warm at the horizon, violet above.
    float up = max(rd.y, 0.0);
    vec3 sky = mix(vec3(0.5, 0.22, 0.12), vec3(0.05, 0.03, 0.1), pow(up, 0.35)) * 0.5;
    return sky + stars(rd) * smoothstep(0.2, 0.6, rd.y) * 0.4;
}

vec3 sceneAmbient(vec3 n)
{
    return skyLight(vec3(0.5, 0.22, 0.12), vec3(0.05, 0.03, 0.1), n) * 0.5;
}

void main()
{
    sunDir = normalize(vec3(-0.7, 0.3, 0.6));
    sunCol = vec3(1.8, 0.9, 0.5);
    sunSpread = 0.06;
    fogColor = vec3(0.08, 0.04, 0.06);
    fogDensity = 0.025;
    float k = smoothstep(0.0, 28.9, time);
    vec3 eye = vec3(2.5 - 5.0 * k, -1.9 + 3.2 * k, -6.0 - 2.0 * k);
    vec3 target = vec3(0.0, 3.2 - 1.6 * k, -22.0);
    float fade = smoothstep(0.0, 1.0, time) * smoothstep(28.9, 28.0, time);
    vec3 col = renderPixel(eye, target, 0.05 * sin(time * 0.3), 1.7, 0.03, length(vec3(0.0, 0.0, -18.0) - eye));
    gl_FragColor = vec4(col * fade, 1.0);
}
