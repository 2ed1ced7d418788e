/*
 * Checks that one copy of the application runs at a time and that later launches pass their
 * request to it. The running copy holds a lock and listens on a local socket; a later launch sends
 * one line, "reopen" or "open" with a link, and acts on the answer: "ok" ends it well, "refused"
 * ends it with a failure, and "busy" or a lost connection makes it try again. The tests play
 * either side: a SingleInstance in this process meets child processes or raw sockets, and
 * StandInCopy gives real launches scripted answers. Both sides must see the same XDG_RUNTIME_DIR,
 * so the fixture sets it before either starts.
 */
#include "app/singleinstance.h"
#include "input/childprocess.h"
#include "settings/plan/gatewaysignin.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The result of a hand-over that found no running copy: the caller has become the running copy
// itself and now listens.
constexpr auto none = app::SingleInstance::HandOver::none;

// Gives each test a runtime directory of its own inside the temporary home, so that the tests do
// not meet a copy running on the desktop or one another's.
class SingleInstanceTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = path(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        // The mode mkpath() leaves depends on the umask; the XDG standard wants this directory
        // open to its owner alone.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Child processes get it too, since they are started with systemEnvironment(), which is
        // read after this point.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        TempHomeTest::TearDown();
    }

    /// A connection to the running copy that sends `bytes`.
    std::unique_ptr<QLocalSocket> send(const QByteArray &bytes)
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(app::SingleInstance::socketPath());
        EXPECT_TRUE(socket->waitForConnected(5000));
        socket->write(bytes);
        // Writes what the socket takes now, without waiting for an answer. The caller must keep
        // the returned pointer, because destroying the socket ends the connection.
        socket->flush();
        return socket;
    }

private:
    QByteArray m_savedRuntime;
};

/// Stands in for a running copy: holds the lock, listens on the socket and treats each connection in turn as
/// `treat` says.
class StandInCopy {
public:
    // `treat` gets the connection's number, counted from 0, so a test can answer the first tries
    // differently from a later one.
    explicit StandInCopy(std::function<void(QLocalSocket &, int connection)> treat) : m_treat(std::move(treat))
    {
        // flock() belongs to this open descriptor, so the lock lasts until the destructor closes
        // it. The launches under test are separate processes and find it taken.
        m_lock = ::open(QFile::encodeName(app::SingleInstance::lockPath()).constData(), O_RDWR | O_CREAT, 0600);
        EXPECT_EQ(::flock(m_lock, LOCK_EX | LOCK_NB), 0);
        // A socket file left by an earlier copy would make listen() fail. It is removed only after
        // the lock is taken.
        QLocalServer::removeServer(app::SingleInstance::socketPath());
        EXPECT_TRUE(m_server.listen(app::SingleInstance::socketPath()));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // sockets are children of the server and go with it.
            while (QLocalSocket *socket = m_server.nextPendingConnection())
                m_treat(*socket, m_connections++);
        });
    }
    ~StandInCopy() { ::close(m_lock); }

    int connections() const { return m_connections; }

private:
    // Declared before the server, so it is destroyed after it and outlives the connections that
    // use it.
    std::function<void(QLocalSocket &, int)> m_treat;
    QLocalServer m_server;
    int m_lock = -1;
    int m_connections = 0;
};

/// Waits, without reading it, until what the peer sent sits in the socket's receive queue.
void waitUntilQueued(QLocalSocket &socket)
{
    int queued = 0;
    const QDeadlineTimer deadline(10s);
    // FIONREAD reports the queued bytes without taking them. The thread sleeps instead of running
    // the event loop, because Qt would then read the line into its own buffer and nothing would be
    // left unread. The wait also ends on an error or after ten seconds, and the caller is not told
    // which.
    while (::ioctl(int(socket.socketDescriptor()), FIONREAD, &queued) == 0 && queued == 0 && !deadline.hasExpired())
        QThread::msleep(5);
}

/// Writes `word` and closes at once, leaving unread whatever the peer sent.
void answerAndClose(QLocalSocket &socket, const QByteArray &word)
{
    socket.write(word + '\n');
    socket.flush();
    // Closes without returning to the event loop, so a line that has arrived is never read. On
    // Linux, closing a local socket with unread data shows up at the peer as a connection reset,
    // not as a plain end.
    socket.abort();
}

