#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace design {
class Notice;
class SymbolIcon;
class TextLabel;
} // namespace design

namespace onboarding {

class SwitchHint;

/// One permission as a card: its icon, name, what it is for, and Allow until it is granted. A ring pulses out
/// of the icon whenever the permission is granted or taken away.
class PermissionCard : public QWidget {
    Q_OBJECT
public:
    PermissionCard(const QString &symbol, const QString &title, const QString &why, bool required, bool granted,
                   QWidget *parent = nullptr);
    void setGranted(bool granted);
    bool isGranted() const { return m_granted; }
    /// A second, quieter line under the explanation; empty hides it.
    void setDetail(const QString &text);

signals:
    void allowClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyState();

    QString m_symbol;
    bool m_required;
    bool m_granted;
    QWidget *m_tile;
    design::TextLabel *m_badge;
    design::TextLabel *m_detail;
    QWidget *m_grantedLabel;
    QWidget *m_allow;
    QVariantAnimation m_ripple;
};

/// The permission step: Accessibility (required) and Screen Recording (optional) as cards, and while
/// Accessibility is missing, help under them: the switch drawing, or, when a grant seems stuck, what to do
/// about it; without any X11 display, plainly that an X11 session is needed.
class PermissionPage : public QWidget {
    Q_OBJECT
public:
    struct Facts {
        bool trusted;
        bool canRecord;
        bool stuck;
        bool x11Session;
        bool assistiveText;
    };
    explicit PermissionPage(const Facts &facts, QWidget *parent = nullptr);

    void setGranted(bool trusted, bool canRecord);
    void setAssistiveText(bool enabled);
    /// A grant that did not come after Allow: the help turns into advice.
    void setStuck();
    /// What the user can do themselves, shown under the cards.
    void showInstructions(const QString &text);

signals:
    void allowAccessibility();
    void allowScreenRecording();

private:
    void updateHelp();

    Facts m_facts;
    PermissionCard *m_accessibility;
    PermissionCard *m_screenRecording;
    SwitchHint *m_hint;
    design::Notice *m_stuckNotice;
    design::Notice *m_sessionNotice;
    design::Notice *m_instructions;
};

} // namespace onboarding
