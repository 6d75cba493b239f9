/*
 * Points persistent data at the test's own folder, then builds the engine.
 */
#include "support/EngineFixture.h"

#include "platform/store/Paths.h"

namespace jv::test {

void EngineTest::SetUp() {
    Paths::SetPersistentDataPath(dataDir.path());
    engine = std::make_unique<Engine>();
}

} // namespace jv::test
