/*
 * Runs short JavaScript sources through ScriptRunner and checks what comes back: result text,
 * error wording, console lines, the effect of a deadline or a stop, and the prompt written for an
 * AI. A typical test hands a source to the fixture's run(), which turns the event loop until the
 * outcome callback fires, and compares outcomeText() with a literal. Tests that stop a run call
 * ScriptRunner::start() themselves and keep the Stop it returns. For runaway scripts the tests
 * also watch what stays behind, through a weak pointer to something the log receiver holds or
 * through /proc.
 */
#include "scripttest.h"

#include "model/messages.h"
#include "model/scriptapireference.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <optional>

#include <unistd.h>

using script::ScriptRunner;

class ScriptRunnerTest : public ScriptTest {};

TEST_F(ScriptRunnerTest, ResultsAndFailuresOfProcess)
{
    // Shared by the cases where process gives undefined or null, where toJSON gives undefined, and
    // where JSON has been deleted so that an object has no text form. These fail the run, while an
    // empty string counts as a result.
    const QString nothing = QStringLiteral("error: ") + L::scriptReturnedNothing(QStringLiteral("process"));
    struct Case {
        const char *what;
        QString library;
        QString source;
        QString expected;
    };
    const Case cases[] = {
        {"plain process", {}, "function process(input) { return input.toUpperCase(); }", "INPUT"},
        {"async process", {}, "async function process(input) { await null; return input + '!'; }", "input!"},
        {"number", {}, "function process() { return 42; }", "42"},
        {"boolean", {}, "function process() { return true; }", "true"},
        {"object as JSON indented by two spaces", {}, "function process() { return {a: 1, b: [true]}; }",
         "{\n  \"a\": 1,\n  \"b\": [\n    true\n  ]\n}"},
        {"empty string is a result", {}, "function process() { return ''; }", ""},
        {"ctx getters", {},
         "function process(input, ctx) { return [ctx.getApp(), ctx.getAppName(), ctx.getSource(), ctx.getPreset(),"
         " ctx.getHome()].join('|'); }",
         "org.gnome.TextEditor|Text Editor|ocr|Tidy|" + QDir::homePath()},
        {"library evaluated first", "function shout(s) { return s + '!'; }",
         "function process(input) { return shout(input); }", "input!"},
        {"no process", {}, "function other() { return 1; }",
         "error: " + L::scriptNoEntryPoint(QStringLiteral("process"))},
        {"no return statement", {}, "function process() { }", nothing},
        {"null from a promise", {}, "async function process() { return null; }", nothing},
        {"thrown string unchanged", {}, "function process() { throw 'Not recognized'; }", "error: Not recognized"},
        {"rejected promise", {}, "async function process() {\n  await null;\n  throw new Error('boom');\n}",
         "error: boom (line 3)"},
        {"rejected with undefined", {}, "function process() { return Promise.reject(undefined); }",
         "error: undefined"},
        {"syntax error", {}, "var a = 1;\nvar b = (;\n", "error: Unexpected token ';' (line 2)"},
        // A thrown object names any line it likes: only one that can be a line of the script is shown.
        {"line past 32 bits", {}, "function process() { throw {message: 'far', line: 4294967297}; }", "error: far"},
        {"line past 64 bits", {}, "function process() { throw {message: 'huge', line: 1e300}; }", "error: huge"},
        {"largest line", {}, "function process() { throw {message: 'last', line: 2147483647}; }",
         "error: last (line 2147483647)"},
        {"syntax error in the library", "\n\nlet = ;", "function process() { return 'x'; }",
         "error: Unexpected token ';' (line 3)"},
        {"uncaught fs failure", {}, "async function process() { return fs.read('~/missing.txt'); }",
         "error: ~/missing.txt: No such file or directory (line 1)"},
        {"timer callback throws", {},
         "function process() { setTimeout(() => { throw 'late'; }); return new Promise(() => {}); }",
         "error: late"},
        // Turning the result into text fails with its own error: never "[object Object]" or "".
        {"toJSON throws", {}, "function process() { return {toJSON() { throw 'no JSON'; }}; }", "error: no JSON"},
        {"toJSON gives nothing", {}, "function process() { return {toJSON() {}}; }", nothing},
        {"cyclic object", {}, "function process() { const o = {}; o.self = o; return o; }",
         "error: JSON.stringify cannot serialize cyclic structures."},
        {"no JSON global", {}, "function process() { const o = {a: 1}; delete globalThis.JSON; return o; }", nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A {} in the table is a null QString and means no library file, as opposed to an empty
        // one. The file stays on disk between cases, so it is removed or rewritten before each
        // run: the library with the syntax error would otherwise fail the fs case that follows it.
        if (c.library.isNull())
            QFile::remove(ScriptRunner::libraryPath());
        else
            writeFile(ScriptRunner::libraryPath(), c.library.toUtf8());
        EXPECT_EQ(outcomeText(run(c.source)), c.expected);
    }
}

TEST_F(ScriptRunnerTest, ErrorLinesFollowTheInterfaceLanguage)
{
    // Set before the run, since the line suffix is worded in the interface language. Later tests
    // of this fixture need no reset here, because SetUp() puts English back before each of them.
    Language::setResolved(Language::vietnamese);
    EXPECT_EQ(outcomeText(run("\nfunction process() {\n  throw new TypeError('hỏng');\n}")), "error: hỏng (dòng 3)");
    EXPECT_EQ(outcomeText(run("function process() { return Promise.reject(undefined); }")), "error: undefined");
}

TEST_F(ScriptRunnerTest, TimersCountIdsAndStopInsideTheirOwnCallback)
{
    // Ids are handed out from 1 by timeouts and intervals together: the first timeout gets 1, the
    // string form is not scheduled and gives 0, the interval gets 2, the timeout inside its
    // callback takes 3 unrecorded, and the last interval gets 4. The 30 ms pause before resolve(n)
    // would let a 1 ms interval that survived its own clearInterval count past 3. The 20 ms pause
    // does the same for the 5 ms interval, which clearTimeout has to cancel before 'never' is
    // pushed.
    const QString source = R"(async function process() {
  const order = [];
  const ids = [setTimeout(() => order.push('timer')), setTimeout('order.push("code")', 0)];
  order.push('sync');
  const ticks = await new Promise(resolve => {
    let n = 0;
    const id = setInterval(() => {
      n++;
      if (n === 3) { clearInterval(id); setTimeout(() => resolve(n), 30); }
    }, 1);
    ids.push(id);
  });
  const other = setInterval(() => order.push('never'), 5);
  clearTimeout(other);
  ids.push(other);
  await new Promise(resolve => setTimeout(resolve, 20));
  return [ids.join(','), order.join(','), ticks].join(' ');
})";
    EXPECT_EQ(outcomeText(run(source)), "1,0,2,4 sync,timer 3");
}

