// Planetrise: a night of chrome and gold. Every sphere is a mirror, the stone floor is wet, and a huge
// planet climbs over the horizon behind the heap; the camera slides sideways at floor level.

// START (show seconds of this scene's cut) and LENGTH (seconds to the next) come in front, with the cuts.

const vec3 PLANET_DIR0 = vec3(0.1, -0.02, -1.0);

vec3 planetDir()
{
    return normalize(PLANET_DIR0 + vec3(0.1 * sin(time * 0.02), time * 0.012, 0.0));
}

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    if (h.id == ID_FLOOR) {
        Mat m = stoneFloor(p, 6.0, 0.35);
        m.rough = 0.12 + 0.3 * m.albedo.r;
        return m;
    }
    if (h.id == ID_BOX) {
        // Brushed gold, so the box catches the planet's light instead of mirroring the night.
        Mat b = steelBox(p, boxMin[0], boxMax[0], vec3(1.0, 0.7, 0.3) * (0.3 + beatPulse(START + time)));
        b.albedo = vec3(1.0, 0.78, 0.42);
        b.rough = 0.3;
        return b;
    }
    Mat m = heapSphere(h.id, START + time, 0.2, 1.0, vec3(0.8, 0.7, 0.5), vec3(0.2, 0.2, 0.3), vec3(1.0),
                       vec3(0.0, 0.1, 0.3));
    m.rough *= 0.25;
    return m;
}

vec3 sceneSky(vec3 rd)
{
    float up = max(rd.y, 0.0);
    vec3 sky = mix(vec3(0.04, 0.05, 0.09), vec3(0.0, 0.0, 0.01), pow(up, 0.4));
    sky += stars(rd) * smoothstep(0.0, 0.2, rd.y);
    vec4 pl = planet(rd, planetDir(), 0.55, 1.0 + time * 0.03);
    return sky * (1.0 - pl.a) + pl.rgb * 1.3;
}

vec3 sceneAmbient(vec3 n)
{
    // The planet behind the heap lights it a little from the front and above.
    return skyLight(vec3(0.04, 0.05, 0.09), vec3(0.0, 0.0, 0.01), n) + vec3(0.02, 0.025, 0.035) * max(n.z + n.y, 0.0);
}

void main()
{
    // Light from the side: the planet shows its day half.
    sunDir = normalize(vec3(0.85, 0.35, -0.15));
    sunCol = vec3(1.4, 1.3, 1.2);
    sunSpread = 0.04;
    float k = time / LENGTH;
    vec3 eye = vec3(-8.0 + 12.0 * k, 2.4 + 0.5 * sin(time * 0.2), -7.0 - 1.0 * k);
    vec3 target = vec3(0.5 - k, 1.4, -22.0);
    float fade = smoothstep(0.0, 1.0, time) * smoothstep(28.8, 27.8, time);
    vec3 col = renderPixel(eye, target, 0.03 * sin(time * 0.25), 2.0, 0.02, length(vec3(0.0, 0.0, -18.0) - eye));
    gl_FragColor = vec4(col * fade, 1.0);
}
