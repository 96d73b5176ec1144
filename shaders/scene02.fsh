// The sphere garden under the planet: glossy and glowing spheres heaped around a steel box on a stone
// floor, a textured planet turning in a deep blue sky, the camera circling slowly and drifting in.

// START (show seconds of this scene's cut) and LENGTH (seconds to the next) come in front, with the cuts.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    if (h.id == ID_FLOOR)
        return stoneFloor(p, 7.0, 0.55);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(0.2, 0.7, 1.6) * (1.0 + 2.0 * beatPulse(START + time)));
    return heapSphere(h.id, START + time, 0.12, 0.38, vec3(0.55), vec3(0.45), vec3(1.0), vec3(0.0, 0.33, 0.67));
}

vec3 sceneSky(vec3 rd)
{
    float up = max(rd.y, 0.0);
    vec3 sky = mix(vec3(0.16, 0.18, 0.3), vec3(0.02, 0.04, 0.12), pow(up, 0.45)) * 0.7;
    sky += stars(rd) * smoothstep(0.05, 0.4, rd.y) * 0.5;
    vec4 pl = planet(rd, normalize(vec3(-0.93, 0.32, -0.36)), 0.3, time * 0.04);
    return sky * (1.0 - pl.a) + pl.rgb;
}

vec3 sceneAmbient(vec3 n)
{
    return skyLight(vec3(0.16, 0.18, 0.3), vec3(0.02, 0.04, 0.12), n) * 0.7;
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