TEST_F(ScriptRunnerTest, NothingSurvivesFromOneRunToTheNext)
{
    // The blocking form, as the pipeline thread uses it.
    EXPECT_EQ(outcomeText(ScriptRunner::run("globalThis.leak = 1; var kept = 2; function process() { return 'set'; }",
                                            QStringLiteral("input"), env())),
              "set");
    // In JavaScript typeof gives 'undefined' for a name that does not exist instead of throwing,
    // so one string can report on both leftovers: leak was a property set on the global object,
    // kept a top-level var.
    EXPECT_EQ(outcomeText(run("function process() { return typeof leak + ' ' + typeof kept; }")),
              "undefined undefined");
}

TEST_F(ScriptRunnerTest, ConsoleLinesReachTheLogAndACappedCollector)
{
    script::ScriptLog log;
    const auto collect = [&log](const QString &line) { log.append(line); };
    EXPECT_EQ(outcomeText(run("function process() { console.log('word', 1, {a: 1}); console.warn('w');"
                              " console.error(); return 'done'; }",
                              {}, collect)),
              "done");
    // Arguments are joined by one space, and an object becomes text by plain string conversion,
    // not by the JSON used for a returned object. A call without arguments still gives a line, an
    // empty one.
    EXPECT_EQ(log.lines(), QStringList({"word 1 [object Object]", "w", ""}));
    EXPECT_TRUE(logLines().contains("Tavrenix: [script] word 1 [object Object]"));

    script::ScriptLog chatty;
    EXPECT_EQ(outcomeText(run("function process() { for (let i = 0; i < 1500; i++) console.log(i);"
                              " console.log('x'.repeat(10000)); return 'ok'; }",
                              {}, [&chatty](const QString &line) { chatty.append(line); })),
              "ok");
    const QStringList lines = chatty.lines();
    // The script logs 1501 lines; the collector keeps the first maxLines of them and closes with
    // one "…" entry. The size is asserted first because at() and last() need a list that is long
    // enough.
    ASSERT_EQ(lines.size(), script::ScriptLog::maxLines + 1);
    EXPECT_EQ(lines.at(999), "999");
    EXPECT_EQ(lines.last(), "…");

    script::ScriptLog wide;
    // 5000 characters exceed the limit, and what is stored is the limit plus one character.
    wide.append(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(wide.lines().constFirst().size(), script::ScriptLog::maxLineLength + 1);
}

TEST_F(ScriptRunnerTest, RunawayScriptsEndAtTheDeadline)
{
    struct Case {
        const char *what;
        QString source;
        bool threadEnds;
    };
    // The last case is one the engine cannot interrupt: its thread is abandoned, the caller still answered.
    const Case cases[] = {
        {"endless loop", "function process() { while (true) {} }", true},
        {"endless loop in a promise callback",
         "function process() { return Promise.resolve().then(() => { for (;;) {} }); }", true},
        {"timer beyond the deadline", "function process() { return new Promise(r => setTimeout(r, 40000)); }",
         true},
        {"endless chain of microtasks", "async function process() { for (;;) { await null; } }", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The run's thread holds the log receiver until it has released the engine and ended.
        auto held = std::make_shared<int>();
        // Watches the receiver's lifetime without prolonging it. Once the test drops its own
        // pointer below, the copies inside the receiver are the only owners left, so expired()
        // turns true when the run has let go of the receiver.
        const std::weak_ptr<int> released = held;
        // The message counts in whole seconds and names 1 for a deadline of 300 ms.
        EXPECT_EQ(outcomeText(run(c.source, {}, [held](const QString &) {}, 300ms)), "error: " + L::scriptTimedOut(1));
        held.reset();
        if (c.threadEnds) {
            EXPECT_TRUE(waitFor([&] { return released.expired(); }));
        }
    }
}

TEST_F(ScriptRunnerTest, AStoppedEndlessLoopGivesItsThreadBackLongBeforeItsDeadline)
{
    // The run's thread holds the log receiver until it has released the engine and ended.
    auto looping = std::make_shared<std::atomic<bool>>(false);
    const std::weak_ptr<std::atomic<bool>> released = looping;
    // Shared with the callback, so that an outcome arriving after a failed assertion has already
    // left the test still writes to live memory.
    auto outcome = std::make_shared<std::optional<Result<QString>>>();
    // start() returns at once and the run goes on by itself. The deadline of 120 s is far off, so
    // that it is the stop and not the timeout that ends the loop.
    const ScriptRunner::Stop stop = ScriptRunner::start(
        // It spins a while before it says so, so that the engine has already let it go on at least once.
        "function process() { const t = Date.now(); while (Date.now() - t < 500) {} console.log('looping'); "
        "while (true) {} }",
        {}, env(),
        [looping](const QString &) { *looping = true; }, [outcome](const Result<QString> &result) { *outcome = result; },
        120s);
    ASSERT_TRUE(waitFor([&] { return looping->load(); }));
    // The test's own reference has to go, or released could not expire.
    looping.reset();
    stop();
    // Read without waiting: the outcome must have been delivered by the time stop() returns.
    ASSERT_TRUE(outcome->has_value());
    // The first star reaches the optional, the second the Result, which is false for a failure.
    EXPECT_FALSE(**outcome);
    EXPECT_TRUE(waitFor([&] { return released.expired(); }));
}

TEST_F(ScriptRunnerTest, AIPromptCarriesTheShapeAndTheWholeAPI)
{
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        // Has to come before the prompt and the sections are built, since both are compared in the
        // language set here.
        Language::setResolved(language);
        const QString prompt = ScriptRunner::aiPrompt();
        const QList<ScriptAPISection> sections = L::scriptAPISections();
        ASSERT_FALSE(sections.isEmpty());
        EXPECT_TRUE(prompt.startsWith(Language::pick("Write me a script", "Viết cho tôi một script")));
        EXPECT_TRUE(prompt.contains(Language::pick("REQUIRED SHAPE:\n\nasync function process(input, ctx) {\n",
                                                   "KHUÔN BẮT BUỘC:\n\nasync function process(input, ctx) {\n")));
        // The sample function must be followed directly by the first section, with one empty line
        // between them.
        EXPECT_TRUE(prompt.contains("  return input;\n}\n\n## " + sections.first().title + "\n"));
        EXPECT_TRUE(prompt.contains("\n- fs.read(path) → string\n"));
        EXPECT_TRUE(prompt.contains("\n- fs.write(path, s)\n"));
        EXPECT_TRUE(prompt.endsWith(Language::pick("\n\nWHAT I WANT THE SCRIPT TO DO:\n(write your request here)",
                                                   "\n\nVIỆC TÔI MUỐN SCRIPT LÀM:\n(viết yêu cầu của bạn vào đây)")));
        int rows = 0;
        for (const ScriptAPISection &section : sections) {
            EXPECT_TRUE(prompt.contains("\n## " + section.title + "\n"));
            rows += int(section.rows.size());
        }
        // Each API row is one "- " line, so the count catches a row left out as well as one
        // written twice. It also means that no other text in the prompt may start a line with "-
        // ".
        EXPECT_EQ(prompt.count("\n- "), rows);
    }
}

namespace {

/// The third field of a /proc stat line: the state letter (R while running or waiting for a core).
char stateOf(const QByteArray &stat)
{
    // The second field is the program name in parentheses, which may itself hold spaces and
    // parentheses, so the search is for the last ')'. In "7 (my (x) app) S 3" it is the one after
    // app, and the state stands two characters further on. Text that is empty or too short gives
    // '?', which never equals 'R'.
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : '?';
}

/// The fourth field: the parent's pid.
qint64 parentOf(const QByteArray &stat)
{
    // From "7 (my (x) app) S 3" the part after the name is "S 3", whose item 1 is the parent, 3.
    // Without a ')' the answer is -1, which matches no pid.
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 ? -1 : stat.mid(end + 2).split(' ').value(1).toLongLong();
}

// A thread or process can end between the listing of its directory and this read; it then gives
// empty bytes, which the callers take as not running.
QByteArray readProc(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// True when nothing that runs scripts for this process uses a core: no thread of ours but the test's own, no
/// process of ours.
bool nothingLeftRunning()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    // The calling thread is running while it makes this check, so counting it would make the
    // answer false each time.
    const QString testThread = QString::number(gettid());
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task != testThread && stateOf(readProc(QStringLiteral("/proc/self/task/%1/stat").arg(task))) == 'R')
            return false;
    }
    // Covers direct children only, matched by their parent's pid. Entries of /proc without a
    // readable stat file give empty bytes and are passed over. The whole function is one snapshot,
    // which the tests repeat through waitFor() until it holds.
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.isEmpty() && QString::number(parentOf(stat)) == self && stateOf(stat) == 'R')
            return false;
    }
    return true;
}

} // namespace

