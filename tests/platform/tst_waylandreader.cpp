// The clipboard reader on Wayland, against a fake compositor in this test (on a thread of its own)
// that offers a chosen data-control global and a selection with chosen types, and answers the
// reader's request as a well-behaved, a stalled, a dripping or a flooding owner would.
#include "platform/wayland/ext-data-control-v1-server-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-server-protocol.h"
#include "platform/waylandreader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

using orlet::ClipboardText;
using orlet::DataControl;

namespace {

using namespace std::chrono_literals;

// The data-control global to announce. WlrV1 and WlrV2 are one interface at version 1 or 2, and
// version 2 is the one with a primary selection. None leaves just the seat.
enum class Manager { None, Ext, WlrV1, WlrV2 };
// How the owner answers a request for its text. Never ends only when the compositor is being
// destroyed; Drip also ends when the reader closes the pipe.
enum class Writer {
    Whole, // writes the text and closes
    Type,  // writes the MIME type asked for and closes
    Never, // keeps the pipe open and writes nothing
    Drip,  // a byte every 0.2 s, for ever
    Flood, // 100 MB of digits
};
// 104857600 bytes, far more than a reader that stops early would let through.
constexpr std::size_t FloodBytes = 100u << 20;
// The flood repeats this, and the expected results are derived from it: its first 15 bytes are
// 123456789012345.
const QByteArray Digits = "1234567890";

// The scenario of one test. The compositor takes its own copy before its thread starts and does
// not change it afterwards, so its threads read it without a lock.
struct Owner {
    Manager manager = Manager::Ext;
    QList<QByteArray> types;
    Writer writer = Writer::Whole;
    QByteArray text;
    bool selection = true; // else no selection at all
    // Over zwlr v1 such an offer is created and its types are listed, but no event says which
    // selection it belongs to.
    bool primary = false;  // the offer is the primary selection, and the clipboard has none
};

// A compositor with a seat and the data-control global asked for, serving any number of clients
// on a socket of its own, until destroyed.
class Compositor {
public:
    // The globals exist before start makes the socket, so a client sees them in its first look at
    // the registry. They hold this address as user data, so the object must stay where it is.
    explicit Compositor(Owner owner)
        : FOwner(std::move(owner))
    {
        wl_global_create(FDisplay, &wl_seat_interface, 1, nullptr, bindSeat);
        if (FOwner.manager == Manager::Ext)
            wl_global_create(FDisplay, &ext_data_control_manager_v1_interface, 1, this, bindManager);
        else if (FOwner.manager != Manager::None)
            wl_global_create(FDisplay, &zwlr_data_control_manager_v1_interface,
                             FOwner.manager == Manager::WlrV2 ? 2 : 1, this, bindManager);
    }

    // The order matters. Once the compositor's thread is joined, no request can add to FWriters,
    // so the list can be walked; the writers are joined next, as they use this object. The display
    // goes last, when no other thread can be using it. A writer blocked on a full pipe gets free
    // only when the reader closes its end.
    ~Compositor()
    {
        FStop = true;
        // Without a successful start there is no thread to join.
        if (FThread.joinable())
            FThread.join();
        for (std::thread& writer : FWriters)
            writer.join();
        wl_display_destroy_clients(FDisplay);
        wl_display_destroy(FDisplay);
    }

    bool start(const char* socket)
    {
        // The socket is created in XDG_RUNTIME_DIR, which must be set by now; a name already in
        // use makes this fail. It listens before the thread runs, so a reader connecting at once
        // waits in the queue and is not refused.
        if (wl_display_add_socket(FDisplay, socket) != 0)
            return false;
        FThread = std::thread([this] {
            while (!FStop) {
                wl_display_flush_clients(FDisplay);
                // Returns after 20 ms at the latest, so that a set FStop is noticed even when no
                // client sends anything.
                wl_event_loop_dispatch(wl_display_get_event_loop(FDisplay), 20);
            }
        });
        return true;
    }

