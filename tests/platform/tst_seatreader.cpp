// The reader of a focused client's selections, against a fake compositor in this test (on a thread
// of its own) that hands every data device the selection at once, as a compositor does at the
// focus, and answers the reader's request as a well-behaved, a stalled or a flooding owner would.
#include "platform/seatreader.h"
#include "platform/wayland/primary-selection-unstable-v1-server-protocol.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <wayland-server.h>

using orlet::ClipboardText;

namespace {

using namespace std::chrono_literals;

enum class Writer {
    Whole, // writes the text and closes
    Never, // keeps the pipe open and writes nothing
    Flood, // 100 MB of digits
};
constexpr std::size_t FloodBytes = 100u << 20;

// The tests fill this by position, so the order of the fields is part of its use.
struct Owner {
    QList<QByteArray> types {"TEXT", "text/plain;charset=utf-8"};
    Writer writer = Writer::Whole;
    QByteArray text;
    bool selection = true;    // else the clipboard is empty
    bool primaryOnly = false; // the offer is the primary selection's, and the clipboard has none
    bool primaryGlobal = true;
};

// Once started, a thread of its own runs the event loop, and each receive request gets a further
// thread that plays the owner. The test's thread touches Wayland objects here only before that
// loop starts and after it has been joined.
class Compositor {
public:
    explicit Compositor(Owner owner)
        : FOwner(std::move(owner))
    {
        // The seat needs no pointer to the compositor; the two managers get one, which their
        // handlers pass on to the devices and offers they make.
        wl_global_create(FDisplay, &wl_seat_interface, 1, nullptr, bindSeat);
        wl_global_create(FDisplay, &wl_data_device_manager_interface, 3, this, bindManager);
        if (FOwner.primaryGlobal)
            wl_global_create(FDisplay, &zwp_primary_selection_device_manager_v1_interface, 1, this,
                             bindPrimary);
    }

    ~Compositor()
    {
        // The order matters: the loop ends first, so no request can add a writer while the writers
        // are joined. Stalled and flooding writers watch the same flag.
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        for (std::thread& writer : FWriters)
            writer.join();
        // Destroying the clients' remaining offers still runs offerDestroyed, so this must happen
        // while the object's members are alive.
        wl_display_destroy_clients(FDisplay);
        wl_display_destroy(FDisplay);
    }

    bool start(const char* socket)
    {
        // The socket is made in XDG_RUNTIME_DIR, which initTestCase sets. On failure no thread
        // exists, hence the joinable test in the destructor.
        if (wl_display_add_socket(FDisplay, socket) != 0)
            return false;
        FThread = std::thread([this] {
            while (!FStop) {
                // The exchange takes a request once, and the announcing is done here because the
                // loop's thread owns the devices.
                if (FReselect.exchange(false)) {
                    for (wl_resource* device : FDevices)
                        announce(device, QByteArrayList {"text/plain"});
                }
                // Queued events go out before the wait. The wait ends after 20 ms at the latest,
                // so FStop and FReselect are noticed even when no client sends anything.
                wl_display_flush_clients(FDisplay);
                wl_event_loop_dispatch(wl_display_get_event_loop(FDisplay), 20);
            }
        });
        return true;
    }

    // A newer clipboard selection, of this text, for every data device.
    void reselect(QByteArray text)
    {
        // Stored before the flag is raised, so that the loop's thread, on seeing the flag, also
        // sees the new text.
        FOwner.text = std::move(text);
        FReselect = true;
    }

    // These three change on the compositor's threads while a test reads them, hence atomic.
    std::atomic<int> offersDestroyed {0};
    std::atomic<bool> brokenPipe {false};
    std::atomic<std::size_t> written {0};

private:
    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // Fills request slots for which no object is made: the id the client sends gets no resource.
    static void noNewId(wl_client*, wl_resource*, uint32_t) { }

    // A bare seat that announces no capabilities; getDevice and getPrimaryDevice ignore which seat
    // they are given.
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
        static const struct wl_data_device_manager_interface impl {
            noNewId, getDevice
        };
        wl_resource* manager
            = wl_resource_create(client, &wl_data_device_manager_interface, static_cast<int>(version), id);
        // The data pointer is the compositor given to wl_global_create; getDevice takes it back
        // from the manager's user data.
        wl_resource_set_implementation(manager, &impl, data, nullptr);
    }

    static void bindPrimary(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct zwp_primary_selection_device_manager_v1_interface impl {
            noNewId, getPrimaryDevice, destroyResource
        };
        wl_resource* manager = wl_resource_create(client, &zwp_primary_selection_device_manager_v1_interface,
                                                  static_cast<int>(version), id);
        wl_resource_set_implementation(manager, &impl, data, nullptr);
    }

