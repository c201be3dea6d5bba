/*
 * Follows the selections through listeners that update one State, and fetches their text through a
 * pipe on request. An offer is announced first, then its types, then the event that makes it a
 * selection or a drag; State keeps each offer until such an event supersedes it. The first read()
 * sets up the queue, registry and devices, and later ones reuse them. Events run either in
 * read()'s round trips or in dispatchPending(), and both leave their marks in the same changed
 * flags. Before the first read() there is no queue, so the other methods report nothing.
 */
#include "platform/seatreader.h"

#include "platform/pipetext.h"
#include "platform/wayland/primary-selection-unstable-v1-client-protocol.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace orlet {
namespace {

using Clock = std::chrono::steady_clock;

// The values index State's selection and changed arrays.
enum Kind { Clipboard = 0, Primary = 1 };

// A plain record that does not free its proxy: whoever drops one from the list calls
// DestroyOffer() first.
struct Offer {
    wl_proxy* proxy;
    Kind kind;
    std::vector<std::string> types;
};

void DestroyOffer(const Offer& offer)
{
    if (offer.kind == Clipboard)
        wl_data_offer_destroy(reinterpret_cast<wl_data_offer*>(offer.proxy));
    else
        zwp_primary_selection_offer_v1_destroy(
            reinterpret_cast<zwp_primary_selection_offer_v1*>(offer.proxy));
}

} // namespace

// Passed to the listeners as a raw pointer, so it has to outlive every proxy that carries one; the
// heap allocation keeps its address fixed.
struct SeatReader::State {
    wl_display* display;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr; // the display, with our queue for what it makes
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_data_device_manager* manager = nullptr;
    zwp_primary_selection_device_manager_v1* primaryManager = nullptr;
    wl_data_device* device = nullptr;
    zwp_primary_selection_device_v1* primaryDevice = nullptr;
    // Set even when a manager or the seat is lacking, so the search is not repeated. A first round
    // trip that times out leaves it false, and the next read() waits for the globals again.
    bool devicesMade = false;
    std::vector<Offer> offers; // each announced and not yet superseded
    // Points at proxies held in offers; null when nothing is selected.
    wl_proxy* selection[2] = {nullptr, nullptr};
    wl_proxy* drag = nullptr; // what is dragged over our windows: never taken
    bool changed[2] = {false, false};

    // The result points into the vector, so it holds only until an event adds or frees an offer. A
    // null proxy matches nothing, which makes an empty selection come out as no offer.
    Offer* find(const void* proxy)
    {
        auto it
            = std::find_if(offers.begin(), offers.end(), [&](const Offer& o) { return o.proxy == proxy; });
        return it == offers.end() ? nullptr : &*it;
    }

    void add(void* proxy, Kind kind);
    // Frees the offers of a kind that are neither a selection nor the one dragged.
    void prune(Kind kind)
    {
        // The predicate also destroys, which works because erase_if asks it exactly once for each
        // element.
        std::erase_if(offers, [&](const Offer& o) {
            const bool stale = o.kind == kind && o.proxy != selection[kind] && o.proxy != drag;
            if (stale)
                DestroyOffer(o);
            return stale;
        });
    }
    void select(Kind kind, void* offer)
    {
        // Set before pruning, or the new offer would be freed as stale and the old one kept. A
        // null offer clears the selection, and pruning then frees the one before.
        selection[kind] = static_cast<wl_proxy*>(offer);
        changed[kind] = true;
        prune(kind);
    }
    void endDrag()
    {
        // With drag cleared, pruning frees the dragged offer, unless it is also the selection.
        drag = nullptr;
        prune(Clipboard);
    }

    // A round trip on our queue alone: the toolkit's thread may read the socket too; whichever of us
    // reads, our events land in our queue.
    bool sync(Clock::time_point deadline) { return RoundTrip(display, wrapper, queue, deadline); }
};

