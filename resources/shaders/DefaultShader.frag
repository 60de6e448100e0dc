#version 410 core

in vec2 uv;                      // texture coordinates of this pixel
out vec4 fragColor;              // colour of this pixel

uniform vec2 resolution;         // output size in pixels, for example 1920 x 1080
uniform vec2 maxst;              // scaling of the texture coordinates
uniform sampler2D InputTexture;  // the input texture

const float PI = 3.14159265359;

mat2 rotate2d (float angle)
{
    angle *= 2.0 * PI;
    return mat2 (cos (angle), sin (angle), -sin (angle), cos (angle));
}

// The plug-in turns the float uniforms of this shader into sliders in the host. New or renamed
// parameters appear after the plug-in is fully reloaded: remove it from the composition and add
// it again. Every parameter is a float running from 0 to 1; other types are not supported.
// Write a parameter's default value in a comment at the end of the parameter's own line.
uniform float rotate; // 0.0
uniform float zoom;   // 0.3
uniform float soft;   // 0.1
uniform float offset; // 0.0

void main()
{
    // centre the coordinates
    vec2 st = uv - 0.5;
    // keep the aspect ratio of the output
    st.y *= resolution.y / resolution.x;
    // zoom in
    st *= zoom * 100.0;
    // rotate
    st = st * rotate2d (rotate);
    // move the stripes sideways
    st.x += offset * 2.0 * PI;
    // soft-edged stripes
    float mask = smoothstep (-soft * 2.0, soft * 2.0, cos (st.x));
    // mask the input
    fragColor = texture (InputTexture, uv * maxst) * mask;
}
