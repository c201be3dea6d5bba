#pragma once
#include "platform/clipboardtext.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <xcb/xcb.h>

namespace orlet {

// Reads the text of the X clipboard (the CLIPBOARD selection) on an X connection of its own,
// within one deadline for the whole read, so that no owner, however it misbehaves, holds the
// caller longer; Qt's clipboard waits 5 s for each answer and cannot be bounded. A read goes
//   connect -> owner? -> TARGETS -> the best text target -> INCR chunks, if sent that way
// and every wait in it is a poll() on the connection that ends at the deadline. Only as much of the
// text is kept as a number can use (NumberText), or as a field can hold; the rest of it is never
// fetched. The primary selection is read the same way.
// Call it only while another program owns the clipboard: an owner in the calling thread could not
// answer while that thread waits here.
class SelectionReader {
public:
    enum class Selection { Clipboard, Primary };

    // prefixBytes 0: keep what a number can use (NumberText); otherwise keep the text's first
    // prefixBytes bytes as sent, and fetch no more.
    explicit SelectionReader(std::chrono::milliseconds budget, Selection selection = Selection::Clipboard,
                             std::size_t prefixBytes = 0);
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    ClipboardText read();

private:
    enum class Transfer { Done, Refused, Failed };
    enum class Piece { More, Enough, Incremental, Failed };
    // Takes one piece of an answer (its type, format and bytes); false when no more is wanted.
    using Take = std::function<bool(xcb_atom_t type, std::uint8_t format, std::string_view data)>;

    bool connect();
    Transfer textTarget(xcb_atom_t& target);
    ClipboardText readText(xcb_atom_t target);
    Transfer convert(xcb_atom_t target, const Take& take);
    Piece readProperty(const Take& take, bool first, bool& empty);
    xcb_generic_event_t* nextEvent();
    void* waitReply(unsigned int sequence);
    bool waitReadable();

    std::chrono::milliseconds FBudget;
    Selection FSelection;
    std::size_t FPrefixBytes;
    std::chrono::steady_clock::time_point FDeadline;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_NONE;
    xcb_window_t FWindow = XCB_NONE;
    xcb_window_t FOwner = XCB_NONE;
    xcb_atom_t FClipboard = XCB_NONE;
    xcb_atom_t FTargets = XCB_NONE;
    xcb_atom_t FIncr = XCB_NONE;
    xcb_atom_t FUtf8 = XCB_NONE;
    xcb_atom_t FPlainUtf8 = XCB_NONE;
    xcb_atom_t FText = XCB_NONE;
    xcb_atom_t FProperty = XCB_NONE;
};

} // namespace orlet
