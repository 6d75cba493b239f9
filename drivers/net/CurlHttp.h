#pragma once
// The libcurl backend of platform/net's HTTP client.
#include <memory>

#include "platform/net/Http.h"

namespace jv {

std::shared_ptr<HttpBackend> CreateCurlHttpBackend();

} // namespace jv
