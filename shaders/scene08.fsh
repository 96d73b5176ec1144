// Spare scene: neon night. Every sphere glows in magenta or cyan over a black mirror floor.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    Mat m;
    m.albedo = vec3(0.05);
    m.rough = 0.05;
    m.metal = 0.0;
    m.emit = vec3(0.0);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(1.0, 1.0, 1.0));
    if (h.id < ID_BOX)
        m.emit = mix(vec3(2.0, 0.2, 1.4), vec3(0.2, 1.4, 2.0), step(0.5, sphereHash(h.id, 5.0))) *
                 (0.5 + beatPulse(time + sphereHash(h.id, 6.0)));
    return m;
}

vec3 sceneSky(vec3 rd)
{
    return stars(rd) * 0.5;
}

vec3 sceneAmbient(vec3 n)
{
    return vec3(0.0);
}

void main()
{
    sunCol = vec3(0.0);
    float a = -0.5 + time * 0.04;
    vec3 eye = vec3(sin(a) * 9.0, 0.5, -20.0 + cos(a) * 9.0);
    vec3 col = renderPixel(eye, vec3(0.0, 0.0, -20.0), 0.0, 2.0, 0.0, 9.0);
    gl_FragColor = vec4(col, 1.0);
}
