// Placeholder scene scene10: a grey that shows the SAMPLES count over the previous frame.
void main() {
    vec2 uv = gl_FragCoord.xy / resolution;
    gl_FragColor = vec4(vec3(float(SAMPLES) / 25.0), 1.0) * 0.5 + texture2D(texture, uv) * 0.5;
}
