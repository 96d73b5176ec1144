// The soft cube: a glowing jelly block is thrown in from the left, falls to the stone, bounces off the
// mirror wall on the right and the plinth that carries the heap, wobbling all the way; the camera follows it.

// START (show seconds of this scene's cut) and LENGTH (seconds to the next) come in front, with the cuts.

const float GROUND = -3.5; // the cube's floor, world units
// The heap rests on a stone plinth one unit above the ground; its front is the cube's back bound.
const vec3 PLINTH_MIN = vec3(-4.2, -3.5, -21.0);
const vec3 PLINTH_MAX = vec3(4.2, -2.5, -15.5);
const int ID_PLINTH = 260;
const int ID_WALL = 261;
const int ID_NODE = 262;

void sceneIntersect(vec3 ro, vec3 rd, inout Hit h)
{
    hitFloor(ro, rd, GROUND, h);
    hitBox(ro, rd, PLINTH_MIN, PLINTH_MAX, ID_PLINTH, h);
    // The mirror wall at the cube's right bound.
    Hit w = h;
    hitPanel(ro, rd, vec3(7.5, 0.5, -6.0), vec3(0.0, 0.0, 10.0), vec3(0.0, 4.0, 0.0), w);
    if (w.id == ID_PANEL) {
        h = w;
        h.id = ID_WALL;
    }
    hitBox(ro, rd, boxMin[0], boxMax[0], ID_BOX, h);
    hitSpheres(ro, rd, h);
    hitSoftCube(ro, rd, h);
    // The eight mass points as small glowing nodes on the corners.
    for (int i = 0; i < 8; i++) {
        vec3 o = ro - vertices[i];
        float k = dot(o, rd);
        float e = k * k - dot(o, o) + 0.04;
        if (e > 0.0) {
            float t = -k - sqrt(e);
            if (t > EPS && t < h.t) {
                h.t = t;
                h.n = (o + rd * t) / 0.2;
                h.id = ID_NODE;
            }
        }
    }
}

Mat sceneMaterial(Hit h, vec3 p, vec3 rd)
{
    Mat m;
    if (h.id == ID_CUBE) {
        // Glossy jelly with an inner glow that shows most where a face is seen head-on.
        float facing = abs(dot(h.n, rd));
        m.albedo = vec3(0.55, 0.16, 0.04);
        m.rough = 0.12;
        m.metal = 0.0;
        m.emit = vec3(0.5, 0.12, 0.03) * (0.3 + 0.7 * facing * facing) * (1.0 + 0.8 * beatPulse(START + time));
        return m;
    }
    if (h.id == ID_NODE) {
        m.albedo = vec3(0.2);
        m.rough = 0.1;
        m.metal = 0.0;
        m.emit = vec3(4.0, 2.2, 1.0) * (1.0 + beatPulse(START + time));
        return m;
    }
    if (h.id == ID_WALL) {
        m.albedo = vec3(0.75, 0.8, 0.9);
        m.rough = 0.03;
        m.metal = 1.0;
        // Thin light strips framing the mirror.
        m.emit = vec3(0.4, 0.8, 2.0) * smoothstep(0.985, 1.0, max(abs(h.uv.x * 2.0 - 1.0), abs(h.uv.y * 2.0 - 1.0)));
        return m;
    }
    if (h.id == ID_FLOOR || h.id == ID_PLINTH)
        return stoneFloor(h.id == ID_PLINTH ? p + vec3(0.0, 0.0, p.y * 3.0) : p, 6.0, h.id == ID_PLINTH ? 0.8 : 0.5);
    if (h.id == ID_BOX)
        return steelBox(p, boxMin[0], boxMax[0], vec3(2.0, 0.6, 0.2) * beatPulse(START + time));
    return heapSphere(h.id, START + time, 0.1, 0.5, vec3(0.5), vec3(0.5), vec3(1.0), vec3(0.0, 0.1, 0.2));
}

vec3 sceneSky(vec3 rd)
{
    float up = max(rd.y, 0.0);
    vec3 sky = mix(vec3(0.2, 0.25, 0.35), vec3(0.03, 0.05, 0.12), pow(up, 0.5)) * 0.7;
    sky += stars(rd) * smoothstep(0.1, 0.4, rd.y) * 0.5;
    vec4 pl = planet(rd, normalize(vec3(0.2, 0.35, -1.0)), 0.22, 2.0 + time * 0.03);
    return sky * (1.0 - pl.a) + pl.rgb;
}

vec3 sceneAmbient(vec3 n)
{
    return skyLight(vec3(0.2, 0.25, 0.35), vec3(0.03, 0.05, 0.12), n) * 0.7;
}

void main()
{
    sunDir = normalize(vec3(-0.4, 0.8, 0.45));
    sunCol = vec3(2.0, 1.9, 1.8);
    sunSpread = 0.05;
    fogColor = vec3(0.06, 0.08, 0.13);
    fogDensity = 0.012;
    vec3 c = (vertices[0] + vertices[1] + vertices[2] + vertices[3] + vertices[4] + vertices[5] + vertices[6] +
              vertices[7]) * 0.125;
    // Follow the cube from the front, leaning toward the heap so both stay in frame.
    // Clamped so the camera never passes behind the mirror wall at x = 7.5.
    vec3 follow = clamp(c, vec3(-9.0, -3.5, -16.0), vec3(4.0, 3.0, 0.0));
    float a = 0.35 * sin(time * 0.11);
    vec3 eye = follow + vec3(-2.0 + 9.0 * sin(a), 2.8, 10.0 * cos(a));
    vec3 target = mix(follow, vec3(0.0, -1.0, -18.0), 0.3);
    float fade = smoothstep(0.0, 1.0, time) * smoothstep(28.6, 27.0, time);
    vec3 col = renderPixel(eye, target, 0.0, 1.6, 0.03, length(follow - eye));
    gl_FragColor = vec4(col * fade, 1.0);
}
