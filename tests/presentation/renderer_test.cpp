/*
 * Checks the HTML that Renderer produces from Markdown, HTML and code, without showing it in a
 * browser. Most tests go through render(), which waits for the asynchronous result and returns it
 * as a Page, whose helpers cut out the body or reduce it to its fold structure. Tables of cases
 * cover folding and the detection of external references, while the static functions for
 * splitting, folding and the page shell are called directly. Folding is also compared with a
 * second, simpler implementation on generated input. The tests share one renderer, except for the
 * fallback test, which builds its own on an incomplete resources folder.
 */
#include "presentation/renderer.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace presentation;

namespace {

// What one rendering delivered: the whole document and whether external references were found in
// it.
struct Page {
    QString document;
    bool hasExternal = false;

    QString body() const
    {
        // The 6 is the length of "<body>". The end is searched from the back, so a "</body>"
        // inside the content does not cut it short.
        const qsizetype start = document.indexOf(QStringLiteral("<body>")) + 6;
        return document.mid(start, document.lastIndexOf(QStringLiteral("</body>")) - start);
    }
    /// The body without highlight.js's spans and with its entities decoded, to compare structure.
    QString structure() const
    {
        QString text = body();
        // Takes out opening and closing spans alike. Only the two quote entities are decoded
        // afterwards, so expected values still spell "<" as "&lt;".
        text.remove(QRegularExpression(QStringLiteral("</?span[^>]*>")));
        return text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
    }
};

// Turns the callback interface into a plain return value. When no answer comes in time, the
// failure is recorded and an empty Page is returned, so the caller's own checks fail too instead
// of reading an empty optional.
Page render(Renderer &renderer, const QString &text, const RenderMode &mode, bool external = false)
{
    QObject receiver;
    std::optional<Page> page;
    renderer.page(text, mode, external, &receiver, [&](const QString &document, bool hasExternal) {
        page = Page{document, hasExternal};
    });
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return a Page.
    EXPECT_TRUE(waitFor([&] { return page.has_value(); }));
    return page.value_or(Page{});
}

// Built on the first call and then shared, so state left by one document is also put to the test
// by the next.
Renderer &bundled()
{
    static Renderer renderer(QStringLiteral(TVX_RESOURCES_DIR));
    return renderer;
}

struct CodeCase {
    const char *name;
    QString text;
    QString language;
    QString expected;
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const CodeCase &c, std::ostream *os) { *os << c.name; }

class RendererCodeTest : public ::testing::TestWithParam<CodeCase> {};

// Compares structure() and not the body, so the expected values stay free of highlighting spans.
TEST_P(RendererCodeTest, FoldsBlocksByIndentation)
{
    const Page page = render(bundled(), GetParam().text, RenderMode::code(GetParam().language));
    EXPECT_EQ(page.structure(), GetParam().expected);
    EXPECT_FALSE(page.hasExternal);
}

const QString json = QStringLiteral("{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": \"x\"\n}");
// "{" folds the lines indented deeper than 0 and ends at "}". Inside it, the line with "a" has
// indent 2 and folds the two numbers at indent 4, while "  ]," is back at 2 and so becomes a
// sibling. A closing bracket thus stands after its block, not in it.
const QString foldedJson = QStringLiteral(
    "<div class=\"hljs fold\"><details open><summary>{</summary>"
    "<details open><summary>  \"a\": [</summary><div>    1,</div><div>    2</div></details>"
    "<div>  ],</div><div>  \"b\": \"x\"</div></details><div>}</div></div>");

// Input in which nothing folds comes out as one `pre` block, as the single-line case shows. Blank
// lines inside a block stay there, but those at its end move out behind it, as in the TOML and
// YAML cases. Windows line endings must give the same result as plain line feeds.
INSTANTIATE_TEST_SUITE_P(Table, RendererCodeTest, ::testing::Values(
    CodeCase{"json_nested", json, QStringLiteral("json"), foldedJson},
    CodeCase{"windows_line_endings", QString(json).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
             QStringLiteral("json"), foldedJson},
    CodeCase{"single_line_json", QStringLiteral("{\"a\": 1}"), QStringLiteral("json"),
             QStringLiteral("<pre><code class=\"hljs\">{\"a\": 1}</code></pre>")},
    CodeCase{"toml_tables", QStringLiteral("title = \"t\"\n[a]\nx = 1\n\n[b]\ny = 2"), QStringLiteral("toml"),
             QStringLiteral("<div class=\"hljs fold\"><div>title = \"t\"</div>"
                            "<details open><summary>[a]</summary><div>x = 1</div></details><div> </div>"
                            "<details open><summary>[b]</summary><div>y = 2</div></details></div>")},
    CodeCase{"yaml_item_with_blank_lines", QStringLiteral("- name: a\n  x: 1\n\n  y: 2\n\n- b"), QStringLiteral("yaml"),
             QStringLiteral("<div class=\"hljs fold\"><details open><summary>- name: a</summary>"
                            "<div>  x: 1</div><div> </div><div>  y: 2</div></details><div> </div><div>- b</div></div>")},
    CodeCase{"plaintext_never_folds", QStringLiteral("a\n  b\n  c"), QStringLiteral("plaintext"),
             QStringLiteral("<pre><code class=\"hljs\">a\n  b\n  c</code></pre>")},
    CodeCase{"unknown_language_is_plain_text_but_folds", QStringLiteral("a <b>\n  c"), QStringLiteral("nosuch"),
             QStringLiteral("<div class=\"hljs fold\"><details open><summary>a &lt;b&gt;</summary>"
                            "<div>  c</div></details></div>")}),
    [](const ::testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.name); });

