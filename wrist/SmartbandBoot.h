#pragma once
// Gives the scene's band object its watch: the display (which adds the mount). Runs right after the first
// scene has loaded and again for every scene loaded later, before that scene's components start, so a
// reloaded scene (a restart) has a fresh watch of its own.
namespace jv {

class SmartbandBoot {
public:
    static void Boot();
};

} // namespace jv