    // What the owner's writer wrote before it stopped, and whether it was stopped by EPIPE.
    std::atomic<std::size_t> written {0};
    std::atomic<bool> brokenPipe {false};

private:
    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    static void noNewId(wl_client*, wl_resource*, uint32_t) { }
    // The selection comes from the Owner alone, so what a client tries to set is dropped.
    static void ignoreSource(wl_client*, wl_resource*, wl_resource*) { }
    static void noSource(wl_client*, wl_resource*, uint32_t) { }

    static void bindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        static const struct wl_seat_interface impl {
            noNewId, noNewId, noNewId, destroyResource
        };
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &impl, nullptr, nullptr);
    }

    static void bindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        auto* self = static_cast<Compositor*>(data);
        // Static because libwayland keeps the pointer to the table for the life of the object.
        static const struct ext_data_control_manager_v1_interface extImpl {
            noSource, getDevice, destroyResource
        };
        static const struct zwlr_data_control_manager_v1_interface wlrImpl {
            noSource, getDevice, destroyResource
        };
        const bool ext = self->FOwner.manager == Manager::Ext;
        wl_resource* manager = wl_resource_create(
            client, ext ? &ext_data_control_manager_v1_interface : &zwlr_data_control_manager_v1_interface,
            static_cast<int>(version), id);
        // The cast gives both branches a common type; here and below, the tables of the two
        // protocols are unrelated structs.
        wl_resource_set_implementation(manager, ext ? static_cast<const void*>(&extImpl) : &wlrImpl, self,
                                       nullptr);
    }

    // A device announces the selections at once, as a compositor does when it is made.
    static void getDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        auto* self = static_cast<Compositor*>(wl_resource_get_user_data(manager));
        const Owner& owner = self->FOwner;
        const bool ext = owner.manager == Manager::Ext;
        const int version = wl_resource_get_version(manager);
        static const struct ext_data_control_device_v1_interface extDevice {
            ignoreSource, destroyResource, ignoreSource
        };
        static const struct zwlr_data_control_device_v1_interface wlrDevice {
            ignoreSource, destroyResource, ignoreSource
        };
        static const struct ext_data_control_offer_v1_interface extOffer {
            receive, destroyResource
        };
        static const struct zwlr_data_control_offer_v1_interface wlrOffer {
            receive, destroyResource
        };
        wl_resource* device = wl_resource_create(
            client, ext ? &ext_data_control_device_v1_interface : &zwlr_data_control_device_v1_interface,
            version, id);
        wl_resource_set_implementation(device, ext ? static_cast<const void*>(&extDevice) : &wlrDevice, self,
                                       nullptr);
        // Stays null when the owner has no selection, and null is then what the selection events
        // carry.
        wl_resource* offer = nullptr;
        if (owner.selection) {
            // The id 0 makes libwayland pick one from the server's range, as this object is
            // created by the compositor and not by a client's request.
            offer = wl_resource_create(
                client, ext ? &ext_data_control_offer_v1_interface : &zwlr_data_control_offer_v1_interface,
                version, 0);
            wl_resource_set_implementation(offer, ext ? static_cast<const void*>(&extOffer) : &wlrOffer, self,
                                           nullptr);
            // The protocol's order: the offer is introduced, then its types follow, then a
            // selection event puts it to use. A client can attach no types to an offer it has not
            // been told about.
            ext ? ext_data_control_device_v1_send_data_offer(device, offer)
                : zwlr_data_control_device_v1_send_data_offer(device, offer);
            for (const QByteArray& type : owner.types) {
                ext ? ext_data_control_offer_v1_send_offer(offer, type.constData())
                    : zwlr_data_control_offer_v1_send_offer(offer, type.constData());
            }
        }
        // One offer serves one of the two selections. For the other, null is sent, which tells the
        // client that it is empty.
        wl_resource* clipboard = owner.primary ? nullptr : offer;
        ext ? ext_data_control_device_v1_send_selection(device, clipboard)
            : zwlr_data_control_device_v1_send_selection(device, clipboard);
        // The primary selection event came with version 2 of zwlr; a client bound at version 1
        // does not know it.
        if (ext || version >= 2) {
            wl_resource* primary = owner.primary ? offer : nullptr;
            ext ? ext_data_control_device_v1_send_primary_selection(device, primary)
                : zwlr_data_control_device_v1_send_primary_selection(device, primary);
        }
    }

    // Runs on the compositor's thread and hands the descriptor to a writer thread, which closes
    // it. Writing here would let a slow reader stop the compositor. The type is copied, since the
    // string is gone after this call.
    static void receive(wl_client*, wl_resource* offer, const char* type, int32_t fd)
    {
        auto* self = static_cast<Compositor*>(wl_resource_get_user_data(offer));
        self->FWriters.emplace_back(&Compositor::write, self, QByteArray(type), fd);
    }

    // Writes as the owner does, blocking, as an owner's pipe usually is.
    void write(QByteArray type, int fd)
    {
        // True if anything was written. An empty text writes 0 bytes and gives false, which Whole
        // ignores: the reader then sees the pipe close without data. EPIPE arrives as an error
        // only because initTestCase ignores SIGPIPE.
        auto put = [&](const char* data, std::size_t size) {
            const ssize_t n = ::write(fd, data, size);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EPIPE)
                brokenPipe = true;
            return n > 0;
        };
        switch (FOwner.writer) {
        case Writer::Whole:
            put(FOwner.text.constData(), static_cast<std::size_t>(FOwner.text.size()));
            break;
        case Writer::Type:
            put(type.constData(), static_cast<std::size_t>(type.size()));
            break;
        case Writer::Never:
            while (!FStop)
                std::this_thread::sleep_for(10ms);
            break;
        case Writer::Drip:
            // The first byte goes out at once and the others at fixed steps from the start, at
            // about 0, 200 and 400 ms, so delays do not add up. A reader that restarted its time
            // limit at each byte would never give up.
            for (auto next = std::chrono::steady_clock::now(); !FStop && put("7", 1); next += 200ms) {
                // Sleeps in short steps so that the destructor does not wait out the whole
                // interval.
                while (!FStop && std::chrono::steady_clock::now() < next + 200ms)
                    std::this_thread::sleep_for(10ms);
            }
            break;
        case Writer::Flood: {
            // 65540 bytes, slightly more than the 65536 of a default pipe, so a chunk cannot go
            // through unless the reader takes some of it.
            const QByteArray chunk = Digits.repeated(6554);
            // The condition does the writing. It stops at the limit, after 1600 full chunks, or at
            // the first failed write, which is what a reader that closes early causes.
            while (!FStop && written < FloodBytes
                   && put(chunk.constData(), static_cast<std::size_t>(chunk.size()))) { }
            break;
        }
        }
        // The end of the text for the reader. For Never this comes only at shutdown, so the reader
        // has to give up by itself.
        close(fd);
    }

    Owner FOwner;
    wl_display* FDisplay = wl_display_create();
    std::thread FThread;
    std::vector<std::thread> FWriters; // touched on the compositor's thread only, until joined
    std::atomic<bool> FStop {false};
};

