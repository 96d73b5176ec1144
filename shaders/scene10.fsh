// Spare scene: the soft cube alone in orbit, turning above the planet, lit by a hard white sun.

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitSoftCube(ro, rd, h);
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    Mat m;
    m.albedo = vec3(0.9, 0.8, 0.6);
    m.rough = 0.25;
    m.metal = 0.0;
    m.emit = vec3(0.0);
    return m;
}

vec3 sceneSky(vec3 rd)
{
    vec4 pl = planet(rd, normalize(vec3(0.0, -0.45, -1.0)), 0.6, time * 0.02);
    return stars(rd) * (1.0 - pl.a) + pl.rgb;
}

vec3 sceneAmbient(vec3 n)
{
    return vec3(0.02, 0.02, 0.03) * (0.55 + 0.45 * n.y);
}

void main()
{
    sunDir = normalize(vec3(1.0, 0.4, 0.2));
    sunCol = vec3(3.0);
    sunSpread = 0.01;
    vec3 c = (vertices[0] + vertices[1] + vertices[2] + vertices[3] + vertices[4] + vertices[5] + vertices[6] +
              vertices[7]) * 0.125;
    float a = time * 0.1;
    vec3 eye = c + vec3(sin(a) * 7.0, 2.0, cos(a) * 7.0);
    vec3 col = renderPixel(eye, c, 0.0, 2.0, 0.0, 7.0);
    gl_FragColor = vec4(col, 1.0);
}
