#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;

namespace design {
class Notice;
class SymbolIcon;
class TextLabel;
} // namespace design

namespace onboarding {

/// One permission as a card: its icon, name, what it is for, and its action until it is granted (none when
/// there is nothing the user can do from here). Granted, it is framed and shadowed in the accent. A ring pulses
/// out of the icon whenever the permission is granted or taken away.
class PermissionCard : public QWidget {
    Q_OBJECT
public:
    PermissionCard(const QString &symbol, const QString &title, const QString &why, bool required, bool granted,
                   const QString &action, QWidget *parent = nullptr);
    void setGranted(bool granted);
    bool isGranted() const { return m_granted; }
    /// A second, quieter line under the explanation; empty hides it.
    void setDetail(const QString &text);
    QString detail() const;
    /// The action button, when the card has one.
    QAbstractButton *actionButton() const { return m_action; }

signals:
    void actionClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyState();

    QString m_symbol;
    bool m_required;
    bool m_granted;
    QWidget *m_tile;
    design::TextLabel *m_badge;
    design::TextLabel *m_detail;
    QWidget *m_grantedLabel;
    QAbstractButton *m_action = nullptr;
    QVariantAnimation m_ripple;
};

/// The permission step as this desktop has it: the shortcuts work through X11 input (XTEST and XInput 2),
/// granted or not by the session itself; text in other apps is read and replaced through the accessibility
/// bus, which the page can turn on; screen capture needs nothing on X11. Without X11 input it says plainly
/// that the shortcuts cannot work in this session.
class PermissionPage : public QWidget {
    Q_OBJECT
public:
    struct Facts {
        bool trusted;
        bool canRecord;
        bool x11Session;
        bool assistiveText;
    };
    explicit PermissionPage(const Facts &facts, QWidget *parent = nullptr);

    void setGranted(bool trusted, bool canRecord);
    /// The accessibility bus as read after turning it on: on asks for a restart of the apps already open,
    /// still off gives the advice.
    void showTurnedOn(bool enabled);
    /// What the user can do themselves, shown under the cards.
    void showInstructions(const QString &text);

    PermissionCard *inputCard() const { return m_input; }
    PermissionCard *textCard() const { return m_text; }
    PermissionCard *screenCard() const { return m_screenRecording; }
    /// The texts of the notices showing now, one per line.
    QString shownNotices() const;

signals:
    void turnOnText();
    void allowScreenRecording();

private:
    void updateHelp();

    Facts m_facts;
    bool m_turnedOff = false;
    PermissionCard *m_input;
    PermissionCard *m_text;
    PermissionCard *m_screenRecording;
    design::Notice *m_sessionNotice;
    design::Notice *m_displayNotice;
    design::Notice *m_busNotice;
    design::Notice *m_instructions;
};

} // namespace onboarding
