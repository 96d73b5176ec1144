// Spare scene: a clay study. White spheres and box on a pale floor in an overcast white sky.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, -2.5, h);
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    Mat m;
    m.albedo = vec3(0.8);
    m.emit = vec3(0.0);
    m.rough = 1.0;
    m.metal = 0.0;
    return m;
}

vec3 sceneSky(vec3 rd)
{
    return vec3(1.0, 0.98, 0.95) * (0.6 + 0.4 * max(rd.y, 0.0));
}

vec3 sceneAmbient(vec3 n)
{
    return skyLight(vec3(1.0, 0.98, 0.95) * 0.6, vec3(1.0, 0.98, 0.95), n);
}

void main()
{
    sunDir = normalize(vec3(0.5, 0.7, 0.5));
    sunCol = vec3(0.8);
    sunSpread = 0.15;
    float a = 0.4 + time * 0.05;
    vec3 eye = vec3(sin(a) * 10.0, 2.0, -20.0 + cos(a) * 10.0);
    vec3 col = renderPixel(eye, vec3(0.0, 0.0, -20.0), 0.0, 2.0, 0.0, 10.0);
    gl_FragColor = vec4(col, 1.0);
}
