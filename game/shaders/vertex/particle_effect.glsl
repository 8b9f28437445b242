#version 330 compatibility
// Particles as point sprites. The position (world space) and colour come
// from the fixed arrays, "aSize" (world units across) and "aRot" (radians)
// from the particle records; the model-view matrix is the camera's view.
// Size and fade: see README.md, "Particles".

in float aSize;
in float aRot;

uniform float uWidth;
uniform float uHeight;
uniform float uFarClipPlane;
uniform float uAtten;

out vec4 vColour;
out float vRot;

const float kNearestDistance = 0.001;
const float kLargestPoint = 1024.0;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = gl_ProjectionMatrix * eye;

    // A sprite aSize units across, projected: half the viewport height
    // times the projection's vertical scale, over the distance.
    float distance = max(-eye.z, kNearestDistance);
    float pixels = aSize * 0.5 * uHeight * gl_ProjectionMatrix[1][1] / distance;
    gl_PointSize = clamp(pixels, 0.0, kLargestPoint);

    // Particles fade a little with distance: 1 / (1 + uAtten * d / far).
    float far = max(uFarClipPlane, kNearestDistance);
    float fade = 1.0 / (1.0 + max(uAtten, 0.0) * distance / far);
    vColour = vec4(gl_Color.rgb, gl_Color.a * fade);
    vRot = aRot;
}
