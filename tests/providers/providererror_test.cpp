/*
 * Checks, mostly from tables of cases, the wording of provider and transport errors in English and
 * Vietnamese, and the text functions beneath them: pulling a message out of an error body,
 * splitting a stream into lines, taking the payload from an event line, and building gateway
 * addresses. Nothing here opens a connection. The language and the gateway environment variable
 * are process-wide, so the fixture resets both after a test.
 */
#include "model/language.h"
#include "providers/providererror.h"
#include "providers/requestfailure.h"
#include "providers/sse.h"
#include "providers/subscription.h"
#include "support/temphome.h"

#include <QUrl>

namespace {

class ProviderErrorTest : public TempHomeTest {
protected:
    void TearDown() override
    {
        // Tests end with Vietnamese selected, and a failed assertion could stop one halfway.
        // Resetting here keeps later tests, which expect English text, independent of the order
        // they run in.
        Language::setResolved(Language::english);
        qunsetenv("TAVRENIX_GATEWAY");
        TempHomeTest::TearDown();
    }
};

TEST_F(ProviderErrorTest, DescriptionsInBothLanguages)
{
    struct Case { ProviderError error; const char *english; const char *vietnamese; };
    // Status 401 and 403 share a text, 402 and 429 have their own, and 599 against 600 marks the
    // upper edge of the server-trouble range. For these the detail, "dropped", must not show.
    // Other codes give "HTTP 404: not found", while status 0 shows its detail with no prefix. A
    // refusal without a reason differs from one with an empty reason, which leaves "()".
    const Case cases[] = {
        {ProviderError::missingKey("openai"), "no key for 'openai' yet — paste one in Settings › Provider",
         "chưa nhập key cho 'openai' — mở Cài đặt › Nguồn AI để dán key"},
        {ProviderError::http(0, "HTTP 401: whatever"), "HTTP 401: whatever", "HTTP 401: whatever"},
        {ProviderError::http(401, "dropped"),
         "the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan",
         "key không đúng hoặc đã hết hạn — kiểm tra key ở Cài đặt › Nguồn AI, hoặc đăng nhập lại ở Cài đặt › Gói"},
        {ProviderError::http(403, "dropped"),
         "the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan",
         "key không đúng hoặc đã hết hạn — kiểm tra key ở Cài đặt › Nguồn AI, hoặc đăng nhập lại ở Cài đặt › Gói"},
        {ProviderError::http(402, "dropped"), "out of credits — open Settings › Plan to get a plan or see when credits renew",
         "hết credit — mở Cài đặt › Gói để mua gói hoặc xem ngày được nạp lại"},
        {ProviderError::http(429, "dropped"), "too many requests, or the AI service is busy — wait a minute and try again",
         "đang gửi quá nhanh hoặc dịch vụ AI đang quá tải — đợi một phút rồi thử lại"},
        {ProviderError::http(599, "dropped"), "the AI service is having trouble — try again in a few minutes",
         "dịch vụ AI đang gặp sự cố — thử lại sau ít phút"},
        {ProviderError::http(404, "not found"), "HTTP 404: not found", "HTTP 404: not found"},
        {ProviderError::http(600, "odd"), "HTTP 600: odd", "HTTP 600: odd"},
        {ProviderError::refusal(std::nullopt), "the model refused the request", "model từ chối yêu cầu"},
        {ProviderError::refusal(QString()), "the model refused the request ()", "model từ chối yêu cầu ()"},
        {ProviderError::refusal(QStringLiteral("cyber")), "the model refused the request (cyber)", "model từ chối yêu cầu (cyber)"},
        {ProviderError::noFirstToken(15), "the AI didn't answer within 15 seconds — try again in a few minutes",
         "AI không trả lời sau 15 giây — thử lại sau ít phút"},
        {ProviderError::empty(), "returned no text", "không trả về text nào"},
        {ProviderError::noProviders(), "the provider chain is empty — check providers.json",
         "chuỗi nguồn AI rỗng — kiểm tra providers.json"},
        {ProviderError::truncated(), "the text is too long, so the answer was cut off — select a shorter part and try again",
         "đoạn văn quá dài nên kết quả bị cắt giữa chừng — chọn đoạn ngắn hơn rồi thử lại"},
    };
    for (const Case &c : cases) {
        // The language is read when the description is asked for, not when the error is made.
        Language::setResolved(Language::english);
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.english));
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.vietnamese));
    }
}

