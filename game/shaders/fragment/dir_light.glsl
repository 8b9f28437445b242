#version 330 compatibility
// The level's directional light over the whole screen. "uLightDir" is the
// view-space direction towards the light; the far-plane point behind the
// pixel ("in_FrustumCorner", interpolated) gives the view direction for the
// specular term. The pass sets no "uSpecular": the highlight uses a light's
// default exponent.

uniform sampler2D uGBuffer;
uniform vec3 uLightDir;
uniform vec4 uDiffuse;
uniform float uIntensity;

in vec3 vFarPoint;
out vec4 out_Color;

const float kShininess = 25.0;

void main()
{
    vec4 normalDepth = texelFetch(uGBuffer, ivec2(gl_FragCoord.xy), 0);
    // Every pixel is written: the pass draws this quad in place of the
    // light buffer's clear.
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25 || dot(uLightDir, uLightDir) == 0.0) {
        out_Color = vec4(0.0);
        return;
    }
    vec3 normal = normalize(normalDepth.xyz);
    vec3 toLight = normalize(uLightDir);
    float diffuse = max(dot(normal, toLight), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 position = vFarPoint * normalDepth.a;
        vec3 halfway = normalize(toLight + normalize(-position));
        specular = pow(max(dot(normal, halfway), 0.0), kShininess);
    }
    out_Color = vec4(uDiffuse.rgb * diffuse * uIntensity, specular * uIntensity);
}
