#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

// Runs the gallery on the X display and keeps its screenshots in the build folder for people to look at.
// Only a coarse check is made here: each half is drawn in its own appearance.
TEST(DesignGallery, ScreenshotsInLightAndDark)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    for (const char *name : {"gallery.png", "gallery-light.png", "gallery-dark.png"})
        QFile::remove(folder.filePath(QString::fromLatin1(name)));

    QProcess gallery;
    gallery.setProcessChannelMode(QProcess::ForwardedChannels);
    gallery.start(QStringLiteral(TVX_GALLERY), {QStringLiteral("--screenshot"), folder.path()});
    ASSERT_TRUE(gallery.waitForStarted(20000));
    const bool finished = gallery.waitForFinished(60000);
    if (!finished) {
        gallery.kill();
        gallery.waitForFinished(5000);
    }
    ASSERT_TRUE(finished);
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gallery.exitCode(), 0);

    const QImage whole(folder.filePath(QStringLiteral("gallery.png")));
    const QImage light(folder.filePath(QStringLiteral("gallery-light.png")));
    const QImage dark(folder.filePath(QStringLiteral("gallery-dark.png")));
    ASSERT_FALSE(whole.isNull());
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_GT(whole.width(), light.width());
    // The window background of each half is the palette's ground.
    EXPECT_EQ(light.pixelColor(3, light.height() - 3).rgb(), QColor(0xF1F3F6).rgb());
    EXPECT_EQ(dark.pixelColor(3, dark.height() - 3).rgb(), QColor(0x131519).rgb());
}
