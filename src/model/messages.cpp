/*
 * Builds the interface texts that carry a value, along with a few fixed ones, in English and
 * Vietnamese. Both versions are put together on each call and Language::pick returns the one for
 * the resolved language, so a language change shows in the next text built and not in those
 * already handed out. Numbers go in as plain digits through num. Other values are inserted as
 * given, without shortening, escaping or translation, so callers pass them ready to show.
 */
#include "messages.h"

#include "language.h"

namespace L {
namespace {
// Both arguments are finished strings by the time this runs, so building either one must be
// harmless whichever language is resolved.
QString pick(const QString &english, const QString &vietnamese)
{
    return Language::pick(english, vietnamese);
}
// QString::number ignores the locale: 3000 stays "3000", without the separator that
// Language::locale() would put in. Taking qint64 lets int counts and 64-bit milliseconds share it.
QString num(qint64 n)
{
    return QString::number(n);
}
} // namespace

QString missingKey(const QString &provider)
{
    return pick(QStringLiteral("no key for '%1' yet — paste one in Settings › Provider").arg(provider),
                QStringLiteral("chưa nhập key cho '%1' — mở Cài đặt › Nguồn AI để dán key").arg(provider));
}

QString refusal(const std::optional<QString> &reason)
{
    // The reason is added after the language is picked, so it reads the same in both. An absent
    // reason adds nothing, but one that is present and empty still adds " ()".
    const QString suffix = reason ? QStringLiteral(" (") + *reason + QStringLiteral(")") : QString();
    return pick(QStringLiteral("the model refused the request"), QStringLiteral("model từ chối yêu cầu")) + suffix;
}

QString noFirstToken(int seconds)
{
    return pick(QStringLiteral("the AI didn't answer within %1 seconds — try again in a few minutes").arg(num(seconds)),
                QStringLiteral("AI không trả lời sau %1 giây — thử lại sau ít phút").arg(num(seconds)));
}

QString allProvidersFailed(const QString &details)
{
    // The details are joined with + and not through a placeholder, so a percent sign in them is
    // copied as it is.
    return pick(QStringLiteral("every provider failed — ") + details, QStringLiteral("mọi nguồn AI đều hỏng — ") + details);
}

QString brokeMidStream(const QString &provider, const QString &error)
{
    return pick(provider + QStringLiteral(" broke mid-stream — ") + error,
                provider + QStringLiteral(" hỏng giữa chừng — ") + error);
}

QString modelTiming(qint64 totalMs, qint64 firstTokenMs)
{
    // The two-argument arg() fills both placeholders in one pass. For 2500 and 800 the English
    // text is "2500 ms (first token 800 ms)"; the total comes first in the parameters too.
    return pick(QStringLiteral("%1 ms (first token %2 ms)").arg(num(totalMs), num(firstTokenMs)),
                QStringLiteral("%1 ms (token đầu %2 ms)").arg(num(totalMs), num(firstTokenMs)));
}

QString copiedResult(const QString &text)
{
    return pick(text + QStringLiteral(" — copied"), text + QStringLiteral(" — đã copy"));
}

QString historyMenu(int count)
{
    // Zero is shown like any other count: "History (0)".
    return pick(QStringLiteral("History (%1)").arg(num(count)), QStringLiteral("Lịch sử (%1)").arg(num(count)));
}

QString providerChainMenu(const QString &chain)
{
    return pick(QStringLiteral("Provider: ") + chain, QStringLiteral("Nguồn AI: ") + chain);
}

QString forgetLearnedApps(int count)
{
    // Only the English plural has a placeholder, so arg() belongs to that branch alone; on the
    // singular text it would find nothing to replace and Qt would warn. Zero takes the plural.
    // Vietnamese does not inflect the noun, so one form covers every count.
    return pick(count == 1 ? QStringLiteral("Forget learned apps (1 app learned)")
                           : QStringLiteral("Forget learned apps (%1 apps learned)").arg(num(count)),
                QStringLiteral("Quên nhận diện app (%1 app đã học)").arg(num(count)));
}

QString updateReadyItem(const QString &version)
{
    return pick(QStringLiteral("● Version ") + version + QStringLiteral(" is out — install…"),
                QStringLiteral("● Có bản mới ") + version + QStringLiteral(" — cài ngay…"));
}

// `version` is the one in use, as the Vietnamese text says outright.
QString checkForUpdates(const QString &version)
{
    return pick(QStringLiteral("Check for updates… (") + version + QStringLiteral(")"),
                QStringLiteral("Kiểm tra bản mới… (đang dùng ") + version + QStringLiteral(")"));
}

// `version` is the new one on offer, unlike in updateAvailableBody.
QString updateAvailable(const QString &version)
{
    return pick(QStringLiteral("Tavrenix ") + version + QStringLiteral(" is available"),
                QStringLiteral("Đã có Tavrenix ") + version);
}

// `version` is the installed one, since the sentence begins with what the user has. Passing the
// offered version here would compile and mislead.
QString updateAvailableBody(const QString &version)
{
    return pick(QStringLiteral("You have ") + version
                    + QStringLiteral(". Tavrenix reopens by itself afterwards, with your settings and presets as they are."),
                QStringLiteral("Bạn đang dùng ") + version
                    + QStringLiteral(". Cập nhật xong app tự mở lại, cài đặt và preset vẫn giữ nguyên."));
}

QString upToDate(const QString &version)
{
    return pick(QStringLiteral("Tavrenix ") + version + QStringLiteral(" is up to date"),
                QStringLiteral("Tavrenix ") + version + QStringLiteral(" là bản mới nhất"));
}

// `version` is the one being fetched, not the one running.
QString updating(const QString &version)
{
    return pick(QStringLiteral("Downloading Tavrenix ") + version + QStringLiteral("…"),
                QStringLiteral("Đang tải Tavrenix ") + version + QStringLiteral("…"));
}

// Both parameters are strings, so swapped arguments would go unnoticed by the compiler. With found
// 1.2 and expected 1.3 the text says that the link holds version 1.2, not 1.3.
QString updateWrongVersion(const QString &found, const QString &expected)
{
    return pick(QStringLiteral("The download link holds version ") + found + QStringLiteral(", not ") + expected
                    + QStringLiteral("."),
                QStringLiteral("Link tải đang chứa bản ") + found + QStringLiteral(", không phải ") + expected
                    + QStringLiteral("."));
}

QString restartAfterUpdate()
{
    return pick(QStringLiteral("Tavrenix has been updated since it started. Restart Tavrenix to use this."),
                QStringLiteral("Tavrenix đã được cập nhật từ lúc mở. Hãy khởi động lại Tavrenix để dùng phần này."));
}

// The path is followed directly by a full stop, so it should come without punctuation of its own.
QString updateNotWritable(const QString &path)
{
    return pick(QStringLiteral("Can't write to ") + path
                    + QStringLiteral(". Move Tavrenix to the applications folder and try again."),
                QStringLiteral("Không ghi được vào ") + path + QStringLiteral(". Chuyển Tavrenix vào thư mục ứng dụng rồi thử lại."));
}

// The order matters: `current` is the account in use and `incoming` the one the link asks for.
// Swapped, the user would be asked to confirm the opposite change.
QString switchAccountBody(const QString &current, const QString &incoming)
{
    return pick(QStringLiteral("This computer uses ") + current + QStringLiteral(". A link just asked to switch it to ") + incoming
                    + QStringLiteral(". Only switch if you just signed in with that account yourself."),
                QStringLiteral("Máy này đang dùng ") + current + QStringLiteral(". Một liên kết vừa muốn chuyển sang ")
                    + incoming + QStringLiteral(". Chỉ đổi nếu chính bạn vừa đăng nhập bằng tài khoản đó."));
}

QString apiKeyFor(const QString &provider)
{
    return pick(QStringLiteral("API key for '") + provider + QStringLiteral("'"),
                QStringLiteral("API key cho '") + provider + QStringLiteral("'"));
}

QString keySaved(const QString &provider)
{
    return pick(QStringLiteral("Saved the key for ") + provider, QStringLiteral("Đã lưu key cho ") + provider);
}

QString keyRemoved(const QString &provider)
{
    return pick(QStringLiteral("Removed the key for ") + provider, QStringLiteral("Đã xoá key của ") + provider);
}

QString charCount(int count)
{
    // Only an English count of exactly 1 is singular; 0 gives "0 characters".
    return pick(count == 1 ? QStringLiteral("1 character") : num(count) + QStringLiteral(" characters"),
                num(count) + QStringLiteral(" ký tự"));
}

QString promptCharCount(int count)
{
    // Forwards so that a prompt's length is worded like any other character count.
    return charCount(count);
}

QString rangeUnreadable(int count, const QString &detail)
{
    // arg() runs on the first literal alone, before the detail is joined on, so a "%1" inside the
    // detail is not replaced.
    return pick(QStringLiteral("the range holds %1 characters but the string could not be read (").arg(num(count)) + detail
                    + QStringLiteral(")"),
                QStringLiteral("range có %1 ký tự nhưng không lấy được chuỗi (").arg(num(count)) + detail
                    + QStringLiteral(")"));
}

QString charCountManualAX(int count, int attempt)
{
    // charCount picks a language itself, which does no harm: its result sits in the English
    // argument, and that is used only when charCount has answered in English too. For 1 and 2 it
    // reads "1 character (manual a11y, attempt 2)".
    return pick(charCount(count) + QStringLiteral(" (manual a11y, attempt %1)").arg(num(attempt)),
                QStringLiteral("%1 ký tự (manual a11y, lần %2)").arg(num(count), num(attempt)));
}

// Starts with a separator because it is meant to follow other text. `enabled` changes only the
// note in brackets; the result of the retry is shown either way.
QString retryNote(const QString &result, bool enabled)
{
    if (enabled)
        return pick(QStringLiteral(" · retry: ") + result + QStringLiteral(" (manual a11y set)"),
                    QStringLiteral(" · retry: ") + result + QStringLiteral(" (đã set manual a11y)"));
    return pick(QStringLiteral(" · retry: ") + result + QStringLiteral(" (setting manual a11y failed)"),
                QStringLiteral(" · retry: ") + result + QStringLiteral(" (set manual a11y hỏng)"));
}

QString stillHolding(const QString &key)
{
    // The key opens the English sentence and closes the Vietnamese one.
    return pick(key + QStringLiteral(" is still held down"), QStringLiteral("còn đang giữ ") + key);
}

QString axRefusedThenPaste(const QString &code)
{
    return pick(QStringLiteral("the accessibility interface refused (") + code + QStringLiteral(") → paste"),
                QStringLiteral("giao diện trợ năng từ chối (") + code + QStringLiteral(") → dán"));
}

// English puts the side before the key and Vietnamese after it: "right Ctrl" but "Ctrl phải". The
// whole phrase is therefore built here; a caller joining a translated side to the symbol would get
// one language wrong.
QString modifierWithSide(const QString &symbol, bool isRight)
{
    if (isRight)
        return pick(QStringLiteral("right ") + symbol, symbol + QStringLiteral(" phải"));
    return pick(QStringLiteral("left ") + symbol, symbol + QStringLiteral(" trái"));
}

QString holdTrigger(const QString &text)
{
    // Takes a finished key text: "right Ctrl" becomes "Hold right Ctrl".
    return pick(QStringLiteral("Hold ") + text, QStringLiteral("Giữ ") + text);
}

QString doubleTapTrigger(const QString &text)
{
    return pick(QStringLiteral("Double-tap ") + text, QStringLiteral("Gõ 2 lần ") + text);
}

QString summaryRunPreset(const QString &name)
{
    return pick(QStringLiteral("runs ") + name, QStringLiteral("chạy ") + name);
}

QString noModelMatches(const QString &filter)
{
    // The quotes around the filter are part of the text, so an empty filter shows an empty pair.
    return pick(QStringLiteral("No model matches “") + filter + QStringLiteral("”."),
                QStringLiteral("Không có model nào khớp “") + filter + QStringLiteral("”."));
}

QString modelCount(int count)
{
    // As in charCount, only English needs the separate form for 1.
    return pick(count == 1 ? QStringLiteral("1 model") : num(count) + QStringLiteral(" models"),
                num(count) + QStringLiteral(" model"));
}

QString presetCount(int count)
{
    return pick(count == 1 ? QStringLiteral("1 preset") : num(count) + QStringLiteral(" presets"),
                num(count) + QStringLiteral(" lệnh"));
}

// `chain` is the order that applies when the field is empty; `ids` lists what can be typed
// instead. Both are plain strings, so their order is easily mixed up.
QString chainHint(const QString &chain, const QString &ids)
{
    return pick(QStringLiteral("Leave it empty to follow the shared chain: ") + chain
                    + QStringLiteral(". To differ, type ids separated by commas — ") + ids,
                QStringLiteral("Để trống thì theo chain chung: ") + chain
                    + QStringLiteral(". Muốn khác thì gõ id, cách nhau bởi dấu phẩy — ") + ids);
}

QString chordTaken(const QString &key)
{
    return pick(QStringLiteral("Key ") + key + QStringLiteral(" is already taken by another preset. Only the first one fires."),
                QStringLiteral("Phím ") + key + QStringLiteral(" đã có lệnh khác dùng. Chỉ lệnh đầu tiên chạy được."));
}

QString providerIDHint(const QString &id)
{
    // Quoted once and shared, so both languages show the id in the same way.
    const QString quoted = QStringLiteral("“") + id + QStringLiteral("”");
    return pick(QStringLiteral("Presets and the provider order find this provider as ") + quoted
                    + QStringLiteral(", a name given to it that cannot change."),
                QStringLiteral("Lệnh và thứ tự nguồn AI tìm nguồn này qua tên ") + quoted
                    + QStringLiteral(", tên tự đặt và không đổi được."));
}

QString scriptTimedOut(int seconds)
{
    // The placeholder ends after its digit and the "s" is the unit, so 5 gives "5s".
    return pick(QStringLiteral("Script ran past %1s and was dropped.").arg(num(seconds)),
                QStringLiteral("Script chạy quá %1s nên bị bỏ.").arg(num(seconds)));
}

QString scriptEngineStopped(int megabytes)
{
    // arg() is applied to each language's literal before the pick, so a placeholder dropped from
    // one translation would show in that language only.
    return pick(QStringLiteral("Script used more than %1 MB of memory or broke the script engine, and was stopped.")
                    .arg(num(megabytes)),
                QStringLiteral("Script dùng quá %1 MB bộ nhớ hoặc làm hỏng bộ chạy script, nên bị dừng.")
                    .arg(num(megabytes)));
}

QString scriptNoEntryPoint(const QString &name)
{
    // Pass the bare function name, since the parameter list is added here: "run" gives "function
    // run(input, ctx)".
    return pick(QStringLiteral("The script must define function ") + name + QStringLiteral("(input, ctx)."),
                QStringLiteral("Script phải định nghĩa function ") + name + QStringLiteral("(input, ctx)."));
}

QString scriptReturnedNothing(const QString &name)
{
    // The parentheses are added here as well, so the name comes without them.
    return pick(name + QStringLiteral("() returned nothing. The original text is untouched."),
                name + QStringLiteral("() không trả về gì. Text gốc còn nguyên."));
}

QString creditsLeft(int left, int total)
{
    // What is left comes first, then the total: 30 and 100 give "30 of 100 credits left".
    return pick(QStringLiteral("%1 of %2 credits left").arg(num(left), num(total)),
                QStringLiteral("còn %1 / %2 credit").arg(num(left), num(total)));
}

QString renewsOn(const QString &date)
{
    // The date arrives as text and is not reformatted, so it has to suit the resolved language
    // already.
    return pick(QStringLiteral("renews ") + date, QStringLiteral("nạp lại ngày ") + date);
}

QString endsOn(const QString &date)
{
    return pick(QStringLiteral("plan ends ") + date, QStringLiteral("gói dừng ngày ") + date);
}

QString creditCost(int count)
{
    // The number is written for every count and only the noun changes: 1 gives "1 credit per run",
    // 2 gives "2 credits per run".
    return pick(num(count) + (count == 1 ? QStringLiteral(" credit per run") : QStringLiteral(" credits per run")),
                num(count) + QStringLiteral(" credit mỗi lần"));
}

QString noTrayTitle()
{
    return pick(QStringLiteral("This desktop shows no tray icons"), QStringLiteral("Màn hình này không hiện biểu tượng khay"));
}

QString noTrayBody()
{
    // The key combinations are spelled out inside both texts, so a change to either shortcut has
    // to be repeated here by hand, in each language.
    return pick(QStringLiteral("Tavrenix has no menu there and keeps running when its windows close. Open Tavrenix "
                               "again to reach Settings; Ctrl+Alt+Super+P pauses and resumes the shortcuts; Ctrl+Q in "
                               "Settings or the walkthrough quits."),
                QStringLiteral("Tavrenix không có menu ở đó và vẫn chạy khi đóng cửa sổ. Mở lại Tavrenix để vào Cài đặt; "
                               "Ctrl+Alt+Super+P tạm dừng và chạy lại phím tắt; Ctrl+Q trong Cài đặt hoặc phần hướng "
                               "dẫn để thoát."));
}

} // namespace L
