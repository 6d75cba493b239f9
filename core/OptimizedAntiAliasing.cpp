/*
 * Finds a camera and prepares a material once, then copies each image it is given pixel for pixel.
 * The copy uses neither the camera nor the material, so it works even when setup stopped early.
 * The material is made in Start and released in OnDestroy.
 */
#include "core/OptimizedAntiAliasing.h"

#include "platform/text/Log.h"

namespace jv {

JV_REGISTER_COMPONENT(OptimizedAntiAliasing);

void OptimizedAntiAliasing::Start() {
    if (isInitialized) return;
    targetCamera = GetComponent<Camera>();
    if (!targetCamera) {
        GameObject* eye = GameObject::Find("CenterEyeAnchor");
        if (!eye) {
            Log::Warning("CenterEyeAnchor non trovato");
            return;
        }
        targetCamera = eye->GetComponent<Camera>();
        if (!targetCamera) {
            Log::Warning("CenterEyeAnchor trovato ma senza Camera component");
            return;
        }
    }
    antiAliasingShader = Shader::Find("Hidden/Internal-Colored");
    // The second shader is only a fallback; if both lookups fail the material stays empty and the
    // component still counts as initialised.
    if (!antiAliasingShader) antiAliasingShader = Shader::Find("Sprites/Default");
    if (antiAliasingShader) antiAliasingMaterial = Material::Create(antiAliasingShader, "OptimizedAntiAliasing");
    isInitialized = true;
    Log::Info("OptimizedAntiAliasing inizializzato su " + targetCamera->gameObject()->name());
}

void OptimizedAntiAliasing::OnRenderImage(const Texture2D& source, Texture2D& destination) {
    // Drawing through the plain coloured material would flatten the view into its colour; the image is
    // passed on as it is, initialised or not.
    if (destination.width() != source.width() || destination.height() != source.height())
        destination.Reinitialize(source.width(), source.height());
    destination.SetPixels32(source.pixels());
    destination.Apply(false);
}

void OptimizedAntiAliasing::OnDestroy() {
    // The reference is cleared after the destroy, so a second call finds nothing to release.
    if (Material* m = antiAliasingMaterial.get()) Object::DestroyImmediate(m);
    antiAliasingMaterial = Ref<Material>();
}

} // namespace jv
