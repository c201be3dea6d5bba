// The keeper process on Wayland, against a fake compositor in this test that offers a chosen set
// of globals and plays the other clients: it asks the keeper's source for the text and replaces it.
#include "platform/wayland/ext-data-control-v1-server-protocol.h"
#include "platform/wayland/wlr-data-control-unstable-v1-server-protocol.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <wayland-server.h>

// Starts the real keeper binary with a text on its standard input and, in all tests but one,
// serves the other end of its Wayland connection from this process. The fake compositor has no
// thread: it makes progress only inside Compositor::runUntil, so waits on a connected keeper go
// through that call, with the awaited condition as a callback. The keeper's requests end up in
// Compositor::selection, and the tests then use that source to ask for the text through a pipe or
// to cancel it. startKeeper has to come before both, as it creates the compositor, the connection
// and the process.
extern char** environ;

namespace {

// Bits to be combined: Seat | WlrV2 | Ext is 1 + 8 + 2 = 11. WlrV1 and WlrV2 stand for the same
// global announced at version 1 or 2; with both bits set, startKeeper announces version 2.
enum Global { Seat = 1, Ext = 2, WlrV1 = 4, WlrV2 = 8 };

// One data source the client has created. The record outlives its Wayland object, so
// Compositor::selection can still be read after the client destroys the source.
struct Source {
    // Null once the object is gone (see sourceGone). request and cancel pass it on unchecked, so
    // they need a source that is still alive.
    wl_resource* resource;
    // "ext" or "zwlr". The two protocols have separate send functions, and request and cancel
    // choose between them by this name.
    QByteArray protocol;
    int version;
    // In the order the client offered them, which the test compares too.
    QList<QByteArray> mimeTypes;
};

struct Compositor;

// What differs between the two protocols once a manager is bound, so that createSource and
// getDevice can serve both. The request tables have unrelated types, hence the untyped pointers,
// which is also how libwayland takes them.
struct Protocol {
    QByteArray name;
    const wl_interface* source;
    const wl_interface* device;
    const void* sourceImpl;
    const void* deviceImpl;
};

// The user data of a manager global and of the manager objects bound from it: the C callbacks get
// a single pointer and need both the compositor and the protocol.
struct Binding {
    Compositor* compositor;
    const Protocol* protocol;
};

// A compositor with the globals asked for, serving one client: the keeper.
struct Compositor {
    wl_display* display = wl_display_create();
    // Held by pointer because libwayland keeps the address of each Source as user data, and a
    // growing vector would move plain elements. Entries stay until the compositor is destroyed.
    std::vector<std::unique_ptr<Source>> sources;
    // Points into sources and owns nothing. Null until a client sets a selection, and again if it
    // sets a null one.
    Source* selection = nullptr;
    std::vector<std::unique_ptr<Binding>> bindings;

    // Destroying the clients runs sourceGone for the sources they still have, which writes to the
    // Source records. That works here because members are destroyed after this body.
    // wl_display_destroy does not destroy clients itself, so they go first.
    ~Compositor()
    {
        wl_display_destroy_clients(display);
        wl_display_destroy(display);
    }

    // Runs the compositor until done() or timeout; false on timeout.
    bool runUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before any dispatch, so one that already holds returns true even
        // with a timeout of 0.
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            // Events sent by a test are only queued until this flush; without it the keeper would
            // never get a request for the text or a cancellation.
            wl_display_flush_clients(display);
            // Waits at most 10 ms, because the conditions tested here often depend on something
            // the event loop does not watch, such as a pipe or the end of a process.
            wl_event_loop_dispatch(wl_display_get_event_loop(display), 10);
        }
        // The dispatch that made the condition true may have queued replies, and there is no
        // further round to flush them.
        wl_display_flush_clients(display);
        return true;
    }
};

// A destructor request does not remove the object by itself; the server has to. For a source this
// also triggers sourceGone.
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

void offer(wl_client*, wl_resource* resource, const char* mime)
{
    // Makes a copy: the string belongs to the message and is gone after the handler returns.
    static_cast<Source*>(wl_resource_get_user_data(resource))->mimeTypes.append(mime);
}

