#pragma once

#include "model/language.h"
#include "support/temphome.h"

/// A temporary home with the interface language English unless a test picks another.
class ModelTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }
    void TearDown() override
    {
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }
};