// Repeated 20 times because the outcome is a race and a single round could pass by luck.
TEST_F(SingleInstanceTest, OfTwoCopiesStartedTogetherExactlyOneKeepsRunning)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // With --on-go the child says "ready" and waits for "go", so the time a process takes to
        // start does not decide who comes first.
        ChildProcess first(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {"--on-go"}, environment);
        ChildProcess second(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {"--on-go"}, environment);
        const auto said = [&](const QString &line) {
            return int(first.lines().count(line) + second.lines().count(line));
        };
        ASSERT_TRUE(waitFor([&] { return said("ready") == 2; }));
        first.process().write("go\n");
        second.process().write("go\n");
        // Waits for two outcomes of either kind. Two survivors or two hand-overs would also add up
        // to 2, which is why each is then checked to be 1.
        ASSERT_TRUE(waitFor([&] { return said("running") + said("handed over") == 2; }));
        EXPECT_EQ(said("running"), 1);
        EXPECT_EQ(said("handed over"), 1);
        ChildProcess &survivor = first.lines().contains("running") ? first : second;
        ChildProcess &loser = &survivor == &first ? second : first;
        ASSERT_TRUE(waitFor([&] { return loser.process().state() == QProcess::NotRunning; }));
        EXPECT_EQ(loser.process().exitCode(), 0);
        // The loser's hand-over reaches the survivor once.
        EXPECT_TRUE(waitFor([&] { return survivor.lines().contains("reopened"); }));
        EXPECT_EQ(survivor.process().state(), QProcess::Running);
    }
}

TEST_F(SingleInstanceTest, ALaterLaunchAsksTheRunningCopyToReopen)
{
    app::SingleInstance running;
    int reopened = 0;
    running.onReopen = [&] { ++reopened; };
    ASSERT_EQ(running.handOverToRunningCopy(), none);
    const QFileInfo socket(app::SingleInstance::socketPath());
    // The mask keeps the group's and others' read and write bits; none may be set, so only the
    // owner can connect.
    EXPECT_EQ(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                      | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    ChildProcess later(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {}, QProcessEnvironment::systemEnvironment());
    // The child waits for an answer from this process, so the wait has to keep the event loop here
    // running.
    ASSERT_TRUE(waitFor([&] { return later.process().state() == QProcess::NotRunning; }));
    EXPECT_TRUE(later.lines().contains("handed over"));
    EXPECT_TRUE(waitFor([&] { return reopened == 1; }));
}

TEST_F(SingleInstanceTest, ACopyThatEndedLeavesTheWayFree)
{
    {
        // Destroyed at the end of the block, which must release both the lock and the socket for
        // the copy after it.
        app::SingleInstance ended;
        ASSERT_EQ(ended.handOverToRunningCopy(), none);
    }
    app::SingleInstance next;
    EXPECT_EQ(next.handOverToRunningCopy(), none);
}

TEST_F(SingleInstanceTest, RepeatedReopenRequestsAreMerged)
{
    app::SingleInstance running;
    int reopened = 0;
    running.onReopen = [&] { ++reopened; };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    QByteArray many;
    // Two kinds of flood: 2000 lines of 7 bytes on one connection, and then 50 connections with
    // one line each, as many launches would make.
    for (int i = 0; i < 2000; ++i)
        many += "reopen\n";
    auto flood = send(many);
    std::vector<std::unique_ptr<QLocalSocket>> launches;
    for (int i = 0; i < 50; ++i)
        launches.push_back(send("reopen\n"));
    ASSERT_TRUE(waitFor([&] { return reopened >= 1; }));
    // Whatever arrives within the merge window is answered by at most one more call.
    QTest::qWait(1500);
    EXPECT_LE(reopened, 2);
}

TEST_F(SingleInstanceTest, AnythingButOneShortMessageIsDropped)
{
    app::SingleInstance running;
    int reopened = 0;
    running.onReopen = [&] { ++reopened; };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    // The line must match exactly: added words, capitals, a leading space, a carriage return or a
    // missing newline each spoil it. In the case with 300 bytes before a proper line, the bad
    // start must drop the connection, not be skipped up to the next line.
    const QByteArray cases[] = {"reopen now\n", "REOPEN\n", " reopen\n", "reopen\r\n", "open\n", QByteArray(100000, 'x'),
                                QByteArray(300, 'x') + "\nreopen\n", "reopen"};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(20).toStdString());
        auto peer = send(bytes);
        // The copy hangs up after at most about a second whatever the peer sends, or does not send.
        EXPECT_TRUE(waitFor([&] { return peer->state() == QLocalSocket::UnconnectedState; }, 10s));
    }
    // Checked after every peer was hung up on, so no connection is left that could still bring a
    // request.
    EXPECT_EQ(reopened, 0);

    auto endless = std::make_unique<QLocalSocket>();
    endless->connectToServer(app::SingleInstance::socketPath());
    ASSERT_TRUE(endless->waitForConnected(5000));
    const QByteArray chunk(64 * 1024, 'y');
    EXPECT_TRUE(waitFor([&] {
        // Adds a chunk only while less than one is waiting, so at most about 128 KiB pile up here
        // however slowly the other side reads. No newline is ever sent, so only a limit on the
        // copy's side can end this.
        if (endless->state() == QLocalSocket::ConnectedState && endless->bytesToWrite() < chunk.size())
            endless->write(chunk);
        return endless->state() == QLocalSocket::UnconnectedState;
    }, 10s));

    // After all the dropped peers a proper line still works, and the count goes from 0 to 1.
    auto proper = send("reopen\n");
    EXPECT_TRUE(waitFor([&] { return reopened == 1; }));
}

