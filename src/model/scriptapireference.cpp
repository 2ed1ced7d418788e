/*
 * Builds the script reference as plain data: titled sections, each a list of rows that pair a code
 * fragment with a note. Every call goes through Language::pick again for the notes and the
 * translatable titles, so the result is in the language resolved at that moment and nothing is
 * cached here. The functions share no state and may be called in any order. The text only
 * describes the script environment: nothing here registers a function or enforces a limit, so a
 * change in what scripts can do has to be repeated in these strings by hand.
 */
#include "scriptapireference.h"

#include "language.h"

namespace L {
namespace {

// Takes both translations and keeps only the picked one, so a finished row cannot change its
// language; a caller that follows a language change has to ask for the sections again. The code
// cell passes through as given, so the one cell that contains prose, `no return · throw`, is
// picked by its caller before it gets here. With English resolved, row("input", e, v) gives
// {"input", e}. All three parameters are strings, so swapped translations would compile unnoticed.
ScriptAPIRow row(const QString &code, const QString &englishNote, const QString &vietnameseNote)
{
    // Filled by position: code first, then note. Both members are strings, so reordering them in
    // ScriptAPIRow would still compile and would exchange the two columns.
    return {code, Language::pick(englishNote, vietnameseNote)};
}

} // namespace

// Sections and rows come out in the order written here. The titles `ctx` and `fs` are names from
// the script language and stay plain literals; the other titles are picked by language. The list
// is returned by value, so a caller may change its copy freely.
QList<ScriptAPISection> scriptAPISections()
{
    // Each outer entry is a title followed by its rows. A row with nothing to add, such as
    // `fs.write`, passes an empty string for both languages, so readers of the rows must cope with
    // an empty note. Figures and paths in the notes, such as the 30 seconds and the place of
    // `lib.js`, are typed text and follow no constant.
    return {
        {Language::pick(QStringLiteral("The contract"), QStringLiteral("Hợp đồng")),
         {row(QStringLiteral("process(input, ctx)"),
              QStringLiteral("the one required function. `function` or `async function`, either works."),
              QStringLiteral("hàm duy nhất bắt buộc. `function` hay `async function` đều được.")),
          row(QStringLiteral("input"),
              QStringLiteral("the selected text (or the region just OCR'd) — always a string. To format JSON, "
                             "JSON.parse(input) first."),
              QStringLiteral("text đang bôi đen (hoặc vùng vừa OCR) — luôn là string. Muốn format JSON thì "
                             "JSON.parse(input) trước.")),
          row(QStringLiteral("return \"…\""),
              QStringLiteral("a string. number/bool get String(), object/array get pretty JSON.stringify."),
              QStringLiteral("string. number/bool tự String(), object/array tự JSON.stringify pretty.")),
          row(Language::pick(QStringLiteral("no return · throw"), QStringLiteral("không return · throw")),
              QStringLiteral("a red error, and the original text is untouched."),
              QStringLiteral("báo lỗi đỏ, text gốc không bị đụng."))}},
        {QStringLiteral("ctx"),
         {row(QStringLiteral("ctx.getApp()"),
              QStringLiteral("\"org.gnome.TextEditor\" — application id of the focused app"),
              QStringLiteral("\"org.gnome.TextEditor\" — id của app đang focus")),
          row(QStringLiteral("ctx.getAppName()"), QStringLiteral("\"Text Editor\""), QStringLiteral("\"Text Editor\"")),
          row(QStringLiteral("ctx.getSource()"), QStringLiteral("\"selection\" | \"ocr\""),
              QStringLiteral("\"selection\" | \"ocr\"")),
          row(QStringLiteral("ctx.getPreset()"), QStringLiteral("name of the running preset"),
              QStringLiteral("tên lệnh đang chạy")),
          row(QStringLiteral("ctx.getHome()"), QStringLiteral("\"/home/you\""), QStringLiteral("\"/home/ban\""))}},
        {Language::pick(QStringLiteral("Network"), QStringLiteral("Mạng")),
         {row(QStringLiteral("await fetch(url, opts)"),
              QStringLiteral("opts: { method, headers, body }. An object body is JSON.stringify'd and gets a "
                             "Content-Type."),
              QStringLiteral("opts: { method, headers, body }. body là object thì tự JSON.stringify và set "
                             "Content-Type.")),
          row(QStringLiteral("res.status · res.ok · res.headers"), QStringLiteral("of the response"),
              QStringLiteral("của response")),
          row(QStringLiteral("res.text() · res.json()"),
              QStringLiteral("the body; json() throws SyntaxError if it is not JSON"),
              QStringLiteral("body; json() throw SyntaxError nếu không phải JSON"))}},
        {QStringLiteral("fs"),
         {row(QStringLiteral("fs.read(path)"), QStringLiteral("→ string"), QStringLiteral("→ string")),
          row(QStringLiteral("fs.write(path, s)"), QString(), QString()),
          row(QStringLiteral("fs.append(path, s)"), QStringLiteral("creates the file if it is not there"),
              QStringLiteral("file chưa có thì tạo mới")),
          row(QStringLiteral("fs.exists(path)"), QStringLiteral("→ bool"), QStringLiteral("→ bool")),
          row(QStringLiteral("fs.list(dir)"), QStringLiteral("→ [string]"), QStringLiteral("→ [string]")),
          row(QStringLiteral("\"~/…\""),
              QStringLiteral("means your home directory. Failures throw into JS, so try/catch catches them."),
              QStringLiteral("hiểu là thư mục nhà. Lỗi ném vào JS nên try/catch bắt được."))}},
        {Language::pick(QStringLiteral("Timers · log"), QStringLiteral("Thời gian · log")),
         {row(QStringLiteral("setTimeout(fn, ms)"), QStringLiteral("→ id, cancel with clearTimeout(id)"),
              QStringLiteral("→ id, huỷ bằng clearTimeout(id)")),
          row(QStringLiteral("setInterval(fn, ms)"), QStringLiteral("→ id, cancel with clearInterval(id)"),
              QStringLiteral("→ id, huỷ bằng clearInterval(id)")),
          row(QStringLiteral("console.log(…)"),
              QStringLiteral("to the system log (journalctl), and to the box under the Test button"),
              QStringLiteral("ra log hệ thống (journalctl), và ra ô dưới nút Chạy thử"))}},
        {Language::pick(QStringLiteral("Environment"), QStringLiteral("Môi trường")),
         {row(QStringLiteral("JSON · RegExp · Intl · Date · Math · Promise · async/await"),
              QStringLiteral("JavaScriptCore's own"), QStringLiteral("có sẵn của JavaScriptCore")),
          row(QStringLiteral("require · import · DOM · WebSocket · shell · secrets"),
              QStringLiteral("absent. Keep a key in a file and fs.read it."),
              QStringLiteral("không có. Key thì để trong file rồi fs.read.")),
          row(QStringLiteral("30s"), QStringLiteral("past that the script is dropped and the original text stands"),
              QStringLiteral("quá giờ thì script bị bỏ, text gốc còn nguyên")),
          row(QStringLiteral("lib.js"),
              QStringLiteral("~/.config/Tavrenix/lib.js — evaluated before every script, for shared helpers"),
              QStringLiteral("~/.config/Tavrenix/lib.js — eval trước mỗi script, để helper dùng chung"))}},
    };
}

} // namespace L
