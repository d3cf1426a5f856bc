#include "common/embedded_resources.h"

namespace korvane {

std::string_view embeddedResource(std::string_view path)
{
    for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
        if (path == kEmbeddedResources[i].name)
            return {reinterpret_cast<const char*>(kEmbeddedResources[i].data), kEmbeddedResources[i].size};
    }
    return {};
}

} // namespace korvane