namespace {

void OnType(void* data, void* offer, const char* type)
{
    // Types for an offer no longer in the list are dropped.
    if (Offer* known = static_cast<SeatReader::State*>(data)->find(offer))
        known->types.emplace_back(type);
}

// The two empty handlers are needed: version 3 of the manager brings these events, and libwayland
// aborts on an event whose handler is null.
const wl_data_offer_listener OfferListener {
    [](void* data, wl_data_offer* offer, const char* type) { OnType(data, offer, type); },
    [](void*, wl_data_offer*, uint32_t) {},
    [](void*, wl_data_offer*, uint32_t) {},
};
const zwp_primary_selection_offer_v1_listener PrimaryOfferListener {
    [](void* data, zwp_primary_selection_offer_v1* offer, const char* type) { OnType(data, offer, type); },
};

SeatReader::State* StateOf(void* data) { return static_cast<SeatReader::State*>(data); }

// The handlers stand in the protocol's order: offer, enter, leave, motion, drop, selection. A drop
// ends the drag just as leaving does, without its data being asked for.
const wl_data_device_listener DeviceListener {
    [](void* data, wl_data_device*, wl_data_offer* offer) { StateOf(data)->add(offer, Clipboard); },
    [](void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
        // Recorded before pruning, which would otherwise free the offer that has just entered.
        StateOf(data)->drag = reinterpret_cast<wl_proxy*>(offer);
        StateOf(data)->prune(Clipboard);
    },
    [](void* data, wl_data_device*) { StateOf(data)->endDrag(); },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void* data, wl_data_device*) { StateOf(data)->endDrag(); },
    [](void* data, wl_data_device*, wl_data_offer* offer) { StateOf(data)->select(Clipboard, offer); },
};
const zwp_primary_selection_device_v1_listener PrimaryDeviceListener {
    [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        StateOf(data)->add(offer, Primary);
    },
    [](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
        StateOf(data)->select(Primary, offer);
    },
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* state = StateOf(data);
    const std::string_view which(interface);
    if (which == wl_seat_interface.name && !state->seat) {
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (which == wl_data_device_manager_interface.name && !state->manager) {
        // Capped at the version whose events the listeners above handle: announced 4 binds 3,
        // announced 2 binds 2.
        state->manager = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, std::min(version, 3u)));
    } else if (which == zwp_primary_selection_device_manager_v1_interface.name && !state->primaryManager) {
        state->primaryManager = static_cast<zwp_primary_selection_device_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_primary_selection_device_manager_v1_interface, 1));
    }
}

const wl_registry_listener RegistryListener {OnGlobal, [](void*, wl_registry*, uint32_t) {}};

} // namespace

void SeatReader::State::add(void* proxy, Kind kind)
{
    // The types follow in events of their own, so the record and its listener must both be in
    // place when this returns.
    offers.push_back({static_cast<wl_proxy*>(proxy), kind, {}});
    if (kind == Clipboard)
        wl_data_offer_add_listener(static_cast<wl_data_offer*>(proxy), &OfferListener, this);
    else
        zwp_primary_selection_offer_v1_add_listener(static_cast<zwp_primary_selection_offer_v1*>(proxy),
                                                    &PrimaryOfferListener, this);
}

SeatReader::SeatReader(wl_display* display)
    : FState(std::make_unique<State>())
{
    FState->display = display;
}

SeatReader::~SeatReader()
{
    State& s = *FState;
    // No queue means read() never ran, so there is nothing to free. The display is the caller's
    // and stays open.
    if (!s.queue)
        return;
    for (const Offer& offer : s.offers)
        DestroyOffer(offer);
    if (s.device)
        wl_data_device_destroy(s.device);
    if (s.primaryDevice)
        zwp_primary_selection_device_v1_destroy(s.primaryDevice);
    if (s.manager)
        wl_data_device_manager_destroy(s.manager);
    if (s.primaryManager)
        zwp_primary_selection_device_manager_v1_destroy(s.primaryManager);
    if (s.seat)
        wl_seat_destroy(s.seat);
    wl_registry_destroy(s.registry);
    wl_proxy_wrapper_destroy(s.wrapper);
    // Last, since the proxies destroyed above were attached to it.
    wl_event_queue_destroy(s.queue);
}

