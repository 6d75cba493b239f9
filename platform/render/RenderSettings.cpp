/*
 * Keeps one settings object behind an EngineStatic and returns it by reference.
 */
#include "platform/render/RenderSettings.h"

#include "platform/scene/Statics.h"

namespace jv {

namespace {
EngineStatic<RenderSettingsData> g_settings;
} // namespace

RenderSettingsData& RenderSettings::Get() { return g_settings.get(); }

} // namespace jv
