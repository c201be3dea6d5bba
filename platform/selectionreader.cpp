#include "platform/selectionreader.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <xcb/xcbext.h>

namespace orlet {
namespace {

using Clock = std::chrono::steady_clock;

// A property is read this many 32-bit units at a time, so that its size costs no memory.
constexpr std::uint32_t PieceWords = 16384;

struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Owned = std::unique_ptr<T, Free>;

int EventType(const xcb_generic_event_t& event) { return event.response_type & 0x7F; }

ClipboardText Outcome(ClipboardText::Outcome outcome)
{
    ClipboardText result;
    result.outcome = outcome;
    return result;
}

} // namespace

SelectionReader::SelectionReader(std::chrono::milliseconds budget, Selection selection,
                                 std::size_t prefixBytes)
    : FBudget(budget),
      FSelection(selection),
      FPrefixBytes(prefixBytes)
{
}

SelectionReader::~SelectionReader()
{
    // Our window and its property go with the connection; an owner still sending INCR chunks to
    // it gets an error and gives up.
    if (FConnection)
        xcb_disconnect(FConnection);
}

ClipboardText SelectionReader::read()
{
    FDeadline = Clock::now() + FBudget;
    if (!connect())
        return Outcome(ClipboardText::Outcome::Failed);
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(FConnection, FClipboard);
    const Owned<xcb_get_selection_owner_reply_t> owner(
        static_cast<xcb_get_selection_owner_reply_t*>(waitReply(cookie.sequence)));
    if (!owner)
        return Outcome(ClipboardText::Outcome::Failed);
    if (owner->owner == XCB_NONE)
        return Outcome(ClipboardText::Outcome::NoText);
    FOwner = owner->owner;
    FWindow = xcb_generate_id(FConnection);
    const std::uint32_t ours = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(FConnection, 0, FWindow, FRoot, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &ours);
    // An owner that dies mid-answer fails the read at once instead of at the deadline.
    const std::uint32_t theirs = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(FConnection, FOwner, XCB_CW_EVENT_MASK, &theirs);

    xcb_atom_t target = XCB_NONE;
    switch (textTarget(target)) {
    case Transfer::Failed:
        return Outcome(ClipboardText::Outcome::Failed);
    case Transfer::Refused: // an owner that lists no formats offers none that we know
        return Outcome(ClipboardText::Outcome::NoText);
    case Transfer::Done:
        break;
    }
    if (target == XCB_NONE)
        return Outcome(ClipboardText::Outcome::NoText);
    return readText(target);
}

// The best text target that the owner lists, or none.
SelectionReader::Transfer SelectionReader::textTarget(xcb_atom_t& target)
{
    // Best first. TEXT is read only when answered as STRING or UTF8_STRING, and COMPOUND_TEXT never:
    // its ISO 2022 escapes are not decoded here.
    const std::array<xcb_atom_t, 4> wanted = {FUtf8, FPlainUtf8, XCB_ATOM_STRING, FText};
    std::size_t best = wanted.size();
    const Transfer listed
        = convert(FTargets, [&](xcb_atom_t type, std::uint8_t format, std::string_view data) {
              if (format != 32 || (type != XCB_ATOM_ATOM && type != FTargets))
                  return false;
              for (std::size_t at = 0; at + 4 <= data.size(); at += 4) {
                  xcb_atom_t atom;
                  std::memcpy(&atom, data.data() + at, 4);
                  for (std::size_t i = 0; i < best; ++i) {
                      if (atom == wanted[i] && atom != XCB_NONE)
                          best = i;
                  }
              }
              return true;
          });
    if (best < wanted.size())
        target = wanted[best];
    return listed;
}

// The text the owner sends for `target`, as far as a number can use it.
ClipboardText SelectionReader::readText(xcb_atom_t target)
{
    ClipboardText result;
    std::optional<NumberText> text;
    bool isText = true;
    const Transfer sent = convert(target, [&](xcb_atom_t type, std::uint8_t format, std::string_view data) {
        // The answer's type names its encoding; any other type is no text, whatever its bytes.
        std::optional<NumberText::Encoding> encoding;
        if (type == FUtf8 || type == FPlainUtf8)
            encoding = NumberText::Encoding::Utf8;
        else if (type == XCB_ATOM_STRING)
            encoding = NumberText::Encoding::Latin1;
        if (format != 8 || !encoding) {
            isText = false;
            return false;
        }
        if (!text) {
            text.emplace(*encoding);
            result.encoding = *encoding;
        }
        if (FPrefixBytes > 0) {
            result.bytes.append(data.substr(0, FPrefixBytes - result.bytes.size()));
            return result.bytes.size() < FPrefixBytes;
        }
        return text->append(data);
    });
    // A text target that was listed and then refused, cut off or not sent in time is a failure.
    if (sent != Transfer::Done)
        result.outcome = ClipboardText::Outcome::Failed;
    else if (isText)
        result.outcome = ClipboardText::Outcome::Text;
    if (result.outcome != ClipboardText::Outcome::Text)
        result.bytes.clear();
    else if (text && FPrefixBytes == 0)
        result.bytes = text->text();
    return result;
}

bool SelectionReader::connect()
{
    int screen = 0;
    FConnection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(FConnection))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (; it.rem > 0 && screen > 0; --screen)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return false;
    FRoot = it.data->root;

