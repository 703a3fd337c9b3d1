// The settings every dialog test starts from, on every backend.
#include "core/settings.h"
#include "tests/dialogs/dialog_driver.h"

void FreshSettingsTest::SetUp() {
    EggSettings = EggSettingsRecord{};
}

void FreshSettingsTest::TearDown() {
    EggSettings = EggSettingsRecord{};
}