TEST_F(ScriptRunnerTest, ARunTheEngineCannotStopGivesTheCoreBack)
{
    const QString source = QStringLiteral("async function process() { for (;;) { await null; } }");
    // The caller gets its answer at the deadline whether or not the engine has let go; that the
    // core is free again is a separate matter, awaited in the next step.
    EXPECT_EQ(outcomeText(run(source, {}, {}, 1s)), "error: " + L::scriptTimedOut(1));
    EXPECT_TRUE(waitFor(nothingLeftRunning)) << "the script still runs after its deadline";

    // Stopped by its caller (the preset editor's Cancel) once it runs.
    std::atomic<bool> looping = false;
    std::optional<Result<QString>> outcome;
    const ScriptRunner::Stop stop = ScriptRunner::start(
        "async function process() { console.log('looping'); for (;;) { await null; } }", {}, env(),
        [&looping](const QString &) { looping = true; }, [&outcome](const Result<QString> &result) { outcome = result; },
        120s);
    // Stopping before the first console line would test a run that has not yet entered its loop.
    ASSERT_TRUE(waitFor([&] { return looping.load(); }));
    stop();
    ASSERT_TRUE(outcome.has_value());
    // A stop has its own wording, so it can be told from a timeout.
    EXPECT_EQ(outcomeText(*outcome), "error: stopped");
    EXPECT_TRUE(waitFor(nothingLeftRunning)) << "the script still runs after it was stopped";

    // The next run is served as before.
    EXPECT_EQ(outcomeText(run("function process(input) { return input + '!'; }")), "input!");
}

