// A Qt 6 window with one text field for the text access tests.
// Usage: tvx_test_qttextclient TITLE TEXT START END   (selection offsets in UTF-16 units)
// Prints "ready" once the window is active with the selection made, then "text:" and the field's text as a
// JSON array after every change.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QStringList args = app.arguments();
    const int start = args[3].toInt();
    const int end = args[4].toInt();

    QLineEdit field;
    field.setWindowTitle(args[1]);
    field.setText(args[2]);
    field.setMinimumWidth(400);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text:%s\n", QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    bool ready = false;
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&](QWindow *window) {
        if (!window || ready)
            return;
        ready = true;
        field.setSelection(start, end - start);
        std::printf("ready\n");
        std::fflush(stdout);
    });
    field.show();
    return app.exec();
}
