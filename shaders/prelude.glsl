// The scene interface: every scene fragment source starts with this text, after the SAMPLES line.
// The scene pass uploads all of these to every scene program; a scene uses what it needs.
uniform vec4 spherePos[256]; // per sphere: centre x, y, z and radius, world units
uniform vec3 vertices[8];    // the soft cube's corners, world units
uniform vec3 boxMin[256];    // per box: minimum corner, world units
uniform vec3 boxMax[256];    // per box: maximum corner, world units
uniform vec2 resolution;     // output size, pixels
uniform vec2 mouse;          // fixed pointer position, 0..1
uniform float time;          // seconds since the current scene began
uniform sampler2D texture;   // unit 0: the previous finished frame
uniform sampler2D texture2;  // unit 1: the image chosen by the show script
uniform sampler2D texture3;  // unit 2: the image chosen by the show script
uniform vec3 campos;         // camera position, world units
uniform vec3 camtar;         // point the camera looks at, world units
uniform vec3 camup;          // camera up direction