TEST_F(ProviderErrorTest, TransportFailuresInBothLanguages)
{
    const char *offline = "can't reach the Internet — check your connection and try again";
    const char *offlineVi = "không kết nối được Internet — kiểm tra mạng rồi thử lại";
    struct Case { QNetworkReply::NetworkError code; const char *detail; const char *english; const char *vietnamese; };
    // UnknownNetworkError covers several causes, so its detail text decides: "Network unreachable"
    // and "Host unreachable" read as being offline, "Unknown error" as a failed connection. For
    // the more specific codes the detail does not appear in the message.
    const Case cases[] = {
        {QNetworkReply::HostNotFoundError, "Host x not found", offline, offlineVi},
        {QNetworkReply::ConnectionRefusedError, "Connection refused", offline, offlineVi},
        {QNetworkReply::TimeoutError, "idle time-out", offline, offlineVi},
        // What Qt makes of ENETUNREACH and EHOSTUNREACH.
        {QNetworkReply::UnknownNetworkError, "Network unreachable", offline, offlineVi},
        {QNetworkReply::UnknownNetworkError, "Host unreachable", offline, offlineVi},
        {QNetworkReply::UnknownNetworkError, "Unknown error", "the connection to the server failed",
         "kết nối tới máy chủ bị lỗi"},
        {QNetworkReply::RemoteHostClosedError, "Connection closed", "the connection closed before the answer ended",
         "kết nối bị đóng trước khi câu trả lời kết thúc"},
    };
    for (const Case &c : cases) {
        // Built once, before the language is chosen, so describe() has to pick the wording at the
        // time of the call.
        const RequestFailure failure = TransportError{c.code, QString::fromUtf8(c.detail)};
        Language::setResolved(Language::english);
        EXPECT_EQ(describe(failure), QString::fromUtf8(c.english)) << c.detail;
        Language::setResolved(Language::vietnamese);
        EXPECT_EQ(describe(failure), QString::fromUtf8(c.vietnamese)) << c.detail;
    }
}

TEST_F(ProviderErrorTest, ErrorBodyMessage)
{
    // 6 + 4994 makes 5000 characters, far above the 200 that are kept.
    const QString html = QStringLiteral("<html>") + QString(4994, QLatin1Char('x'));
    // 199 letters and then "ế" written as e + two combining marks: the 200th character stays whole.
    const QString combining = QString(199, QLatin1Char('a')) + QStringLiteral("e\u0302\u0301") + QStringLiteral("tail");
    struct Case { QString body; QString expected; };
    // A message inside "error" wins over one at the top level. When neither is a string inside an
    // object, the body itself is shown, cut to 200 characters. The combining case keeps 202 code
    // units: 199 letters, the "e" and its two marks, since a cut at 200 would strip the accents.
    const Case cases[] = {
        {R"({"error":{"message":"inner"},"message":"outer"})", "inner"},
        {R"({"message":"top"})", "top"},
        {R"({"error":"flat"})", R"({"error":"flat"})"},
        {R"({"message":42})", R"({"message":42})"},
        {R"(["message"])", R"(["message"])"},
        {html, html.left(200)},
        {combining, combining.left(202)},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SSE::errorMessage(c.body), c.expected) << c.body.left(40).toStdString();
}

