// The full-screen rectangle arrives in device coordinates: pass it through.
void main() {
    gl_Position = gl_Vertex;
}
