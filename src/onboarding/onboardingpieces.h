#pragma once

#include "design/motion.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace onboarding {

/// The title and subtitle at the top of a page, rising into place one after the other.
class Heading : public QWidget {
    Q_OBJECT
public:
    Heading(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
};

/// The five-step progress rail of the footer: each step's title over a bar that fills with the accent up to the
/// current step; a change of step grows or shrinks the bars.
class StepRail : public QWidget {
    Q_OBJECT
public:
    StepRail(const QStringList &titles, int current, QWidget *parent = nullptr);
    void setCurrent(int current);
    int current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_titles;
    int m_current;
    std::vector<std::unique_ptr<design::SpringValue>> m_fill;
};

} // namespace onboarding
