#pragma once

#include "model/profession.h"

#include <QObject>

namespace onboarding {

/// What the onboarding's pages share for the life of the process: the current page, the chosen line of work
/// and whether Done registers the application to open at login. Main thread.
class OnboardingState final : public QObject {
    Q_OBJECT
public:
    enum Page { start = 0, permission = 1, source = 2, role = 3, tryIt = 4 };
    static constexpr int lastPage = tryIt;

    static OnboardingState &shared();

    int page() const { return m_page; }
    /// Every assignment, also of the same page, stores it as the resume step and tells whether the try-it
    /// page shows.
    void setPage(int page);

    Profession::Value profession() const { return m_profession; }
    void setProfession(Profession::Value profession);

    bool openAtLogin() const { return m_openAtLogin; }
    void setOpenAtLogin(bool on);

signals:
    void pageChanged(int page);
    void professionChanged();
    void openAtLoginChanged();

private:
    OnboardingState();

    int m_page = start;
    Profession::Value m_profession;
    bool m_openAtLogin = true;
};

} // namespace onboarding