TEST_F(ScriptRunnerTest, UnboundedAllocationFailsTheRunAndTheNextRunWorks)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's allocator cannot report its own exhaustion under the helper's limit";
#endif
    struct Case {
        const char *what;
        QString source;
    };
    // The engine throws for the first and gives up with its process for the second; either way the run
    // fails in words, and this process goes on. Filling the memory limit takes long on a loaded machine.
    const Case cases[] = {
        {"arrays of numbers", "function process() { const a = []; for (;;) a.push(new Array(100000).fill(1.5)); }"},
        {"small objects", "function process() { const a = []; for (;;) a.push({x: Math.random()}); }"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The long deadline leaves time to reach the memory limit; a timeout would fail the run
        // too, but without the word looked for below.
        const Result<QString> result = run(c.source, {}, {}, 300s);
        // The streamed value is evaluated only when the assertion fails, which is when the result
        // does hold one.
        ASSERT_FALSE(result) << result.value().toStdString();
        // Only the word is required, in either case, because the two ways of failing need not
        // share one text.
        EXPECT_TRUE(result.error().contains(QStringLiteral("memory"), Qt::CaseInsensitive))
            << result.error().toStdString();
        EXPECT_EQ(outcomeText(run("function process(input) { return input + '!'; }")), "input!");
    }
}
