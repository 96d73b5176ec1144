// Full-screen rectangle of the post pass: the corners pass through untouched.
void main()
{
    gl_Position = gl_Vertex;
}