// The reader's answer with the time the whole call took, connecting included.
struct Read {
    orlet::WaylandRead result;
    qint64 ms;
};

// Reads with the standard budget. A prefixBytes of 0 reads the text as a number; a larger value
// asks for that many leading bytes.
Read read(bool primary = false, std::size_t prefixBytes = 0)
{
    QElapsedTimer timer;
    timer.start();
    Read r {orlet::ReadWaylandSelection(orlet::ClipboardReadBudget, primary, prefixBytes), 0};
    r.ms = timer.elapsed();
    return r;
}

// Best type first, in the ranking that asksForTheBestTextType expects.
const QList<QByteArray> AllText {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};

} // namespace

// Needed to carry these enums through test data columns. The macro has to be used outside any
// namespace.
Q_DECLARE_METATYPE(Manager)
Q_DECLARE_METATYPE(ClipboardText::Outcome)

class TestWaylandReader : public QObject {
    Q_OBJECT

private:
    // Declared before the compositor, so the directory is removed after the compositor and its
    // socket are gone.
    QTemporaryDir runtime;
    std::unique_ptr<Compositor> compositor;
    int sockets = 0;

    // Makes the compositor the one a later read connects to, so it has to come before read. The
    // counter gives each a socket name of its own.
    void startCompositor(const Owner& owner)
    {
        compositor = std::make_unique<Compositor>(owner);
        const QByteArray name = "orlet-reader-" + QByteArray::number(++sockets);
        QVERIFY(compositor->start(name.constData()));
        qputenv("WAYLAND_DISPLAY", name);
    }

private slots:
    void initTestCase()
    {
        // A reader that has what it needs closes the pipe: the writer here must see EPIPE, not die.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(runtime.isValid());
        // Has to be set before the first compositor starts, because both sides look for the socket
        // in this directory.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // libwayland's client side prefers this variable to WAYLAND_DISPLAY; an inherited one
        // would lead the reader away from the test's compositor.
        qunsetenv("WAYLAND_SOCKET");
    }