TEST_F(SingleInstanceTest, ALaterLaunchHandsItsLinkToTheRunningCopy)
{
    app::SingleInstance running;
    QStringList links;
    int reopened = 0;
    // Returning true means the link was taken, which the launch then reports as handed over.
    running.onOpen = [&](const QString &link) {
        links << link;
        return true;
    };
    running.onReopen = [&] { ++reopened; };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    const QString signIn = QStringLiteral("tavrenix://activate?token=t%2B1%20x&then=1");
    // The raw space and newline must be encoded on the way, since a bare newline would end the
    // message early. The first link is already encoded and must arrive unchanged, its %2B not
    // turned into %252B.
    const QString spaced = QStringLiteral("tavrenix://Activate?token=with space\n");
    for (const QString &link : {signIn, spaced}) {
        ChildProcess later(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {QStringLiteral("--link"), link},
                           QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(waitFor([&] { return later.process().state() == QProcess::NotRunning; }));
        EXPECT_TRUE(later.lines().contains("handed over"));
    }
    ASSERT_TRUE(waitFor([&] { return links.size() == 2; }));
    EXPECT_EQ(links[0], signIn);
    // Decoding happens here, not in transit: %2B becomes a plus, %20 a space, and the token ends
    // at the ampersand.
    EXPECT_EQ(settings::GatewaySignIn::tokenIn(links[0]), QStringLiteral("t+1 x"));
    // The host keeps its letter case on the way, so a look-alike is still not a sign-in link.
    EXPECT_EQ(links[1], QStringLiteral("tavrenix://Activate?token=with%20space%0A"));
    EXPECT_FALSE(settings::GatewaySignIn::tokenIn(links[1]));
    EXPECT_EQ(reopened, 0);
}

TEST_F(SingleInstanceTest, MalformedOrOversizedLinksAreDroppedAndTheCopyKeepsListening)
{
    app::SingleInstance running;
    QStringList links;
    running.onOpen = [&](const QString &link) {
        links << link;
        return true;
    };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    // In order: no link, an empty one, one without a scheme, a percent sign without hex digits,
    // one that is too long, a command in capitals, and a zero byte inside the line. The last is
    // built from a QByteArray because adding '\\0' to a plain literal would only move a pointer.
    const QByteArray cases[] = {"open\n", "open \n", "open no-scheme\n", "open tavrenix://activate?token=%zz\n",
                                "open " + QByteArray(5000, 'a') + "\n", "OPEN tavrenix://activate?token=t\n",
                                QByteArray("open tavrenix://activate?token=t") + '\0' + "x\n"};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        auto peer = send(bytes);
        EXPECT_TRUE(waitFor([&] { return peer->state() == QLocalSocket::UnconnectedState; }, 10s));
    }
    EXPECT_TRUE(links.isEmpty());

    auto proper = send("open tavrenix://activate?token=t\n");
    ASSERT_TRUE(waitFor([&] { return links.size() == 1; }));
    EXPECT_EQ(links.first(), QStringLiteral("tavrenix://activate?token=t"));
}