TEST_F(ProviderErrorTest, LinesSplitAtEveryBreakAcrossChunks)
{
    // The six bytes are cut inside "ệ": the first chunk ends after its first byte, the second
    // holds the next byte alone, and the third brings the last one. Decoding chunk by chunk would
    // produce replacement characters, so bytes have to be held until the line is complete.
    const QByteArray viet = QStringLiteral("Việt").toUtf8(); // "ệ" is three bytes
    struct Case { QList<QByteArray> chunks; QStringList lines; };
    const Case cases[] = {
        {{"a\nb\rc\r\nd"}, {"a", "b", "c", "d"}},
        {{"a\r", "\nb\n"}, {"a", "b"}},            // one CRLF split across chunks is one break
        {{"a\r", "\rb"}, {"a", "b"}},               // two CRs: an empty line, dropped
        {{"\n\n\r\n", "x"}, {"x"}},
        {{viet.left(3), viet.mid(3, 1), viet.mid(4) + "\n"}, {"Việt"}},
        {{"no break at the end"}, {"no break at the end"}},
    };
    for (const Case &c : cases) {
        // A new splitter for each case, because it carries an unfinished line, and whether the
        // last chunk ended in CR, from one push to the next.
        SSE::LineSplitter splitter;
        QStringList lines;
        for (const QByteArray &chunk : c.chunks)
            splitter.push(chunk, [&](const QString &line) { lines.append(line); return true; });
        // finish() hands over text that no line break ended, such as the "d" in the first case. It
        // is empty when the input stopped at a break, and must then not count as a line.
        if (const QString last = splitter.finish(); !last.isEmpty())
            lines.append(last);
        EXPECT_EQ(lines, c.lines) << c.chunks.join('|').toStdString();
    }
}

TEST_F(ProviderErrorTest, EventPayloads)
{
    struct Case { const char *line; const char *payload; };
    // The prefix is "data: " with exactly one space: a second space belongs to the payload, and
    // without the space there is none. Other fields, comments and the [DONE] marker also give an
    // empty string, so empty means there is nothing to parse.
    const Case cases[] = {
        {"data: {\"a\":1}", "{\"a\":1}"},
        {"data:  spaced", " spaced"},
        {"data:{\"a\":1}", ""},
        {"event: message", ""},
        {"data: [DONE]", ""},
        {": comment", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SSE::payload(QString::fromUtf8(c.line)), QString::fromUtf8(c.payload)) << c.line;
}

TEST_F(ProviderErrorTest, GatewayAddresses)
{
    struct Case { const char *gateway; const char *api; const char *support; const char *buy; };
    // At most one trailing slash is removed before a path is added, so "//" still leaves one
    // behind. The plus sign in the plan must become %2B, since a bare "+" in a query is commonly
    // read as a space. A variable that is set but empty is used as it is and gives "/v1".
    const Case cases[] = {
        {"https://gw.example", "https://gw.example/v1", "https://gw.example/support", "https://gw.example/buy?plan=pro%2B1"},
        {"https://gw.example/", "https://gw.example/v1", "https://gw.example/support", "https://gw.example/buy?plan=pro%2B1"},
        {"https://gw.example//", "https://gw.example//v1", "https://gw.example//support", "https://gw.example//buy?plan=pro%2B1"},
        {"", "/v1", "/support", "/buy?plan=pro%2B1"},
    };
    for (const Case &c : cases) {
        // The value changes within one process, so the functions must read the environment on each
        // call rather than remember the first answer.
        qputenv("TAVRENIX_GATEWAY", c.gateway);
        EXPECT_EQ(Subscription::gateway(), QString::fromUtf8(c.gateway));
        EXPECT_EQ(Subscription::apiBase(), QString::fromUtf8(c.api));
        EXPECT_EQ(Subscription::supportURL().toString(), QString::fromUtf8(c.support));
        EXPECT_EQ(Subscription::buyURL(QStringLiteral("pro+1")).toString(), QString::fromUtf8(c.buy));
    }
    // Unset is not the same as empty: with no variable at all, gateway() returns a built-in https
    // address.
    qunsetenv("TAVRENIX_GATEWAY");
    EXPECT_TRUE(Subscription::gateway().startsWith(QLatin1String("https://")));
    EXPECT_EQ(Subscription::connectURL().toString(), Subscription::gateway() + QStringLiteral("/auth/app"));
}

} // namespace
