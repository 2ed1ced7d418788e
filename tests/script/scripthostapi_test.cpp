/*
 * Checks what scripts can reach through the host (files, fetch, the console and the preset) and
 * the helper process that runs them. Scripts report through one returned string, often lines
 * joined together, so a single comparison covers many calls and caught errors. Local servers on
 * the test thread take the place of the network: one answers whole requests, the other cuts its
 * answer short. They need the event loop to turn while a script runs, which DrivenHelper sees to
 * between its reads.
 */
#include "scripttest.h"

#include "script/scriptfiles.h"
#include "script/scripthelper.h"
#include "script/scriptprotocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// One HTTP/1.1 request per connection on 127.0.0.1, answered by a handler.
class LoopbackHttpServer : public QObject {
public:
    // Headers are kept as a list, so order and repeated names survive for the checks.
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    using Handler = std::function<QByteArray(const Request &)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        // No port is given, so the system picks a free one and base() reads it back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<Request> &requests() const { return m_requests; }

    // Content-Length is counted from the body, so a client can tell a complete answer from a
    // cut-off one.
    static QByteArray response(int status, const QByteArray &contentType, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType
             + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    // Called for each batch of bytes. It gathers them per socket and returns until the blank line
    // and the announced body are in, then records the request, answers it and closes. A request is
    // therefore handled whole, however it was split on the way.
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        // Splitting at the newline leaves a carriage return on each line, which the trimming below
        // removes.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.constFirst().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With end at 100 and a 7-byte body, 111 bytes are needed; the 4 covers the blank-line
        // sequence itself.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // This ends the life of the buffer reference, so the body has to be copied out first.
        m_buffers.remove(socket);
        m_requests.append(request);
        socket->write(m_handler(request));
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

/// An existing file that no one may open for writing, root included: a read-only file for a normal user;
/// for root, who may write anything, the file of a running program ("text file busy").
class UnwritableFile {
public:
    explicit UnwritableFile(const QString &path)
    {
        if (geteuid() != 0) {
            writeFile(path, "keep me");
            QFile::setPermissions(path, QFile::ReadOwner);
            return;
        }
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_program.start(path, {QStringLiteral("600")});
        // The file refuses writers only while the program runs, so the start must be confirmed
        // before a test uses it.
        EXPECT_TRUE(m_program.waitForStarted());
    }
    ~UnwritableFile()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

private:
    QProcess m_program;
};

/// A script helper driven directly, over the socket that is its standard input and output, as the tray does.
/// The main thread's event loop keeps turning while it waits for answers, for loopback servers on it.
class DrivenHelper {
public:
    DrivenHelper()
    {
        int ends[2];
        // Both ends are close-on-exec but the copies made by dup2 are not, so the helper inherits
        // its end just as standard input and output. It must not hold the tray's end too, or
        // closing that end here would never reach it as end of input.
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        m_socket = ends[0];
        // Runs in the child after QProcess has set up its own channels, so these copies win.
        m_process.setChildProcessModifier([child = ends[1]] {
            dup2(child, STDIN_FILENO);
            dup2(child, STDOUT_FILENO);
        });
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(script::ScriptHelper::program(), {});
        // The child has its copies by now. Keeping this end open here would hide the helper's exit
        // from reads on the other end.
        close(ends[1]);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~DrivenHelper()
    {
        // Closing the input first lets the helper end by itself; killing is the last resort after
        // two minutes.
        closeInput();
        if (!m_process.waitForFinished(120000))
            m_process.kill();
    }

    /// The outcome of one run, once the helper has let go of it.
    Result<QString> run(const script::ScriptProtocol::Request &request)
    {
        if (!script::ScriptProtocol::write(m_socket, script::ScriptProtocol::run(request)))
            return Result<QString>::failure(QStringLiteral("driving the helper: not sent"));
        const QDeadlineTimer deadline(std::chrono::seconds(120));
        // The outcome arrives with done but is returned at ready, when the helper is free for the
        // next run. A ready without a done gives this failure.
        Result<QString> outcome = Result<QString>::failure(QStringLiteral("driving the helper: no outcome"));
        while (!deadline.hasExpired()) {
            bool waiting = false;
            // Short waits of 10 ms alternate with event processing; one long read would block the
            // loopback servers that the script is waiting for.
            const std::optional<QJsonObject> message =
                script::ScriptProtocol::read(m_socket, m_reader, std::chrono::milliseconds(10), &waiting);
            if (waiting) {
                QCoreApplication::processEvents();
                continue;
            }
            if (!message)
                return Result<QString>::failure(QStringLiteral("driving the helper: it ended"));
            const QString type = script::ScriptProtocol::typeOf(*message);
            if (type == QLatin1String("done"))
                outcome = script::ScriptProtocol::resultFrom(*message);
            else if (type == QLatin1String("ready"))
                return outcome;
        }
        return Result<QString>::failure(QStringLiteral("driving the helper: no answer"));
    }

    /// Closes the helper's input, as a tray that goes away does.
    void closeInput()
    {
        // Storing -1 turns a second call into a no-op, as when a test closes the input and the
        // destructor does so again; the old number may belong to another file by then.
        if (m_socket >= 0)
            close(std::exchange(m_socket, -1));
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    int m_socket = -1;
    platform::FramedJson::Reader m_reader;
};

} // namespace

class ScriptHostTest : public ScriptTest {};

TEST_F(ScriptHostTest, FilesUnderTheHome)
{
    for (const char *name : {"B", "a", ".hidden", "_x", "é", "😀", "\xef\xac\x80"})
        writeFile(path(QStringLiteral("notes/") + QString::fromUtf8(name)), "");
    writeFile(path("notes/bad.bin"), "ok \xff\xfe");
    // The successes are pushed first, then each failing call runs in its own try, so one error
    // does not hide the rest. Appending creates new.txt, yet writing does not create a folder.
    const QString source = R"(function process() {
  const out = [];
  fs.write('~/notes/a.txt', 'một');
  fs.append('~/notes/a.txt', ' + two');
  fs.append('~/notes/new.txt', 'fresh');
  out.push(fs.read('~/notes/a.txt'), fs.read('~/notes/new.txt'));
  out.push(fs.exists('~/notes'), fs.exists('~/notes/none'), fs.exists('~'));
  out.push(fs.list('~/notes').join(','));
  const attempts = [['missing', () => fs.read('~/missing.txt')], ['not UTF-8', () => fs.read('~/notes/bad.bin')],
                    ['no folder', () => fs.write('~/nowhere/x.txt', 'x')], ['not a folder', () => fs.list('~/notes/B')]];
  for (const [label, attempt] of attempts) {
    try { attempt(); out.push(label + ': no error'); } catch (e) { out.push(label + ': ' + e.message); }
  }
  return out.join('\n');
})";
    // Messages name the path as the script wrote it, with the tilde, followed by the reason.
    const QStringList expected = {
        "một + two", "fresh", "true", "false", "true",
        // Code point order: "B" before "a", U+FB00 before U+1F600 (UTF-16 order would swap those two).
        QString::fromUtf8(".hidden,B,_x,a,a.txt,bad.bin,new.txt,é,\xef\xac\x80,😀"),
        "missing: ~/missing.txt: No such file or directory",
        "not UTF-8: ~/notes/bad.bin: not valid UTF-8 text",
        "no folder: ~/nowhere/x.txt: No such file or directory",
        "not a folder: ~/notes/B: Not a directory",
    };
    EXPECT_EQ(outcomeText(run(source)), expected.join('\n'));
    EXPECT_EQ(readFile(path("notes/a.txt")), "một + two");
    EXPECT_FALSE(QFile::exists(path("nowhere")));
}

TEST_F(ScriptHostTest, ReadTakesOnlyRegularFilesUpToItsLimit)
{
    QDir(home()).mkpath("notes");
    writeFile(path("three-mib.txt"), QByteArray(3 * 1024 * 1024, 'a'));
    // Nobody ever writes to this pipe, so an ordinary blocking open for reading would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // Reached through a link, the device must be refused just as under its own name.
    ASSERT_TRUE(QFile::link("/dev/zero", path("zeros")));
    QFile big(path("big"));
    // Growing the file by resize sets its size without writing 32 MiB of data.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(script::files::maxReadBytes + 1));
    big.close();
    // A device gives bytes without end, a pipe none ever: neither is read, nor is a file past the limit.
    const QString source = R"(function process() {
  const out = [String(fs.read('~/three-mib.txt').length)];
  for (const p of ['/dev/zero', '~/zeros', '~/pipe', '~/notes', '~/big']) {
    try { fs.read(p); out.push(p + ': no error'); } catch (e) { out.push(e.message); }
  }
  return out.join('\n');
})";
    const QStringList expected = {
        "3145728",
        "/dev/zero: not a regular file",
        "~/zeros: not a regular file",
        "~/pipe: not a regular file",
        "~/notes: Is a directory",
        "~/big: larger than 32 MiB",
    };
    EXPECT_EQ(outcomeText(run(source)), expected.join('\n'));
}

