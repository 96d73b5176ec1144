// Golden hour, up close: a long lens drifts along the heap with a shallow focus that wanders from sphere
// to sphere; a low orange sun rakes the stone and the small planet hangs in a violet sky.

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
        return stoneFloor(p, 4.0, 0.7);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(1.6, 0.8, 0.3) * beatPulse(START + time));
    return heapSphere(h.id, START + time, 0.1, 0.35, vec3(0.6, 0.45, 0.4), vec3(0.4, 0.35, 0.3), vec3(1.0, 0.8, 0.6),
                      vec3(0.0, 0.15, 0.35));
}

vec3 sceneSky(vec3 rd)
{
    float up = max(rd.y, 0.0);
    vec3 sky = mix(vec3(1.0, 0.45, 0.18), vec3(0.18, 0.1, 0.3), pow(up, 0.5)) * 0.8;
    vec4 pl = planet(rd, normalize(vec3(0.3, 0.3, -1.0)), 0.08, time * 0.05);
    return sky * (1.0 - pl.a) + pl.rgb;
}

vec3 sceneAmbient(vec3 n)
{
    return skyLight(vec3(1.0, 0.45, 0.18), vec3(0.18, 0.1, 0.3), n) * 0.8;
}

void main()
{
    sunDir = normalize(vec3(-0.8, 0.18, 0.55));
    sunCol = vec3(3.2, 1.7, 0.8);
    sunSpread = 0.03;
    fogColor = vec3(0.25, 0.12, 0.08);
    fogDensity = 0.015;
    // One slow arc over the top of the heap.
    float k = time / LENGTH;
    float a = -0.9 + 1.8 * k;
    vec3 centre = vec3(0.0, 1.6, -18.5);
    vec3 eye = centre + vec3(sin(a) * 6.5, 1.6 + 0.8 * sin(time * 0.13), cos(a) * 6.5);
    vec3 target = centre + vec3(sin(time * 0.17) * 1.8, 0.2 * sin(time * 0.3), 0.0);
    float focus = length(target - eye) * (0.92 + 0.12 * sin(time * 0.4));
    float fade = smoothstep(0.0, 1.0, time) * smoothstep(48.1, 47.0, time);
    vec3 col = renderPixel(eye, target, 0.06 * sin(time * 0.21), 3.2, 0.08, focus);
    gl_FragColor = vec4(col * fade, 1.0);
}