    void readsTheOwnersText_data()
    {
        QTest::addColumn<Manager>("manager");
        QTest::addColumn<QList<QByteArray>>("types");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ClipboardText::Outcome>("outcome");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding"); // ClipboardText::Encoding

        const auto Text = ClipboardText::Outcome::Text;
        const auto NoText = ClipboardText::Outcome::NoText;
        const int Utf8 = int(ClipboardText::Encoding::Utf8);
        const int Latin1 = int(ClipboardText::Encoding::Latin1);
        QTest::newRow("-5, ext") << Manager::Ext << AllText << QByteArray("-5") << Text << QByteArray("-5")
                                 << Utf8;
        QTest::newRow("-5, zwlr v1") << Manager::WlrV1 << AllText << QByteArray("-5") << Text
                                     << QByteArray("-5") << Utf8;
        QTest::newRow("-5, zwlr v2") << Manager::WlrV2 << AllText << QByteArray("-5") << Text
                                     << QByteArray("-5") << Utf8;
        // The same digits under STRING are reported as Latin-1, so the encoding follows from the
        // type and not from the bytes.
        QTest::newRow("STRING only, Latin-1") << Manager::Ext << QList<QByteArray> {"STRING"}
                                              << QByteArray("12") << Text << QByteArray("12") << Latin1;
        // A text type is offered but nothing is written: that counts as no text, not as a text of
        // length 0. The encoding in this and the next rows is a filler, since it is compared for
        // Text alone.
        QTest::newRow("empty text") << Manager::Ext << AllText << QByteArray() << NoText << QByteArray()
                                    << Utf8;
        // The name text/html does begin with "text/", but markup must not be taken for plain text,
        // even though the owner would send a 5.
        QTest::newRow("no text type") << Manager::Ext << QList<QByteArray> {"image/png", "text/html"}
                                      << QByteArray("5") << NoText << QByteArray() << Utf8;
        QTest::newRow("no types") << Manager::WlrV2 << QList<QByteArray> {} << QByteArray("5") << NoText
                                  << QByteArray() << Utf8;
    }

    void readsTheOwnersText()
    {
        QFETCH(Manager, manager);
        QFETCH(QList<QByteArray>, types);
        QFETCH(QByteArray, text);
        QFETCH(ClipboardText::Outcome, outcome);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        startCompositor({manager, types, Writer::Whole, text});
        const Read r = read();
        // Holds for the rows without text as well: the protocol was there, the selection just had
        // nothing to read.
        QCOMPARE(r.result.dataControl, DataControl::Offered);
        QCOMPARE(r.result.text.outcome, outcome);
        QCOMPARE(QByteArray::fromStdString(r.result.text.bytes), bytes);
        if (outcome == ClipboardText::Outcome::Text)
            QCOMPARE(int(r.result.text.encoding), encoding);
    }

