/*
 * Checks the framing of viewer messages: a four-byte big-endian length followed by a JSON object
 * of that many bytes. encode() builds such a frame, and Reader collects bytes through append() and
 * gives out whole messages through next(). A bad frame sets failed() and ends the stream, while a
 * merely incomplete one just yields nothing yet.
 */
#include "presentation/viewerprotocol.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace presentation;

namespace {

QJsonObject show(const QString &text)
{
    return {{QStringLiteral("type"), QStringLiteral("show")}, {QStringLiteral("text"), text}};
}

TEST(ViewerProtocolTest, MessagesSurviveAnyCutOfTheStream)
{
    const QByteArray stream = ViewerProtocol::encode(show(QStringLiteral("Xin chào 👋🏽\n\"quoted\"")))
        + ViewerProtocol::encode(show(QString()));
    // Step 1 splits the length prefix and the multi-byte characters, and the full size delivers
    // both messages in one append, which is why next() is called in a loop.
    for (qsizetype step : {qsizetype(1), qsizetype(3), stream.size()}) {
        ViewerProtocol::Reader reader;
        QList<QJsonObject> received;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            reader.append(stream.mid(at, step));
            while (const auto message = reader.next())
                received << *message;
        }
        ASSERT_EQ(received.size(), 2) << "step " << step;
        EXPECT_EQ(received.at(0), show(QStringLiteral("Xin chào 👋🏽\n\"quoted\"")));
        EXPECT_EQ(received.at(1), show(QString()));
        EXPECT_FALSE(reader.failed());
    }
}

TEST(ViewerProtocolTest, OversizedLengthBreaksTheStreamWithoutWaitingForTheBody)
{
    QByteArray header(4, Qt::Uninitialized);
    // One byte over the cap, with no body sent, so the length alone must cause the failure.
    qToBigEndian(quint32(ViewerProtocol::maxMessageBytes + 1), header.data());
    ViewerProtocol::Reader reader;
    reader.append(header);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.failed());
    // Nothing after a broken frame is trusted.
    reader.append(ViewerProtocol::encode(show(QStringLiteral("x"))));
    EXPECT_FALSE(reader.next());
}

TEST(ViewerProtocolTest, BodyThatIsNoObjectBreaksTheStream)
{
    // A valid array, an object cut short and an empty body with length 0.
    for (const QByteArray &body : {QByteArray("[1,2]"), QByteArray("{\"type\":"), QByteArray("")}) {
        QByteArray frame(4, Qt::Uninitialized);
        qToBigEndian(quint32(body.size()), frame.data());
        ViewerProtocol::Reader reader;
        reader.append(frame + body);
        EXPECT_FALSE(reader.next()) << body.constData();
        EXPECT_TRUE(reader.failed()) << body.constData();
    }
}

TEST(ViewerProtocolTest, MessageOverTheCapIsNotEncoded)
{
    // The text alone fills the cap, so the keys and quotes around it push the message over.
    const QString big(ViewerProtocol::maxMessageBytes, QLatin1Char('a'));
    EXPECT_TRUE(ViewerProtocol::encode(show(big)).isEmpty());
}

} // namespace