    const std::pair<const char*, xcb_atom_t*> names[] = {
        {FSelection == Selection::Primary ? "PRIMARY" : "CLIPBOARD", &FClipboard},
        {"TARGETS", &FTargets},
        {"INCR", &FIncr},
        {"UTF8_STRING", &FUtf8},
        {"text/plain;charset=utf-8", &FPlainUtf8},
        {"TEXT", &FText},
        {"_ORLET_CLIPBOARD", &FProperty},
    };
    // All requests go out at once: one round trip.
    std::array<xcb_intern_atom_cookie_t, std::size(names)> cookies;
    for (std::size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(std::strlen(names[i].first)),
                                     names[i].first);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const Owned<xcb_intern_atom_reply_t> reply(
            static_cast<xcb_intern_atom_reply_t*>(waitReply(cookies[i].sequence)));
        if (!reply)
            return false;
        *names[i].second = reply->atom;
    }
    return true;
}

// Asks the owner for the clipboard as `target` and hands the answer to `take`, piece by piece.
SelectionReader::Transfer SelectionReader::convert(xcb_atom_t target, const Take& take)
{
    xcb_convert_selection(FConnection, FWindow, FClipboard, target, FProperty, XCB_CURRENT_TIME);
    for (;;) {
        const Owned<xcb_generic_event_t> event(nextEvent());
        if (!event)
            return Transfer::Failed;
        if (EventType(*event) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != FWindow || notify->selection != FClipboard || notify->target != target)
            continue;
        if (notify->property == XCB_NONE)
            return Transfer::Refused;
        break;
    }
    bool empty = false;
    switch (readProperty(take, true, empty)) {
    case Piece::Failed:
        return Transfer::Failed;
    case Piece::More:
    case Piece::Enough:
        return Transfer::Done;
    case Piece::Incremental:
        break;
    }
    // Reading the INCR property deleted it, which asks for the first chunk; each chunk read and
    // deleted asks for the next, until an empty one ends the text. The size it announced is not
    // trusted for anything.
    for (;;) {
        const Owned<xcb_generic_event_t> event(nextEvent());
        if (!event)
            return Transfer::Failed;
        if (EventType(*event) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (notify->window != FWindow || notify->atom != FProperty || notify->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        switch (readProperty(take, false, empty)) {
        case Piece::Failed:
            return Transfer::Failed;
        case Piece::Enough:
            return Transfer::Done;
        case Piece::More:
        case Piece::Incremental:
            if (empty)
                return Transfer::Done;
            break;
        }
    }
}

// Reads our property in pieces, deleting it with the last one, and hands each piece to `take`.
// The first answer may be INCR instead, the start of an incremental transfer.
SelectionReader::Piece SelectionReader::readProperty(const Take& take, bool first, bool& empty)
{
    empty = true;
    for (std::uint32_t offset = 0;; offset += PieceWords) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(
            FConnection, 1, FWindow, FProperty, XCB_GET_PROPERTY_TYPE_ANY, offset, PieceWords);
        const Owned<xcb_get_property_reply_t> reply(
            static_cast<xcb_get_property_reply_t*>(waitReply(cookie.sequence)));
        if (!reply)
            return Piece::Failed;
        // A SelectionNotify that names a property the owner never set delivered nothing.
        if (first && reply->type == XCB_NONE)
            return Piece::Failed;
        if (first && offset == 0 && reply->type == FIncr)
            return Piece::Incremental;
        const int length = xcb_get_property_value_length(reply.get());
        if (length > 0)
            empty = false;
        // An empty INCR chunk only ends the transfer; an empty answer is still typed.
        if (first || length > 0) {
            const std::string_view data(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                        static_cast<std::size_t>(length));
            if (!take(reply->type, reply->format, data))
                return Piece::Enough;
        }
        if (reply->bytes_after == 0)
            return Piece::More;
    }
}

// The next event; null when the deadline passes, the connection breaks or the owner goes away.
// The deadline is checked first: a stream of events or chunks must not outlast it either.
xcb_generic_event_t* SelectionReader::nextEvent()
{
    for (;;) {
        if (Clock::now() >= FDeadline)
            return nullptr;
        xcb_generic_event_t* event = xcb_poll_for_event(FConnection);
        if (event) {
            if (EventType(*event) == XCB_DESTROY_NOTIFY
                && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == FOwner) {
                std::free(event);
                return nullptr;
            }
            return event;
        }
        if (xcb_connection_has_error(FConnection) || !waitReadable())
            return nullptr;
    }
}

// The reply to request `sequence`; null when the deadline passes or the request failed.
void* SelectionReader::waitReply(unsigned int sequence)
{
    for (;;) {
        if (Clock::now() >= FDeadline)
            return nullptr;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(FConnection, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        if (!waitReadable())
            return nullptr;
    }
}

// Sends what is queued and waits until the server has something for us; false at the deadline.
bool SelectionReader::waitReadable()
{
    if (xcb_flush(FConnection) <= 0)
        return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(FDeadline - Clock::now());
    if (left.count() <= 0)
        return false;
    pollfd fd {xcb_get_file_descriptor(FConnection), POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    return ready > 0 || (ready < 0 && errno == EINTR);
}

} // namespace orlet
