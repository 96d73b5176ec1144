// The show's grade. Effect 4: chromatic fringes, glow, filmic tone curve, vignette, grain, a white flash at
// every cut and a little temporal smoothing against the previous finished frame. Effect 0: the clean grade
// of the credits (tone curve only). Between the last scene and the credits the title logo is shown.
uniform sampler2D renderedTexture; // unit 0: the scene, linear radiance (float)
uniform sampler2D backBuffer;      // unit 1: the previous finished frame, display values 0..1
uniform sampler2D logoTexture;     // unit 2: the title logo, RGBA with alpha
uniform vec4 fpar[4];              // free parameters (zero in the show)
uniform vec2 resolution;           // window size, pixels
uniform vec2 mouse;                // pointer, 0..1 (fixed)
uniform float time;                // absolute show seconds
uniform vec4 flashColor;           // tint of the cut flashes (white in the show)
uniform float rgbOffset;           // extra chromatic offset, fraction of the width
uniform vec2 blurSize;             // glow tap spacing, fraction of the width
uniform vec2 blurDir;              // chromatic offset direction, fraction of the width; swings each frame
uniform int useEffect;             // 4 the show grade, 0 the clean grade
uniform int displayLogo;           // 1 puts the logo over the frame
uniform vec4 logoColor;            // logo tint
uniform vec2 logoScale;            // logo size factor
uniform vec2 logoOffset;           // logo shift, fraction of the screen

vec3 tone(vec3 x)
{
    x = max(x, 0.0);
    vec3 c = (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14);
    return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2));
}

float grainHash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// Flash strength: 1 at each cut, gone within a third of a second.
float flash(float t)
{
    float f = 0.0;
    f += exp(-max(t - CUT_SCENE02, 0.0) * 7.0) * step(CUT_SCENE02, t);
    f += exp(-max(t - CUT_SCENE04, 0.0) * 7.0) * step(CUT_SCENE04, t);
    f += exp(-max(t - CUT_SCENE09, 0.0) * 7.0) * step(CUT_SCENE09, t);
    f += exp(-max(t - CUT_SCENE03, 0.0) * 7.0) * step(CUT_SCENE03, t);
    f += exp(-max(t - CUT_SCENE07, 0.0) * 7.0) * step(CUT_SCENE07, t);
    f += exp(-max(t - CUT_TITLE, 0.0) * 4.0) * step(CUT_TITLE, t);
    f += exp(-max(t - CUT_CREDITS, 0.0) * 7.0) * step(CUT_CREDITS, t) * 0.5;
    return f;
}

// The logo, fitted to a 2:1 box across the middle of the screen; alpha in a.
vec4 logo(vec2 uv, float width)
{
    vec2 p = (uv - 0.5 - logoOffset) * vec2(resolution.x / resolution.y, 1.0);
    vec2 box = vec2(width, width * 0.5) * logoScale;
    vec2 l = p / box + 0.5;
    if (l.x < 0.0 || l.y < 0.0 || l.x > 1.0 || l.y > 1.0)
        return vec4(0.0);
    // The image's first row is its top.
    vec4 c = texture2D(logoTexture, vec2(l.x, 1.0 - l.y));
    return c * logoColor;
}

void main()
{
    vec2 uv = gl_FragCoord.xy / resolution;
    vec3 col;
    if (useEffect == 4) {
        vec2 d = uv - 0.5;
        vec2 off = blurDir * 0.35 + d * 0.004 + vec2(rgbOffset, 0.0);
        // Taps stay inside the frame: the textures repeat, and the far edge must not bleed in.
        col.r = texture2D(renderedTexture, clamp(uv + off, 0.0, 1.0)).r;
        col.g = texture2D(renderedTexture, uv).g;
        col.b = texture2D(renderedTexture, clamp(uv - off, 0.0, 1.0)).b;
        // Glow: the bright part of a wide ring of taps.
        vec3 glow = vec3(0.0);
        for (int i = 0; i < 6; i++) {
            float a = float(i) * 2.39996;
            float r = sqrt(float(i) + 0.5) * 9.0;
            vec2 o = vec2(cos(a), sin(a)) * r * blurSize * vec2(1.0, resolution.x / resolution.y);
            vec3 s = texture2D(renderedTexture, clamp(uv + o, 0.0, 1.0)).rgb;
            glow += max(s - 0.8, 0.0);
        }
        col += glow * 0.1;
        col = tone(col * 1.1);
        col *= 1.0 - 0.55 * dot(d, d) * 1.6;
        col += (grainHash(gl_FragCoord.xy + fract(time * 7.13) * 517.0) - 0.5) * 0.035;
        col += flashColor.rgb * flash(time) * 0.8;
        // The title between the last scene and the credits.
        float lt = time - CUT_TITLE;
        if (lt > 0.0 && lt < 2.0) {
            vec4 lg = logo(uv, 1.1 + lt * 0.08);
            float k = smoothstep(0.0, 0.3, lt) * smoothstep(2.0, 1.6, lt);
            // A title card: the frame sinks toward black behind the logo.
            col *= 1.0 - 0.7 * k;
            col = mix(col, lg.rgb, lg.a * k);
        }
        vec3 back = clamp(texture2D(backBuffer, uv).rgb, 0.0, 1.0);
        // NaN-safe: the first frame's feedback texture holds no defined picture.
        if (!(back.r >= 0.0) || !(back.g >= 0.0) || !(back.b >= 0.0))
            back = col;
        col = mix(clamp(col, 0.0, 1.0), back, 0.3);
    } else {
        col = tone(texture2D(renderedTexture, uv).rgb);
    }
    if (displayLogo == 1) {
        vec4 lg = logo(uv, 1.0);
        col = mix(col, lg.rgb, lg.a);
    }
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
