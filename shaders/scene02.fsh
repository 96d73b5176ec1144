// The sphere garden under the planet: glossy and glowing spheres heaped around a mirror box on a stone
// floor, a textured planet turning in a deep blue sky, the camera circling slowly and drifting in.

const float START = 9.586; // show seconds at which this scene begins

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    Mat m;
    m.emit = vec3(0.0);
    if (h.id == ID_FLOOR) {
        vec3 s = stone(p, 7.0);
        m.albedo = s * 0.55;
        m.rough = 0.35 + 0.5 * s.r;
        m.metal = 0.0;
        // Light pooling under the heap.
        return m;
    }
    if (h.id == ID_BOX) {
        // Polished steel with glowing seams along its edges.
        vec3 q = min(abs(p - boxMin[0]), abs(p - boxMax[0]));
        float edge = min(min(q.x + q.y, q.y + q.z), q.x + q.z);
        m.albedo = vec3(0.85, 0.88, 0.95);
        m.rough = 0.06;
        m.metal = 1.0;
        m.emit = vec3(0.2, 0.7, 1.6) * smoothstep(0.06, 0.0, edge) * (1.0 + 2.0 * beatPulse(START + time));
        return m;
    }
    float k = sphereHash(h.id, 1.0);
    vec3 col = palette(sphereHash(h.id, 2.0), vec3(0.55), vec3(0.45), vec3(1.0), vec3(0.0, 0.33, 0.67));
    m.albedo = col;
    m.rough = 0.05 + 0.4 * sphereHash(h.id, 3.0);
    m.metal = step(0.62, k);
    if (k < 0.12) {
        float flick = 0.6 + 0.4 * sin(time * 2.0 + float(h.id));
        m.emit = col * col * 6.0 * flick * (1.0 + beatPulse(START + time + sphereHash(h.id, 4.0) * 0.2));
        m.albedo = vec3(0.2);
    }
    return m;
}

vec3 sceneSky(vec3 rd)
{
    vec3 sky = mix(vec3(0.02, 0.03, 0.08), vec3(0.12, 0.2, 0.45), pow(max(rd.y + 0.1, 0.0), 0.6)) * 0.6;
    sky += stars(rd) * smoothstep(0.0, 0.3, rd.y);
    vec4 pl = planet(rd, normalize(vec3(-0.45, 0.35, -1.0)), 0.42, time * 0.05);
    return mix(sky, pl.rgb, pl.a) + pl.rgb * (1.0 - pl.a);
}

void main()
{
    sunDir = normalize(vec3(0.6, 0.75, 0.3));
    sunCol = vec3(2.6, 2.3, 1.9);
    sunSpread = 0.05;
    fogColor = vec3(0.05, 0.07, 0.14);
    fogDensity = 0.02;
    float a = 0.5 + time * 0.03;
    float r = 11.0 - time * 0.06;
    vec3 eye = vec3(0.0, 0.0, -20.0) + vec3(sin(a) * r, 1.2 + 1.2 * sin(time * 0.09), cos(a) * r);
    vec3 target = vec3(0.0, 0.3, -20.0);
    float fade = smoothstep(0.0, 1.5, time) * smoothstep(47.95, 46.5, time);
    vec3 col = renderPixel(eye, target, 0.04 * sin(time * 0.2), 1.9, 0.04, length(target - eye) * 0.9);
    gl_FragColor = vec4(col * fade, 1.0);
}