TEST(RendererSplitLines, ClosesAndReopensSpansAcrossLineFeeds)
{
    // A span open at a line feed is closed on that line and reopened with the same class on the
    // next, so each line is valid markup by itself. The bare "<" in the last line must not be
    // taken for a tag.
    const QStringList lines = Renderer::splitLines(QStringLiteral("<span class=\"s\">a\nb</span>\nc < d"));
    EXPECT_EQ(lines, QStringList({QStringLiteral("<span class=\"s\">a</span>"),
                                  QStringLiteral("<span class=\"s\">b</span>"), QStringLiteral("c < d")}));
}

TEST(RendererMarkdown, EveryBlockRuleStillMatchesAfterItMatchedBefore)
{
    // Each rule is used many times on one document: a match must not change where the next use looks.
    const QString text = QStringLiteral("---\n\nA\n\n---\n\n> q1\n\n> q2\n\n# H1\n\n# H2\n\n- a\n\n"
                                        "B  \nC\n\n<div>x</div>\n\n<div>y</div>\n\n| a |\n|---|\n| 1 |\n");
    // The bundled renderer is used, so rules may already have matched in earlier tests as well as
    // earlier in this text.
    const QString body = render(bundled(), text, RenderMode::markdown()).body();
    EXPECT_EQ(body.count(QStringLiteral("<hr>")), 2) << body.toStdString();
    EXPECT_EQ(body.count(QStringLiteral("<blockquote>")), 2);
    EXPECT_TRUE(body.contains(QStringLiteral("<h1>H1</h1>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<h1>H2</h1>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<li>a</li>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<p>B<br>C</p>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<div>x</div>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<div>y</div>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<td>1</td>")));
}

TEST(RendererMarkdown, ConvertsAndHighlightsFencedCode)
{
    // The fence says "json extra": the first word alone picks the language, and the words after it
    // must not prevent highlighting.
    const Page page = render(bundled(), QStringLiteral("# Title\n\nSome *text*.\n\n```json extra\n{\"a\": 1}\n```\n"),
                             RenderMode::markdown());
    EXPECT_TRUE(page.document.startsWith(QStringLiteral("<!DOCTYPE html><html class=\"markdown\">")));
    EXPECT_TRUE(page.body().contains(QStringLiteral("<h1>Title</h1>")));
    EXPECT_TRUE(page.body().contains(QStringLiteral("<em>text</em>")));
    EXPECT_TRUE(page.body().contains(QStringLiteral("<pre><code class=\"hljs\"><span class=\"hljs-punctuation\">{</span>"
                                                    "<span class=\"hljs-attr\">&quot;a&quot;</span>")))
        << page.body().toStdString();
    EXPECT_FALSE(page.hasExternal);
}

// One input with the answer expected to the question whether it refers to anything outside the
// page.
struct ExternalCase {
    const char *name;
    QString text;
    RenderMode mode;
    bool expected;
};

void PrintTo(const ExternalCase &c, std::ostream *os) { *os << c.name; }

class RendererExternalTest : public ::testing::TestWithParam<ExternalCase> {};

