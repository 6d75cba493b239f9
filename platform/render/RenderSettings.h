/*
 * The static accessors read and write one shared RenderSettingsData through Get(), so a change
 * shows up at the next read. Fields without an accessor here, such as the fog mode, density and
 * distances, are read and changed through the reference that Get() returns.
 */
#pragma once
// Scene-wide lighting and fog. Reset with every engine instance.
#include "platform/math/Color.h"

namespace jv {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettingsData {
    Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    float ambientIntensity = 1.0f;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::ExponentialSquared;
    float fogDensity = 0.01f;
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
};

class RenderSettings {
public:
    static RenderSettingsData& Get();
    static Color ambientLight() { return Get().ambientLight; }
    static void SetAmbientLight(Color c) { Get().ambientLight = c; }
    static bool fog() { return Get().fog; }
    static void SetFog(bool on) { Get().fog = on; }
    static Color fogColor() { return Get().fogColor; }
    static void SetFogColor(Color c) { Get().fogColor = c; }
};

} // namespace jv
