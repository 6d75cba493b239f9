#pragma once
// The pigeon, its flock template and the flock's sound, all made in code.
#include "city/BirdFlockSpawner.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Engine.h"

namespace jv::birds {

// Flaps the two wing quads of a pigeon while it is switched on.
class BirdWings final : public Component {
    JV_COMPONENT(BirdWings)
public:
    Ref<Transform> left, right;
    float beatsPerSecond = 5.5f;
    float amplitude = 38.0f; // degrees

    void Start() override;
    void Update() override;

private:
    float phase_ = 0.0f;
};

// A low-poly pigeon about 2 m across the wings at scale 1 (the flock scales it to a real pigeon's 55-70 cm):
// body and head in one mesh, two flapping wing quads. Named "Bird" until its flock numbers it.
GameObject* BuildPigeon();

// The city's flock template: the pigeon as `birdPref`, `debug` and `danger` off, and flock values that keep six
// birds together at the spawner's drift speed.
FlockTemplate PigeonFlockTemplate();

// Wing flutter and soft coos: a seamless 6 s loop at 44.1 kHz from a fixed seed.
AudioClip* SynthesiseFlockSound();

} // namespace jv::birds
