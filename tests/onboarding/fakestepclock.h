#pragma once

#include "onboarding/stepclock.h"
#include "support/fakeclock.h"

using FakeStepClock = FakeClock<onboarding::StepClock>;