void sourceGone(wl_resource* resource)
{
    static_cast<Source*>(wl_resource_get_user_data(resource))->resource = nullptr;
}

// Handles both set_selection and set_primary_selection, which have the same signature. The last
// call wins, whichever of the two it was.
void setSelection(wl_client*, wl_resource* device, wl_resource* source)
{
    auto* compositor = static_cast<Compositor*>(wl_resource_get_user_data(device));
    compositor->selection = source ? static_cast<Source*>(wl_resource_get_user_data(source)) : nullptr;
}

void createSource(wl_client* client, wl_resource* manager, uint32_t id)
{
    auto* binding = static_cast<Binding*>(wl_resource_get_user_data(manager));
    const int version = wl_resource_get_version(manager);
    wl_resource* resource = wl_resource_create(client, binding->protocol->source, version, id);
    // The reference is to an element of the vector and holds only until the next source is added,
    // so what libwayland keeps is the address of the Source itself.
    auto& source = binding->compositor->sources.emplace_back(
        new Source {resource, binding->protocol->name, version, {}});
    wl_resource_set_implementation(resource, binding->protocol->sourceImpl, source.get(), sourceGone);
}

// The seat argument is ignored, as there is at most one. The device sends no selection events,
// neither now nor after a selection is set.
void getDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
{
    auto* binding = static_cast<Binding*>(wl_resource_get_user_data(manager));
    wl_resource* resource
        = wl_resource_create(client, binding->protocol->device, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(resource, binding->protocol->deviceImpl, binding->compositor, nullptr);
}

// The handlers in these tables stand in the order of the requests in the protocol, since
// libwayland calls them by position.
const struct ext_data_control_source_v1_interface ExtSourceImpl {
    offer, destroyResource
};
const struct zwlr_data_control_source_v1_interface WlrSourceImpl {
    offer, destroyResource
};
const struct ext_data_control_device_v1_interface ExtDeviceImpl {
    setSelection, destroyResource, setSelection
};
const struct zwlr_data_control_device_v1_interface WlrDeviceImpl {
    setSelection, destroyResource, setSelection
};
const struct ext_data_control_manager_v1_interface ExtManagerImpl {
    createSource, getDevice, destroyResource
};
const struct zwlr_data_control_manager_v1_interface WlrManagerImpl {
    createSource, getDevice, destroyResource
};

// bindManager recognises the protocol by the address of this object, so bindings must point to it
// and not to a copy.
const Protocol ExtProtocol {"ext", &ext_data_control_source_v1_interface,
                            &ext_data_control_device_v1_interface, &ExtSourceImpl, &ExtDeviceImpl};
const Protocol WlrProtocol {"zwlr", &zwlr_data_control_source_v1_interface,
                            &zwlr_data_control_device_v1_interface, &WlrSourceImpl, &WlrDeviceImpl};

// Creates no object for the new id, which is enough as long as the client requests no pointer,
// keyboard or touch from the seat.
void noNewId(wl_client*, wl_resource*, uint32_t) { }
const struct wl_seat_interface SeatImpl {
    noNewId, noNewId, noNewId, destroyResource
};

// Announces no capabilities: the seat is there to be named when a data-control device is
// requested.
void bindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &SeatImpl, nullptr, nullptr);
}

void bindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    auto* binding = static_cast<Binding*>(data);
    const wl_interface* interface = binding->protocol == &ExtProtocol
        ? &ext_data_control_manager_v1_interface
        : &zwlr_data_control_manager_v1_interface;
    // The cast gives both branches a common type; the two tables are unrelated structs.
    const void* impl
        = binding->protocol == &ExtProtocol ? static_cast<const void*>(&ExtManagerImpl) : &WlrManagerImpl;
    wl_resource* resource = wl_resource_create(client, interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, impl, binding, nullptr);
}

void addManager(Compositor& compositor, const Protocol& protocol, const wl_interface* interface, int version)
{
    // The global keeps this address for as long as the display lives, and the compositor's
    // destructor ends the display before the bindings are freed.
    auto& binding = compositor.bindings.emplace_back(new Binding {&compositor, &protocol});
    wl_global_create(compositor.display, interface, version, binding.get(), bindManager);
}