TEST_F(ScriptHostTest, ReadStopsBetweenChunksOnceTheRunIsOver)
{
    writeFile(path("three-mib.txt"), QByteArray(3 * 1024 * 1024, 'a'));
    int asked = 0;
    // The first question gets a yes and the second a no, so reading stops after one chunk and
    // fails with the text given as the last argument.
    const Result<QString> stopped =
        script::files::read(path("three-mib.txt"), [&] { return ++asked < 2; }, QStringLiteral("over"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "over");
    EXPECT_EQ(asked, 2) << "asked before each chunk, and no chunk read after a no";
}

TEST_F(ScriptHostTest, AppendNeverReplacesAFileItCannotOpen)
{
    const UnwritableFile busy(path("busy"));
    const QByteArray before = readFile(path("busy"));
    const Result<QString> result =
        run("function process() { try { fs.append('~/busy', 'x'); return 'appended'; }"
            " catch (e) { return 'refused: ' + e.message; } }");
    // The reason after the path depends on which user runs the test, so only the start is
    // compared.
    EXPECT_TRUE(outcomeText(result).startsWith("refused: ~/busy: ")) << outcomeText(result).toStdString();
    EXPECT_EQ(readFile(path("busy")), before);
}

TEST_F(ScriptHostTest, FetchRefusesAResponsePastItsLimit)
{
    // One byte past the limit. The response must be rejected as a whole, not cut to fit.
    const QByteArray big(32 * 1024 * 1024 + 1, 'a');
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request &) {
        return LoopbackHttpServer::response(200, "text/plain", big);
    });
    const QString source = R"(async function process(base) {
  try { return 'resolved with ' + (await fetch(base)).text().length; } catch (e) { return e.message; }
})";
    EXPECT_EQ(outcomeText(run(source, server.base())), "fetch: the response is larger than 32 MiB");
}

