#pragma once

#include "presentation/hudmodel.h"

#include <QObject>

namespace presentation {

/// What the HUD view draws: the current model and whether the card is shown. Main thread only.
class HUDState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const HUDModel &model() const { return m_model; }
    void setModel(HUDModel model);
    /// Replaces the streaming text of the current model in place; its other fields stay.
    void setStreaming(const QString &text);

    bool shown() const { return m_shown; }
    void setShown(bool shown);

signals:
    void modelChanged();
    void shownChanged(bool shown);

private:
    HUDModel m_model;
    bool m_shown = false;
};

} // namespace presentation