    // Called however the offer ends, by the client's own request or with its connection. A count
    // that rises while the client is still connected therefore means the client freed the offer.
    static void offerDestroyed(wl_resource* offer)
    {
        static_cast<Compositor*>(wl_resource_get_user_data(offer))->offersDestroyed++;
    }

    // Runs on the loop's thread, so the writing goes to another one; a stalled owner would
    // otherwise stop all events. The descriptor now belongs to write, which closes it.
    static void receive(wl_client*, wl_resource* offer, const char*, int32_t fd)
    {
        auto* self = static_cast<Compositor*>(wl_resource_get_user_data(offer));
        self->FWriters.emplace_back(&Compositor::write, self, fd);
    }

    // An offer with the owner's types, announced on a device of either kind.
    wl_resource* offer(wl_resource* device, bool primary, const QByteArrayList& types)
    {
        static const struct wl_data_offer_interface dataOffer {
            [](wl_client*, wl_resource*, uint32_t, const char*) {}, receive, destroyResource,
                [](wl_client*, wl_resource*) {}, [](wl_client*, wl_resource*, uint32_t, uint32_t) {}
        };
        static const struct zwp_primary_selection_offer_v1_interface primaryOffer {
            receive, destroyResource
        };
        wl_client* client = wl_resource_get_client(device);
        const int version = wl_resource_get_version(device);
        // Id 0 lets the server choose the id, as the offer is created by an event and not by a
        // client's request.
        wl_resource* made = wl_resource_create(
            client, primary ? &zwp_primary_selection_offer_v1_interface : &wl_data_offer_interface, version,
            0);
        wl_resource_set_implementation(made, primary ? static_cast<const void*>(&primaryOffer) : &dataOffer,
                                       this, offerDestroyed);
        // The protocol wants this order: the device introduces the offer, the offer lists its
        // types, and the caller then names it as the selection.
        primary ? zwp_primary_selection_device_v1_send_data_offer(device, made)
                : wl_data_device_send_data_offer(device, made);
        for (const QByteArray& type : types) {
            primary ? zwp_primary_selection_offer_v1_send_offer(made, type.constData())
                    : wl_data_offer_send_offer(made, type.constData());
        }
        return made;
    }

    void announce(wl_resource* device, const QByteArrayList& types)
    {
        // A null selection tells the client that the clipboard is empty, which is also the answer
        // when the owner holds the primary selection alone.
        const bool give = FOwner.selection && !FOwner.primaryOnly;
        wl_data_device_send_selection(device, give ? offer(device, false, types) : nullptr);
    }

    static void getDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        static const struct wl_data_device_interface impl {
            [](wl_client*, wl_resource*, wl_resource*, wl_resource*, wl_resource*, uint32_t) {},
                [](wl_client*, wl_resource*, wl_resource*, uint32_t) {}, destroyResource
        };
        auto* self = static_cast<Compositor*>(wl_resource_get_user_data(manager));
        wl_resource* device
            = wl_resource_create(client, &wl_data_device_interface, wl_resource_get_version(manager), id);
        wl_resource_set_implementation(device, &impl, self, nullptr);
        // Remembered so that reselect can reach it later; primary devices are not, so a
        // reselection concerns the clipboard alone.
        self->FDevices.push_back(device);
        // Sent at once, with no input focus to wait for.
        self->announce(device, self->FOwner.types);
    }

    static void getPrimaryDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        static const struct zwp_primary_selection_device_v1_interface impl {
            [](wl_client*, wl_resource*, wl_resource*, uint32_t) {}, destroyResource
        };
        auto* self = static_cast<Compositor*>(wl_resource_get_user_data(manager));
        wl_resource* device = wl_resource_create(client, &zwp_primary_selection_device_v1_interface,
                                                 wl_resource_get_version(manager), id);
        wl_resource_set_implementation(device, &impl, self, nullptr);
        const Owner& owner = self->FOwner;
        zwp_primary_selection_device_v1_send_selection(
            device, owner.selection && owner.primaryOnly ? self->offer(device, true, owner.types) : nullptr);
    }

    void write(int fd)
    {
        if (FOwner.writer == Writer::Whole) {
            // An empty text writes nothing, and the close below then gives the reader an immediate
            // end of file.
            if (::write(fd, FOwner.text.constData(), static_cast<std::size_t>(FOwner.text.size())) < 0)
                brokenPipe = true;
        } else if (FOwner.writer == Writer::Never) {
            // The descriptor stays open until the destructor sets FStop, so the reader sees
            // neither data nor an end.
            while (!FStop)
                std::this_thread::sleep_for(10ms);
        } else {
            // 65,540 bytes, more than the 65,536 a default Linux pipe holds, so a chunk cannot go
            // in whole before the reader takes some.
            const QByteArray chunk = QByteArray("1234567890").repeated(6554);
            while (!FStop && written < FloodBytes) {
                const ssize_t n = ::write(fd, chunk.constData(), static_cast<std::size_t>(chunk.size()));
                // A closed read end arrives here as an error, because initTestCase has SIGPIPE
                // ignored.
                if (n <= 0) {
                    brokenPipe = true;
                    break;
                }
                written += static_cast<std::size_t>(n);
            }
        }
        close(fd);
    }

    Owner FOwner;
    wl_display* FDisplay = wl_display_create();
    std::thread FThread;
    std::vector<std::thread> FWriters; // touched on the compositor's thread only, until joined
    std::vector<wl_resource*> FDevices;
    std::atomic<bool> FStop {false};
    std::atomic<bool> FReselect {false};
};

