// The credits: the credits image (texture2) over a dim, slowly turning view of the heap. The text is drawn
// flat on top of the path-traced picture so it stays sharp and legible.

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
        return stoneFloor(p, 7.0, 0.4);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(0.2, 0.5, 1.0));
    return heapSphere(h.id, START + time, 0.15, 0.4, vec3(0.5), vec3(0.5), vec3(1.0), vec3(0.0, 0.33, 0.67));
}

vec3 sceneSky(vec3 rd)
{
    return vec3(0.01, 0.012, 0.03) + stars(rd) * 0.3;
}

vec3 sceneAmbient(vec3 n)
{
    return vec3(0.01, 0.012, 0.03) * (0.55 + 0.45 * n.y);
}

void main()
{
    sunDir = normalize(vec3(0.3, 0.8, 0.4));
    sunCol = vec3(0.6, 0.6, 0.8);
    bounces = 1;
    float a = 2.6 + time * 0.04;
    vec3 eye = vec3(sin(a) * 12.0, 3.0, -20.0 + cos(a) * 12.0);
    vec3 back = renderPixel(eye, vec3(0.0, 3.0, -20.0), 0.0, 2.0, 0.0, 12.0);
    // Fitted to the whole frame; the image's first row is its top.
    vec2 uv = gl_FragCoord.xy / resolution;
    vec4 credits = texture2D(texture2, vec2(uv.x, 1.0 - uv.y));
    float show = smoothstep(0.3, 1.5, time) * smoothstep(11.2, 10.0, time);
    // The background is held well below the text's brightness so glowing spheres never outshine a letter.
    vec3 col = min(back * 0.3, vec3(0.12)) * smoothstep(11.2, 9.5, time);
    col = mix(col, credits.rgb * 0.9, credits.a * show);
    gl_FragColor = vec4(col, 1.0);
}