// Rendered with external content disallowed, so the report has to come from the text itself and
// not from the permission.
TEST_P(RendererExternalTest, ReportsExternalReferences)
{
    EXPECT_EQ(render(bundled(), GetParam().text, GetParam().mode).hasExternal, GetParam().expected);
}

// The CSS case combines upper case, a space, quotes and an address without a scheme. Data URLs do
// not count as external, nor do addresses in code mode, where they are only displayed as text.
INSTANTIATE_TEST_SUITE_P(Table, RendererExternalTest, ::testing::Values(
    ExternalCase{"markdown_https_image", QStringLiteral("![x](https://example.com/a.png)"), RenderMode::markdown(), true},
    ExternalCase{"markdown_https_link", QStringLiteral("[x](https://example.com)"), RenderMode::markdown(), true},
    ExternalCase{"markdown_local_text", QStringLiteral("see example.com"), RenderMode::markdown(), false},
    ExternalCase{"html_css_url", QStringLiteral("<p style=\"background: URL( '//cdn/x.png')\">x</p>"), RenderMode::html(), true},
    ExternalCase{"html_import", QStringLiteral("<style>@import 'a.css';</style>"), RenderMode::html(), true},
    ExternalCase{"html_data_image", QStringLiteral("<img src=\"data:image/png;base64,AA\">"), RenderMode::html(), false},
    ExternalCase{"code_with_addresses", QStringLiteral("<img src=\"https://example.com/a.png\">"),
                 RenderMode::code(QStringLiteral("xml")), false}),
    [](const ::testing::TestParamInfo<ExternalCase> &info) { return std::string(info.param.name); });

TEST(RendererShell, PolicyWidensOnlyImagesStylesAndFontsWhenExternalIsAllowed)
{
    // Pulls the policy out of the generated meta tag. Without such a tag the capture is empty and
    // the comparison fails.
    const auto policyOf = [](bool external) {
        const QString document = Renderer::shell(QStringLiteral("<p>x</p>"), RenderMode::html(), external);
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"")).match(document);
        return m.captured(1);
    };
    // Compared as whole strings, so any directive that is added, dropped or reordered shows up.
    // Scripts have no directive of their own and fall under default-src 'none' in both variants.
    EXPECT_EQ(policyOf(false), QStringLiteral("default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                                              "font-src data:; form-action 'none'; base-uri 'none'"));
    EXPECT_EQ(policyOf(true), QStringLiteral("default-src 'none'; img-src data: https: http:; style-src 'unsafe-inline' "
                                             "https: http:; font-src data: https: http:; form-action 'none'; base-uri 'none'"));
}

// The folding rule written out the plain way: each line scans forward for the end of its block.
QString foldedByScanning(const QStringList &lines, qsizetype start, qsizetype limit, bool toml, int &blocks)
{
    const auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    const auto indent = [](const QString &line) {
        // A tab counts as one column, just like a space, so "\td" has indent 1 and is deeper than
        // "a" but not deeper than "  b".
        int count = 0;
        while (count < line.size() && (line.at(count) == u' ' || line.at(count) == u'\t'))
            ++count;
        return count;
    };
    QString out;
    for (qsizetype i = start; i < limit;) {
        // `end` is exclusive: the block of line i consists of the lines from i + 1 up to, but not
        // including, `end`.
        qsizetype end = i + 1;
        // Only a "[" in the first column starts a table, which then runs to the next such line
        // whatever the indents between. "  [v]" is indented and goes by the ordinary rule.
        if (toml && lines.at(i).startsWith(u'[')) {
            while (end < limit && !lines.at(end).startsWith(u'['))
                ++end;
        } else if (!blank(lines.at(i))) {
            // Blank lines do not end a block, whatever their own indent. A blank line cannot open
            // one either, because of the check above.
            while (end < limit && (blank(lines.at(end)) || indent(lines.at(end)) > indent(lines.at(i))))
                ++end;
        }
        // Gives trailing blank lines back to the outer level. For "a", "  b", "" the scan stops at
        // 3 and this moves it back to 2, so the blank line follows the block.
        while (end > i + 1 && blank(lines.at(end - 1)))
            --end;
        // An empty line is written as a single space, the same as in the expected values of the
        // case table.
        const QString line = lines.at(i).isEmpty() ? QStringLiteral(" ") : lines.at(i);
        if (end > i + 1) {
            ++blocks;
            // The recursion is limited to the block, so an inner scan cannot run past the end of
            // the outer one. `blocks` is passed by reference and adds up over all levels.
            out += "<details open><summary>" + line + "</summary>" + foldedByScanning(lines, i + 1, end, toml, blocks)
                + "</details>";
        } else {
            out += "<div>" + line + "</div>";
        }
        // Jumps over the whole block, whose lines the recursion has already written.
        i = end;
    }
    return out;
}

TEST(RendererFoldTest, AgreesWithTheForwardScanOnVariedIndentation)
{
    // Lines drawn from a small set, so that blank lines, equal and deeper indents, tabs and TOML tables meet
    // in every order.
    const QStringList pieces = {"a", "  b", "    c", "\td", "", "   ", "[t]", "[[u]]", "  [v]", " e", "      f"};
    // A fixed seed gives the same 400 inputs on every run, so a failure can be repeated.
    quint32 seed = 17;
    // A linear congruential generator. Unsigned overflow wraps by definition, and the upper 16
    // bits are used because the low bits of such a sequence repeat after short periods.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 400; ++round) {
        QStringList lines;
        const int count = 1 + int(next() % 24);
        for (int i = 0; i < count; ++i)
            lines << pieces.at(qsizetype(next() % pieces.size()));
        const QString raw = lines.join(u'\n');
        for (bool toml : {false, true}) {
            int blocks = 0;
            const QString expected = foldedByScanning(lines, 0, lines.size(), toml, blocks);
            // The same string serves for both arguments, as the pieces contain nothing to escape
            // or highlight.
            const std::optional<QString> actual = Renderer::folded(raw, raw, toml);
            // With nothing to fold, folded() must return no value at all rather than a flat list
            // of lines.
            if (blocks == 0) {
                EXPECT_FALSE(actual) << raw.toStdString();
            } else {
                // ASSERT, because the next line dereferences the optional.
                ASSERT_TRUE(actual) << raw.toStdString();
                EXPECT_EQ(*actual, expected) << raw.toStdString() << (toml ? " (toml)" : "");
            }
        }
    }
}

