#pragma once
#include "platform/clipboardtext.h"

#include <chrono>
#include <cstddef>
#include <memory>

struct wl_display;

namespace orlet {

// Reads the clipboard and the primary selection as the compositor hands them to a client while one
// of its windows has the keyboard focus, on that client's connection (the toolkit's): through a data
// device and a primary-selection device of its own, whose events come to a queue of its own, so
// that the toolkit never runs its listeners and it never runs the toolkit's. For compositors without
// data-control (mutter), where no other client may read the clipboard.
//
// The devices are made at the first read and kept for the program's life, each with the latest
// selection offer and its types. Every wait is a poll() that ends at the read's deadline: no libwayland
// call here blocks.
//
// A compositor that serves one data device per client (mutter, Weston) serves ours from then on, and
// the toolkit's no more: its clipboard sees no other program's data, nor what is dragged onto its
// windows.
class SeatReader {
public:
    explicit SeatReader(wl_display* display);
    ~SeatReader();
    SeatReader(const SeatReader&) = delete;
    SeatReader& operator=(const SeatReader&) = delete;

    // A round trip for the latest selection, then its best text type through a pipe, all within
    // budget; the outcomes and prefixBytes as for ReadWaylandSelection.
    ClipboardText read(std::chrono::milliseconds budget, bool primary, std::size_t prefixBytes = 0);

    struct Changes {
        bool clipboard = false;
        bool primary = false;
    };
    // Runs what has arrived for the devices, without waiting; which selections changed since the
    // last call.
    Changes dispatchPending();

    // Whether the latest selection offers text, as far as the events run so far tell.
    bool offersText(bool primary) const;

    struct State; // what the listeners keep up to date

private:
    std::unique_ptr<State> FState;
};

} // namespace orlet