    // The owner writes the name of the type it was asked for: the best one offered.
    void asksForTheBestTextType_data()
    {
        QTest::addColumn<QList<QByteArray>>("types");
        QTest::addColumn<QByteArray>("asked");

        QTest::newRow("all") << AllText << QByteArray("text/plain;charset=utf-8");
        // The types are listed from worst to best, so a reader that took the first one offered
        // would fail.
        QTest::newRow("TEXT, STRING, text/plain, UTF8_STRING")
            << QList<QByteArray> {"TEXT", "STRING", "text/plain", "UTF8_STRING"} << QByteArray("UTF8_STRING");
        QTest::newRow("TEXT, STRING, text/plain")
            << QList<QByteArray> {"TEXT", "STRING", "text/plain"} << QByteArray("text/plain");
        QTest::newRow("text/html, TEXT, STRING")
            << QList<QByteArray> {"text/html", "TEXT", "STRING"} << QByteArray("STRING");
        QTest::newRow("text/html, TEXT") << QList<QByteArray> {"text/html", "TEXT"} << QByteArray("TEXT");
    }

    void asksForTheBestTextType()
    {
        QFETCH(QList<QByteArray>, types);
        QFETCH(QByteArray, asked);
        startCompositor({Manager::Ext, types, Writer::Type, {}});
        // The longest type name has 24 bytes, so a prefix of 100 brings back the whole name.
        const Read r = read(false, 100);
        QCOMPARE(r.result.text.outcome, ClipboardText::Outcome::Text);
        QCOMPARE(QByteArray::fromStdString(r.result.text.bytes), asked);
    }

    void readsThePrimarySelectionWhereTheProtocolHasIt_data()
    {
        QTest::addColumn<Manager>("manager");
        QTest::addColumn<bool>("primary"); // read the primary selection, else the clipboard
        QTest::addColumn<ClipboardText::Outcome>("outcome");

        QTest::newRow("ext, primary") << Manager::Ext << true << ClipboardText::Outcome::Text;
        QTest::newRow("zwlr v2, primary") << Manager::WlrV2 << true << ClipboardText::Outcome::Text;
        // At version 1 the reader cannot learn of a primary selection, and it must say so rather
        // than wait or return the clipboard.
        QTest::newRow("zwlr v1, primary") << Manager::WlrV1 << true << ClipboardText::Outcome::NoText;
        // The clipboard is empty in these two rows, and the text in the primary selection must not
        // be returned in its place.
        QTest::newRow("ext, clipboard") << Manager::Ext << false << ClipboardText::Outcome::NoText;
        QTest::newRow("zwlr v2, clipboard") << Manager::WlrV2 << false << ClipboardText::Outcome::NoText;
    }

    // Only the primary selection is set.
    void readsThePrimarySelectionWhereTheProtocolHasIt()
    {
        QFETCH(Manager, manager);
        QFETCH(bool, primary);
        QFETCH(ClipboardText::Outcome, outcome);
        Owner owner {manager, AllText, Writer::Whole, "42"};
        owner.primary = true;
        startCompositor(owner);
        const Read r = read(primary);
        QCOMPARE(r.result.text.outcome, outcome);
        QCOMPARE(QByteArray::fromStdString(r.result.text.bytes),
                 outcome == ClipboardText::Outcome::Text ? QByteArray("42") : QByteArray());
    }

    void noSelectionIsNoText()
    {
        Owner owner {Manager::WlrV2, AllText, Writer::Whole, "42"};
        // The device still reports both selections, as null, so the reader gets its answer without
        // waiting for the deadline.
        owner.selection = false;
        startCompositor(owner);
        const Read r = read();
        QCOMPARE(r.result.dataControl, DataControl::Offered);
        QCOMPARE(r.result.text.outcome, ClipboardText::Outcome::NoText);
    }