TEST(RendererFoldTest, EachDeeperLineNestsOneLevelAndAllCloseAtTheEnd)
{
    QStringList lines;
    // Line i has i spaces, so every line but the last has a deeper one after it: 3000 lines give
    // 2999 blocks and one plain line at the bottom. Depth on this scale would also expose a cost
    // or stack use that grows badly with nesting.
    for (int i = 0; i < 3000; ++i)
        lines << QString(i, u' ') + QLatin1Char('x');
    const QString raw = lines.join(u'\n');
    const std::optional<QString> markup = Renderer::folded(raw, raw, false);
    ASSERT_TRUE(markup);
    EXPECT_EQ(markup->count(QStringLiteral("<details open>")), 2999);
    EXPECT_TRUE(markup->endsWith(QStringLiteral("<div>") + lines.last() + QStringLiteral("</div>")
                                 + QStringLiteral("</details>").repeated(2999)));
}

class RendererFallbackTest : public TempHomeTest {};

TEST_F(RendererFallbackTest, MissingLibraryShowsEscapedTextAndLogsOnce)
{
    // A resources folder that has highlight.js but lost marked.
    const QString folder = path(QStringLiteral("resources"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Only the highlighter is copied, so Markdown has to fall back while code, rendered by the
    // same object below, still folds.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TVX_RESOURCES_DIR "/highlight.min.js"), folder + "/highlight.min.js"));
    Renderer renderer(folder);

    EXPECT_EQ(render(renderer, QStringLiteral("# A & <b>"), RenderMode::markdown()).body(),
              QStringLiteral("<pre># A &amp; &lt;b&gt;</pre>"));
    EXPECT_EQ(render(renderer, QStringLiteral("{\n  \"a\": 1\n}"), RenderMode::code(QStringLiteral("json"))).body(),
              QStringLiteral("<div class=\"hljs fold\"><details open><summary>{</summary><div>  \"a\": 1</div>"
                             "</details><div>}</div></div>"));
    // Compares the whole log, so the code rendering must not have added a line either.
    EXPECT_EQ(logLines(), QStringList({QStringLiteral("Tavrenix: thiếu marked.min.js, kết quả hiện dạng text trơn")}));
}

} // namespace
