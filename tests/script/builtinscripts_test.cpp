/*
 * Runs the scripts of two built-in presets, the amount in words and the decoder, and compares
 * their whole output with tables of input and expected text. Both tests take the source from Seed
 * and pass it to the fixture's run, so the presets' own scripts are what is tested. The fixture
 * pins the time zone and locale first, since the decoder prints dates in local time.
 */
#include "scripttest.h"

#include "model/builtinpresets.h"

namespace {

QString amountRefused()
{
    return QStringLiteral("error: Not recognized: requires a whole amount, e.g. 1.250.000.");
}

QString decodeRefused()
{
    return QStringLiteral("error: Not recognized: requires JSON, JWT, base64, or Unix timestamp.");
}

// Token parts use the URL-safe alphabet without padding.
QByteArray base64url(const QByteArray &text)
{
    return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

class BuiltinScriptsTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Dates come out in the engine's local time zone, its name in the language of the machine's locale.
        qputenv("TZ", "UTC");
        // Saved before it is overwritten, for TearDown to put back; an empty value is restored as
        // unset.
        m_locale = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C.UTF-8");
    }
    void TearDown() override
    {
        qunsetenv("TZ");
        if (m_locale.isEmpty())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", m_locale);
        ScriptTest::TearDown();
    }

private:
    QByteArray m_locale;
};

TEST_F(BuiltinScriptsTest, AmountInWords)
{
    const QString source = Seed::amountInWords().script.value();
    // The words depend on position: 5 is năm in 105 but lăm in 15, and the empty hundreds in
    // 1.000.005 are spoken as không trăm. Commas may group by three, so 2,000,000 passes and 12,5
    // does not.
    const std::pair<QString, QString> cases[] = {
        {"1.250.000", "Một triệu hai trăm năm mươi nghìn đồng"},
        {"105", "Một trăm linh năm đồng"},
        {"21", "Hai mươi mốt đồng"},
        {"15", "Mười lăm đồng"},
        {"1.000.005", "Một triệu không trăm linh năm đồng"},
        {"0", "Không đồng"},
        {" 2,000,000 VNĐ ", "Hai triệu đồng"},
        {"1000000001đ", "Một tỷ không trăm linh một đồng"},
        {"1.500.000.000.000", "Một nghìn năm trăm tỷ đồng"},
        {"12,5", amountRefused()},
        {"12a", amountRefused()},
        {"1..000", amountRefused()},
        {"", amountRefused()},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(outcomeText(run(source, input)), expected);
    }
}

TEST_F(BuiltinScriptsTest, Decode)
{
    const QString source = Seed::decode().script.value();
    const QString moment = QStringLiteral("Tue Nov 14 2023 22:13:20 GMT+0000 (Coordinated Universal Time)");
    const QString jwt = QString::fromLatin1(base64url(R"({"alg":"HS256","typ":"JWT"})") + '.'
                                            + base64url(R"({"sub":"1","exp":1700000000,"iat":1700000000})")
                                            + ".c2lnbmF0dXJl");
    // Ten digits are read as seconds and thirteen as milliseconds; eleven are refused. AAE= is
    // valid base64 but holds control bytes, so it is refused too. The token's iat line precedes
    // exp although the payload has exp first.
    const std::pair<QString, QString> cases[] = {
        {" 1700000000 ", moment},
        {"1700000000000", moment},
        {jwt, "{\n  \"sub\": \"1\",\n  \"exp\": 1700000000,\n  \"iat\": 1700000000\n}\niat: " + moment + "\nexp: "
                  + moment},
        {R"({"a":[1,"b"]})", "{\n  \"a\": [\n    1,\n    \"b\"\n  ]\n}"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
        {"aGk_", "hi?"},
        {"17000000000", decodeRefused()},
        {"test", decodeRefused()},
        {"AAE=", decodeRefused()},
        {"nothing to see", decodeRefused()},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(outcomeText(run(source, input)), expected);
    }
}