    // An owner that offers text and does not finish it holds the reader for the budget, no longer.
    void anOwnerThatDoesNotFinishFailsAtTheDeadline_data()
    {
        QTest::addColumn<int>("writer");
        // The writer travels as an int, so its enum needs no metatype.
        QTest::newRow("never writes") << int(Writer::Never);
        QTest::newRow("a byte every 0.2 s") << int(Writer::Drip);
    }

    void anOwnerThatDoesNotFinishFailsAtTheDeadline()
    {
        QFETCH(int, writer);
        startCompositor({Manager::Ext, AllText, Writer(writer), {}});
        const Read r = read();
        // In the dripping case some digits have arrived by then. They must not be passed off as
        // the text, because the rest of the number is missing.
        QCOMPARE(r.result.text.outcome, ClipboardText::Outcome::Failed);
        // The lower bound shows that the reader did wait for the owner; the upper one leaves room
        // for a slow machine but not for a deadline that moves with each byte.
        QVERIFY2(r.ms >= 400, qPrintable(QString::number(r.ms)));
        QVERIFY2(r.ms < 1500, qPrintable(QString::number(r.ms)));
    }

    // 100 MB of digits: the text is decided after a few of them, and the rest is never fetched.
    void aHugeTextIsReadOnlyAsFarAsNeeded_data()
    {
        QTest::addColumn<int>("prefixBytes");
        QTest::newRow("as a number") << 0;
        QTest::newRow("a prefix of 15 bytes") << 15;
    }

    void aHugeTextIsReadOnlyAsFarAsNeeded()
    {
        QFETCH(int, prefixBytes);
        startCompositor({Manager::Ext, AllText, Writer::Flood, {}});
        const Read r = read(false, static_cast<std::size_t>(prefixBytes));
        QCOMPARE(r.result.text.outcome, ClipboardText::Outcome::Text);
        const QByteArray bytes = QByteArray::fromStdString(r.result.text.bytes);
        // As a number, how far the reader goes is left open between 10 and 64 bytes. They must be
        // the start of the flood, which seven repeats, 70 digits, are long enough to check.
        if (prefixBytes > 0)
            QCOMPARE(bytes, QByteArray("123456789012345"));
        else
            QVERIFY2(bytes.size() >= 10 && bytes.size() <= 64 && Digits.repeated(7).startsWith(bytes),
                     bytes.constData());
        QVERIFY2(r.ms < 1500, qPrintable(QString::number(r.ms)));
        QElapsedTimer timer;
        timer.start();
        // The writer learns of the closed pipe on its own thread, at its next write, which may be
        // after read has returned.
        while (!compositor->brokenPipe && timer.elapsed() < 1500)
            QThread::msleep(10);
        QVERIFY2(compositor->brokenPipe, "the reader kept the pipe open");
        // At most 8388608 of the 104857600 bytes. This counts what the pipe accepted, so it
        // includes bytes the reader never took out.
        QVERIFY2(compositor->written < (8u << 20), qPrintable(QString::number(compositor->written)));
    }

    void withoutDataControlTheCallerIsToldSo_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("a compositor without it") << true;
        QTest::newRow("no compositor") << false;
    }

    void withoutDataControlTheCallerIsToldSo()
    {
        QFETCH(bool, compositor);
        // The column's value hides the member of the same name in this function. Without a
        // compositor the variable must still be changed, as it may name an earlier test's socket.
        if (compositor)
            startCompositor({Manager::None, AllText, Writer::Whole, "5"});
        else
            qputenv("WAYLAND_DISPLAY", "orlet-reader-none");
        const Read r = read();
        // The same answer for both rows: the caller cannot tell a missing compositor from one
        // without data-control by this value.
        QCOMPARE(r.result.dataControl, DataControl::Absent);
        QVERIFY2(r.ms < 1500, qPrintable(QString::number(r.ms)));
    }

    // Joins the compositor's threads, so a writer left over from one test cannot run into the
    // next.
    void cleanup() { compositor.reset(); }
};

QTEST_GUILESS_MAIN(TestWaylandReader)
#include "tst_waylandreader.moc"
