#pragma once
// Where downloaded advertising images come from. The game ships no address and no network client of its
// own for them: a host or a test installs a source; without one every download fails with a warning.
#include <functional>
#include <memory>
#include <string>

namespace jv {
class Texture2D;
}

namespace jv::billboard {

struct AdImageReply {
    Texture2D* image = nullptr; // engine-owned; null on failure
    std::string error;          // why it failed
};

class AdImageSource {
public:
    virtual ~AdImageSource() = default;
    // Starts fetching the image at url; `done` runs once, on the main loop, with the result.
    virtual void Fetch(const std::string& url, std::function<void(AdImageReply)> done) = 0;
};

} // namespace jv::billboard