TEST_F(SingleInstanceTest, ALaunchWhoseLinkIsNotTakenSaysSoAndExitsWithAFailure)
{
    app::SingleInstance running;
    QStringList links;
    // The running copy takes only the links it can act on.
    const QString ignored = QStringLiteral("tavrenix://elsewhere?token=s3cret-token");
    running.onOpen = [&](const QString &link) {
        links << link;
        // Of the three links below, just this one gets as far as the callback; the other two are
        // refused before it, which the list at the end confirms.
        return link != ignored;
    };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    // Each refusal is logged, without the sign-in token the link carries.
    for (const QString &link : {QStringLiteral("tavrenix://activate?token=s3cret-token") + QString(5000, QLatin1Char('t')),
                                QStringLiteral("no-scheme"), ignored}) {
        SCOPED_TRACE(link.left(40).toStdString());
        ChildProcess later(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {QStringLiteral("--link"), link},
                           QProcessEnvironment::systemEnvironment());
        ASSERT_TRUE(waitFor([&] { return later.process().state() == QProcess::NotRunning; }, 30s));
        EXPECT_TRUE(later.lines().contains("not taken"));
        EXPECT_EQ(later.process().exitCode(), 1);
        // The child prints its log with this prefix, which keeps it apart from the outcome lines.
        const QStringList logged = later.lines().filter(QRegularExpression(QStringLiteral("^log: ")));
        EXPECT_FALSE(logged.isEmpty());
        // Looks for the start of the token, so a shortened token in the log would be found too.
        EXPECT_FALSE(logged.join(QLatin1Char('\n')).contains(QStringLiteral("s3cret"))) << logged.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(links, QStringList{ignored});
}

TEST_F(SingleInstanceTest, ALaunchDuringAFloodOfConnectionsIsTakenOnceThereIsRoom)
{
    app::SingleInstance running;
    QStringList links;
    running.onOpen = [&](const QString &link) {
        links << link;
        return true;
    };
    ASSERT_EQ(running.handOverToRunningCopy(), none);

    // Silent connections fill every place the copy keeps, and are topped up for a while after the launch.
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    // Drops the connections the copy has hung up on and opens silent ones until there are eight
    // again.
    const auto topUp = [&] {
        std::erase_if(flood, [](const auto &socket) { return socket->state() == QLocalSocket::UnconnectedState; });
        while (flood.size() < 8)
            flood.push_back(send(QByteArray()));
    };
    topUp();
    const QString link = QStringLiteral("tavrenix://activate?token=in-the-flood");
    ChildProcess later(QStringLiteral(TVX_SINGLE_INSTANCE_COPY), {QStringLiteral("--link"), link},
                       QProcessEnvironment::systemEnvironment());
    // The two seconds of flooding count from here, so a slow process start does not use them up
    // before the launch meets a full copy.
    ASSERT_TRUE(later.process().waitForStarted(30000));
    const QDeadlineTimer flooding(2s);
    // While the flood lasts, each freed place is filled again and the launch has to keep trying.
    // After that the silent connections run out, and it must get in within the 30 seconds.
    ASSERT_TRUE(waitFor([&] {
        if (!flooding.hasExpired())
            topUp();
        return later.process().state() == QProcess::NotRunning;
    }, 30s));
    EXPECT_TRUE(later.lines().contains("handed over")) << later.lines().join(' ').toStdString();
    EXPECT_EQ(later.process().exitCode(), 0);
    // One entry: however many tries the launch needed, the link was delivered once.
    EXPECT_EQ(links, QStringList{link});
}

TEST_F(SingleInstanceTest, ALaunchTriesAgainWhenTheRunningCopyHangsUpWithoutAWordAndStopsAtARefusal)
{
    // A "busy" answer the launch has not read yet is lost when its own line then meets the closed connection;
    // a busy main thread may let a connection run out its time before the line is read.
    const std::pair<const char *, std::function<void(QLocalSocket &)>> hangUps[] = {
        {"busy before the line came", [](QLocalSocket &socket) { answerAndClose(socket, "busy"); }},
        {"busy, line unread", [](QLocalSocket &socket) {
             // Makes sure the launch's line has arrived and lies unread before the close; the
             // first case closes without waiting for it.
             waitUntilQueued(socket);
             answerAndClose(socket, "busy");
         }},
        {"no word, line unread", [](QLocalSocket &socket) {
             waitUntilQueued(socket);
             socket.abort();
         }},
    };
    const auto launch = [] {
        auto later = std::make_unique<ChildProcess>(QStringLiteral(TVX_SINGLE_INSTANCE_COPY),
                                                    QStringList{QStringLiteral("--link"), QStringLiteral("x://y")},
                                                    QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(waitFor([&] { return later->process().state() == QProcess::NotRunning; }));
        return later;
    };
    for (const auto &[name, hangUp] : hangUps) {
        SCOPED_TRACE(name);
        StandInCopy copy([&](QLocalSocket &socket, int connection) {
            // Connections 0, 1 and 2 are hung up on and number 3 gets "ok", so a launch that tries
            // again each time and then stops makes exactly four.
            if (connection < 3)
                return hangUp(socket);
            waitUntilQueued(socket);
            answerAndClose(socket, "ok");
        });
        const auto later = launch();
        EXPECT_TRUE(later->lines().contains("handed over")) << later->lines().join(' ').toStdString();
        EXPECT_EQ(copy.connections(), 4);
    }

    // A refusal is a final answer: the launch fails with exit code 1 after a single connection,
    // where "busy" would have made it try again.
    StandInCopy refusing([](QLocalSocket &socket, int) {
        waitUntilQueued(socket);
        answerAndClose(socket, "refused");
    });
    const auto later = launch();
    EXPECT_TRUE(later->lines().contains("not taken"));
    EXPECT_EQ(later->process().exitCode(), 1);
    EXPECT_EQ(refusing.connections(), 1);
}

} // namespace
