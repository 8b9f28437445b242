#version 330 compatibility
// A point light over the pixels its volume marked: diffuse and specular
// light fading to nothing at "uRadius", in the light buffer's encoding
// (game/shaders/README.md, "Lights"). A pixel the light does not reach
// adds 0 rather than being discarded, so the stencil test runs before the
// shader (README, "Lights").

uniform sampler2D uGBuffer;
uniform float uCamFarPlane;
uniform vec3 uLightPos;
uniform float uRadius;
uniform float uSpecular;
uniform vec4 uDiffuse;
uniform float uIntensity;

in vec3 vViewRay;
out vec4 out_Color;

void main()
{
    out_Color = vec4(0.0);
    vec4 normalDepth = texelFetch(uGBuffer, ivec2(gl_FragCoord.xy), 0);
    // The G-buffer's clear has no normal: nothing was drawn here.
    if (dot(normalDepth.xyz, normalDepth.xyz) < 0.25) return;
    vec3 farPoint = vViewRay * (uCamFarPlane / max(-vViewRay.z, 1e-4));
    vec3 position = farPoint * normalDepth.a;

    vec3 toLight = uLightPos - position;
    float distance = length(toLight);
    if (distance >= uRadius) return;
    vec3 normal = normalize(normalDepth.xyz);
    vec3 lightDir = toLight / max(distance, 1e-4);
    float diffuse = max(dot(normal, lightDir), 0.0);
    float falloff = 1.0 - distance / uRadius;
    falloff *= falloff;

    float specular = 0.0;
    if (diffuse > 0.0) {
        vec3 halfway = normalize(lightDir + normalize(-position));
        specular = pow(max(dot(normal, halfway), 0.0), uSpecular);
    }
    float strength = uIntensity * falloff;
    out_Color = vec4(uDiffuse.rgb * diffuse * strength, specular * strength);
}
