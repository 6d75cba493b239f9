#include "support/EngineFixture.h"

#if __has_include("platform/store/Paths.h")
#include "platform/store/Paths.h"
#define JV_HAS_PATHS 1
#endif

namespace jv::test {

void EngineTest::SetUp() {
#ifdef JV_HAS_PATHS
    Paths::SetPersistentDataPath(dataDir.path());
#endif
    engine = std::make_unique<Engine>();
}

} // namespace jv::test
