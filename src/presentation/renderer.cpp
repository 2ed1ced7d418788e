/*
 * Turns a text into a complete HTML document on a worker thread. page() queues a job, and run()
 * takes the jobs in order: the Engine builds the body, shell() wraps it, and the result is posted
 * to the main thread. The Engine runs the JavaScript libraries in a context that stays on the
 * worker; when they are missing or fail, the escaped text takes their place. Highlighted code is
 * cut into lines by splitLines() and nested into collapsible blocks by Folder. The queue and the
 * stop flag are shared between the threads under m_mutex.
 */
#include "presentation/renderer.h"

#include "platform/log.h"
#include "script/javascriptcore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <memory>
#include <pthread.h>
#include <vector>

namespace presentation {
namespace {

// Also the file whose presence marks a scripts folder in defaultScriptsFolder().
const QString highlightFile = QStringLiteral("highlight.min.js");
const QString markedFile = QStringLiteral("marked.min.js");

// Defines highlight(text, lang) and markdown(text), and makes marked highlight fenced code the same way.
//
// It also makes marked's rules sticky. Every rule is anchored with "^" and tried on the rest of the text, but
// the regular expressions this engine cannot compile (counted groups, named groups, look-behind) run in its
// interpreter, which tries an anchored pattern at every position of the text before failing: each try costs
// the length of what is left, and a long document takes quadratic time. A sticky copy is tried at one
// position only, with the same result, because each rule is used from the start of the string it is given.
const char glueScript[] = R"JS(
(function () {
  // True when every top-level alternative of the pattern begins with "^".
  function anchored(source) {
    var depth = 0, inClass = false, atStart = true;
    for (var i = 0; i < source.length; i++) {
      var c = source[i];
      if (atStart) { if (c !== '^') return false; atStart = false; continue; }
      if (c === '\\') { i++; continue; }
      if (inClass) { if (c === ']') inClass = false; continue; }
      if (c === '[') inClass = true;
      else if (c === '(') depth++;
      else if (c === ')') depth--;
      else if (c === '|' && depth === 0) atStart = true;
    }
    return !atStart;
  }
  var exec = RegExp.prototype.exec;
  function sticky(rule) {
    if (/[gmy]/.test(rule.flags) || !anchored(rule.source)) return rule;
    var copy = new RegExp(rule.source, rule.flags + 'y');
    copy.exec = function (text) { this.lastIndex = 0; return exec.call(this, text); };
    return copy;
  }
  function stickyAll(table) {
    for (var key in table) {
      var value = table[key];
      if (value instanceof RegExp) table[key] = sticky(value);
      else if (value && typeof value === 'object') stickyAll(value);
    }
  }
  stickyAll(marked.Lexer.rules);
  stickyAll(new marked.Lexer().tokenizer.rules.other);
})();
function highlight(text, lang) {
  if (!hljs.getLanguage(lang)) lang = 'plaintext';
  return hljs.highlight(text, { language: lang, ignoreIllegals: true }).value;
}
marked.use({ renderer: { code(token) {
  const lang = (token.lang || '').split(/\s+/)[0];
  return '<pre><code class="hljs">' + highlight(token.text, lang) + '</code></pre>\n';
} } });
function markdown(text) { return marked.parse(text); }
)JS";

// The font stacks name the macOS faces first, then common Linux ones.
const char styleSheet[] = R"CSS(
:root{color-scheme:light dark;--ink:#14161A;--muted:#4B5260;--line:#DCE0E7;--raised:#FAFBFC;--ground:#F1F3F6;--accent:#3355FF;--select:#B9D4FF;--kw:#9B2393;--str:#C41A16;--num:#1C00CF;--com:#707F8C;--attr:#0F68A0;--type:#0B4F79;--meta:#815F03}
@media (prefers-color-scheme: dark){:root{--ink:#ECEEF2;--muted:#AAB1BE;--line:#2B3038;--raised:#232730;--ground:#131519;--accent:#8EA2FF;--select:#2C4BA0;--kw:#FF7AB2;--str:#FF8170;--num:#D0BF69;--com:#7F8C98;--attr:#41A1C0;--type:#6BDFFF;--meta:#CC9768}}
html{background:var(--raised);color:var(--ink)}
body{margin:0;padding:10px 12px;font:13px/1.55 -apple-system,system-ui,Cantarell,"Noto Sans","DejaVu Sans",sans-serif;overflow-wrap:anywhere}
::selection{background:var(--select)}
pre,code{font:12px/1.5 ui-monospace,"SF Mono",Menlo,"DejaVu Sans Mono","Noto Sans Mono","Liberation Mono",monospace}
pre{margin:0;white-space:pre-wrap}
.hljs-keyword,.hljs-literal,.hljs-built_in,.hljs-selector-tag,.hljs-doctag{color:var(--kw)}
.hljs-string,.hljs-regexp,.hljs-symbol,.hljs-template-variable,.hljs-addition{color:var(--str)}
.hljs-number{color:var(--num)}
.hljs-comment,.hljs-quote,.hljs-deletion{color:var(--com)}
.hljs-attr,.hljs-attribute,.hljs-property,.hljs-variable{color:var(--attr)}
.hljs-name,.hljs-tag,.hljs-section,.hljs-title,.hljs-type,.hljs-selector-class,.hljs-selector-id{color:var(--type)}
.hljs-meta,.hljs-bullet,.hljs-link{color:var(--meta)}
.hljs-emphasis{font-style:italic}
.hljs-strong{font-weight:600}
.fold{font:12px/1.5 ui-monospace,"SF Mono",Menlo,"DejaVu Sans Mono","Noto Sans Mono","Liberation Mono",monospace;white-space:pre-wrap;padding-left:14px}
.fold summary{display:block;list-style:none;position:relative;border-radius:3px}
.fold summary::-webkit-details-marker{display:none}
.fold summary:hover{background:var(--ground)}
.fold summary::before{content:"\25B8";position:absolute;left:-13px;color:var(--com)}
.fold details[open]>summary::before{content:"\25BE"}
.fold details:not([open])>summary::after{content:" \2026";color:var(--com)}
.markdown h1{font-size:1.6em}
.markdown h2{font-size:1.35em}
.markdown h3{font-size:1.15em}
.markdown h4,.markdown h5,.markdown h6{font-size:1em}
.markdown h1,.markdown h2,.markdown h3,.markdown h4{margin:1em 0 .4em;line-height:1.25}
.markdown p,.markdown ul,.markdown ol,.markdown blockquote,.markdown table,.markdown pre{margin:0 0 .8em}
.markdown body>:first-child{margin-top:0}
.markdown a{color:var(--accent)}
.markdown code{background:var(--ground);padding:1px 4px;border-radius:4px}
.markdown pre{background:var(--ground);padding:10px 12px;border-radius:8px;border:1px solid var(--line)}
.markdown pre code{background:none;padding:0}
.markdown blockquote{margin-left:0;padding-left:12px;border-left:3px solid var(--line);color:var(--muted)}
.markdown table{border-collapse:collapse}
.markdown th,.markdown td{border:1px solid var(--line);padding:4px 10px;text-align:left}
.markdown img{max-width:100%}
.markdown hr{border:0;border-top:1px solid var(--line)}
html.page{color-scheme:light;background:#fff;color:#000}
html.page body{font-size:14px}
)CSS";

// Finds attributes and styles that point to the network, in any letter case: src="//host/a.png"
// and href='HTTPS:...' match, while a data: image or a relative path does not. Plain links count
// as well, not just content that loads by itself. The search knows no HTML structure, so the word
// @import in ordinary prose matches too.
const QRegularExpression externalRef(QStringLiteral(
    R"((?i)\b(?:src|srcset|href|background|poster)\s*=\s*["']?\s*(?:https?:|//|mailto:)|url\(\s*["']?\s*(?:https?:|//)|@import)"));

// An empty line is blank, since the loop has nothing to reject.
bool isBlank(const QString &line)
{
    for (QChar c : line) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// Counts characters, not columns: a tab weighs the same as one space, so a tab followed by two
// spaces gives 3.
int indentation(const QString &line)
{
    int count = 0;
    while (count < line.size() && (line.at(count) == u' ' || line.at(count) == u'\t'))
        ++count;
    return count;
}

// Nests each block that a line opens in a <details> element: a line opens the lines after it that are blank
// or indented deeper (in TOML, a "[table]" line opens the lines up to the next one), less trailing blank lines.
// One pass over the lines, with the nearest closing line of each precomputed, so that deeply indented text
// costs no more than flat text.
class Folder {
public:
    // `display` and `raw` must have the same number of lines; folded() checks this first.
    // Structure is read from `raw`, because the display lines carry tags. `display` is kept by
    // reference and must outlive the Folder.
    Folder(const QStringList &display, const QStringList &raw, bool toml) : m_display(display)
    {
        const qsizetype count = raw.size();
        std::vector<int> indents(size_t(count), 0);
        std::vector<bool> blank(size_t(count), false);
        for (qsizetype i = 0; i < count; ++i) {
            blank[size_t(i)] = isBlank(raw.at(i));
            indents[size_t(i)] = indentation(raw.at(i));
        }
        // Where the block each line opens ends at the latest: the first later line that is not blank and is
        // indented no deeper (found with a stack of candidates), or for a TOML table the next table.
        m_blockLimit.assign(size_t(count), count);
        std::vector<qsizetype> candidates;
        qsizetype nextTable = count;
        // Runs backwards so that the lines after i are already known. For the lines "a:", "  b",
        // "" and "c" the limits become 3, 3, 3 and 4: "c" at index 3 closes the block of "a:" and
        // also that of "  b".
        for (qsizetype i = count - 1; i >= 0; --i) {
            if (blank[size_t(i)]) {
                // A blank line opens nothing, and since it is not pushed as a candidate it closes
                // nothing either.
                m_blockLimit[size_t(i)] = i + 1;
                continue;
            }
            // A deeper candidate can go for good: any earlier line it could close is closed sooner
            // by line i. Equal indentation stays, because such a line does end the block. An index
            // is pushed and popped at most once, which keeps the pass linear.
            while (!candidates.empty() && indents[size_t(candidates.back())] > indents[size_t(i)])
                candidates.pop_back();
            // Tests the very first character, so an indented "[" is handled by indentation like
            // other lines. For "[a]", "x = 1", "[b]" the first table gets limit 2, although "x =
            // 1" is not indented.
            if (toml && raw.at(i).startsWith(u'[')) {
                m_blockLimit[size_t(i)] = nextTable;
                nextTable = i;
            } else {
                m_blockLimit[size_t(i)] = candidates.empty() ? count : candidates.back();
            }
            candidates.push_back(i);
        }
        // One past the last line before each index that is not blank.
        m_contentEnd.assign(size_t(count + 1), 0);
        // Lets blockEnd() trim trailing blank lines in one lookup. For the lines "a", "" and "b"
        // the entries are 0, 1, 1, 3, so a block that ends at index 2 shrinks to 1. There is one
        // entry more than lines because a limit may equal the line count.
        for (qsizetype i = 0; i < count; ++i)
            m_contentEnd[size_t(i + 1)] = blank[size_t(i)] ? m_contentEnd[size_t(i)] : i + 1;
    }

    QString markup()
    {
        QString out;
        std::vector<qsizetype> limits{m_display.size()};
        qsizetype i = 0;
        for (;;) {
            // A loop, because several nested blocks can end at the same line. The size test keeps
            // the base entry on the stack, which the end check below reads.
            while (limits.size() > 1 && i >= limits.back()) {
                out += QLatin1String("</details>");
                limits.pop_back();
            }
            if (i >= limits.back())
                break;
            const qsizetype end = blockEnd(i, limits.back());
            // A div without content has no height, so an empty line is drawn as one space.
            const QString &line = m_display.at(i).isEmpty() ? space : m_display.at(i);
            if (end > i + 1) {
                ++blocks;
                out += QLatin1String("<details open><summary>") + line + QLatin1String("</summary>");
                // Moves on by a single line, so that the lines inside the new block can open
                // blocks of their own.
                limits.push_back(end);
                ++i;
            } else {
                out += QLatin1String("<div>") + line + QLatin1String("</div>");
                i = end;
            }
        }
        return out;
    }

    int blocks = 0;

private:
    // Capping at the enclosing limit keeps the elements properly nested. The lower bound i + 1
    // matters for blank lines, whose trimmed end can lie before them: without it markup() would
    // step backwards and never finish.
    qsizetype blockEnd(qsizetype i, qsizetype limit) const
    {
        const qsizetype end = std::min(m_blockLimit[size_t(i)], limit);
        return std::max(i + 1, m_contentEnd[size_t(end)]);
    }

    const QString space = QStringLiteral(" ");
    const QStringList &m_display;
    std::vector<qsizetype> m_blockLimit;
    std::vector<qsizetype> m_contentEnd;
};

// The class goes on the html element and selects rules of the style sheet, such as ".markdown h1"
// or "html.page body".
QString htmlClass(const RenderMode &mode)
{
    switch (mode.kind) {
    case RenderMode::Kind::markdown: return QStringLiteral("markdown");
    case RenderMode::Kind::html: return QStringLiteral("page");
    case RenderMode::Kind::code: return QStringLiteral("code");
    }
    return {};
}

} // namespace

/// The JavaScript side of the renderer; lives on the render thread, which alone touches the context.
class Renderer::Engine final {
public:
    explicit Engine(QString scriptsFolder) : m_scriptsFolder(std::move(scriptsFolder)) {}

    // Gives the inside of the body element. Html text passes through unchanged; markdown and code
    // go through the scripts and have a plain fallback, so a page appears even without them.
    QString body(const QString &text, const RenderMode &mode)
    {
        switch (mode.kind) {
        case RenderMode::Kind::html:
            return text;
        case RenderMode::Kind::markdown:
            if (auto html = call("markdown", {text}))
                return *html;
            return QStringLiteral("<pre>") + escaped(text) + QStringLiteral("</pre>");
        case RenderMode::Kind::code:
            break;
        }
        QString code = text;
        // Lines are cut at "\n" alone further on. A leftover "\r" would stay at the end of a line,
        // and isBlank() would take an otherwise empty line for content.
        code.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The escaped fallback has the same line breaks as the code, so it can still be folded,
        // just without colours.
        const QString highlighted = call("highlight", {code, mode.language}).value_or(escaped(code));
        if (mode.language != QLatin1String("plaintext")) {
            // None means that the line counts differ or that no line opens a block; the flat form
            // below is used then.
            if (auto markup = folded(highlighted, code, mode.language == QLatin1String("toml")))
                return QStringLiteral("<div class=\"hljs fold\">") + *markup + QStringLiteral("</div>");
        }
        return QStringLiteral("<pre><code class=\"hljs\">") + highlighted + QStringLiteral("</code></pre>");
    }

private:
    // Calls one of the global functions defined by the glue script, with at most two arguments.
    // Gives none when there is no context, the function is missing, it throws, or its result is
    // null, undefined or not convertible; the caller then uses its fallback.
    std::optional<QString> call(const char *name, std::initializer_list<QString> arguments)
    {
        jsc::Context *context = this->context();
        if (!context)
            return std::nullopt;
        const jsc::Completion function = context->property(nullptr, QString::fromLatin1(name));
        JSObjectRef callable = function.ok() && JSValueIsObject(context->get(), function.value)
            ? JSValueToObject(context->get(), function.value, nullptr)
            : nullptr;
        // Starts as the lookup's result, so that an exception from the lookup reaches the log
        // below when there is nothing to call.
        jsc::Completion result = function;
        if (callable) {
            // On the stack, where the collector sees them, until the call has them.
            std::array<JSValueRef, 2> values{};
            Q_ASSERT(arguments.size() <= values.size());
            size_t count = 0;
            for (const QString &argument : arguments)
                values[count++] = context->string(argument);
            result = context->call(callable, nullptr, count, values.data());
        }
        if (!callable || !result.ok()) {
            const QString description = result.exception ? context->toQString(result.exception)
                                                         : QStringLiteral("no result");
            platform::log(QStringLiteral("render ") + QString::fromLatin1(name) + QStringLiteral(" lỗi: ")
                          + description);
            return std::nullopt;
        }
        // JavaScript would turn these into the words "undefined" and "null", which would then be
        // shown as the page's text.
        if (JSValueIsUndefined(context->get(), result.value) || JSValueIsNull(context->get(), result.value))
            return std::nullopt;
        bool ok = false;
        const QString text = context->toQString(result.value, &ok);
        return ok ? std::optional(text) : std::nullopt;
    }

    // Loaded once; a context that failed to load stays absent, and every page uses the fallbacks.
    jsc::Context *context()
    {
        // The context is created by the first call and not by the constructor, because the
        // constructor runs on the thread that creates the Renderer. The flag is set before
        // loading, so a failure is logged once and not tried again for later pages.
        if (!m_loaded) {
            m_loaded = true;
            m_context = load();
        }
        return m_context.get();
    }

    // All or nothing: if one file cannot be read or one script fails, no context is returned, and
    // markdown and code both use their fallbacks.
    std::unique_ptr<jsc::Context> load() const
    {
        if (m_scriptsFolder.isEmpty())
            return nullptr;
        QStringList sources;
        for (const QString &name : {highlightFile, markedFile}) {
            QFile file(QDir(m_scriptsFolder).filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                platform::log(QStringLiteral("thiếu ") + name + QStringLiteral(", kết quả hiện dạng text trơn"));
                return nullptr;
            }
            sources << QString::fromUtf8(file.readAll());
        }
        sources << QString::fromUtf8(glueScript);
        auto context = std::make_unique<jsc::Context>();
        if (!context->isValid())
            return nullptr;
        // Must stay in the order of `sources`, as both lists are read with the same index. The
        // glue comes last because it uses `marked` as soon as it runs.
        const QStringList names = {highlightFile, markedFile, QStringLiteral("glue.js")};
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const jsc::Completion completion = context->evaluate(sources.at(i), names.at(i));
            if (!completion.ok()) {
                const QString description = completion.exception ? context->toQString(completion.exception)
                                                                 : QStringLiteral("stopped");
                platform::log(QStringLiteral("không nạp được highlight.js/marked: ") + description);
                return nullptr;
            }
        }
        return context;
    }

    const QString m_scriptsFolder;
    bool m_loaded = false;
    std::unique_ptr<jsc::Context> m_context;
};

// The first folder that holds the highlight file wins; the other script is not looked for here.
// The build tree's path is returned unchecked, so a missing file shows up when the scripts are
// loaded.
QString Renderer::defaultScriptsFolder()
{
    const QDir executableFolder(QCoreApplication::applicationDirPath());
    // Beside the executable, or in the installed folder's share/tavrenix, else the build tree's copy.
    for (const QString &folder : {executableFolder.path(), executableFolder.filePath(QStringLiteral("../share/tavrenix"))}) {
        if (QFileInfo::exists(QDir(folder).filePath(highlightFile)))
            return QDir::cleanPath(folder);
    }
    return QStringLiteral(TVX_RESOURCES_DIR);
}

// The thread starts while the object is still being constructed. Members are initialised in the
// order of their declaration, so what run() uses (the engine, the queue, the mutex, the condition
// and the stop flag) has to be declared before m_worker.
Renderer::Renderer(const QString &scriptsFolder)
    : m_engine(std::make_unique<Engine>(scriptsFolder)), m_worker(&Renderer::run, this)
{
}

// Waits for the job in progress; jobs still queued are discarded and their callbacks never run.
// Results already posted to the main thread may still arrive, which works because they hold copies
// and do not use the Renderer.
Renderer::~Renderer()
{
    {
        // Changed under the lock, so the worker cannot miss the wake-up between testing the flag
        // and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void Renderer::run()
{
    // Linux limits a thread name to 15 characters plus the terminator, which this one just fills;
    // a longer name would be rejected.
    pthread_setname_np(pthread_self(), "app.tavrenix.re");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // The condition is tested before sleeping and after waking, so a job queued before the
            // wait is seen and a spurious wake-up does no harm.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                break;
            // Taken out under the lock but run without it, so page() can queue more work during a
            // long render.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    // The context is released on the thread that used it.
    m_engine.reset();
}

// Returns at once; `done` runs later on the main thread, or not at all if `receiver` is gone by
// then. Requests are not merged or cancelled: each is rendered, and the caller has to ignore
// results it no longer wants.
void Renderer::page(const QString &text, const RenderMode &mode, bool external, QObject *receiver, Done done)
{
    QPointer<QObject> guard(receiver);
    // Capturing `this` is sound because the destructor joins the worker before the members go.
    // Text and mode are copied, so the caller's references may end right after the call.
    auto job = [this, text, mode, external, guard, done = std::move(done)] {
        const QString body = m_engine->body(text, mode);
        // In code mode a link is just displayed text and loads nothing, so it is not reported. The
        // body is searched before shell() adds the style sheet and the policy.
        const bool hasExternal = mode.kind != RenderMode::Kind::code && hasExternalReference(body);
        const QString document = shell(body, mode, external);
        // Through the application object, which outlives every receiver; the guard is read on the main thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, done, document, hasExternal] {
            if (guard)
                done(document, hasExternal);
        }, Qt::QueuedConnection);
    };
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

QString Renderer::shell(const QString &body, const RenderMode &mode, bool external)
{
    // Begins with a space because it is appended to source lists: "img-src data:" becomes "img-src
    // data: https: http:".
    const QString network = external ? QStringLiteral(" https: http:") : QString();
    // What has no directive of its own falls under default-src and is blocked, scripts included.
    // form-action and base-uri do not fall back to default-src, so they are named. Inline styles
    // must be allowed for the style element below to work.
    const QString policy = QStringLiteral("default-src 'none'; img-src data:") + network
        + QStringLiteral("; style-src 'unsafe-inline'") + network + QStringLiteral("; ")
        + QStringLiteral("font-src data:") + network + QStringLiteral("; form-action 'none'; base-uri 'none'");
    // The policy stands before the style and the body, because a policy in a meta element does not
    // cover content that precedes it. The body is inserted as it is, so plain text has to be
    // escaped beforehand.
    return QStringLiteral("<!DOCTYPE html><html class=\"") + htmlClass(mode)
        + QStringLiteral("\"><head><meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"")
        + policy + QStringLiteral("\">\n<style>") + QString::fromUtf8(styleSheet)
        + QStringLiteral("</style></head><body>") + body + QStringLiteral("</body></html>");
}

// Makes each line well formed by itself, so that it can be put into its own element. A span
// holding "a\nb" becomes two lines: at the break the open span is closed after "a" and opened
// again, with its class, before "b". Empty input gives one empty line, as QString::split() does in
// folded().
QStringList Renderer::splitLines(const QString &highlighted)
{
    QStringList lines;
    QStringList open;
    QString current;
    for (qsizetype i = 0; i < highlighted.size(); ++i) {
        const QChar c = highlighted.at(i);
        if (c == u'<') {
            // A "<" with no ">" after it is kept as an ordinary character.
            const qsizetype close = highlighted.indexOf(u'>', i);
            if (close >= 0) {
                const QString tag = highlighted.mid(i, close - i + 1);
                current += tag;
                if (tag.startsWith(QLatin1String("</"))) {
                    // A closing tag without an open one is still copied, but must not shrink the
                    // empty list.
                    if (!open.isEmpty())
                        open.removeLast();
                } else {
                    open << tag;
                }
                i = close;
                continue;
            }
        }
        if (c == u'\n') {
            // Closes with "</span>" whatever was opened, so the input may contain no elements but
            // spans, which is what highlight.js produces.
            current += QStringLiteral("</span>").repeated(open.size());
            lines << current;
            current = open.join(QString());
            continue;
        }
        current += c;
    }
    lines << current;
    return lines;
}

// Gives none when there is nothing to fold or when the lines cannot be paired: line i of the
// display must be line i of the raw code, or blocks would open at the wrong places.
std::optional<QString> Renderer::folded(const QString &highlighted, const QString &raw, bool toml)
{
    const QStringList display = splitLines(highlighted);
    const QStringList rawLines = raw.split(u'\n');
    if (display.size() != rawLines.size())
        return std::nullopt;
    Folder folder(display, rawLines, toml);
    const QString markup = folder.markup();
    // The count is filled in by markup(), so it can be read only after that call.
    if (folder.blocks == 0)
        return std::nullopt;
    return markup;
}

bool Renderer::hasExternalReference(const QString &body)
{
    return externalRef.match(body).hasMatch();
}

QString Renderer::escaped(const QString &text)
{
    QString out = text;
    // The ampersand has to come first. Otherwise "<" would turn into "&lt;" and then into
    // "&amp;lt;", and the reader would see the entity instead of the character. Quotes are left
    // alone, so the result fits between tags but not inside an attribute value.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

} // namespace presentation
