#include "plugin/plugin_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvalune::player {

namespace {

constexpr const char* PluginFileName = "libOrvalune.so";

std::string DlErrorText() {
  const char* text = dlerror();
  return text ? text : "unknown reason";
}

}  // namespace

std::string FindPluginPath() {
  if (const char* override = std::getenv("ORVALUNE_PLUGIN"); override && *override) {
    return override;
  }
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto beside = self.parent_path() / PluginFileName;
    if (std::filesystem::exists(beside, error)) return beside.string();
#ifdef ORVALUNE_INSTALLED_PLUGIN_DIR
    // Where the install step puts it: a folder of its own under the library
    // folder, found from the executable so that the installed tree can move.
    const auto installed =
        (self.parent_path() / ORVALUNE_INSTALLED_PLUGIN_DIR / PluginFileName).lexically_normal();
    if (std::filesystem::exists(installed, error)) return installed.string();
#endif
  }
#ifdef ORVALUNE_BUILD_PLUGIN_PATH
  return ORVALUNE_BUILD_PLUGIN_PATH;
#else
  return (self.parent_path() / PluginFileName).string();
#endif
}

void PluginLibrary::Closer::operator()(void* handle) const { dlclose(handle); }

PluginLibrary::~PluginLibrary() {
  // Hand the library back its own counter before it goes, so nothing in it
  // points into this program any more.
  if (handle_ && setClock_) setClock_(nullptr);
}

Result<PluginLibrary> PluginLibrary::Load(const std::string& path) {
  // A name without a slash would make dlopen search the system's library
  // folders; the player only ever loads the file it names.
  std::string file = path;
  if (file.find('/') == std::string::npos) file = "./" + file;

  dlerror();
  std::unique_ptr<void, Closer> handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) return Error{"cannot load the visualiser plug-in: " + DlErrorText()};

  auto query =
      reinterpret_cast<OrvaluneQueryModuleFn>(dlsym(handle.get(), ORVALUNE_QUERY_MODULE_SYMBOL));
  if (!query) {
    return Error{"'" + path + "' is not a visualiser plug-in: it has no " +
                 ORVALUNE_QUERY_MODULE_SYMBOL};
  }
  auto setClock =
      reinterpret_cast<OrvaluneSetClockFn>(dlsym(handle.get(), ORVALUNE_SET_CLOCK_SYMBOL));
  if (!setClock) {
    return Error{"the plug-in '" + path + "' has no " + ORVALUNE_SET_CLOCK_SYMBOL +
                 ", so it cannot be rendered offline"};
  }
  const OrvaluneModuleInfo* info = query();
  if (!info || info->version != 0 || !info->initialize || !info->render) {
    return Error{"the plug-in '" + path + "' returned no usable module record"};
  }
  return PluginLibrary(std::move(handle), info, setClock);
}

}  // namespace orvalune::player
