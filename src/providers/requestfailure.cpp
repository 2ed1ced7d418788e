/*
 * Turns the failure of a request into one sentence for the user in the interface language.
 * describe unpacks the variant: a ProviderError brings its own text, while a TransportError picks
 * a sentence from Qt's error code, with isConnectivity grouping the codes that mean the network
 * could not be reached.
 */
#include "requestfailure.h"

#include "model/language.h"

bool TransportError::isConnectivity() const
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    // The code alone does not decide here: a detail of "Host unreachable" counts as a connectivity
    // failure, while other texts under the same code get the general message.
    case QNetworkReply::UnknownNetworkError:
        // Qt reports ENETUNREACH and EHOSTUNREACH only by its (untranslated) description.
        return detail.contains(QLatin1String("unreachable"), Qt::CaseInsensitive);
    default:
        return false;
    }
}

QString TransportError::description() const
{
    if (code == QNetworkReply::RemoteHostClosedError)
        return Language::pick(QStringLiteral("the connection closed before the answer ended"),
                              QStringLiteral("kết nối bị đóng trước khi câu trả lời kết thúc"));
    if (isConnectivity())
        return Language::pick(QStringLiteral("can't reach the Internet — check your connection and try again"),
                              QStringLiteral("không kết nối được Internet — kiểm tra mạng rồi thử lại"));
    if (code == QNetworkReply::SslHandshakeFailedError)
        return Language::pick(QStringLiteral("the secure connection to the server failed"),
                              QStringLiteral("không tạo được kết nối bảo mật tới máy chủ"));
    // Relies on Qt numbering its specific proxy errors consecutively, 101 to 105.
    // UnknownProxyError is 199, outside the range, and falls through to the general message.
    if (code >= QNetworkReply::ProxyConnectionRefusedError && code <= QNetworkReply::ProxyAuthenticationRequiredError)
        return Language::pick(QStringLiteral("the proxy refused or dropped the connection"),
                              QStringLiteral("proxy từ chối hoặc ngắt kết nối"));
    if (code == QNetworkReply::OperationCanceledError)
        return Language::pick(QStringLiteral("the request was cancelled"), QStringLiteral("yêu cầu đã bị huỷ"));
    return Language::pick(QStringLiteral("the connection to the server failed"),
                          QStringLiteral("kết nối tới máy chủ bị lỗi"));
}

QString describe(const RequestFailure &failure)
{
    if (const auto *error = std::get_if<ProviderError>(&failure))
        return error->errorDescription();
    // The variant has two alternatives, so this holds a TransportError once the test above has
    // failed.
    return std::get<TransportError>(failure).description();
}
