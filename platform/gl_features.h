#pragma once
// Which GL functions a context offers, judged from its own version and extension strings.
// NOTE: GLX's glXGetProcAddress answers non-null for any name, even one the driver lacks, so on Linux a
// non-null answer proves nothing; a backend that looks names up there asks this first.

// 1 when a context with these GL_VERSION and GL_EXTENSIONS strings offers the function `name`: the shader
// and uniform calls with GL 2.0, glActiveTexture with 1.3, the EXT framebuffer calls with
// GL_EXT_framebuffer_object, the ARB uniform calls with GL_ARB_shader_objects, multisample textures with 3.2
// or GL_ARB_texture_multisample. Names it does not know are left to the look-up (1); a null string offers
// nothing.
int gl_function_offered(const char* name, const char* version, const char* extensions);
