/*
 * Keeps the master volume and pause flag as per-engine values, and registers each listener with
 * the audio system while it is enabled.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Statics.h"

namespace jv {
namespace {
EngineStatic<float> g_volume(1.0f);
EngineStatic<bool> g_pause(false);
} // namespace

JV_REGISTER_COMPONENT(AudioListener);

float AudioListener::volume() { return g_volume; }
void AudioListener::SetVolume(float v) { g_volume = Mathf::Clamp01(v); }
bool AudioListener::pause() { return g_pause; }
void AudioListener::SetPause(bool p) { g_pause = p; }

void AudioListener::OnEnable() { AudioSystem::Get().Register(this); }
void AudioListener::OnDisable() {
    // Find can return null, and then there is nothing to unregister from.
    if (auto* sys = AudioSystem::Find()) sys->Unregister(this);
}

} // namespace jv
