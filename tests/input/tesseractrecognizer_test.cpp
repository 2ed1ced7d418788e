/*
 * Runs the real Tesseract engine on drawn pictures, handed over by a fake grab in place of a
 * screen selection. The tests cover the recognized text and its order, a blank picture, the choice
 * of language data, and the recognizer that loads its engine from a module. The temporary home
 * gives them a folder for files and the log lines they check. Language data is found through an
 * environment variable, which one test changes and puts back.
 */
#include "input/screentext.h"
#include "model/language.h"
#include "platform/fake/fakeregiongrab.h"
#include "platform/linux/moduletextrecognizer.h"
#include "platform/linux/tesseractrecognizer.h"
#include "support/temphome.h"
#include "textimage.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using input::ScreenText::Outcome;
using Grab = platform::RegionGrab::Outcome;

namespace {

const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog");
const QString vietnamese = QStringLiteral("Tiếng Việt có dấu: Đường phố Hà Nội rất đẹp");

class TesseractTest : public TempHomeTest {
protected:
    // The base class sets up the temporary home first. The language is then fixed, because the
    // failure messages checked below are the English ones.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }

    // Takes the whole path of a read, from grab to ordered text, with the picture as the captured
    // region and no modifier held. The recognizer belongs to the fixture, so the reads of one test
    // share it.
    Outcome read(const QImage &image)
    {
        platform::FakeRegionGrab grab;
        grab.next = {Grab::captured, image};
        return input::ScreenText::selectRegionAndRecognize(grab, m_recognizer, [] { return std::optional<QString>(); });
    }

    platform::TesseractRecognizer m_recognizer;
};

} // namespace

TEST_F(TesseractTest, ReadsEnglishAndVietnameseAtScreenSizes)
{
    // Both lines must come out without a single wrong letter or accent at each of these font sizes
    // in pixels.
    for (int pixelSize : {13, 16, 22}) {
        const Outcome outcome = read(linesImage({english, vietnamese}, pixelSize));
        EXPECT_EQ(outcome.kind, Outcome::text) << pixelSize;
        EXPECT_EQ(outcome.value.toStdString(), (english + QLatin1Char('\n') + vietnamese).toStdString()) << pixelSize;
    }
}

// The engine reads the left column to its end before the right one, whose lines sit half a line lower.
TEST_F(TesseractTest, OrdersTwoColumnsByHeight)
{
    // The left lines are at heights 40, 62 and 84 and the right ones at 51 and 73. By height they
    // alternate as 40, 51, 62, 73, 84, which is the order expected below.
    const QImage twoColumns = textImage(QSize(900, 160), {{QPoint(20, 40), QStringLiteral("Apples grow on the old tree")},
                                                          {QPoint(20, 62), QStringLiteral("beside the quiet river bank")},
                                                          {QPoint(20, 84), QStringLiteral("where children play all day")},
                                                          {QPoint(560, 51), QStringLiteral("Right column first")},
                                                          {QPoint(560, 73), QStringLiteral("Right column second")}});
    const Outcome outcome = read(twoColumns);
    EXPECT_EQ(outcome.kind, Outcome::text);
    EXPECT_EQ(outcome.value.toStdString(), "Apples grow on the old tree\nRight column first\nbeside the quiet river bank\n"
                                           "Right column second\nwhere children play all day");
}

TEST_F(TesseractTest, FindsNothingInABlankRegion)
{
    // An even light grey: a capture that works but holds nothing to read. It must end as a failure
    // with a message, not as an empty text.
    QImage blank(300, 80, QImage::Format_RGB32);
    blank.fill(QColor(240, 240, 240));
    const Outcome outcome = read(blank);
    EXPECT_EQ(outcome.kind, Outcome::failed);
    EXPECT_EQ(outcome.value.toStdString(), "no text was found in the selected region");
}

// Which language data is installed decides what the engine loads.
TEST_F(TesseractTest, LoadsTheBestInstalledLanguage)
{
    struct Case {
        QStringList installed;
        QString expectedLog;
    };
    // With both languages installed, Vietnamese is loaded. English is taken when it is alone, and
    // with neither the recognition fails. The log line tells which of these happened.
    const Case cases[] = {
        {{QStringLiteral("eng"), QStringLiteral("vie")}, QStringLiteral("Tavrenix: OCR: đã nạp Tesseract với ngôn ngữ vie")},
        {{QStringLiteral("eng")}, QStringLiteral("Tavrenix: OCR: đã nạp Tesseract với ngôn ngữ eng")},
        {{}, QStringLiteral("Tavrenix: OCR: Tesseract không có dữ liệu tiếng Việt hay tiếng Anh")},
    };
    // Kept to be put back at the end, as the variable belongs to the whole process and later tests
    // need their language data.
    const QByteArray savedPrefix = qgetenv("TESSDATA_PREFIX");
    for (const Case &c : cases) {
        // Each case gets a folder of its own, named after its languages, so the data linked for
        // one case is not seen by the next.
        const QString folder = path(QStringLiteral("tessdata-") + c.installed.join(QLatin1Char('-')));
        QDir().mkpath(folder);
        for (const QString &language : c.installed) {
            const QString data = QStringLiteral(TVX_TESSDATA_DIR "/") + language + QStringLiteral(".traineddata");
            // Linked instead of copied. A link that cannot be made stops the test, since the case
            // would otherwise run with the wrong set of languages.
            ASSERT_TRUE(QFile::link(data, folder + QLatin1Char('/') + language + QStringLiteral(".traineddata")));
        }
        qputenv("TESSDATA_PREFIX", folder.toUtf8() + '/');

        // A new recognizer for each case, created after the variable is set, so that data loaded
        // for an earlier case cannot answer for this one.
        platform::TesseractRecognizer recognizer;
        const auto recognition = recognizer.recognize(linesImage({english}));

        const std::string installed = c.installed.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(std::holds_alternative<platform::RecognitionFailure>(recognition), c.installed.isEmpty()) << installed;
        // Looks at the last line logged. With an empty log the index is -1 and value() gives an
        // empty string, so the check fails instead of reading outside the list.
        EXPECT_EQ(logLines().value(logLines().size() - 1), c.expectedLog) << installed;
    }
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed in that case.
    if (savedPrefix.isNull())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", savedPrefix);
}

// The application reads through the module it opens on first use; a module that is missing reads nothing and
// says why, instead of taking the tray down.
TEST_F(TesseractTest, TheModuleOpensOnFirstUse)
{
    platform::ModuleTextRecognizer fromModule(QStringLiteral(TVX_OCR_MODULE));
    platform::FakeRegionGrab grab;
    grab.next = {Grab::captured, linesImage({english})};
    const Outcome outcome =
        input::ScreenText::selectRegionAndRecognize(grab, fromModule, [] { return std::optional<QString>(); });
    EXPECT_EQ(outcome.kind, Outcome::text);
    EXPECT_EQ(outcome.value.toStdString(), english.toStdString());

    // Nothing was put at this path in the temporary home, so opening the module must fail. That
    // has to come back as "unavailable", with a log line naming the file.
    platform::ModuleTextRecognizer missing(path(QStringLiteral("libtavrenix-ocr.so")));
    const auto recognition = missing.recognize(linesImage({english}));
    ASSERT_TRUE(std::holds_alternative<platform::RecognitionFailure>(recognition));
    EXPECT_EQ(std::get<platform::RecognitionFailure>(recognition), platform::RecognitionFailure::unavailable);
    // Checked first because constLast() needs a list that is not empty.
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().constLast().contains(QStringLiteral("libtavrenix-ocr.so"))) << logLines().constLast().toStdString();
}
