#pragma once
#include <vector>

struct wl_display;
struct wl_proxy;
struct wl_seat;
struct ext_data_control_manager_v1;
struct zwlr_data_control_manager_v1;

namespace orlet {

// What both of our data-control clients, the keeper and the reader, bind from the compositor: the
// first seat and whichever data-control managers it offers (the standard one, and what compositors
// offered before it, at version 2 at most, which adds the primary selection). The protocol objects
// made on the connection are kept here and freed, newest first, by release(), which must come
// before the connection goes.
struct DataControlGlobals {
    wl_seat* seat = nullptr;
    ext_data_control_manager_v1* extManager = nullptr;
    zwlr_data_control_manager_v1* wlrManager = nullptr;

    DataControlGlobals() = default;
    DataControlGlobals(const DataControlGlobals&) = delete;
    DataControlGlobals& operator=(const DataControlGlobals&) = delete;
    ~DataControlGlobals() { release(); }

    // Asks for the globals: they are bound as the compositor announces them, so they are known
    // once a round trip after this is over.
    void listen(wl_display* display);

    template <class T> T* own(T* object)
    {
        FObjects.push_back(reinterpret_cast<wl_proxy*>(object));
        return object;
    }
    void release();

private:
    std::vector<wl_proxy*> FObjects;
};

} // namespace orlet
