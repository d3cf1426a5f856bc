/*
 * Finds path in the generated table and gives its bytes, or an empty view.
 */
#include "common/embedded_resources.h"

namespace korvane {

std::string_view embeddedResource(std::string_view path)
{
    const EmbeddedFile* file = findEmbeddedFile(kEmbeddedResources, kEmbeddedResourceCount, path);
    return file ? file->bytes() : std::string_view();
}

} // namespace korvane