// The real keeper binary, its standard input and output on pipes.
struct KeeperProcess {
    pid_t pid = -1;
    // Our end of the keeper's standard output, non-blocking so that answered can poll it.
    int ready = -1;
    // Negative while the keeper runs or has not been reaped, then its exit code, or 128 plus the
    // signal number: a keeper ended by SIGHUP (1) gives 129.
    int status = -1;
    QByteArray said;

    // Starts `keeper --wayland`; connection < 0 means no WAYLAND_SOCKET, with the given
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR instead.
    bool start(const QByteArray& text, int connection, const QByteArray& runtimeDir = {})
    {
        int in[2], out[2];
        // Close-on-exec keeps our ends out of the keeper. If it inherited the write end of its own
        // input, it would never see the end of the text.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<QByteArray> env;
        // The session's own Wayland variables are dropped, so the keeper cannot reach the desktop
        // the test runs on and take over its clipboard.
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            if (!entry.startsWith("WAYLAND_") && !entry.startsWith("XDG_RUNTIME_DIR="))
                env.push_back(entry);
        }
        // The descriptor number the socket gets in the child; libwayland's client side takes the
        // number from WAYLAND_SOCKET and uses it as an open connection.
        constexpr int ChildSocket = 10;
        if (connection >= 0) {
            env.push_back("WAYLAND_SOCKET=" + QByteArray::number(ChildSocket));
        } else {
            env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
            env.push_back("WAYLAND_DISPLAY=orlet-test-none");
        }
        // These pointers lead into the strings in env, so env must be complete by now and stay
        // unchanged until the spawn.
        std::vector<char*> envp;
        for (QByteArray& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child performs these in order. The socket comes last, so if a pipe end happens to
        // have number 10, it has been duplicated before it is overwritten.
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (connection >= 0)
            posix_spawn_file_actions_adddup2(&actions, connection, ChildSocket);
        char program[] = ORLET_KEEPER;
        char backend[] = "--wayland";
        char* argv[] = {program, backend, nullptr};
        const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With this copy left open, reading from the keeper would never reach the end of its
        // output.
        close(out[1]);
        ready = out[0];
        fcntl(ready, F_SETFL, O_NONBLOCK);
        // Blocks while the pipe is full: 300000 bytes do not fit a default pipe of 65536, so the
        // keeper has to read its input here, while the compositor is not being run.
        const bool written = write(in[1], text.constData(), static_cast<size_t>(text.size())) == text.size();
        // The end of input tells the keeper that the text is complete.
        close(in[1]);
        return spawned == 0 && written;
    }

    // True once the keeper has said something and closed its output, or ended.
    bool answered()
    {
        char c;
        ssize_t n;
        while ((n = read(ready, &c, 1)) == 1)
            said.append(c);
        // End of file counts even if nothing was said. If the pipe is merely empty, read gives -1
        // and the process state decides; a call made after the exit picks up output still in the
        // pipe.
        return n == 0 || exited();
    }

    // Polls without waiting. A child can be reaped once, so the result is kept in status and later
    // calls do not ask again.
    bool exited()
    {
        if (status < 0 && pid > 0) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid)
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        }
        return status >= 0;
    }

    ~KeeperProcess()
    {
        // exited comes first, as it reaps a keeper that has ended by itself; the signal then goes
        // only to one still running. SIGKILL cannot be ignored, so the wait after it ends.
        if (pid > 0 && !exited()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (ready >= 0)
            close(ready);
    }
};

// A reader's end of a transfer: collects what arrives until the keeper closes it.
struct Transfer {
    int fd = -1;
    QByteArray data;
    bool ended = false;

    // Meant as a runUntil condition: takes what is there and returns. An empty pipe gives -1 and
    // means wait; only 0, the writer's end closed, sets ended.
    bool collect()
    {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        ended = ended || n == 0;
        return ended;
    }
    ~Transfer()
    {
        // Closing before the end is how a test plays a reader that has gone away.
        if (fd >= 0)
            close(fd);
    }
};