TEST_F(ScriptHostTest, FetchAgainstALoopbackServer)
{
    // Paths other than the three fixed ones echo method, content types and body, so the script can
    // see what was sent.
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
        if (request.path == "/json")
            return LoopbackHttpServer::response(200, "application/json", R"({"a": 1})");
        if (request.path == "/missing")
            return LoopbackHttpServer::response(404, "text/plain", "not here");
        if (request.path == "/latin1")
            return LoopbackHttpServer::response(200, "text/plain", "caf\xe9");
        // Collecting every match would show a doubled header as two values joined by a comma.
        QByteArrayList contentTypes;
        for (const auto &[name, value] : request.headers) {
            if (name.compare("content-type", Qt::CaseInsensitive) == 0)
                contentTypes.append(value);
        }
        return LoopbackHttpServer::response(200, "text/plain",
                                            request.method + "|" + contentTypes.join(',') + "|" + request.body);
    });
    // Listening and closing again yields a port that was free a moment ago, where a connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    // The five bad calls are not awaited, so 'threw' means that fetch threw at once; a rejected
    // promise would count as 'sent'. The raw literal passes the backslash escapes on to
    // JavaScript, where they become real control characters.
    const QString source = R"(async function process(input) {
  const {base, refusedURL} = JSON.parse(input);
  const found = await fetch(base + '/json');
  const missing = await fetch(base + '/missing');
  let bad = '';
  try { missing.json(); } catch (e) { bad = e.name; }
  const echo = async (opts) => (await fetch(base + '/echo', opts)).text();
  const thrown = [];
  for (const attempt of [() => fetch('::nope'),
                         () => fetch(base + '/json', {headers: {'X-A': '1\r\nX-B: 2'}}),
                         () => fetch(base + '/json', {headers: {'X\nB': '1'}}),
                         () => fetch(base + '/json', {headers: {'X-A': 'a\0b'}}),
                         () => fetch(base + '/json', {method: 'GET / HTTP/1.1\r\nX: y'})]) {
    try { attempt(); thrown.push('sent'); } catch (e) { thrown.push(e.message.startsWith('fetch: ') ? 'threw' : e.message); }
  }
  let refused = '';
  try { await fetch(refusedURL); } catch (e) { refused = e instanceof Error ? 'rejected' : 'odd'; }
  return [found.status, found.ok, found.json().a, found.headers['Content-Type'],
          missing.status, missing.ok, missing.text(), bad,
          await echo({method: 'post', body: {x: 1}}),
          await echo({method: 'PUT', headers: {'content-type': 'text/plain'}, body: {x: 1}}),
          await echo({method: 'POST', body: 'plain'}),
          (await fetch(base + '/latin1')).text() === '' ? 'empty' : 'decoded',
          thrown.join(','), refused].join('\n');
})";
    const QJsonObject input{{"base", server.base()},
                            {"refusedURL", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)}};
    // The method is upper-cased. An object body is sent as JSON with a JSON content type unless
    // the script named its own, and a string body gets none. The Latin-1 byte is not valid UTF-8,
    // so text() gives an empty string.
    const QStringList expected = {
        "200", "true", "1", "application/json",
        "404", "false", "not here", "SyntaxError",
        "POST|application/json|{\"x\":1}",
        "PUT|text/plain|{\"x\":1}",
        "POST||plain",
        "empty",
        "threw,threw,threw,threw,threw",
        "rejected",
    };
    EXPECT_EQ(outcomeText(run(source, QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)))),
              expected.join('\n'));
    // Nothing of the refused requests went out.
    EXPECT_EQ(server.requests().size(), 6);
}

