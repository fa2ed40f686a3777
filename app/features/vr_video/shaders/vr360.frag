#version 440
// The desktop 360 view's projection: the same computation as the engine's hook shader, with the
// canvas size for the target size and the video aspect handed in.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
  mat4 qt_Matrix;
  float qt_Opacity;
  float canvasWidth;
  float canvasHeight;
  float yaw;
  float pitch;
  float roll;
  float fov;
  float eyeMode;
  float coverageMode;
  float isSplit;
  float videoAspect;
  // 1.0 when the frame's rows arrive bottom first.
  float flipY;
};

layout(binding = 1) uniform sampler2D source;

const float PI = 3.14159265358979323846;

vec2 pickEye(vec2 uv, float eye) {
  if (eye > 0.5 && eye < 1.2) {
    uv.y = uv.y * 0.5;
  } else if (eye >= 1.2 && eye < 1.8) {
    uv.y = 0.5 + uv.y * 0.5;
  } else if (eye >= 1.8 && eye < 2.2) {
    uv.x = uv.x * 0.5;
  } else if (eye >= 2.2) {
    uv.x = 0.5 + uv.x * 0.5;
  }
  return uv;
}

vec4 frame(vec2 uv) {
  if (flipY > 0.5) uv.y = 1.0 - uv.y;
  return texture(source, uv);
}

void main() {
  vec2 pos = qt_TexCoord0;
  float eye = eyeMode;
  bool split = isSplit > 0.5;
  if (split) {
    if (pos.x < 0.5) {
      pos.x = pos.x * 2.0;
    } else {
      pos.x = (pos.x - 0.5) * 2.0;
      if (eyeMode > 0.5 && eyeMode < 1.5) {
        eye = 1.5;
      } else if (eyeMode > 1.5) {
        eye = 2.5;
      }
    }
  }
  float viewWidth = split ? canvasWidth * 0.5 : canvasWidth;

  if (coverageMode > 1.5) {
    float aspect = videoAspect;
    if (eye >= 1.8) {
      aspect = aspect * 0.5;
    } else if (eye > 0.5) {
      aspect = aspect * 2.0;
    }
    float viewAspect = viewWidth / max(canvasHeight, 1.0);
    vec2 uv = pos;
    if (viewAspect > aspect) {
      uv.x = (uv.x - 0.5) * (viewAspect / aspect) + 0.5;
    } else {
      uv.y = (uv.y - 0.5) * (aspect / viewAspect) + 0.5;
    }
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
      fragColor = vec4(0.0, 0.0, 0.0, 1.0) * qt_Opacity;
      return;
    }
    fragColor = frame(pickEye(uv, eye)) * qt_Opacity;
    return;
  }

  vec2 ndc = vec2(pos.x * 2.0 - 1.0, 1.0 - pos.y * 2.0);
  float t = tan(radians(fov) * 0.5);
  float aspect = viewWidth / max(canvasHeight, 1.0);
  vec3 ray = normalize(vec3(ndc.x * t, ndc.y * t / aspect, 1.0));

  float c = cos(radians(roll));
  float s = sin(radians(roll));
  ray = vec3(c * ray.x - s * ray.y, s * ray.x + c * ray.y, ray.z);
  c = cos(radians(pitch));
  s = sin(radians(pitch));
  ray = vec3(ray.x, c * ray.y + s * ray.z, -s * ray.y + c * ray.z);
  c = cos(radians(yaw));
  s = sin(radians(yaw));
  ray = vec3(c * ray.x + s * ray.z, ray.y, -s * ray.x + c * ray.z);

  float lon = atan(ray.x, ray.z);
  float lat = asin(clamp(ray.y, -1.0, 1.0));
  vec2 uv = vec2(0.5 + lon / (2.0 * PI), 0.5 - lat / PI);
  if (coverageMode > 0.5) {
    if (lon < -PI * 0.5 || lon > PI * 0.5) {
      fragColor = vec4(0.0, 0.0, 0.0, 1.0) * qt_Opacity;
      return;
    }
    uv.x = (uv.x - 0.25) * 2.0;
  }
  fragColor = frame(pickEye(uv, eye)) * qt_Opacity;
}
