#pragma once

#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace settings {

/// One stage of the preset editor: a card with a numbered badge (or an empty one of the same size), a caption
/// and a subtitle, then its items 12 apart.
class PresetStage : public QWidget {
    Q_OBJECT
public:
    PresetStage(std::optional<int> number, const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void addItem(QWidget *item);
    QString title() const { return m_title; }

private:
    QString m_title;
    QVBoxLayout *m_items;
};

/// The short line that joins two stages.
class StageConnector : public QWidget {
    Q_OBJECT
public:
    explicit StageConnector(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace settings