// Asks the keeper's source for the text as another client's paste would.
void request(Source& source, const char* mime, Transfer& transfer)
{
    int fds[2];
    // Only our end is non-blocking: the keeper's end is blocking, as a reader's pipe usually is.
    QVERIFY(pipe2(fds, O_CLOEXEC) == 0);
    // The same thread reads this pipe and runs the compositor, so a blocking read would stop the
    // compositor.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    transfer.fd = fds[0];
    if (source.protocol == "ext")
        ext_data_control_source_v1_send_send(source.resource, mime, fds[1]);
    else
        zwlr_data_control_source_v1_send_send(source.resource, mime, fds[1]);
    // Left open, it would also keep the reader from ever seeing the end of the transfer.
    close(fds[1]); // the event carries its own copy
}

void cancel(Source& source)
{
    if (source.protocol == "ext")
        ext_data_control_source_v1_send_cancelled(source.resource);
    else
        zwlr_data_control_source_v1_send_cancelled(source.resource);
}

// What the keeper is expected to offer, in this order.
const QList<QByteArray> MimeTypes {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

} // namespace

class TestWaylandKeeper : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Compositor> compositor;
    std::unique_ptr<KeeperProcess> keeper;

    // A compositor with these globals and the keeper connected to it with text.
    void startKeeper(int globals, const QByteArray& text)
    {
        compositor = std::make_unique<Compositor>();
        if (globals & Seat)
            wl_global_create(compositor->display, &wl_seat_interface, 1, nullptr, bindSeat);
        if (globals & Ext)
            addManager(*compositor, ExtProtocol, &ext_data_control_manager_v1_interface, 1);
        if (globals & (WlrV1 | WlrV2))
            addManager(*compositor, WlrProtocol, &zwlr_data_control_manager_v1_interface,
                       globals & WlrV2 ? 2 : 1);
        int sockets[2];
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) == 0);
        // The client takes over sockets[0] and closes it when destroyed, so only the other end is
        // closed here.
        QVERIFY(wl_client_create(compositor->display, sockets[0]));
        keeper = std::make_unique<KeeperProcess>();
        QVERIFY(keeper->start(text, sockets[1]));
        // The keeper has its own copy. With ours open, the compositor would not notice the
        // connection closing when the keeper exits.
        close(sockets[1]);
        QVERIFY2(compositor->runUntil([this] { return keeper->answered(); }, 5000),
                 "the keeper said nothing");
    }

    // The text as the keeper sends it for one MIME type.
    QByteArray fetch(const char* mime)
    {
        Transfer transfer;
        request(*compositor->selection, mime, transfer);
        // A timeout returns a text no test uses, so the caller's comparison fails and shows the
        // reason.
        if (!compositor->runUntil([&] { return transfer.collect(); }, 5000))
            return "(the keeper did not close the transfer)";
        return transfer.data;
    }

