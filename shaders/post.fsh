// Placeholder post pass: shows the scene target as it is. The whole post interface is declared.
uniform sampler2D renderedTexture; // unit 0: the scene target
uniform sampler2D backBuffer;      // unit 1: the previous finished frame
uniform sampler2D logoTexture;     // unit 2: the logo image
uniform vec4 fpar[4];              // sixteen free post parameters
uniform vec2 resolution;           // output size, pixels
uniform vec2 mouse;                // fixed pointer position, 0..1
uniform float time;                // show time, seconds
uniform vec4 flashColor;           // colour added as a flash, rgba
uniform float rgbOffset;           // colour channel offset
uniform vec2 blurSize;             // blur step, texture units
uniform vec2 blurDir;              // blur direction, texture units
uniform int useEffect;             // effect number
uniform int displayLogo;           // 1 shows the logo
uniform vec4 logoColor;            // logo tint, rgba
uniform vec2 logoScale;            // logo size
uniform vec2 logoOffset;           // logo position

void main() {
    vec2 uv = gl_FragCoord.xy / resolution;
    gl_FragColor = texture2D(renderedTexture, uv);
}
