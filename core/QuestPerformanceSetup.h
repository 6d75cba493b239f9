#pragma once
// Start-up headset settings: on the headset, high fixed foveation (dynamic), sustained high CPU and GPU
// levels and a 72 Hz display. Runs once per app start, after the first scene has loaded.
namespace jv {

class QuestPerformanceSetup {
public:
    static void Apply();
};

} // namespace jv