private slots:
    void takesTheClipboardWhereDataControlIs_data()
    {
        QTest::addColumn<int>("globals");
        QTest::addColumn<QByteArray>("protocol"); // empty: the keeper must fail
        QTest::addColumn<int>("version");

        QTest::newRow("ext only") << (Seat | Ext) << QByteArray("ext") << 1;
        QTest::newRow("zwlr v2 only") << (Seat | WlrV2) << QByteArray("zwlr") << 2;
        QTest::newRow("zwlr v1 only") << (Seat | WlrV1) << QByteArray("zwlr") << 1;
        // With both protocols on offer the keeper has to choose ext.
        QTest::newRow("ext and zwlr") << (Seat | WlrV2 | Ext) << QByteArray("ext") << 1;
        // Converted because the column is int; the combined flags in the other rows are int
        // already.
        QTest::newRow("no data-control") << int(Seat) << QByteArray() << 0;
        QTest::newRow("no seat") << (Ext | WlrV2) << QByteArray() << 0;
    }

    void takesTheClipboardWhereDataControlIs()
    {
        QFETCH(int, globals);
        QFETCH(QByteArray, protocol);
        QFETCH(int, version);
        const QByteArray text = "-2147483648";
        startKeeper(globals, text);
        if (protocol.isEmpty()) {
            QVERIFY(compositor->runUntil([this] { return keeper->exited(); }, 5000));
            // Called after the exit to drain the pipe, so that the next comparison sees anything
            // the keeper did print.
            QVERIFY(keeper->answered());
            QCOMPARE(keeper->said, QByteArray());
            QCOMPARE(keeper->status, 1);
            QVERIFY(!compositor->selection);
            return;
        }
        QCOMPARE(keeper->said, QByteArray("k"));
        // The compositor does not dispatch between the "k" and these checks, so the keeper may say
        // it only once its offers and its selection have been handled.
        QVERIFY(compositor->selection);
        QCOMPARE(compositor->selection->protocol, protocol);
        QCOMPARE(compositor->selection->version, version);
        QCOMPARE(compositor->selection->mimeTypes, MimeTypes);
        QCOMPARE(fetch("text/plain;charset=utf-8"), text);
        QCOMPARE(fetch("STRING"), text);
        // Answering two readers must not end the keeper; losing the selection, below, must.
        QVERIFY(!keeper->exited());

        cancel(*compositor->selection);
        QVERIFY2(compositor->runUntil([this] { return keeper->exited(); }, 5000),
                 "still running after cancelled");
        QCOMPARE(keeper->status, 0);
    }

    void failsWithoutCompositor()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        KeeperProcess process;
        // The directory is empty, so there is no socket of the given name to connect to.
        QVERIFY(process.start("1", -1, QFile::encodeName(runtime.path())));
        QElapsedTimer timer;
        timer.start();
        while (!process.exited() && timer.elapsed() < 5000)
            QThread::msleep(10);
        QVERIFY(process.exited());
        QVERIFY(process.answered());
        QCOMPARE(process.said, QByteArray());
        QCOMPARE(process.status, 1);
    }

    // A pipe fuller than a pipe holds, never read, must neither stop the next reader nor keep
    // its own answer open for ever.
    void readerThatNeverReadsHoldsNobody()
    {
        const QByteArray text(300000, '7');
        startKeeper(Seat | Ext, text);
        QCOMPARE(keeper->said, QByteArray("k"));
        Transfer stuck;
        // Only queued here. It goes out with the request made by fetch and ahead of it, so the
        // keeper meets the stuck reader first.
        request(*compositor->selection, "text/plain;charset=utf-8", stuck);
        QCOMPARE(fetch("text/plain;charset=utf-8"), text);

        // Past the keeper's deadline for it, the stuck transfer holds what fitted, then ends.
        compositor->runUntil([] { return false; }, 4000);
        // The first read from this pipe. An earlier collect would have made room in it, and the
        // reader would no longer be stuck.
        QVERIFY(compositor->runUntil([&] { return stuck.collect(); }, 2000));
        // A default pipe holds 65536 of the 300000 bytes.
        QVERIFY2(stuck.data.size() < text.size(), "the stuck reader was waited for until it read");
        QVERIFY(text.startsWith(stuck.data));
        QCOMPARE(fetch("text/plain"), text);
        QVERIFY(!keeper->exited());
    }

    // The value must outlive whoever started the keeper: its terminal hanging up, a Ctrl+C meant
    // for it, a reader that has gone before its answer was written.
    void outlivesItsParentAndItsReaders()
    {
        const QByteArray text = "305419896";
        startKeeper(Seat | Ext, text);
        QCOMPARE(keeper->said, QByteArray("k"));
        // Both signals end a process by default. They are sent after the "k", when the keeper is
        // already holding the selection.
        QCOMPARE(kill(keeper->pid, SIGHUP), 0);
        QCOMPARE(kill(keeper->pid, SIGINT), 0);
        {
            // The event is still queued when this block closes the read end, so the keeper
            // receives a pipe without a reader, and writing to it raises SIGPIPE or fails with
            // EPIPE.
            Transfer gone;
            request(*compositor->selection, "text/plain", gone);
        } // closed before the keeper has the request
        QCOMPARE(fetch("text/plain;charset=utf-8"), text);
        QVERIFY(!keeper->exited());
    }

    void cleanup()
    {
        // The keeper is stopped while its compositor still exists. This also runs after a failed
        // test, so no keeper is left behind.
        keeper.reset();
        compositor.reset();
    }
};

QTEST_GUILESS_MAIN(TestWaylandKeeper)
#include "tst_waylandkeeper.moc"