namespace {

/// Answers every request with `head` and then either closes the connection or keeps it open, silent.
class CutOffHttpServer : public QObject {
public:
    CutOffHttpServer(QByteArray head, bool close) : m_head(std::move(head)), m_close(close)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Owned by this server, because the stalling variant never closes its sockets
                // itself.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write(m_head);
                    socket->flush();
                    if (m_close)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_head;
    bool m_close;
};

} // namespace

TEST_F(ScriptHostTest, FetchCutOffAfterTheStatusLineRejects)
{
    // A hundred bytes are promised and nine sent, so the answer is recognisably incomplete
    // although its status is 200.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nthe start";
    CutOffHttpServer dropping(head, true);
    CutOffHttpServer stalling(head, false);
    const QString source = R"(async function process(input) {
  const outcomes = [];
  for (const url of input.split(' ')) {
    try {
      const res = await fetch(url);
      outcomes.push('resolved ' + res.ok + ' ' + res.text());
    } catch (e) {
      outcomes.push((e instanceof Error ? 'Error: ' : 'thrown: ') + e.message);
    }
  }
  return outcomes.join('\n');
})";
    // The last argument, 300 ms, limits the silence between arrivals, while the run as a whole
    // keeps its usual limit; the message checked below shows it as 0.3 s.
    const Result<QString> result =
        run(source, dropping.url() + QLatin1Char(' ') + stalling.url(), {}, script::ScriptRunner::timeLimit, 300ms);
    ASSERT_TRUE(result) << result.error().toStdString();
    const QStringList outcomes = result.value().split('\n');
    ASSERT_EQ(outcomes.size(), 2) << result.value().toStdString();
    EXPECT_TRUE(outcomes[0].startsWith(QLatin1String("Error: "))) << outcomes[0].toStdString();
    EXPECT_EQ(outcomes[1], QStringLiteral("Error: fetch: timed out — nothing arrived for 0.3 s"));
}

