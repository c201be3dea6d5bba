/*
 * Binds globals from inside the registry listener as they are announced, and records each proxy so
 * that release() can destroy them. listen() returns before any event has run, so the three
 * pointers stay null until the caller dispatches. The listener holds `this`, so the object must
 * stay in place while registry events can still run.
 */
#include "platform/datacontrolglobals.h"

#include "platform/wayland/ext-data-control-v1-client-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <wayland-client.h>

namespace orlet {
namespace {

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* globals = static_cast<DataControlGlobals*>(data);
    const std::string_view which(interface);
    if (which == wl_seat_interface.name && !globals->seat) {
        globals->seat
            = globals->own(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    } else if (which == ext_data_control_manager_v1_interface.name && !globals->extManager) {
        globals->extManager = globals->own(static_cast<ext_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &ext_data_control_manager_v1_interface, 1)));
    } else if (which == zwlr_data_control_manager_v1_interface.name && !globals->wlrManager) {
        // Asking for more than was announced is a protocol error, so the smaller is bound:
        // announced 1 gives 1, announced 5 gives 2.
        globals->wlrManager = globals->own(static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_data_control_manager_v1_interface, std::min(version, 2u))));
    }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) { }

const wl_registry_listener RegistryListener {onGlobal, onGlobalRemove};

} // namespace

void DataControlGlobals::listen(wl_display* display)
{
    wl_registry* registry = own(wl_display_get_registry(display));
    wl_registry_add_listener(registry, &RegistryListener, this);
}

void DataControlGlobals::release()
{
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it)
        wl_proxy_destroy(*it);
    // Lets the destructor follow an explicit release() without destroying anything twice.
    FObjects.clear();
}

} // namespace orlet
