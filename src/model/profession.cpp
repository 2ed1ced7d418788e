/*
 * Defines the professions' stored names, display names and starter presets, and guesses a
 * profession from the desktop applications installed. The guess looks for desktop entry files by
 * name and can only give dev, designer or office; the other professions have to be chosen
 * elsewhere. The resulting value selects the three presets that are appended to a common core when
 * a list is seeded.
 */
#include "profession.h"

#include "builtinpresets.h"
#include "language.h"

#include <QDir>
#include <QStandardPaths>

QString Profession::rawValue(Value value)
{
    switch (value) {
    case dev: return QStringLiteral("dev");
    case designer: return QStringLiteral("designer");
    case product: return QStringLiteral("product");
    case marketing: return QStringLiteral("marketing");
    case sales: return QStringLiteral("sales");
    case hr: return QStringLiteral("hr");
    case office: return QStringLiteral("office");
    case student: break;
    }
    return QStringLiteral("student");
}

// Exact match against the names from rawValue(); an unknown or empty text gives nothing, leaving
// the fallback to the caller.
std::optional<Profession::Value> Profession::fromRawValue(const QString &raw)
{
    for (const Value value : allCases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

// None of these lists repeats fix, to-vi or concise, which seed() puts in front; repeating one
// would place the same preset twice in the seeded list.
QList<Preset> Profession::presets(Value value)
{
    switch (value) {
    case dev: return {Seed::explain(), Seed::feedback(), Seed::decode()};
    case designer: return {Seed::uxCopy(), Seed::sampleData(), Seed::feedback()};
    case product: return {Seed::bottomLine(), Seed::nudge(), Seed::toBullets()};
    case marketing: return {Seed::punchier(), Seed::headlines(), Seed::emoji()};
    case sales: return {Seed::reply(), Seed::soothe(), Seed::formal()};
    case hr: return {Seed::decline(), Seed::schedule(), Seed::feedback()};
    case office: return {Seed::formal(), Seed::reply(), Seed::amountInWords()};
    case student: break;
    }
    return {Seed::explain(), Seed::summarize(), Seed::academic()};
}

namespace L {

QString professionName(Profession::Value profession)
{
    switch (profession) {
    case Profession::dev: return Language::pick(QStringLiteral("Engineering"), QStringLiteral("Lập trình"));
    case Profession::designer: return Language::pick(QStringLiteral("Design"), QStringLiteral("Thiết kế"));
    case Profession::product: return QStringLiteral("Product · BA");
    case Profession::marketing: return QStringLiteral("Marketing · Content");
    case Profession::sales: return Language::pick(QStringLiteral("Sales · Support"), QStringLiteral("Sales · CSKH"));
    case Profession::hr: return Language::pick(QStringLiteral("HR · Recruiting"), QStringLiteral("Nhân sự"));
    case Profession::office:
        return Language::pick(QStringLiteral("Office · Finance"), QStringLiteral("Văn phòng · Kế toán"));
    case Profession::student: break;
    }
    return Language::pick(QStringLiteral("Student"), QStringLiteral("Sinh viên"));
}

} // namespace L

namespace {

/// Whether a desktop entry named by one of `ids` (application ids, `*` matching any run of characters) is
/// installed in the applications folders, tried in order.
bool installed(const QStringList &ids)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &id : ids) {
        for (const QString &folder : folders) {
            // The suffix is added after the pattern, so "jetbrains-idea*" matches
            // "jetbrains-idea-ce.desktop", while "code" matches "code.desktop" but not
            // "code-oss.desktop". Only files directly in the folder count, and a folder that does
            // not exist yields an empty list.
            if (!QDir(folder).entryList({id + QStringLiteral(".desktop")}, QDir::Files).isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

// The lists hold desktop entry names without ".desktop", including different names for the same
// application, as with the two Figma entries. An entry that matches nothing has no effect on the
// result.
Profession::Value Profession::guess()
{
    static const QStringList developerApps{
        QStringLiteral("code"),           QStringLiteral("code-oss"),        QStringLiteral("com.visualstudio.code"),
        QStringLiteral("cursor"),         QStringLiteral("windsurf"),        QStringLiteral("dev.zed.Zed"),
        QStringLiteral("dev.warp.Warp"),  QStringLiteral("jetbrains-idea*"), QStringLiteral("com.jetbrains.IntelliJ-IDEA*"),
        QStringLiteral("jetbrains-goland"), QStringLiteral("com.jetbrains.GoLand"), QStringLiteral("jetbrains-pycharm*"),
        QStringLiteral("com.jetbrains.PyCharm*"), QStringLiteral("org.jetbrains.*"), QStringLiteral("android-studio"),
        QStringLiteral("com.google.AndroidStudio")};
    static const QStringList designApps{QStringLiteral("figma-linux"), QStringLiteral("io.github.Figma_Linux.figma_linux")};
    // Developer tools are checked first and win: with both "cursor" and "figma-linux" installed
    // the answer is dev. Finding neither group gives office, whose seeded list equals the default
    // one.
    if (installed(developerApps))
        return dev;
    if (installed(designApps))
        return designer;
    return office;
}
