// Spare scene: the heap seen from straight above, turning slowly, under a high white sun.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    if (h.id == ID_FLOOR)
        return stoneFloor(p, 5.0, 0.6);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(0.3, 1.0, 0.5));
    return heapSphere(h.id, time, 0.1, 0.3, vec3(0.5), vec3(0.5), vec3(1.0, 0.7, 0.4), vec3(0.0, 0.15, 0.2));
}

vec3 sceneSky(vec3 rd)
{
    return vec3(0.3, 0.35, 0.45);
}

vec3 sceneAmbient(vec3 n)
{
    return vec3(0.3, 0.35, 0.45) * (0.55 + 0.45 * n.y);
}

void main()
{
    sunDir = normalize(vec3(0.2, 1.0, 0.1));
    sunCol = vec3(2.2);
    float a = time * 0.05;
    // Not quite straight down: the camera basis needs a view direction off the vertical.
    vec3 eye = vec3(0.0, 14.0, -17.0);
    vec3 col = renderPixel(eye, vec3(0.0, 0.0, -20.0), a, 1.8, 0.0, 14.0);
    gl_FragColor = vec4(col, 1.0);
}
