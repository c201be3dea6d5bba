#include "platform/waylandreader.h"

#include "platform/datacontrolglobals.h"
#include "platform/pipetext.h"
#include "platform/wayland/ext-data-control-v1-client-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-client-protocol.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace orlet {
namespace {

using Clock = std::chrono::steady_clock;

struct Offer {
    wl_proxy* proxy;
    std::vector<std::string> types;
};

// The two data-control protocols are the same requests under two names: the standard one and
// what compositors offered before it (wlroots: sway and others).
struct Reader : DataControlGlobals {
    wl_display* display = nullptr;
    Clock::time_point deadline;
    bool primary = false;
    wl_proxy* device = nullptr;
    std::vector<Offer> offers; // every offer announced, ours to free
    wl_proxy* selection = nullptr;
    bool synced = false;

    ~Reader()
    {
        for (Offer& offer : offers)
            wl_proxy_destroy(offer.proxy);
        if (device)
            wl_proxy_destroy(device);
        release();
        if (display)
            wl_display_disconnect(display);
    }

    // Dispatches the compositor's events until a sync sent now is answered; false at the deadline
    // or when the connection fails.
    bool sync() { return RoundTrip(display, display, nullptr, deadline); }

    Offer* find(void* proxy)
    {
        for (Offer& offer : offers) {
            if (offer.proxy == proxy)
                return &offer;
        }
        return nullptr;
    }
};

void onType(void* data, void* offer, const char* type)
{
    if (Offer* known = static_cast<Reader*>(data)->find(offer))
        known->types.emplace_back(type);
}

void onSelection(void* data, void* offer, bool primary)
{
    auto* reader = static_cast<Reader*>(data);
    if (reader->primary == primary)
        reader->selection = static_cast<wl_proxy*>(offer);
}

const ext_data_control_offer_v1_listener ExtOfferListener {
    [](void* data, ext_data_control_offer_v1* offer, const char* type) { onType(data, offer, type); },
};
const zwlr_data_control_offer_v1_listener WlrOfferListener {
    [](void* data, zwlr_data_control_offer_v1* offer, const char* type) { onType(data, offer, type); },
};

const ext_data_control_device_v1_listener ExtDeviceListener {
    [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
        static_cast<Reader*>(data)->offers.push_back({reinterpret_cast<wl_proxy*>(offer), {}});
        ext_data_control_offer_v1_add_listener(offer, &ExtOfferListener, data);
    },
    [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
        onSelection(data, offer, false);
    },
    [](void*, ext_data_control_device_v1*) {},
    [](void* data, ext_data_control_device_v1*, ext_data_control_offer_v1* offer) {
        onSelection(data, offer, true);
    },
};
const zwlr_data_control_device_v1_listener WlrDeviceListener {
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        static_cast<Reader*>(data)->offers.push_back({reinterpret_cast<wl_proxy*>(offer), {}});
        zwlr_data_control_offer_v1_add_listener(offer, &WlrOfferListener, data);
    },
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        onSelection(data, offer, false);
    },
    [](void*, zwlr_data_control_device_v1*) {},
    [](void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
        onSelection(data, offer, true);
    },
};

WaylandRead read(Reader& reader, std::size_t prefixBytes)
{
    WaylandRead result;
    result.text.outcome = ClipboardText::Outcome::Failed;
    reader.display = wl_display_connect(nullptr);
    if (!reader.display) {
        result.dataControl = DataControl::Absent;
        return result;
    }
    reader.listen(reader.display);
    if (!reader.sync())
        return result;
    if (!reader.extManager && !reader.wlrManager) {
        result.dataControl = DataControl::Absent;
        return result;
    }
    result.dataControl = DataControl::Offered;
    if (!reader.seat) {
        result.text.outcome = ClipboardText::Outcome::NoText;
        return result;
    }
    // The device announces the current selections as soon as it is made: once a sync after it is
    // answered, a selection not announced is none.
    if (reader.extManager) {
        auto* device = ext_data_control_manager_v1_get_data_device(reader.extManager, reader.seat);
        reader.device = reinterpret_cast<wl_proxy*>(device);
        ext_data_control_device_v1_add_listener(device, &ExtDeviceListener, &reader);
    } else {
        auto* device = zwlr_data_control_manager_v1_get_data_device(reader.wlrManager, reader.seat);
        reader.device = reinterpret_cast<wl_proxy*>(device);
        zwlr_data_control_device_v1_add_listener(device, &WlrDeviceListener, &reader);
    }
    if (!reader.sync())
        return result;
    const Offer* offer = reader.selection ? reader.find(reader.selection) : nullptr;
    const char* type = offer ? BestTextType(offer->types) : nullptr;
    if (!type) {
        result.text.outcome = ClipboardText::Outcome::NoText;
        return result;
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    // Only our end: an owner handed a non-blocking pipe may take a full one for the end of it.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    if (reader.extManager)
        ext_data_control_offer_v1_receive(reinterpret_cast<ext_data_control_offer_v1*>(offer->proxy), type,
                                          fds[1]);
    else
        zwlr_data_control_offer_v1_receive(reinterpret_cast<zwlr_data_control_offer_v1*>(offer->proxy), type,
                                           fds[1]);
    // The request carries its own copy of the write end: ours must go, or EOF never comes.
    close(fds[1]);
    // Sent for sure, however full the socket was: a round trip within the deadline.
    if (!reader.sync()) {
        close(fds[0]);
        return result;
    }
    result.text = ReadTextPipe(fds[0], reader.deadline, TextTypeEncoding(type), prefixBytes);
    // An owner still writing gets EPIPE and stops.
    close(fds[0]);
    return result;
}

} // namespace

WaylandRead ReadWaylandSelection(std::chrono::milliseconds budget, bool primary, std::size_t prefixBytes)
{
    Reader reader;
    reader.deadline = Clock::now() + budget;
    reader.primary = primary;
    return read(reader, prefixBytes);
}

} // namespace orlet