// The client side: a connection, as the toolkit's would be, with nothing of the toolkit on it.
struct Client {
    // Connects to the socket named by WAYLAND_DISPLAY, so startCompositor must come first. The
    // tests declare the client before the reader, which is thus destroyed while the connection is
    // still open.
    wl_display* display = wl_display_connect(nullptr);
    ~Client()
    {
        if (display)
            wl_display_disconnect(display);
    }
};

} // namespace

// Lets an outcome be a column of test data and be fetched from it.
Q_DECLARE_METATYPE(ClipboardText::Outcome)

class TestSeatReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime;
    std::unique_ptr<Compositor> compositor;
    int sockets = 0;

    void startCompositor(const Owner& owner)
    {
        compositor = std::make_unique<Compositor>(owner);
        // A fresh number for each compositor keeps its socket name apart from those of earlier
        // rows.
        const QByteArray name = "orlet-seat-" + QByteArray::number(++sockets);
        QVERIFY(compositor->start(name.constData()));
        qputenv("WAYLAND_DISPLAY", name);
    }

private slots:
    void initTestCase()
    {
        // Without this, writing to a pipe the reader has closed would end the whole test program.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // libwayland prefers an inherited connection in this variable to the named socket, so it
        // must not be set.
        qunsetenv("WAYLAND_SOCKET");
    }

    void readsTheSelection_data()
    {
        QTest::addColumn<QList<QByteArray>>("types");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("where"); // 0: the clipboard, 1: the primary selection, 2: primary, no global
        QTest::addColumn<bool>("primary");
        QTest::addColumn<ClipboardText::Outcome>("outcome");

        const auto Text = ClipboardText::Outcome::Text;
        const auto NoText = ClipboardText::Outcome::NoText;
        const QList<QByteArray> text {"TEXT", "text/plain;charset=utf-8"};
        QTest::newRow("clipboard") << text << QByteArray("-5") << true << 0 << false << Text;
        QTest::newRow("empty text") << text << QByteArray() << true << 0 << false << NoText;
        QTest::newRow("no text type")
            << QList<QByteArray> {"image/png"} << QByteArray("5") << true << 0 << false << NoText;
        QTest::newRow("no selection") << text << QByteArray("5") << false << 0 << false << NoText;
        QTest::newRow("primary") << text << QByteArray("-5") << true << 1 << true << Text;
        // The text is there, but in the other selection: the reader must not fall back from one to
        // the other.
        QTest::newRow("primary set, clipboard read")
            << text << QByteArray("-5") << true << 1 << false << NoText;
        QTest::newRow("no primary protocol") << text << QByteArray("-5") << true << 2 << true << NoText;
    }

    void readsTheSelection()
    {
        QFETCH(QList<QByteArray>, types);
        QFETCH(QByteArray, text);
        QFETCH(bool, selection);
        QFETCH(int, where);
        QFETCH(bool, primary);
        QFETCH(ClipboardText::Outcome, outcome);
        // 1 and 2 both put the text in the primary selection, and 2 also withholds the protocol's
        // global, so neither selection can be reached.
        Owner owner {types, Writer::Whole, text, selection, where != 0, where != 2};
        startCompositor(owner);
        Client client;
        QVERIFY(client.display);
        orlet::SeatReader reader(client.display);
        const ClipboardText read = reader.read(orlet::ClipboardReadBudget, primary);
        QCOMPARE(read.outcome, outcome);
        QCOMPARE(QByteArray::fromStdString(read.bytes),
                 outcome == ClipboardText::Outcome::Text ? text : QByteArray());
    }

    // Each read asks for the latest selection; the one it replaces is freed.
    void aNewerSelectionReplacesTheOld()
    {
        startCompositor({{"text/plain"}, Writer::Whole, "1"});
        Client client;
        orlet::SeatReader reader(client.display);
        QCOMPARE(reader.read(orlet::ClipboardReadBudget, false).bytes, std::string("1"));
        QVERIFY(reader.offersText(false));
        // The news of a selection is given once: the first call reports it and the next one does
        // not.
        QVERIFY(reader.dispatchPending().clipboard); // the first selection, met by the read
        QVERIFY(!reader.dispatchPending().clipboard);
        compositor->reselect("2");
        // Told once its events are in, which here a round trip of the client's own brings.
        bool told = false;
        // The compositor may act on the flag only after answering a round trip, so one may not be
        // enough. Each also wakes its loop.
        for (int tries = 0; tries < 100 && !told; ++tries) {
            wl_display_roundtrip(client.display);
            told = reader.dispatchPending().clipboard;
        }
        QVERIFY(told);
        QCOMPARE(reader.read(orlet::ClipboardReadBudget, false).bytes, std::string("2"));
        // The destroy request reaches the compositor's thread some time later, hence the retry.
        // The count stays at 1 because the second offer is still held.
        QTRY_COMPARE(compositor->offersDestroyed.load(), 1);
    }

    // The events of the connection's own queue are the toolkit's to run, never the reader's.
    void leavesTheDefaultQueueAlone()
    {
        startCompositor({{"text/plain"}, Writer::Whole, "1"});
        Client client;
        int globals = 0;
        static const wl_registry_listener counter {
            [](void* data, wl_registry*, uint32_t, const char*, uint32_t) { ++*static_cast<int*>(data); },
            [](void*, wl_registry*, uint32_t) {},
        };
        // This registry is on the default queue, so its events run only when that queue is
        // dispatched.
        wl_registry* registry = wl_display_get_registry(client.display);
        wl_registry_add_listener(registry, &counter, &globals);
        orlet::SeatReader reader(client.display);
        QCOMPARE(reader.read(orlet::ClipboardReadBudget, false).bytes, std::string("1"));
        // The read has taken events off the shared socket, yet none of this listener's may have
        // run.
        QCOMPARE(globals, 0);
        wl_display_roundtrip(client.display);
        // The seat, the data device manager and the primary selection manager.
        QCOMPARE(globals, 3); // they had come, and waited in that queue
        wl_registry_destroy(registry);
    }

    void anOwnerThatNeverWritesFailsAtTheDeadline()
    {
        startCompositor({{"text/plain"}, Writer::Never, {}});
        Client client;
        orlet::SeatReader reader(client.display);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(reader.read(orlet::ClipboardReadBudget, false).outcome, ClipboardText::Outcome::Failed);
        // The lower bound shows that the reader waited for the owner, the upper one that it gave
        // up in time.
        QVERIFY2(timer.elapsed() >= 400 && timer.elapsed() < 1500,
                 qPrintable(QString::number(timer.elapsed())));
    }

    void aHugeTextIsReadOnlyAsFarAsNeeded()
    {
        startCompositor({{"text/plain"}, Writer::Flood, {}});
        Client client;
        orlet::SeatReader reader(client.display);
        const ClipboardText read = reader.read(orlet::ClipboardReadBudget, false);
        QCOMPARE(read.outcome, ClipboardText::Outcome::Text);
        // A few digits out of 100 MB are enough, and more than 64 bytes would mean that it kept
        // reading.
        QVERIFY2(read.bytes.size() >= 10 && read.bytes.size() <= 64, read.bytes.c_str());
        // The writer learns of the closed pipe at its next write, which may come after read has
        // returned.
        QTRY_VERIFY2(compositor->brokenPipe, "the reader kept the pipe open");
        // 8,388,608 bytes leaves room for what the pipe took in before the close, far below the
        // 104,857,600 on offer.
        QVERIFY2(compositor->written < (8u << 20), qPrintable(QString::number(compositor->written)));
    }

    // Runs after each test and data row, when the test's local client and reader are already gone,
    // and ends any writer still waiting on FStop.
    void cleanup() { compositor.reset(); }
};

// Without a GUI application, Qt opens no Wayland connection of its own to the fake compositor.
QTEST_GUILESS_MAIN(TestSeatReader)
#include "tst_seatreader.moc"