ClipboardText SeatReader::read(std::chrono::milliseconds budget, bool primary, std::size_t prefixBytes)
{
    const Clock::time_point deadline = Clock::now() + budget;
    State& s = *FState;
    ClipboardText result;
    result.outcome = ClipboardText::Outcome::Failed;
    if (!s.queue) {
        s.queue = wl_display_create_queue(s.display);
        s.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(s.display));
        // Objects inherit the queue of the proxy that makes them, so this comes before the
        // registry is requested. The wrapper keeps the display's own queue unchanged for the
        // toolkit.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.wrapper), s.queue);
        s.registry = wl_display_get_registry(s.wrapper);
        wl_registry_add_listener(s.registry, &RegistryListener, &s);
    }
    if (!s.devicesMade) {
        if (!s.sync(deadline)) // the globals, bound as they come
            return result;
        // Either device may be missing; its selection then stays null and reads end in NoText.
        if (s.seat && s.manager) {
            s.device = wl_data_device_manager_get_data_device(s.manager, s.seat);
            wl_data_device_add_listener(s.device, &DeviceListener, &s);
        }
        if (s.seat && s.primaryManager) {
            s.primaryDevice = zwp_primary_selection_device_manager_v1_get_device(s.primaryManager, s.seat);
            zwp_primary_selection_device_v1_add_listener(s.primaryDevice, &PrimaryDeviceListener, &s);
        }
        s.devicesMade = true;
    }
    // Whatever the compositor announced before now has come.
    if (!s.sync(deadline))
        return result;
    // Looked up only after the round trip, whose events may have replaced the selection.
    const Offer* offer = s.find(s.selection[primary ? Primary : Clipboard]);
    const char* type = offer ? BestTextType(offer->types) : nullptr;
    if (!type) {
        result.outcome = ClipboardText::Outcome::NoText;
        return result;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    // Only our end: an owner handed a non-blocking pipe may take a full one for the end of it.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    if (offer->kind == Clipboard)
        wl_data_offer_receive(reinterpret_cast<wl_data_offer*>(offer->proxy), type, fds[1]);
    else
        zwp_primary_selection_offer_v1_receive(
            reinterpret_cast<zwp_primary_selection_offer_v1*>(offer->proxy), type, fds[1]);
    // The request carries its own copy of the write end: ours must go, or EOF never comes.
    close(fds[1]);
    // Also flushes the receive request, without which the owner would not be asked. The events run
    // here may free the offer, so it is not used again; type points to a static string and stays
    // valid.
    if (!s.sync(deadline)) {
        close(fds[0]);
        return result;
    }
    result = ReadTextPipe(fds[0], deadline, TextTypeEncoding(type), prefixBytes);
    // An owner still writing gets EPIPE and stops.
    close(fds[0]);
    return result;
}

SeatReader::Changes SeatReader::dispatchPending()
{
    State& s = *FState;
    if (!s.queue)
        return {};
    wl_display_dispatch_queue_pending(s.display, s.queue);
    // Copied, then cleared, so each change is reported once. Changes that arrived during a read()
    // are still set here and are told now.
    const Changes changes {s.changed[Clipboard], s.changed[Primary]};
    s.changed[Clipboard] = s.changed[Primary] = false;
    return changes;
}

bool SeatReader::offersText(bool primary) const
{
    // Runs no events itself, so the answer is as old as the last dispatch, and false before the
    // first read().
    const Offer* offer = FState->find(FState->selection[primary ? Primary : Clipboard]);
    return offer && BestTextType(offer->types);
}

} // namespace orlet