TEST_F(ScriptHostTest, HostFunctionsAreRealFunctions)
{
    // A host object that can merely be called could pass the typeof check yet lack call, apply and
    // bind, which come from Function.prototype.
    const QString source = R"(function process(input, ctx) {
  const get = ctx.getPreset;
  return [get instanceof Function, typeof fetch, Object.getPrototypeOf(fs.exists) === Function.prototype,
          get.call(ctx), get.apply(ctx, []), get.bind(ctx)(), console.log.call(console, 'x') === undefined].join(',');
})";
    EXPECT_EQ(outcomeText(run(source)), QStringLiteral("true,function,true,Tidy,Tidy,Tidy,true"));
}

TEST(ScriptFilesTest, TildeNamesTheHomeOfTheCurrentOrAnyUser)
{
    const passwd *root = getpwnam("root");
    ASSERT_TRUE(root);
    // Copied at once, as getpwnam may reuse its storage on the next call.
    const QString rootHome = QFile::decodeName(root->pw_dir);
    struct Case { QString path; QString expanded; };
    // The tilde counts at the start of a path only, and an unknown user leaves the path as it was.
    const Case cases[] = {
        {"~", QDir::homePath()},
        {"~/notes/a.txt", QDir::homePath() + "/notes/a.txt"},
        {"~root", rootHome},
        {"~root/notes/a.txt", rootHome + "/notes/a.txt"},
        {"~no-such-user-here/a.txt", "~no-such-user-here/a.txt"},
        {"/tmp/~root", "/tmp/~root"},
        {"notes/~", "notes/~"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(script::files::expandTilde(c.path), c.expanded) << c.path.toStdString();
}

TEST_F(ScriptHostTest, AHelperEndsCleanlyWhenTheTrayGoesAfterItsRuns)
{
    // Between runs a helper ends as any program does once its input closes; in a checked build anything its
    // runs left allocated then turns its exit status into a failure.
    const QByteArray big(32 * 1024 * 1024 + 1, 'a');
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request &request) {
        return LoopbackHttpServer::response(200, "text/plain", request.path == "/big" ? big : QByteArray("small"));
    });
    struct Case {
        const char *what;
        QString source;
        QString outcome;
    };
    // The cases use different things that a run has to release: timers, a finished and a refused
    // response, file contents and a thrown error.
    const Case cases[] = {
        {"a plain result", "function process(input) { return input.length > 0 ? 'plain' : ''; }", "plain"},
        {"timers", R"(async function process() {
  await new Promise(resolve => setTimeout(resolve, 1));
  const id = setInterval(() => {}, 5);
  clearInterval(id);
  return 'timers';
})",
         "timers"},
        {"fetches", R"(async function process(base) {
  const small = await (await fetch(base + '/small')).text();
  try { await fetch(base + '/big'); return 'no limit'; } catch (e) { return small + ', ' + e.message; }
})",
         "small, fetch: the response is larger than 32 MiB"},
        {"files and the console", R"(function process(input, ctx) {
  fs.write('~/note.txt', ctx.getPreset());
  console.log(fs.read('~/note.txt'));
  return fs.list('~').includes('note.txt') ? 'files' : 'no file';
})",
         "files"},
        {"a thrown error", "function process() { throw new Error('thrown'); }", "error: thrown (line 1)"},
    };
    // One helper takes all the runs in turn, so anything a run leaves behind is still there when
    // it exits.
    DrivenHelper helper;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcomeText(helper.run(
                      {c.source, server.base(), env(), home(), path("lib.js"), Language::english, 60s, 60s, 30s})),
                  c.outcome);
    }
    helper.closeInput();
    ASSERT_TRUE(helper.process().waitForFinished(120000));
    // Death by a signal would show here, a failure reported by the helper itself in the exit code.
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.process().exitCode(), 0);
}
