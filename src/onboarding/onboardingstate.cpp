/*
 * Holds the onboarding's shared choices in one lazily created object and announces changes by
 * signal; the page is also written to the user defaults, while the profession and the login choice
 * stay in memory here.
 */
#include "onboardingstate.h"

#include "onboardingwindow.h"
#include "platform/userdefaults.h"

namespace onboarding {

OnboardingState &OnboardingState::shared()
{
    static OnboardingState *state = new OnboardingState; // lives as long as the process
    return *state;
}

OnboardingState::OnboardingState() : m_profession(Profession::guess()) {}

void OnboardingState::setPage(int page)
{
    // Stored before the signal, so that a directly connected slot reading page() gets the new
    // page.
    m_page = page;
    emit pageChanged(page);
    platform::UserDefaults::setValue(platform::DefaultsKey::onboardingResumeStep, page);
    OnboardingWindow::isTryStepShowing = page == tryIt;
}

void OnboardingState::setProfession(Profession::Value profession)
{
    if (profession == m_profession)
        return;
    m_profession = profession;
    emit professionChanged();
}

void OnboardingState::setOpenAtLogin(bool on)
{
    if (on == m_openAtLogin)
        return;
    m_openAtLogin = on;
    emit openAtLoginChanged();
}

} // namespace onboarding
