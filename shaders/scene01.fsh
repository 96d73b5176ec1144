// Opening: out of the dark, the spheres drop into their walls around the steel box. Only the glowing
// spheres and a faint blue moonlight light the stone; the camera glides in low over the floor.

// START (show seconds of this scene's cut) and LENGTH (seconds to the next) come in front, with the cuts.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    if (h.id == ID_FLOOR) {
        // texture2 holds the stone here too: a second, larger tiling breaks the repeat.
        Mat m = stoneFloor(p, 5.0, 0.6);
        vec3 big = texture2D(texture2, p.xz / 23.0).rgb;
        m.albedo *= big * big * 1.6;
        return m;
    }
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(1.4, 0.5, 0.2) * smoothstep(3.0, 8.0, time));
    return heapSphere(h.id, START + time, 0.3, 0.35, vec3(0.5), vec3(0.5), vec3(1.0, 1.0, 0.5), vec3(0.8, 0.9, 0.3));
}

vec3 sceneSky(vec3 rd)
{
    return vec3(0.004, 0.006, 0.015) + stars(rd) * 0.3 * smoothstep(0.0, 0.3, rd.y);
}

vec3 sceneAmbient(vec3 n)
{
    return vec3(0.004, 0.006, 0.015) * (0.55 + 0.45 * n.y);
}

void main()
{
    sunDir = normalize(vec3(-0.3, 0.5, 0.6));
    sunCol = vec3(0.3, 0.42, 0.8);
    sunSpread = 0.08;
    fogColor = vec3(0.01, 0.012, 0.03);
    fogDensity = 0.03;
    float k = time / LENGTH;
    vec3 eye = vec3(-6.0 + 4.0 * k, -1.6 + 1.4 * k, -4.0 - 5.0 * k);
    vec3 target = vec3(0.0, 0.0, -19.0);
    float fade = smoothstep(0.0, 3.5, time);
    vec3 col = renderPixel(eye, target, -0.1 + 0.08 * k, 2.2, 0.025, length(target - eye) * 0.95);
    gl_FragColor = vec4(col * fade, 1.0);
}
