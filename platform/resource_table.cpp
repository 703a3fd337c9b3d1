#include "platform/resource_table.h"

namespace {

// Constant-initialised, so that a static application object may set it during start-up.
constinit ResourceTable resourcesInForce{};

}  // namespace

const ResourceTable &AfxGetResources() {
    return resourcesInForce;
}

void AfxSetResources(const ResourceTable &resources) {
    resourcesInForce = resources;
}
