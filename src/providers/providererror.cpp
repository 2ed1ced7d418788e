#include "providererror.h"

#include "model/language.h"
#include "model/messages.h"

ProviderError ProviderError::missingKey(const QString &account) { return {Kind::missingKey, account}; }
ProviderError ProviderError::http(int status, const QString &message) { return {Kind::http, message, status}; }
ProviderError ProviderError::refusal(std::optional<QString> reason)
{
    return {Kind::refusal, reason.value_or(QString()), 0, reason.has_value()};
}
ProviderError ProviderError::noFirstToken(int seconds) { return {Kind::noFirstToken, {}, seconds}; }
ProviderError ProviderError::empty() { return {Kind::empty}; }
ProviderError ProviderError::noProviders() { return {Kind::noProviders}; }
ProviderError ProviderError::truncated() { return {Kind::truncated}; }

QString ProviderError::errorDescription() const
{
    using P = Language;
    switch (m_kind) {
    case Kind::missingKey: return L::missingKey(m_text);
    case Kind::http:
        if (m_number == 0)
            return m_text;
        if (m_number == 401 || m_number == 403)
            return P::pick(QStringLiteral("the key is wrong or has expired — check it in Settings › Provider, or sign in again in Settings › Plan"),
                           QStringLiteral("key không đúng hoặc đã hết hạn — kiểm tra key ở Cài đặt › Nguồn AI, hoặc đăng nhập lại ở Cài đặt › Gói"));
        if (m_number == 402)
            return P::pick(QStringLiteral("out of credits — open Settings › Plan to get a plan or see when credits renew"),
                           QStringLiteral("hết credit — mở Cài đặt › Gói để mua gói hoặc xem ngày được nạp lại"));
        if (m_number == 429)
            return P::pick(QStringLiteral("too many requests, or the AI service is busy — wait a minute and try again"),
                           QStringLiteral("đang gửi quá nhanh hoặc dịch vụ AI đang quá tải — đợi một phút rồi thử lại"));
        if (m_number >= 500 && m_number <= 599)
            return P::pick(QStringLiteral("the AI service is having trouble — try again in a few minutes"),
                           QStringLiteral("dịch vụ AI đang gặp sự cố — thử lại sau ít phút"));
        return QStringLiteral("HTTP ") + QString::number(m_number) + QStringLiteral(": ") + m_text;
    case Kind::refusal: return L::refusal(m_hasReason ? std::optional(m_text) : std::nullopt);
    case Kind::noFirstToken: return L::noFirstToken(m_number);
    case Kind::empty: return P::pick(QStringLiteral("returned no text"), QStringLiteral("không trả về text nào"));
    case Kind::noProviders:
        return P::pick(QStringLiteral("the provider chain is empty — check providers.json"),
                       QStringLiteral("chuỗi nguồn AI rỗng — kiểm tra providers.json"));
    case Kind::truncated:
        return P::pick(QStringLiteral("the text is too long, so the answer was cut off — select a shorter part and try again"),
                       QStringLiteral("đoạn văn quá dài nên kết quả bị cắt giữa chừng — chọn đoạn ngắn hơn rồi thử lại"));
    }
    return {};
}
