#include "host/module_info.h"

namespace orvalune {

namespace {

constexpr char DisplayName[] = "The Orvalune";

constinit const ModuleInfo TheModuleInfo = {
    0u,             // version
    DisplayName,    // name
    2u,             // flags
    &Initialize,    // initialisation entry
    &Render,        // per-frame entry
    &SettingsStub,  // save settings
    &SettingsStub,  // open settings: the same stub
    {0u, 0u, 0u},   // reserved
};

}  // namespace

const ModuleInfo* QueryModuleInfo() { return &TheModuleInfo; }

// The visualiser keeps no settings: whatever the host passes is ignored.
int32_t SettingsStub() { return 1; }

}  // namespace orvalune
